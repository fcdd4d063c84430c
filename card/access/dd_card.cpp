// The card commands on an open handle, and the card test without one.
#include "card/access/dd_broker_client.h"
#include "card/access/dd_drives.h"
#include "card/access/dd_error_map.h"
#include "card/access/dd_geometry.h"
#include "card/access/dd_handle_list.h"
#include "card/access/dd_owner.h"
#include "card/access/dd_platform.h"
#include "card/access/dd_reader_io.h"
#include "card/access/dd_request.h"
#include "card/access/quayside.h"
#include "platform/scsi/card_reader_commands.h"
#include "platform/win32.h"

#include <cstring>

using namespace quayside;

namespace {

constexpr BYTE kStatusWriteProtected = 0x80;   // card status byte 64
// Sense code 0x30 in packed form, 0x10430; DDChkSDCard compares it with the raw outcome, before
// any mapping.
constexpr DWORD kRawIncompatibleMedium = kRawSenseBase + 0x30;

enum class Transfer { Read, Write };

// Shared path of DDReadPT and DDWritePT. The arguments are checked before ownership, so a bad
// handle is reported as such even to a process that is not the owner.
DWORD TransferSectors(Transfer kind, const void* buffer, WORD count, DWORD first, DD_Handle* handle)
{
    if (!IsOpenHandle(handle))
        return DD_E_BAD_HANDLE;
    if (!buffer)
        return DD_E_BAD_BUFFER;
    if (count == 0 || count > DD_MAX_SECTORS)
        return DD_E_INVALID_PARAMETER;
    if (!CallerIsOwner())
        return DD_E_NOT_OWNER;
    DD_PassThroughRequest request;
    if (kind == Transfer::Write) {
        // A write asks for the card status first, so a protected card is refused before any data
        // is sent. A read skips this extra request.
        uint8_t status[scsi::kCardStatusLength];
        if (DWORD raw = GetCardStatus(status, handle->osHandle, handle->drive); raw != 0)
            return MapDdError(raw);
        if (status[64] & kStatusWriteProtected)
            return DD_E_WRITE_PROTECTED;
        BuildWriteSectors(request, handle->drive, first, count, buffer);
    } else {
        // The buffer is const only because both directions share one parameter; for a read it is
        // the caller's writable buffer from DDReadPT.
        BuildReadSectors(request, handle->drive, first, count, const_cast<void*>(buffer));
    }
    return MapDdError(SendRequest(handle->osHandle, request));
}

// Runs a command that needs nothing but the drive number; `build` fills in the request. Ownership
// is tested before the handle here, the reverse of TransferSectors, so a caller failing both tests
// gets DD_E_NOT_OWNER.
DWORD SendSimple(void (*build)(DD_PassThroughRequest&, WORD), DD_Handle* handle)
{
    if (!CallerIsOwner())
        return DD_E_NOT_OWNER;
    if (!IsOpenHandle(handle))
        return DD_E_BAD_HANDLE;
    DD_PassThroughRequest request;
    build(request, handle->drive);
    return MapDdError(SendRequest(handle->osHandle, request));
}

// The card test reports a drive without a usable reader as "not a card drive".
DWORD AsCardDriveCode(DWORD code)
{
    return code == DD_E_INVALID_PARAMETER ? DD_E_NOT_CARD_DRIVE : code;
}

// Opens an OS handle for one card test, outside the open-handle list. On DD_OK the caller owns
// `os` and must close it; on failure nothing is left open.
DWORD OpenPrivateHandle(WORD drive, HANDLE& os)
{
    DWORD error = 0;
    switch (PlatformClass()) {
    case DD_PLATFORM_WIN98:
    case DD_PLATFORM_WINME:
        TouchDrive(drive);
        os = OpenPassThroughDriver(error);
        if (!os)
            return MapDdError(error);
        if (DWORD raw = TestUnitReady(os, drive); raw != 0) {
            CloseHandle(os);
            return AsCardDriveCode(MapDdError(raw));
        }
        return DD_OK;
    case DD_PLATFORM_NT5:
        os = OpenDriveThroughBroker(kBrokerProbe, drive);
        // When the broker gives nothing, the volume is tried, and a failure reports the error of
        // that second attempt.
        if (!os)
            os = OpenVolume(drive, error);
        return os ? DD_OK : MapDdError(error);
    default:
        return DD_E_GENERAL;
    }
}

}  // namespace

