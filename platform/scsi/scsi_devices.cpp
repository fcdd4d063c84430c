/*
 * Keeps a table of attached disks by drive letter and turns device names or descriptors into
 * device objects that run control codes on the disk's target. The first attach registers
 * OpenByName as a device provider; later opens look up the table and create a DiskDevice. Each
 * device shares ownership of its target, so detaching or replacing a disk affects later opens and
 * leaves devices already open on the old target. The table is reached under the registry's mutex,
 * while commands run outside it.
 */
#include "platform/scsi/scsi_devices.h"

#include "platform/drives/drives.h"
#include "platform/files/devices.h"
#include "platform/scsi/pass_through.h"
#include "platform/scsi/sg_io_target.h"
#include "platform/scsi/sim_card_reader.h"

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <strings.h>
#include <unistd.h>

namespace scsi {

namespace {

class DiskDevice final : public platform::files::FileObject {
public:
    // `letter` is the drive of a "\\.\X:" open, 0 for a whole-disk name.
    DiskDevice(std::shared_ptr<Target> target, DWORD number, char letter)
        : target_(std::move(target)), number_(number), letter_(letter)
    {
    }

    DWORD IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override
    {
        switch (code) {
        case IOCTL_SCSI_PASS_THROUGH_DIRECT:
            // The request is both input and output; the layer hands the input as read-only.
            return RunPassThroughDirect(*target_, const_cast<void*>(in), inSize, out, outSize, returned);
        case IOCTL_STORAGE_GET_DEVICE_NUMBER: {
            if (!out || outSize < sizeof(STORAGE_DEVICE_NUMBER))
                return ERROR_INSUFFICIENT_BUFFER;
            // The partition number is 0 because the device stands for the whole disk.
            STORAGE_DEVICE_NUMBER number{FILE_DEVICE_DISK, number_, 0};
            std::memcpy(out, &number, sizeof number);
            if (returned)
                *returned = sizeof number;
            return ERROR_SUCCESS;
        }
        default:
            // The volume is looked up on each call, so the drive table's current entry answers. A
            // device opened by disk number or from a descriptor has letter 0 and gets
            // ERROR_INVALID_FUNCTION instead.
            if (auto volume = letter_ ? platform::drives::VolumeForDrive(letter_) : nullptr)
                return volume->IoControl(code, in, inSize, out, outSize, returned);
            return ERROR_INVALID_FUNCTION;
        }
    }

private:
    std::shared_ptr<Target> target_;
    DWORD number_;
    char letter_;
};

struct Disk {
    std::shared_ptr<Target> target;
    DWORD number = 0;
};

// The mutex guards all the other fields. Numbers start at 1, which lets a Disk with number 0 mean
// "not numbered yet".
struct Registry {
    std::mutex lock;
    std::map<char, Disk> disks;
    DWORD nextNumber = 1;
    bool providerRegistered = false;
};

Registry& Disks()
{
    // Allocated once and not destroyed, so code that runs during static destruction can still use
    // it.
    static Registry* registry = new Registry;
    return *registry;
}

// "E:" or "PhysicalDrive3" -> the attached disk, if any.
DWORD OpenByName(const std::string& name, DWORD, std::shared_ptr<platform::files::FileObject>* device)
{
    Registry& r = Disks();
    std::lock_guard guard(r.lock);
    const Disk* found = nullptr;
    char letter = 0;
    if (name.size() == 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
        auto it = r.disks.find(char(std::toupper(static_cast<unsigned char>(name[0]))));
        if (it != r.disks.end()) {
            found = &it->second;
            // Only a drive-letter open sets the letter, and with it the forwarding of other
            // control codes to the volume.
            letter = it->first;
        }
    } else if (constexpr char prefix[] = "PhysicalDrive"; name.size() > sizeof prefix - 1 &&
                                                         name.size() <= sizeof prefix + 3 &&
                                                         strncasecmp(name.c_str(), prefix, sizeof prefix - 1) == 0) {
        // The length test above admits one to four digits after the prefix, so the number is at
        // most 9999 and cannot overflow. "PhysicalDrive3" gives 3; a non-digit ends the search as
        // not found.
        DWORD number = 0;
        for (size_t i = sizeof prefix - 1; i < name.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(name[i])))
                return ERROR_FILE_NOT_FOUND;
            number = number * 10 + DWORD(name[i] - '0');
        }
        // The loop's own letter hides the outer one, which stays 0 and marks the open as a
        // whole-disk one.
        for (const auto& [letter, disk] : r.disks) {
            if (disk.number == number)
                found = &disk;
        }
    }
    if (!found)
        return ERROR_FILE_NOT_FOUND;
    *device = std::make_shared<DiskDevice>(found->target, found->number, letter);
    return ERROR_SUCCESS;
}

}  // namespace

DWORD AttachDisk(char letter, std::shared_ptr<Target> target)
{
    letter = char(std::toupper(static_cast<unsigned char>(letter)));
    Registry& r = Disks();
    std::lock_guard guard(r.lock);
    if (!r.providerRegistered) {
        platform::RegisterDeviceProvider(OpenByName);
        r.providerRegistered = true;
    }
    // A new letter creates an entry with number 0, which then takes the next number. Numbers are
    // not reused: detaching erases the entry, so attaching the same letter afterwards gives a new
    // number.
    Disk& disk = r.disks[letter];
    if (disk.number == 0)
        disk.number = r.nextNumber++;
    disk.target = std::move(target);
    return disk.number;
}

void DetachDisk(char letter)
{
    Registry& r = Disks();
    std::lock_guard guard(r.lock);
    r.disks.erase(char(std::toupper(static_cast<unsigned char>(letter))));
}

std::shared_ptr<Target> AttachedTarget(char letter)
{
    Registry& r = Disks();
    std::lock_guard guard(r.lock);
    auto it = r.disks.find(char(std::toupper(static_cast<unsigned char>(letter))));
    return it == r.disks.end() ? nullptr : it->second.target;
}

std::shared_ptr<platform::files::FileObject> AdoptDiskDescriptor(int fd)
{
    {
        Registry& r = Disks();
        std::lock_guard guard(r.lock);
        // Attached disks are tried first, so that a descriptor of a simulated disk's backing file
        // finds its target; the SG_IO probe below would refuse a plain file. On a match the
        // descriptor is no longer needed and is closed.
        for (const auto& [letter, disk] : r.disks) {
            if (disk.target->IsServedBy(fd)) {
                ::close(fd);
                return std::make_shared<DiskDevice>(disk.target, disk.number, 0);
            }
        }
    }
    // Adopt owns the descriptor from here and closes it on failure. The inner block has already
    // released the registry lock, so the probe does not hold up other opens.
    std::shared_ptr<Target> target = SgIoTarget::Adopt(fd);
    if (!target)
        return nullptr;
    return std::make_shared<DiskDevice>(std::move(target), 0, 0);
}

bool IsCardReader(Target& target)
{
    const uint8_t inquiry[6] = {kOpInquiry, 0, 0, 0, kInquiryAnswerLength, 0};
    // Zero-filled so that a short answer that stops before byte 36 compares unequal to the
    // signature.
    uint8_t answer[kInquiryAnswerLength] = {};
    Outcome o = target.Execute(inquiry, Direction::In, answer);
    return o.transportError == 0 && o.status == kStatusGood && std::memcmp(answer + 36, kReaderSignature, 8) == 0;
}

}  // namespace scsi
