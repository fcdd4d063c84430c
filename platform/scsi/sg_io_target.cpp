/*
 * Carries commands to a real device through the Linux SG_IO ioctl and translates the kernel's
 * reply into an Outcome. Instances are made through Adopt, which probes the descriptor first; Open
 * merely opens a path and hands over to it. The object owns its descriptor until destruction.
 * Delivery failures become Windows error codes, while replies from the device itself keep their
 * SCSI status and sense.
 */
#include "platform/scsi/sg_io_target.h"

#include "platform/kernel/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scsi {

namespace {

constexpr unsigned kTimeoutMs = 10000;   // the reader commands allow 10 s each

}  // namespace

std::unique_ptr<SgIoTarget> SgIoTarget::Adopt(int fd)
{
    int version = 0;
    if (::ioctl(fd, SG_GET_VERSION_NUM, &version) != 0) {
        // Saved because close may overwrite errno, which the caller reads to learn why the probe
        // failed.
        int err = errno;
        ::close(fd);
        errno = err;
        return nullptr;
    }
    return std::unique_ptr<SgIoTarget>(new SgIoTarget(fd));
}

std::unique_ptr<SgIoTarget> SgIoTarget::Open(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return Adopt(fd);
}

int SgIoTarget::OpenDescriptor() const
{
    // The duplicate stays usable after this object closes its own descriptor.
    return ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
}

bool SgIoTarget::IsServedBy(int fd) const
{
    struct stat mine {}, theirs {};
    if (::fstat(fd_, &mine) != 0 || ::fstat(fd, &theirs) != 0)
        return false;
    // Compares the device numbers the nodes stand for, so two paths to one node match. Regular
    // files report 0 there and must not match each other.
    return mine.st_rdev == theirs.st_rdev && mine.st_rdev != 0;
}

SgIoTarget::~SgIoTarget()
{
    ::close(fd_);
}

Outcome SgIoTarget::Execute(std::span<const uint8_t> cdb, Direction direction, std::span<uint8_t> buffer)
{
    Outcome outcome;
    if (cdb.empty() || cdb.size() > 16) {
        outcome.transportError = ERROR_INVALID_PARAMETER;
        return outcome;
    }
    // The ioctl header takes a pointer to non-const bytes, hence the copy; the size check above
    // keeps it within 16.
    uint8_t command[16];
    std::memcpy(command, cdb.data(), cdb.size());
    uint8_t sense[32] = {};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.cmd_len = uint8_t(cdb.size());
    io.cmdp = command;
    io.mx_sb_len = sizeof sense;
    io.sbp = sense;
    io.timeout = kTimeoutMs;
    io.dxfer_direction = direction == Direction::In ? SG_DXFER_FROM_DEV
                         : direction == Direction::Out ? SG_DXFER_TO_DEV
                                                       : SG_DXFER_NONE;
    if (direction != Direction::None) {
        io.dxferp = buffer.data();
        io.dxfer_len = unsigned(buffer.size());
    }
    int rc;
    do {
        rc = ::ioctl(fd_, SG_IO, &io);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        outcome.transportError = platform::ErrorFromErrno(errno);
        return outcome;
    }
    // The host adapter or driver could not deliver the command (device gone, time-out).
    if (io.host_status != 0 || (io.driver_status & 0x0F) == 0x06 /* DRIVER_TIMEOUT */) {
        outcome.transportError = io.host_status == 0x03 /* DID_TIME_OUT */ ? ERROR_SEM_TIMEOUT : ERROR_IO_DEVICE;
        return outcome;
    }
    outcome.status = io.status;
    // The kernel reports the bytes not moved: 4096 requested with a residue of 512 gives 3584. The
    // clamp keeps an oversized residue from wrapping below zero.
    if (direction != Direction::None && io.resid >= 0)
        outcome.transferred = buffer.size() - std::min<size_t>(size_t(io.resid), buffer.size());
    if (outcome.status == kStatusCheckCondition) {
        // The top bit is a validity flag, not part of the format code.
        uint8_t format = sense[0] & 0x7F;
        if (format == 0x72 || format == 0x73) {
            // Descriptor format: the callers read the fixed layout.
            outcome.sense = MakeSense(sense[1] & 0x0F, sense[2], sense[3]);
        } else {
            // Copies only what the kernel wrote, up to 18 bytes; the remainder stays zero from the
            // Outcome's defaults.
            size_t n = std::min<size_t>(io.sb_len_wr, kFixedSenseLength);
            std::memcpy(outcome.sense.data(), sense, n);
        }
    }
    return outcome;
}

}  // namespace scsi
