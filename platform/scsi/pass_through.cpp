/*
 * Validates a caller's pass-through request, runs its command block on the target and writes the
 * answer back into the same request memory. The checks all come before the target is called, so a
 * refused request causes no device activity. SCSI failures are not errors here: they return 0 and
 * are reported in the status byte and sense area, while transport errors become the return value.
 */
#include "platform/scsi/pass_through.h"

#include "platform/kernel/errors.h"

#include <algorithm>
#include <cstring>

namespace scsi {

DWORD RunPassThroughDirect(Target& target, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned)
{
    if (returned)
        *returned = 0;
    if (!in || inSize < sizeof(SCSI_PASS_THROUGH_DIRECT))
        return ERROR_INVALID_PARAMETER;
    auto* request = static_cast<SCSI_PASS_THROUGH_DIRECT*>(in);
    if (request->Length != sizeof(SCSI_PASS_THROUGH_DIRECT) || request->CdbLength == 0 || request->CdbLength > 16)
        return ERROR_INVALID_PARAMETER;
    // The sense area must lie inside the caller's request, past the header.
    uint64_t senseEnd = uint64_t(request->SenseInfoOffset) + request->SenseInfoLength;
    // The end is summed in 64 bits, so an offset near the 32-bit limit cannot wrap to a small
    // value and pass.
    if (request->SenseInfoLength != 0 && (request->SenseInfoOffset < sizeof(SCSI_PASS_THROUGH_DIRECT) || senseEnd > inSize))
        return ERROR_INVALID_PARAMETER;
    if (out && out != in && outSize < sizeof(SCSI_PASS_THROUGH_DIRECT))
        return ERROR_INSUFFICIENT_BUFFER;

    Direction direction = Direction::None;
    // A zero length means no data phase, whatever DataIn holds; an unspecified direction is
    // refused only when there are bytes to move.
    if (request->DataTransferLength != 0) {
        if (!request->DataBuffer)
            return ERROR_INVALID_PARAMETER;
        if (request->DataIn == SCSI_IOCTL_DATA_IN)
            direction = Direction::In;
        else if (request->DataIn == SCSI_IOCTL_DATA_OUT)
            direction = Direction::Out;
        else
            return ERROR_INVALID_PARAMETER;
    }
    std::span<uint8_t> data;
    if (direction != Direction::None)
        data = {static_cast<uint8_t*>(request->DataBuffer), request->DataTransferLength};

    Outcome outcome = target.Execute({request->Cdb, request->CdbLength}, direction, data);
    if (outcome.transportError != 0)
        return outcome.transportError;

    request->ScsiStatus = outcome.status;
    // The field changes meaning here, from bytes requested to bytes moved.
    request->DataTransferLength = ULONG(outcome.transferred);
    if (outcome.status == kStatusCheckCondition && request->SenseInfoLength != 0) {
        uint8_t* sense = static_cast<uint8_t*>(in) + request->SenseInfoOffset;
        std::memset(sense, 0, request->SenseInfoLength);
        std::memcpy(sense, outcome.sense.data(), std::min<size_t>(request->SenseInfoLength, outcome.sense.size()));
    }
    DWORD size = inSize;
    // The copy must follow the status and sense updates, since it is how a separate output buffer
    // receives them.
    if (out && out != in) {
        size = std::min(inSize, outSize);
        std::memmove(out, in, size);
    }
    if (returned)
        *returned = out ? size : 0;
    return 0;
}

}  // namespace scsi
