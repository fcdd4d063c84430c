// The device monitor: one pass a second on the layer's clock over the drive letters C: to Z:, which
// registers a card when a removable drive shows a new volume and releases its slot when the volume goes
// or changes, telling the host through the registered device callback.
#pragma once

#include <cstdint>

#include "card_device.h"
#include "platform/types.h"

namespace cardplug {

bool StartDeviceMonitor();
// Releases every slot (no removal callback) and ends the thread.
void StopDeviceMonitor();
// The thread of a running monitor, or null.
HANDLE DeviceMonitorThread();

// The one host callback and user word for all devices; a null callback stops the callbacks.
void SetDeviceCallback(PD_DeviceCallback callback, uintptr_t user);
// Calls the host's callback for the device of `slot` (the caller holds the callback mutex).
void AnnounceCardEvent(int slot, uint32_t event, unsigned drive);

} // namespace cardplug
