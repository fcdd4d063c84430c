/*
 * Holds the FAT of a volume in memory as raw bytes and decodes 12-bit or 16-bit entries on access.
 * Load fills it from the first copy and counts the free clusters. Set changes entries, keeps that
 * count right and marks the sectors touched, which reach the card only when Flush writes them to
 * the copies. Next and Chain follow links, and FindFree proposes clusters without claiming them.
 */
#include "platform/fat/fat_table.h"

#include "little_endian.h"

namespace platform::fat {

DWORD FatTable::Load(SectorDevice& device, const FatLayout& layout) {
    layout_ = layout;
    bytes_ = prefaulted::Block(size_t{layout.sectorsPerFat} * kSectorSize);
    dirty_.assign(layout.sectorsPerFat, false);
    anyDirty_ = false;
    if (bytes_.data() == nullptr && layout.sectorsPerFat != 0) return ERROR_NOT_ENOUGH_MEMORY;
    const DWORD error = device.Read(layout.fatStart, layout.sectorsPerFat, bytes_.data());
    if (error != ERROR_SUCCESS) return error;
    // Cluster numbers begin at 2, so 100 clusters are numbered 2 to 101 and the limit is 102.
    clusterLimit_ = layout.clusterCount + 2;
    freeCount_ = 0;
    for (uint32_t c = 2; c < clusterLimit_; ++c) {
        if (Raw(c) == kFree) ++freeCount_;
    }
    hint_ = 2;
    return ERROR_SUCCESS;
}

uint32_t FatTable::Raw(uint32_t cluster) const {
    if (layout_.fatBits == 16) return le::Load16(&bytes_.data()[size_t{cluster} * 2]);
    // Two 12-bit entries share three bytes: clusters 4 and 5 lie in bytes 6 to 8. Cluster 4 takes
    // the low 12 bits of the pair at 6, cluster 5 the high 12 bits of the pair at 7.
    const size_t at = size_t{cluster} * 3 / 2;
    const uint32_t pair = le::Load16(&bytes_.data()[at]);
    return (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
}

uint32_t FatTable::Next(uint32_t cluster) const {
    if (!IsDataCluster(cluster)) return kEndOfChain;
    const uint32_t value = Raw(cluster);
    // The mark starts at the bad-cluster value, one below the end marks, so a chain stops there as
    // well.
    const uint32_t endMark = layout_.fatBits == 16 ? 0xFFF7 : 0xFF7;
    return value >= endMark ? kEndOfChain : value;
}

void FatTable::Set(uint32_t cluster, uint32_t value) {
    // Entries 0 and 1 describe no data cluster and are kept from change, as are numbers past the
    // end.
    if (!IsDataCluster(cluster)) return;
    const bool wasFree = Raw(cluster) == kFree;
    if (layout_.fatBits == 16) {
        const size_t at = size_t{cluster} * 2;
        le::Store16(&bytes_.data()[at], static_cast<uint16_t>(value));
        MarkDirty(at);  // an even offset: both bytes lie in one sector
    } else {
        const size_t at = size_t{cluster} * 3 / 2;
        uint32_t pair = le::Load16(&bytes_.data()[at]);
        value &= 0xFFF;
        // The four bits kept belong to the neighbouring entry, which would otherwise be damaged.
        pair = (cluster & 1) != 0 ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | value;
        le::Store16(&bytes_.data()[at], static_cast<uint16_t>(pair));
        MarkDirty(at);
        MarkDirty(at + 1);  // a FAT12 entry may straddle two sectors
    }
    const bool isFree = value == kFree;
    if (wasFree && !isFree) --freeCount_;
    if (!wasFree && isFree) ++freeCount_;
}

void FatTable::MarkDirty(uint64_t byteOffset) {
    const uint64_t sector = byteOffset / kSectorSize;
    if (sector >= dirty_.size()) return;
    dirty_[sector] = true;
    anyDirty_ = true;
}

std::vector<uint32_t> FatTable::Chain(uint32_t first) const {
    std::vector<uint32_t> chain;
    // A free entry also ends the walk, since 0 is not a data cluster; a broken chain therefore
    // gives its readable beginning.
    for (uint32_t c = first; IsDataCluster(c); c = Next(c)) {
        if (chain.size() >= clusterLimit_) break;  // a loop: no chain is longer than the data area
        chain.push_back(c);
    }
    return chain;
}

std::vector<uint32_t> FatTable::FindFree(uint32_t count) const {
    std::vector<uint32_t> found;
    if (count > freeCount_) return found;
    const uint32_t span = clusterLimit_ - 2;
    found.reserve(count);
    uint32_t c = hint_ >= 2 && hint_ < clusterLimit_ ? hint_ : 2;
    for (uint32_t i = 0; i < span && found.size() < count; ++i) {
        if (Raw(c) == kFree) found.push_back(c);
        if (++c == clusterLimit_) c = 2;  // the search wraps round to the first data cluster
    }
    if (found.size() < count) return {};
    // The caller must Set the clusters before asking again, as nothing is reserved here. With
    // limit 102, hint 100 and clusters 100, 101 and 2 free, a request for three returns them in
    // that order and moves the hint to 3.
    if (!found.empty()) hint_ = found.back() + 1 < clusterLimit_ ? found.back() + 1 : 2;
    return found;
}

DWORD FatTable::Flush(SectorDevice& device) {
    if (!anyDirty_) return ERROR_SUCCESS;
    const uint32_t sectors = static_cast<uint32_t>(dirty_.size());
    for (uint32_t first = 0; first < sectors;) {
        if (!dirty_[first]) {
            ++first;
            continue;
        }
        uint32_t end = first + 1;
        while (end < sectors && dirty_[end]) ++end;
        // Each run goes to all copies before the next run starts. Dirty sectors 3, 4 and 7 with
        // two copies make four writes.
        for (uint32_t copy = 0; copy < layout_.fatCount; ++copy) {
            const uint64_t at = layout_.fatStart + uint64_t{copy} * layout_.sectorsPerFat + first;
            const DWORD error = device.Write(at, end - first, &bytes_.data()[size_t{first} * kSectorSize]);
            if (error != ERROR_SUCCESS) return error;
        }
        first = end;
    }
    // Marks are cleared only after all writes succeed, so after an error the next Flush repeats
    // the whole set.
    dirty_.assign(dirty_.size(), false);
    anyDirty_ = false;
    return ERROR_SUCCESS;
}

}  // namespace platform::fat
