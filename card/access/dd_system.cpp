// DllMain and the library-wide exports: claiming the library, releasing it, the drive table.
#include "card/access/dd_drives.h"
#include "card/access/dd_handle_list.h"
#include "card/access/dd_owner.h"
#include "card/access/dd_platform.h"
#include "card/access/quayside.h"

using namespace quayside;

// Guards the library-wide calls by ownership and platform class. Loading detects the class and
// stores it; DDSysInit claims the library, DDSysDrive looks up card drives and DDSysFini gives the
// claim back, the last two only for the owner. Index 0 has to be asked for first, since that call
// rebuilds the drive table that higher indexes read.
QUAYSIDE_API BOOL DllMain(HMODULE, DWORD, LPVOID)
{
    SetPlatformClass(DetectPlatform());
    return TRUE;
}

namespace {

// The loader's attach and detach notices of a Windows module.
__attribute__((constructor)) void OnLoad()
{
    DllMain(nullptr, 1, nullptr);
}

}  // namespace

QUAYSIDE_API DWORD DDSysInit()
{
    DWORD result = ClaimOwnership();
    if (result != DD_OK)
        return result;
    if (PlatformClass() == DD_PLATFORM_UNSUPPORTED) {
        // The claim is undone, or the caller would still own the library after a failed start.
        ReleaseOwnership();
        return DD_E_GENERAL;
    }
    return DD_OK;
}

QUAYSIDE_API DWORD DDSysFini()
{
    if (!CallerIsOwner())
        return DD_E_NOT_OWNER;
    ReleaseOwnership();
    // Ownership is already released here, even when left-over handles turn the result into
    // DD_E_HANDLES_OPEN.
    return CloseAllHandles() > 0 ? DD_E_HANDLES_OPEN : DD_OK;
}

QUAYSIDE_API DWORD DDSysDrive(WORD index, WORD* drive)
{
    if (!drive)
        return DD_E_GENERAL;
    if (!CallerIsOwner())
        return DD_E_NOT_OWNER;
    BYTE platform = PlatformClass();
    if (platform == DD_PLATFORM_UNSUPPORTED)
        return DD_E_GENERAL;
    if (index == 0) {
        if (DWORD result = RebuildDriveTable(platform); result != DD_OK)
            return result;
    }
    if (index >= kDriveTableSize)
        return DD_E_INDEX;
    WORD entry = DriveTableEntry(index);
    if (entry == 0)
        return DD_E_NOT_CARD_DRIVE;
    *drive = entry;
    return DD_OK;
}

QUAYSIDE_API BYTE DDGetPlatformClass()
{
    return PlatformClass();
}

QUAYSIDE_API void DDSetPlatformClass(BYTE platformClass)
{
    SetPlatformClass(platformClass);
}
