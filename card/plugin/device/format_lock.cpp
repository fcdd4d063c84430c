#include "card/plugin/device/format_lock.h"

#include <string>

#include "card/plugin/device/card_lock.h"
#include "platform/files/devices.h"
#include "platform/files/files.h"
#include "platform/files/volume.h"
#include "platform/kernel/handles.h"

namespace cardplug {

namespace {

constexpr int kLockAttempts = 3;

HANDLE OpenVolume(unsigned drive)
{
    const std::string device = std::string("\\\\.\\") + char('@' + drive) + ":";
    return CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

bool Control(HANDLE volume, DWORD code)
{
    DWORD returned = 0;
    return DeviceIoControl(volume, code, nullptr, 0, nullptr, 0, &returned, nullptr) != FALSE;
}

} // namespace

bool LockForFormat(unsigned drive, FormatLock* lock)
{
    *lock = FormatLock{};
    if (DDInit(&lock->library, WORD(drive)) != DD_OK) {
        lock->library = nullptr;
        return false;
    }
    // What the file system still holds reaches the card before the volume is locked.
    FlushVolume(drive);
    lock->volume = OpenVolume(drive);
    bool locked = false;
    // The volume refuses the lock only while files are open on it; the attempts follow one another.
    for (int i = 0; lock->volume != INVALID_HANDLE_VALUE && i < kLockAttempts && !locked; ++i)
        locked = Control(lock->volume, FSCTL_LOCK_VOLUME);
    // A reader that refuses to lock the card counts as a failed lock: everything taken is given back.
    if (!locked || DDLockDrive(lock->library) != DD_OK) {
        if (locked)
            Control(lock->volume, FSCTL_UNLOCK_VOLUME);
        if (lock->volume != INVALID_HANDLE_VALUE)
            CloseHandle(lock->volume);
        DDFini(lock->library);
        *lock = FormatLock{};
        return false;
    }
    return true;
}

void UnlockAfterFormat(FormatLock* lock)
{
    if (lock->library == nullptr)
        return;
    DDUnlockDrive(lock->library);
    if (lock->volume != INVALID_HANDLE_VALUE) {
        Control(lock->volume, FSCTL_DISMOUNT_VOLUME);
        Control(lock->volume, FSCTL_UNLOCK_VOLUME);
        CloseHandle(lock->volume);
    }
    DDFini(lock->library);
    *lock = FormatLock{};
}

} // namespace cardplug
