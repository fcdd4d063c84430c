// One request to a reader and the reader commands built on it. These return raw outcomes (0, a
// Windows error, or a packed SCSI result, see dd_error_map.h); the exports map them.
#pragma once

#include "card/access/quayside.h"
#include "platform/types.h"

#include <cstdint>

namespace quayside {

struct DD_PassThroughRequest;

// Sends `request` as input and output of one IOCTL_SCSI_PASS_THROUGH_DIRECT.
DWORD SendRequest(HANDLE os, DD_PassThroughRequest& request);

// INQUIRY answered with status good and the reader signature.
bool CheckCardReader(HANDLE os, WORD drive);
// A card that is absent or was changed counts as ready: only the path to the reader is tested.
DWORD TestUnitReady(HANDLE os, WORD drive);
DWORD ReadCsd(uint8_t csd[16], const DD_Handle& handle);
DWORD GetCardStatus(uint8_t status[65], HANDLE os, WORD drive);

}  // namespace quayside
