#include "platform/scsi/scsi_devices.h"

#include "platform/files/devices.h"
#include "platform/scsi/pass_through.h"

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <strings.h>

namespace scsi {

namespace {

class DiskDevice final : public platform::files::FileObject {
public:
    DiskDevice(std::shared_ptr<Target> target, DWORD number, std::weak_ptr<platform::files::Volume> volume)
        : target_(std::move(target)), number_(number), volume_(std::move(volume))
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
            STORAGE_DEVICE_NUMBER number{FILE_DEVICE_DISK, number_, 0};
            std::memcpy(out, &number, sizeof number);
            if (returned)
                *returned = sizeof number;
            return ERROR_SUCCESS;
        }
        default:
            if (auto volume = volume_.lock())
                return volume->IoControl(code, in, inSize, out, outSize, returned);
            return ERROR_INVALID_FUNCTION;
        }
    }

private:
    std::shared_ptr<Target> target_;
    DWORD number_;
    std::weak_ptr<platform::files::Volume> volume_;
};

struct Disk {
    std::shared_ptr<Target> target;
    DWORD number = 0;
    std::weak_ptr<platform::files::Volume> volume;
};

struct Registry {
    std::mutex lock;
    std::map<char, Disk> disks;
    DWORD nextNumber = 1;
    bool providerRegistered = false;
};

Registry& Disks()
{
    static Registry* registry = new Registry;
    return *registry;
}

// "E:" or "PhysicalDrive3" -> the attached disk, if any.
DWORD OpenByName(const std::string& name, DWORD, std::shared_ptr<platform::files::FileObject>* device)
{
    Registry& r = Disks();
    std::lock_guard guard(r.lock);
    const Disk* found = nullptr;
    bool isVolume = false;
    if (name.size() == 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
        auto it = r.disks.find(char(std::toupper(static_cast<unsigned char>(name[0]))));
        if (it != r.disks.end()) {
            found = &it->second;
            isVolume = true;
        }
    } else if (constexpr char prefix[] = "PhysicalDrive"; name.size() > sizeof prefix - 1 &&
                                                         name.size() <= sizeof prefix + 3 &&
                                                         strncasecmp(name.c_str(), prefix, sizeof prefix - 1) == 0) {
        DWORD number = 0;
        for (size_t i = sizeof prefix - 1; i < name.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(name[i])))
                return ERROR_FILE_NOT_FOUND;
            number = number * 10 + DWORD(name[i] - '0');
        }
        for (const auto& [letter, disk] : r.disks) {
            if (disk.number == number)
                found = &disk;
        }
    }
    if (!found)
        return ERROR_FILE_NOT_FOUND;
    *device = std::make_shared<DiskDevice>(found->target, found->number,
                                           isVolume ? found->volume : std::weak_ptr<platform::files::Volume>());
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

void SetDiskVolumeControl(char letter, std::weak_ptr<platform::files::Volume> volume)
{
    Registry& r = Disks();
    std::lock_guard guard(r.lock);
    auto it = r.disks.find(char(std::toupper(static_cast<unsigned char>(letter))));
    if (it != r.disks.end())
        it->second.volume = std::move(volume);
}

std::shared_ptr<platform::files::FileObject> MakeDiskDevice(std::shared_ptr<Target> target, DWORD deviceNumber)
{
    return std::make_shared<DiskDevice>(std::move(target), deviceNumber, std::weak_ptr<platform::files::Volume>());
}

}  // namespace scsi
