// Opening and closing a per-drive handle.
#include "card/access/dd_broker_client.h"
#include "card/access/dd_drives.h"
#include "card/access/dd_error_map.h"
#include "card/access/dd_handle_list.h"
#include "card/access/dd_owner.h"
#include "card/access/dd_platform.h"
#include "card/access/dd_reader_io.h"
#include "card/access/quayside.h"
#include "platform/win32.h"

using namespace quayside;

namespace {

// Windows 98/Me: every request goes through the pass-through driver, which finds the drive itself.
DWORD OpenThroughDriver(WORD drive, HANDLE& os)
{
    // The medium is mounted first, because the readiness test below fails the open on any nonzero
    // outcome.
    TouchDrive(drive);
    DWORD error = 0;
    os = OpenPassThroughDriver(error);
    if (!os)
        return MapDdError(error);
    if (DWORD raw = TestUnitReady(os, drive); raw != 0) {
        // On failure `os` still holds the closed value, so the caller must go by the result code.
        CloseHandle(os);
        return MapDdError(raw);
    }
    return DD_OK;
}

// NT family: the broker's device handle, else the physical drive behind the volume.
DWORD OpenWholeDisk(WORD drive, HANDLE& os)
{
    os = OpenDriveThroughBroker(kBrokerOpen, drive);
    if (os)
        return DD_OK;
    DWORD error = 0;
    // The error reported is that of the physical drive; the broker's refusal leaves no code.
    os = OpenPhysicalDriveOf(drive, error);
    return os ? DD_OK : MapDdError(error);
}

}  // namespace

// Opens a drive for the owner and stores the new handle in `*handle`, which stays untouched on any
// failure.
QUAYSIDE_API DWORD DDInit(DD_Handle** handle, WORD drive)
{
    if (!handle)
        return DD_E_INVALID_PARAMETER;
    if (!CallerIsOwner())
        return DD_E_NOT_OWNER;
    if (DWORD result = CheckDriveNumber(drive); result != DD_OK)
        return result;
    HANDLE os = nullptr;
    DWORD result;
    switch (PlatformClass()) {
    case DD_PLATFORM_WIN98:
    case DD_PLATFORM_WINME:
        result = OpenThroughDriver(drive, os);
        break;
    case DD_PLATFORM_NT5:
        result = OpenWholeDisk(drive, os);
        break;
    default:
        return DD_E_GENERAL;
    }
    if (result != DD_OK)
        return result;
    // A drive that opens may still be no card reader, so it is asked before a handle is made.
    if (!CheckCardReader(os, drive)) {
        CloseHandle(os);
        return DD_E_INVALID_PARAMETER;
    }
    DD_Handle* opened = NewHandle(drive, os);
    if (!opened) {
        // The list did not take the OS handle, so it is closed here.
        CloseHandle(os);
        return DD_E_NO_RESOURCES;
    }
    *handle = opened;
    return DD_OK;
}

// Only the owner can close a handle; afterwards the pointer is no longer in the list, and a second
// call gets DD_E_BAD_HANDLE.
QUAYSIDE_API DWORD DDFini(DD_Handle* handle)
{
    if (!IsOpenHandle(handle))
        return DD_E_BAD_HANDLE;
    if (!CallerIsOwner())
        return DD_E_NOT_OWNER;
    return CloseOpenHandle(handle) ? DD_OK : DD_E_BAD_HANDLE;
}
