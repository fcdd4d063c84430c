// The platform class of the running system, detected from its version record at every DllMain call.
#pragma once

#include "platform/types.h"

namespace quayside {

// Platform id 1 (Windows 9x) or 2 (NT) with its version -> DD_PLATFORM_*.
BYTE ClassifyPlatform(DWORD platformId, DWORD major, DWORD minor);
// Reads the version record (extended size first, then the basic size) and classifies it.
BYTE DetectPlatform();

BYTE PlatformClass();
void SetPlatformClass(BYTE platformClass);

}  // namespace quayside
