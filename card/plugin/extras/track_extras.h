// The track extras control table and the device monitor's suspension (also exported by the module).
#pragma once

#include "card_device.h"

namespace cardplug {

// Track extras results besides the common ones.
constexpr uint32_t kPdBadAttributeFlag = 686;
constexpr uint32_t kPdBadAttributeKind = 688;
constexpr uint32_t kPdPartCountDiffers = 768;
constexpr uint32_t kPdNoSuchFile = 769;    // number list missing, number out of range or not found
constexpr uint32_t kPdNoPictureRecords = 770;

const TrackExtrasControlInterface& TrackExtrasControl();
uint32_t SuspendDeviceMonitor();
uint32_t ResumeDeviceMonitor();

} // namespace cardplug
