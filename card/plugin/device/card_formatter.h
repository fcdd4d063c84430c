// The card formatter: lays a FAT12 or FAT16 file system onto a card's user area with raw sector writes
// through the card access library, every parameter chosen from the card's capacity so that the data
// area starts on a boundary unit of the card: a master boot record with one partition, a boot sector,
// two FATs and a 512-entry root directory. Its verify mode only compares the card's partition entry
// with the one it would write.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "card/access/quayside.h"

namespace cardplug {

constexpr uint16_t kFormatWrite = 0;
constexpr uint16_t kFormatVerify = 0xFFFF;

constexpr uint16_t kFormatBadParameters = 0xA001;
constexpr uint16_t kFormatOutOfMemory = 0xA007;
constexpr uint16_t kFormatNoLayout = 0xA084;
constexpr uint16_t kFormatBadLabelCharacter = 0xA182;
constexpr uint16_t kFormatAreaTooLarge = 0xA288; // also an area of 0 sectors
constexpr uint16_t kFormatLabelTooLong = 0xA304;
constexpr uint16_t kFormatVerifyDiffers = 0xAF00; // with the bits of the fields that differ

// The layout chosen for a user area.
struct FormatPlan {
    uint32_t areaSectors = 0;    // S after the adjustments
    uint16_t sectorsPerTrack = 0;
    uint16_t heads = 0;
    uint16_t boundaryUnit = 0;   // BU
    bool fat12 = false;
    uint16_t sectorsPerCluster = 0;
    uint32_t clusters = 0;
    uint16_t sectorsPerFat = 0;
    uint16_t systemSectors = 0;  // T: boot sector, two FATs, root directory
    uint32_t hiddenSectors = 0;  // N: in front of the partition
    uint32_t PartitionSectors() const { return areaSectors - hiddenSectors; }
    uint32_t DataStart() const { return hiddenSectors + systemSectors; }
};

// The plan for a user area of `sectors` sectors: 0, kFormatAreaTooLarge or kFormatNoLayout.
uint16_t PlanFormat(uint32_t sectors, FormatPlan* plan);
// The 11-byte label field ("NO NAME    " for an empty label): 0, kFormatLabelTooLong or
// kFormatBadLabelCharacter.
uint16_t LabelField(const char* label, std::array<char, 11>* field);
// Sector 0 of the card: the master boot record with partition entry 1.
std::array<uint8_t, 512> MasterBootRecord(const FormatPlan& plan);

// Formats (kFormatWrite) or verifies (kFormatVerify) the card of an open library handle: 0, a code
// above, or the card access library's code of a failed identify, read or write.
uint16_t CardFormatter(DD_Handle* handle, const char* label, uint16_t mode);

} // namespace cardplug
