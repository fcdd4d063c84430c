/*
 * Runs single SCSI commands on a card reader. Each command function has a Build function fill a
 * request on the stack, sends it through SendRequest and gets one raw DWORD back, in which Windows
 * errors, sense codes and other SCSI statuses share one number space and 0 is success.
 */
#include "card/access/dd_reader_io.h"

#include "card/access/dd_error_map.h"
#include "card/access/dd_request.h"
#include "platform/scsi/scsi_target.h"
#include "platform/scsi/card_reader_commands.h"
#include "platform/win32.h"

#include <cstring>

namespace quayside {

DWORD SendRequest(HANDLE os, DD_PassThroughRequest& request)
{
    DWORD returned = 0;
    if (!DeviceIoControl(os, IOCTL_SCSI_PASS_THROUGH_DIRECT, &request, sizeof request, &request, sizeof request,
                         &returned, nullptr)) {
        DWORD error = GetLastError();
        return error != 0 ? error : ERROR_GEN_FAILURE;   // a failure never reads as success
    }
    switch (request.header.ScsiStatus) {
    case scsi::kStatusGood:
        return 0;
    // The driver call itself succeeded here, so the reason is in the sense data: additional sense
    // code 0x3A comes back as kRawSenseBase + 0x3A.
    case scsi::kStatusCheckCondition:
        return kRawSenseBase + request.sense[12];
    default:
        return kRawScsiStatusBase + request.header.ScsiStatus;
    }
}

bool CheckCardReader(HANDLE os, WORD drive)
{
    uint8_t answer[scsi::kInquiryAnswerLength] = {};
    DD_PassThroughRequest request;
    BuildInquiry(request, drive, answer);
    if (SendRequest(os, request) != 0)
        return false;
    // The signature sits just past the 36 standard INQUIRY bytes.
    return std::memcmp(answer + 36, scsi::kReaderSignature, 8) == 0;
}

DWORD TestUnitReady(HANDLE os, WORD drive)
{
    DD_PassThroughRequest request;
    BuildTestUnitReady(request, drive);
    DWORD raw = SendRequest(os, request);
    if (raw == kRawSenseBase + scsi::kAscMediumChanged || raw == kRawSenseBase + scsi::kAscMediumNotPresent)
        return 0;
    return raw;
}

DWORD ReadCsd(uint8_t csd[16], const DD_Handle& handle)
{
    // Cleared first so that a request that transfers nothing leaves zeros, not the caller's old
    // bytes.
    std::memset(csd, 0, 16);
    DD_PassThroughRequest request;
    BuildReadCsd(request, handle.drive, csd);
    return SendRequest(handle.osHandle, request);
}

DWORD GetCardStatus(uint8_t status[65], HANDLE os, WORD drive)
{
    std::memset(status, 0, scsi::kCardStatusLength);
    DD_PassThroughRequest request;
    BuildGetStatus(request, drive, status);
    return SendRequest(os, request);
}

}  // namespace quayside