QUAYSIDE_API DWORD DDIdentify(DWORD* sectors, DWORD* eraseSectors, WORD* cylinders, WORD* heads, WORD* bytesPerSector,
                              WORD* sectorsPerTrack, BYTE* readBlockLength, WORD* cSize, BYTE* cSizeMult,
                              BYTE reserved8[8], BYTE reserved40[40], DD_Handle* handle)
{
    if (!IsOpenHandle(handle))
        return DD_E_BAD_HANDLE;
    if (!sectors || !eraseSectors || !cylinders || !heads || !bytesPerSector || !sectorsPerTrack || !readBlockLength ||
        !cSize || !cSizeMult || !reserved8 || !reserved40)
        return DD_E_BAD_BUFFER;
    if (!CallerIsOwner())
        return DD_E_NOT_OWNER;
    scsi::CsdRegister csd;
    if (DWORD raw = ReadCsd(csd.data(), *handle); raw != 0)
        return MapDdError(raw);
    // The fields start at zero, so `sectors` stays 0 when the register is of another version and
    // nothing was decoded.
    CardGeometry g;
    DWORD result = DecodeCardGeometry(csd, g);
    // A capacity without a geometry class still yields its size, though the call fails. With
    // READ_BL_LEN 8, C_SIZE_MULT 0 and C_SIZE 1023 the class is 8, which has no geometry, but 1024
    // << 1 = 2048 sectors are reported with DD_E_GEOMETRY.
    if (result == DD_E_GEOMETRY && g.sectors != 0) {
        *sectors = g.sectors;
        *eraseSectors = g.eraseSectors;
    }
    if (result != DD_OK)
        return result;
    *sectors = g.sectors;
    *eraseSectors = g.eraseSectors;
    *cylinders = g.cylinders;
    *heads = g.heads;
    *sectorsPerTrack = g.sectorsPerTrack;
    *bytesPerSector = scsi::kCardSectorSize;
    *readBlockLength = g.readBlockLength;
    *cSize = g.cSize;
    *cSizeMult = g.cSizeMult;
    std::memset(reserved8, 0, 8);
    std::memset(reserved40, 0, 40);
    return DD_OK;
}

QUAYSIDE_API DWORD DDReadPT(void* buffer, WORD count, DWORD first, DD_Handle* handle)
{
    return TransferSectors(Transfer::Read, buffer, count, first, handle);
}

QUAYSIDE_API DWORD DDWritePT(const void* buffer, WORD count, DWORD first, DD_Handle* handle)
{
    return TransferSectors(Transfer::Write, buffer, count, first, handle);
}

QUAYSIDE_API DWORD DDLockDrive(DD_Handle* handle)
{
    return SendSimple(BuildLock, handle);
}

QUAYSIDE_API DWORD DDUnlockDrive(DD_Handle* handle)
{
    return SendSimple(BuildUnlock, handle);
}

// Tests a drive by number, without a handle from DDInit, but the caller must still own the
// library. `state` is written only when the result is DD_OK.
QUAYSIDE_API DWORD DDChkSDCard(WORD drive, WORD* state)
{
    if (!state)
        return DD_E_GENERAL;
    if (!CallerIsOwner())
        return DD_E_NOT_OWNER;
    if (DWORD result = CheckDriveNumber(drive); result != DD_OK)
        return AsCardDriveCode(result);
    HANDLE os = nullptr;
    if (DWORD result = OpenPrivateHandle(drive, os); result != DD_OK)
        return result;
    if (!CheckCardReader(os, drive)) {
        CloseHandle(os);
        return DD_E_NOT_CARD_DRIVE;
    }
    uint8_t status[scsi::kCardStatusLength];
    DWORD raw = GetCardStatus(status, os, drive);
    // The status is already copied, so the handle is closed here once for all the returns below.
    CloseHandle(os);
    // An incompatible medium is an answer, not a failure: state 0 with DD_OK. This test must
    // precede the mapping, which would turn the code into 0x1260 + 0x30 = 0x1290.
    if (raw == kRawIncompatibleMedium) {
        *state = 0;
        return DD_OK;
    }
    if (raw != 0)
        return AsCardDriveCode(MapDdError(raw));
    *state = DD_CARD_PRESENT | ((status[64] & kStatusWriteProtected) ? DD_CARD_WRITE_PROTECTED : 0);
    return DD_OK;
}
