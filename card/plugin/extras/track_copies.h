// The copies of the track extras table: a track's private files and pictures between the card and the
// PC. Each runs under the table mutex and the card lock; the picture copies report progress through
// the table's progress callback.
#pragma once

#include "card_device.h"

namespace cardplug {

// The table's progress callback and user word (set by SetProgressCallback, under the table mutex).
struct ProgressTarget {
    PD_ProgressCallback callback = nullptr;
    uintptr_t user = 0;
};
ProgressTarget& ExtrasProgress();

uint32_t ExportTrackPrivateFile(PD_DeviceInfo* device, uint32_t mode, uint32_t count, const uint32_t* numbers,
                                const char* path);
uint32_t ExportTrackPictures(PD_DeviceInfo* device, uint32_t mode, uint32_t count, const PD_PictureRecord* pictures,
                             const char* const* paths);
uint32_t ImportTrackPrivateFile(PD_Handle track, uint32_t mode, const char* path);
uint32_t AddTrackPictures(PD_Handle track, uint32_t mode, uint32_t count, const PD_PictureRecord* pictures,
                          const char* const* paths);

} // namespace cardplug
