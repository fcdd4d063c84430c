// Raw outcomes of one reader request and their translation into library result codes.
#pragma once

#include "platform/types.h"

namespace quayside {

// A raw outcome is 0, a Windows error (below 0x10000), or one of these packed SCSI results.
constexpr DWORD kRawDriverIorBase = 0x10000;   // + IOR status of the pass-through driver
constexpr DWORD kRawDriverSrbBase = 0x10100;   // + SRB status of the pass-through driver
constexpr DWORD kRawScsiStatusBase = 0x10300;  // + SCSI status other than good and check condition
constexpr DWORD kRawSenseBase = 0x10400;       // + additional sense code of a check condition

DWORD MapDdError(DWORD raw);

}  // namespace quayside
