#include "card/access/dd_error_map.h"

#include "card/access/quayside.h"

namespace quayside {

namespace {

DWORD MapWindowsError(DWORD error)
{
    switch (error) {
    case 2:     // file not found
    case 50:    // not supported
        return DD_E_NOT_FOUND;
    case 5:     // access denied
        return DD_E_ACCESS_DENIED;
    case 6:     // invalid handle
        return DD_E_BAD_HANDLE;
    case 11:    // bad format
    case 15:    // invalid drive
    case 87:    // invalid parameter
    case 160:   // bad arguments
        return DD_E_INVALID_PARAMETER;
    case 14:    // out of memory
    case 1130:  // not enough server memory
        return DD_E_NO_RESOURCES;
    case 19:    // write-protected
        return DD_E_WRITE_PROTECTED;
    case 1784:  // invalid user buffer
        return DD_E_BAD_BUFFER;
    default:
        return DD_E_GENERAL;
    }
}

}  // namespace

DWORD MapDdError(DWORD raw)
{
    if (raw == 0)
        return DD_OK;
    if (raw < kRawDriverIorBase)
        return MapWindowsError(raw);
    if (raw < kRawDriverSrbBase) {
        DWORD e = raw - kRawDriverIorBase;
        if (e == 0x1D)
            return DD_E_NO_RESOURCES;
        if (e == 0x1F)
            return DD_E_WRITE_PROTECTED;
        return 0x1310 + e;
    }
    if (raw < kRawScsiStatusBase)
        return 0x1350 + (raw - kRawDriverSrbBase);
    if (raw < kRawSenseBase)
        return 0x1220 + (raw - kRawScsiStatusBase);
    if (raw < kRawSenseBase + 0x100) {
        DWORD c = raw - kRawSenseBase;
        return c == 0x28 ? DD_E_MEDIUM_CHANGED : 0x1260 + c;
    }
    return DD_E_GENERAL;
}

}  // namespace quayside
