// A FAT12/FAT16 file system on a sector device, served as a layer Volume: the "card" drive kind's
// file system. Writes reach the device at once and in an order that never links a cluster to two owners.
// A dismount (FSCTL_DISMOUNT_VOLUME), another card or a removal drops what was read, so the next access
// reads the file system afresh; handles opened before then fail.
#pragma once

#include <memory>

#include "platform/fat/sector_device.h"
#include "platform/files/volume.h"

namespace platform::fat {

std::shared_ptr<files::Volume> MakeFatVolume(std::shared_ptr<SectorDevice> device, UINT driveType = DRIVE_REMOVABLE);

}  // namespace platform::fat
