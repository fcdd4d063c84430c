// The client's end of the broker pipe: CreateFile("\\.\pipe\quenmarl") connects to the broker's socket.
#include "platform/broker/broker.h"

#include "little_endian.h"

#include "platform/files/devices.h"
#include "platform/scsi/scsi_devices.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace broker {

namespace {

constexpr char kPipeName[] = "pipe\\quenmarl";
constexpr DWORD kErrorPipeBusy = 231;
constexpr int kReplyTimeoutSeconds = 5;

class BrokerPipe final : public platform::files::FileObject {
public:
    explicit BrokerPipe(int fd) : fd_(fd) {}
    ~BrokerPipe() override { ::close(fd_); }

    // One message of the service per read. A message that brings a device descriptor is handed on
    // as the handle of the device in this process.
    DWORD Read(void* buffer, DWORD size, DWORD* done) override
    {
        *done = 0;
        uint8_t bytes[16];
        iovec io{bytes, sizeof bytes};
        msghdr msg{};
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t n;
        do {
            n = ::recvmsg(fd_, &msg, MSG_CMSG_CLOEXEC);
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            return platform::ErrorFromErrno(errno);
        int device = TakeDescriptor(msg);
        if (device >= 0 && n >= 4) {
            le::Store32(bytes, HandOver(device));
        } else if (device >= 0) {
            ::close(device);   // a descriptor without its word is no answer
        }
        if (n == 0)
            return ERROR_BROKEN_PIPE;
        DWORD count = std::min<DWORD>(size, DWORD(n));
        std::memcpy(buffer, bytes, count);
        *done = count;
        return ERROR_SUCCESS;
    }

    DWORD Write(const void* buffer, DWORD size, DWORD* done) override
    {
        *done = 0;
        ssize_t n = ::send(fd_, buffer, size, MSG_NOSIGNAL);
        if (n < 0)
            return errno == EPIPE ? ERROR_BROKEN_PIPE : platform::ErrorFromErrno(errno);
        *done = DWORD(n);
        return ERROR_SUCCESS;
    }

    DWORD Flush() override { return ERROR_SUCCESS; }

private:
    // The first descriptor of the message; any others are closed.
    static int TakeDescriptor(msghdr& msg)
    {
        int first = -1;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
                continue;
            size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                if (first < 0)
                    first = fd;
                else
                    ::close(fd);
            }
        }
        return first;
    }

    // The handle value of the device in this process, or the refusal word.
    static uint32_t HandOver(int fd)
    {
        std::shared_ptr<platform::files::FileObject> device = scsi::AdoptDiskDescriptor(fd);
        if (!device)
            return 0xFFFFFFFFu;
        return uint32_t(reinterpret_cast<uintptr_t>(platform::kernel::InsertHandle(std::move(device))));
    }

    int fd_;
};

// The service must run as this user or as the superuser: a socket left by someone else is no broker.
bool ServiceTrusted(int fd)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return false;
    return cred.uid == ::geteuid() || cred.uid == 0;
}

DWORD OpenPipe(const std::string& name, DWORD, std::shared_ptr<platform::files::FileObject>* device)
{
    if (strcasecmp(name.c_str(), kPipeName) != 0)
        return ERROR_FILE_NOT_FOUND;
    std::string path = SocketPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return ERROR_FILE_NOT_FOUND;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return platform::ErrorFromErrno(errno);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        int err = errno;
        ::close(fd);
        return err == EAGAIN ? kErrorPipeBusy : ERROR_FILE_NOT_FOUND;
    }
    if (!ServiceTrusted(fd)) {
        ::close(fd);
        return ERROR_ACCESS_DENIED;
    }
    // A service that stops answering must not hold the caller.
    timeval timeout{kReplyTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    *device = std::make_shared<BrokerPipe>(fd);
    return ERROR_SUCCESS;
}

[[maybe_unused]] const int g_provider = platform::RegisterDeviceProvider(OpenPipe);

}  // namespace

}  // namespace broker
