/*
 * Finds the FAT12 or FAT16 volume on a device and works out where its areas lie. Sector 0 is first
 * tried as a boot sector; if it does not parse, it is read as a partition table and the boot
 * sector of each FAT partition is tried in turn. The caller's layout is filled in only when every
 * check has passed.
 */
#include "platform/fat/fat_layout.h"

#include <array>

#include "little_endian.h"

namespace platform::fat {
namespace {

// The cluster count alone decides the FAT width: 4084 clusters still mean 12 bits, 4085 mean 16.
constexpr uint32_t kMaxFat12Clusters = 4084;
constexpr uint32_t kMaxFat16Clusters = 65524;

bool IsFatPartitionType(uint8_t type) { return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0E; }

// The boot sector's BIOS parameter block, checked field by field; false when it is not a FAT12/FAT16 one.
bool ParseBootSector(const uint8_t* s, uint64_t bootSector, uint64_t deviceSectors, FatLayout* out) {
    if (le::Load16(s + 11) != kSectorSize) return false;
    const uint32_t perCluster = s[13];
    // A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4 and is
    // refused.
    if (perCluster == 0 || (perCluster & (perCluster - 1)) != 0) return false;
    const uint32_t reserved = le::Load16(s + 14);
    const uint32_t fats = s[16];
    const uint32_t rootEntries = le::Load16(s + 17);
    uint64_t total = le::Load16(s + 19);
    // A volume too large for the 16-bit sector count stores 0 there and uses the 32-bit field.
    if (total == 0) total = le::Load32(s + 32);
    const uint32_t perFat = le::Load16(s + 22);
    if (reserved == 0 || fats == 0 || rootEntries == 0 || perFat == 0 || total == 0) return false;
    // Testing bootSector first keeps the subtraction from wrapping.
    if (bootSector > deviceSectors || total > deviceSectors - bootSector) return false;

    FatLayout l;
    l.bootSector = bootSector;
    l.sectorsPerCluster = perCluster;
    l.fatCount = fats;
    l.sectorsPerFat = perFat;
    l.rootEntries = rootEntries;
    // Rounds up to whole sectors: 100 entries take 3200 bytes, hence 7 sectors.
    l.rootSectors = (rootEntries * 32 + kSectorSize - 1) / kSectorSize;
    l.fatStart = bootSector + reserved;
    l.rootStart = l.fatStart + uint64_t{fats} * perFat;
    l.dataStart = l.rootStart + l.rootSectors;
    const uint64_t end = bootSector + total;
    if (l.dataStart >= end) return false;
    const uint64_t clusters = (end - l.dataStart) / perCluster;
    if (clusters == 0 || clusters > kMaxFat16Clusters) return false;  // FAT32 is not served
    l.clusterCount = static_cast<uint32_t>(clusters);
    l.fatBits = clusters <= kMaxFat12Clusters ? 12 : 16;
    // A FAT too small for every cluster leaves the clusters it cannot describe unused.
    const uint64_t entries = uint64_t{perFat} * kSectorSize * 8 / static_cast<uint64_t>(l.fatBits);
    // Entries 0 and 1 are reserved, so one usable cluster needs three.
    if (entries < 3) return false;
    // One FAT12 sector holds 4096 / 12 = 341 entries, enough for 339 clusters. fatBits is already
    // set from the full count, so this cut cannot change the width.
    if (uint64_t{l.clusterCount} + 2 > entries) l.clusterCount = static_cast<uint32_t>(entries - 2);
    if (s[38] == 0x29) {
        l.hasSerial = true;
        l.serial = le::Load32(s + 39);
        std::string label(reinterpret_cast<const char*>(s + 43), 11);
        while (!label.empty() && label.back() == ' ') label.pop_back();
        l.bootLabel = label;
    }
    *out = l;
    return true;
}

}  // namespace

DWORD ReadFatLayout(SectorDevice& device, FatLayout* layout) {
    const DWORD ready = device.Ready();
    if (ready != ERROR_SUCCESS) return ready;
    const uint64_t sectors = device.SectorCount();
    if (sectors == 0) return kErrorUnrecognizedVolume;
    std::array<uint8_t, kSectorSize> first{};
    DWORD error = device.Read(0, 1, first.data());
    if (error != ERROR_SUCCESS) return error;
    if (ParseBootSector(first.data(), 0, sectors, layout)) return ERROR_SUCCESS;
    // The signature is needed only to trust sector 0 as a partition table; a boot sector that
    // parses is accepted without it.
    if (first[510] != 0x55 || first[511] != 0xAA) return kErrorUnrecognizedVolume;
    // The first partition entry that holds a FAT12/FAT16 file system.
    for (int entry = 0; entry < 4; ++entry) {
        const uint8_t* p = first.data() + 446 + 16 * entry;
        const uint32_t start = le::Load32(p + 8);
        if (!IsFatPartitionType(p[4]) || start == 0 || start >= sectors) continue;
        std::array<uint8_t, kSectorSize> boot{};
        error = device.Read(start, 1, boot.data());
        if (error != ERROR_SUCCESS) return error;
        if (ParseBootSector(boot.data(), start, sectors, layout)) return ERROR_SUCCESS;
    }
    return kErrorUnrecognizedVolume;
}

}  // namespace platform::fat
