// The file allocation table of a mounted volume: held in memory, changed entry by entry, and written to
// every FAT copy on the device when the caller says (so that the caller orders its writes for crash safety).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fat/fat_layout.h"
#include "prefaulted_memory.h"

namespace platform::fat {

class FatTable {
public:
    static constexpr uint32_t kFree = 0;
    static constexpr uint32_t kEndOfChain = 0xFFFF;  // any value >= 0xFF8 / 0xFFF8 reads back as this

    DWORD Load(SectorDevice& device, const FatLayout& layout);

    // The entry of `cluster`, with end-of-chain and bad-cluster marks read as kEndOfChain.
    uint32_t Next(uint32_t cluster) const;
    void Set(uint32_t cluster, uint32_t value);
    bool IsDataCluster(uint32_t cluster) const { return cluster >= 2 && cluster < clusterLimit_; }
    uint32_t FreeCount() const { return freeCount_; }

    // The clusters of a chain in order; stops at the first entry that leaves the data area or loops.
    std::vector<uint32_t> Chain(uint32_t first) const;
    // `count` free clusters (lowest after the last allocation first), or empty when too few are free.
    std::vector<uint32_t> FindFree(uint32_t count) const;

    // Writes the FAT sectors changed since the last flush to every copy, each run of neighbouring
    // sectors in one device write.
    DWORD Flush(SectorDevice& device);

private:
    uint32_t Raw(uint32_t cluster) const;
    void MarkDirty(uint64_t byteOffset);

    FatLayout layout_;
    // The whole FAT, its pages present from the load on (it is read in full at once).
    prefaulted::Block bytes_;
    std::vector<bool> dirty_;  // by FAT sector
    bool anyDirty_ = false;
    uint32_t clusterLimit_ = 2;
    uint32_t freeCount_ = 0;
    mutable uint32_t hint_ = 2;
};

}  // namespace platform::fat
