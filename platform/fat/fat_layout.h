// Where a FAT12/FAT16 file system lies on a device: the boot sector's parameters, read either at sector 0
// (a card formatted without a partition table) or in the first partition of the master boot record.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fat/sector_device.h"

namespace platform::fat {

// A volume whose sectors hold no FAT12/FAT16 file system (Windows reports the volume as unrecognised).
constexpr DWORD kErrorUnrecognizedVolume = 1005;
// A handle whose volume was dismounted or whose card was changed.
constexpr DWORD kErrorFileInvalid = 1006;
// A chain or directory that contradicts the allocation table.
constexpr DWORD kErrorFileCorrupt = 1392;

struct FatLayout {
    uint64_t bootSector = 0;        // device sector of the boot sector (the partition's first sector)
    uint32_t sectorsPerCluster = 0;
    uint32_t fatCount = 0;
    uint32_t sectorsPerFat = 0;
    uint32_t rootEntries = 0;
    uint64_t fatStart = 0;          // device sectors from here on
    uint64_t rootStart = 0;
    uint32_t rootSectors = 0;
    uint64_t dataStart = 0;
    uint32_t clusterCount = 0;      // data clusters, numbered 2 .. clusterCount + 1
    int fatBits = 0;                // 12 or 16
    bool hasSerial = false;
    uint32_t serial = 0;
    std::string bootLabel;          // the 11 raw label bytes of the boot sector, blanks trimmed

    uint32_t ClusterBytes() const { return sectorsPerCluster * kSectorSize; }
    uint64_t ClusterSector(uint32_t cluster) const {
        return dataStart + uint64_t{cluster - 2} * sectorsPerCluster;
    }
};

// Reads the boot sector's parameters and checks that every area lies on the device.
DWORD ReadFatLayout(SectorDevice& device, FatLayout* layout);

}  // namespace platform::fat
