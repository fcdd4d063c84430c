// Client side of the device-handle broker (NT family): a named pipe over which a service hands out a
// reader's device handle to a process that could not open it itself.
#pragma once

#include "platform/types.h"

namespace quayside {

constexpr DWORD kBrokerProbe = 0;   // the drive scan and the card test
constexpr DWORD kBrokerOpen = 1;    // DDInit

// The device handle of `drive` from the broker, or null when no broker answers or it refuses.
HANDLE OpenDriveThroughBroker(DWORD mode, WORD drive);

}  // namespace quayside
