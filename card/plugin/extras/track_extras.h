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
constexpr uint32_t kPdBadCopyMode = 773;
constexpr uint32_t kPdNoPcPath = 774;
constexpr uint32_t kPdSomeFilesMissing = 775;
constexpr uint32_t kPdPcFileFailed = 776;   // a PC file could not be opened, created, read or written
constexpr uint32_t kPdTooManyPictures = 777;
constexpr uint32_t kPdPicturesMissing = 778; // also: a picture's copy failed
constexpr uint32_t kPdNoRoom = 779;
constexpr uint32_t kPdNotAllStored = 780;    // room ran out during the copies, or pictures refused
constexpr uint32_t kPdNothingToCopy = 781;

const TrackExtrasControlInterface& TrackExtrasControl();
uint32_t SuspendDeviceMonitor();
uint32_t ResumeDeviceMonitor();

} // namespace cardplug
