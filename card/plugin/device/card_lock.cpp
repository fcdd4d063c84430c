#include "card/plugin/device/card_lock.h"

#include <string>

#include "platform/files/files.h"
#include "platform/kernel/handles.h"

namespace cardplug {

void FlushVolume(unsigned drive)
{
    const std::string device = std::string("\\\\.\\") + char('@' + drive) + ":";
    HANDLE volume = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (volume == INVALID_HANDLE_VALUE)
        return;
    FlushFileBuffers(volume);
    CloseHandle(volume);
}

bool LockCard(CardConnection* conn)
{
    if (conn == nullptr)
        return false;
    if (conn->locks > 0) {
        ++conn->locks;
        return true;
    }
    if (OpenLibraryHandle(conn) != 0)
        return false;
    FlushVolume(conn->drive);
    // A reader that refuses the lock counts as not locked: the handle goes back at once, so no unlock
    // ever meets a closed handle.
    if (DDLockDrive(conn->handle) != DD_OK) {
        CloseLibraryHandle(conn);
        return false;
    }
    conn->locks = 1;
    return true;
}

void UnlockCard(CardConnection* conn)
{
    if (conn == nullptr || conn->locks == 0)
        return;
    if (--conn->locks > 0)
        return;
    DDUnlockDrive(conn->handle);
    CloseLibraryHandle(conn);
}

} // namespace cardplug
