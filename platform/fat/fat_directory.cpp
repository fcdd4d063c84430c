/*
 * Holds one FAT directory as an array of 32-byte slots, beside the list of sectors they came from,
 * and edits it on the device. Load fills both, and Parse rebuilds the entries from the slots.
 * Changes follow one path: Keep copies the affected sectors, the slots are edited in memory,
 * WriteSlots writes them out or tries to undo them, and Parse runs again. If reading back after a
 * failed write fails too, unknown_ is set and further changes are refused until the next Load. The
 * free functions work on single entries without a loaded directory.
 */
#include "platform/fat/fat_directory.h"

#include <algorithm>
#include <cstring>

#include "little_endian.h"
#include "platform/files/name_match.h"
#include "platform/text/codepage.h"

namespace platform::fat {
namespace {

constexpr uint32_t kSlotsPerSector = kSectorSize / 32;
constexpr uint32_t kMaxDirectorySlots = 65536;  // FAT directories hold at most 65,536 entries
// First byte of a deleted slot, which may be used again. A first byte of 0 is also free, but ends
// the directory as well.
constexpr uint8_t kDeleted = 0xE5;

bool IsFree(const std::array<uint8_t, 32>& slot) { return slot[0] == 0 || slot[0] == kDeleted; }

}  // namespace

// Leaves the 11 name bytes at the front alone, so WriteEntry can update a size or time without
// touching the name. The cluster is cut to 16 bits, which is all that FAT12 and FAT16 need.
void StoreEntryFields(const DirEntry& e, uint8_t* s) {
    s[11] = e.attributes;
    s[12] = e.caseFlags;
    s[13] = e.createTenths;
    le::Store16(s + 14, e.createTime);
    le::Store16(s + 16, e.createDate);
    le::Store16(s + 18, e.accessDate);
    le::Store16(s + 20, 0);  // high cluster word: FAT32 only
    le::Store16(s + 22, e.writeTime);
    le::Store16(s + 24, e.writeDate);
    le::Store16(s + 26, static_cast<uint16_t>(e.firstCluster));
    le::Store32(s + 28, e.size);
}

// Fills in only what the 32 bytes hold; Parse sets the name and slot numbers. Bits of byte 12
// other than the two case flags are dropped, so storing the entry again clears them.
DirEntry LoadEntryFields(const uint8_t* s) {
    DirEntry e;
    std::memcpy(e.field.data(), s, 11);
    e.attributes = s[11];
    e.caseFlags = s[12] & (kLowerBase | kLowerExt);
    e.createTenths = s[13];
    e.createTime = le::Load16(s + 14);
    e.createDate = le::Load16(s + 16);
    e.accessDate = le::Load16(s + 18);
    e.writeTime = le::Load16(s + 22);
    e.writeDate = le::Load16(s + 24);
    e.firstCluster = le::Load16(s + 26);
    e.size = le::Load32(s + 28);
    return e;
}

// Gives the sector only; the place within it is slot % kSlotsPerSector. With 16 slots a sector and
// 4 sectors a cluster, a cluster holds 64 slots. Slot 100 is then in the chain's second cluster
// (100 / 64 = 1), and the remaining 36 put it in that cluster's third sector (36 / 16 = 2). The
// root has no chain and is bounded by its fixed entry count.
DWORD SlotSector(const FatLayout& layout, const FatTable& fat, uint32_t directory, uint32_t slot, uint64_t* sector) {
    if (directory == kRootDirectory) {
        if (slot >= layout.rootEntries) return ERROR_FILE_NOT_FOUND;
        *sector = layout.rootStart + slot / kSlotsPerSector;
        return ERROR_SUCCESS;
    }
    const uint32_t perCluster = layout.sectorsPerCluster * kSlotsPerSector;
    const auto chain = fat.Chain(directory);
    const size_t index = slot / perCluster;
    if (index >= chain.size()) return ERROR_FILE_NOT_FOUND;
    *sector = layout.ClusterSector(chain[index]) + (slot % perCluster) / kSlotsPerSector;
    return ERROR_SUCCESS;
}

DWORD WriteEntry(SectorDevice& device, const FatLayout& layout, const FatTable& fat, uint32_t directory,
                 const DirEntry& entry) {
    uint64_t sector = 0;
    DWORD error = SlotSector(layout, fat, directory, entry.slot, &sector);
    if (error != ERROR_SUCCESS) return error;
    std::array<uint8_t, kSectorSize> data{};
    // A write covers the whole sector, so it is read first to keep the neighbouring slots. A
    // Directory loaded earlier does not see this change and holds the old slots until its next
    // Load.
    error = device.Read(sector, 1, data.data());
    if (error != ERROR_SUCCESS) return error;
    StoreEntryFields(entry, &data[(entry.slot % kSlotsPerSector) * 32]);
    return device.Write(sector, 1, data.data());
}

DWORD Directory::Load(SectorDevice& device, const FatLayout& layout, const FatTable& fat, uint32_t cluster) {
    layout_ = layout;
    cluster_ = cluster;
    unknown_ = ERROR_SUCCESS;
    slots_.clear();
    sectors_.clear();
    if (cluster == kRootDirectory) {
        for (uint32_t i = 0; i < layout.rootSectors; ++i) sectors_.push_back(layout.rootStart + i);
    } else {
        // Bounds the memory and reading spent on a chain longer than a directory may be: with 64
        // slots a cluster, it stops after 65536 / 64 + 1 = 1025 clusters.
        const uint32_t maxClusters = kMaxDirectorySlots / (layout.sectorsPerCluster * kSlotsPerSector) + 1;
        for (uint32_t c : fat.Chain(cluster)) {
            if (sectors_.size() / layout.sectorsPerCluster >= maxClusters) break;
            for (uint32_t i = 0; i < layout.sectorsPerCluster; ++i) sectors_.push_back(layout.ClusterSector(c) + i);
        }
    }
    // The sectors are read straight into the slots, runs of consecutive sectors at once.
    static_assert(sizeof(std::array<uint8_t, 32>) == 32);
    slots_.resize(sectors_.size() * kSlotsPerSector);
    uint8_t* const data = reinterpret_cast<uint8_t*>(slots_.data());
    for (size_t i = 0; i < sectors_.size();) {
        // Sectors 100, 101, 102 and 200 are read as a run of three and a run of one. A run ends at
        // 64 sectors at the latest.
        size_t n = 1;
        while (i + n < sectors_.size() && sectors_[i + n] == sectors_[i] + n && n < 64) ++n;
        const DWORD error = device.Read(sectors_[i], static_cast<uint32_t>(n), data + i * kSectorSize);
        if (error != ERROR_SUCCESS) {
            slots_.clear();
            return error;
        }
        i += n;
    }
    // The root's last sector can have room beyond its entry count: with 16 slots a sector and 20
    // entries, 32 slots are read and 20 kept. The others are not part of the directory, and Add
    // must not hand them out.
    if (cluster == kRootDirectory && slots_.size() > layout.rootEntries) slots_.resize(layout.rootEntries);
    Parse();
    return ERROR_SUCCESS;
}

// A long name lies before its short entry, last part first. A name in three parts has the first
// bytes 0x43, 0x02 and 0x01 and then the short entry, so `expected` goes 3, 2, 1. The long name
// counts only if it got to 1 and the checksum fits the 8.3 field. A gap, a deleted slot or a label
// in between drops the parts, and the file appears under its 8.3 name.
void Directory::Parse() {
    entries_.clear();
    label_.clear();
    end_ = static_cast<uint32_t>(slots_.size());
    std::vector<std::u16string> parts;
    int expected = 0;   // the sequence number of the next long-name entry; 1 after the last one
    uint8_t checksum = 0;
    uint32_t longStart = 0;
    auto reset = [&] {
        parts.clear();
        expected = 0;
    };
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        const auto& s = slots_[i];
        // Slots past the end mark are not parsed, as they may hold old bytes.
        if (s[0] == 0) {
            end_ = i;
            break;
        }
        if (s[0] == kDeleted) {
            reset();
            continue;
        }
        if ((s[11] & 0x3F) == kAttrLongName) {
            const int order = s[0] & 0x1F;
            // The 0x40 bit marks the first slot of a set, whose number is also the count of parts.
            // That sizes the vector, and later parts are placed by number.
            if ((s[0] & 0x40) != 0 && order >= 1) {
                parts.assign(static_cast<size_t>(order), std::u16string());
                parts[static_cast<size_t>(order - 1)] = LongNamePart(s.data());
                expected = order;
                checksum = s[13];
                longStart = i;
            } else if (expected > 1 && order == expected - 1 && s[13] == checksum) {
                parts[static_cast<size_t>(order - 1)] = LongNamePart(s.data());
                expected = order;
            } else {
                reset();
            }
            continue;
        }
        if ((s[11] & kAttrVolumeLabel) != 0 && (s[11] & kAttrDirectory) == 0) {
            if (cluster_ == kRootDirectory && label_.empty()) {
                ShortField f;
                std::memcpy(f.data(), s.data(), 11);
                label_ = ShortFieldToName(f, 0);
                label_.erase(std::remove(label_.begin(), label_.end(), '.'), label_.end());
                // A label is one run of 11 bytes with no dot after the eighth, so the raw text is
                // preferred. The value built above stays only if these bytes do not convert.
                std::string raw(reinterpret_cast<const char*>(s.data()), 11);
                while (!raw.empty() && raw.back() == ' ') raw.pop_back();
                if (auto utf8 = text::Cp932ToUtf8(raw)) label_ = *utf8;
            }
            reset();
            continue;
        }
        DirEntry e = LoadEntryFields(s.data());
        e.slot = i;
        e.firstSlot = i;
        const std::string shortName = ShortFieldToName(e.field, e.caseFlags);
        if (shortName == "." || shortName == ".." || shortName.empty()) {
            reset();
            continue;
        }
        e.name = shortName;
        if (expected == 1 && checksum == LongNameChecksum(e.field)) {
            std::u16string wide;
            for (const auto& p : parts) wide += p;
            if (auto utf8 = LongNameToUtf8(wide); utf8 && !utf8->empty()) {
                e.name = *utf8;
                // With the long name accepted, firstSlot to slot spans every slot the file owns,
                // which Remove and RewriteInPlace rely on. Otherwise both numbers stay equal.
                e.firstSlot = longStart;
                if (e.name != shortName) e.shortName = shortName;
            }
        }
        reset();
        entries_.push_back(std::move(e));
    }
}

// Two passes, so that a full name wins over the 8.3 alias of an entry that comes earlier. The
// pointer leads into entries_ and is no longer valid once Parse runs again, as it does in Add and
// Remove.
const DirEntry* Directory::Find(const std::string& name) const {
    for (const auto& e : entries_) {
        if (SameFileName(e.name, name)) return &e;
    }
    for (const auto& e : entries_) {
        if (!e.shortName.empty() && SameFileName(e.shortName, name)) return &e;
    }
    return nullptr;
}

// Built from the stored 8.3 fields, so aliases hidden behind long names are included.
std::set<std::string> Directory::AliasKeys() const {
    std::set<std::string> keys;
    for (const auto& e : entries_) keys.insert(ShortFieldKey(e.field));
    return keys;
}

// Widens the range to whole sectors, the unit WriteSlots works in: slots 14 to 17, at 16 a sector,
// keep sectors 0 and 1, which is 32 slots. It has to be called before the slots are edited, or
// there is nothing to go back to.
Directory::Before Directory::Keep(uint32_t first, uint32_t last) const {
    Before before;
    before.firstRun = first / kSlotsPerSector;
    before.lastRun = last / kSlotsPerSector;
    const size_t end = std::min(slots_.size(), size_t{before.lastRun + 1} * kSlotsPerSector);
    before.slots.assign(slots_.begin() + size_t{before.firstRun} * kSlotsPerSector, slots_.begin() + end);
    return before;
}

// Writes the sectors covered by `before` from slots_, in rising order. On failure it returns the
// error of the write that failed, whatever becomes of the undo.
DWORD Directory::WriteSlots(SectorDevice& device, const Before& before) {
    // A sector's bytes from `from`, whose slots begin at `fromSlot`; the root's last sector may hold fewer.
    auto sectorOf = [&](uint32_t run, const Slot* from, size_t fromSlot, size_t count) {
        std::array<uint8_t, kSectorSize> data{};
        for (uint32_t k = 0; k < kSlotsPerSector; ++k) {
            const size_t i = size_t{run} * kSlotsPerSector + k;
            if (i >= fromSlot && i - fromSlot < count) std::memcpy(&data[k * 32], from[i - fromSlot].data(), 32);
        }
        return data;
    };
    // before.slots begins at this slot number, not at 0, and sectorOf needs the offset to pick the
    // right part.
    const size_t keptFrom = size_t{before.firstRun} * kSlotsPerSector;
    uint32_t run = before.firstRun;
    DWORD error = ERROR_SUCCESS;
    for (; run <= before.lastRun; ++run) {
        const auto data = sectorOf(run, slots_.data(), 0, slots_.size());
        if ((error = device.Write(sectors_[run], 1, data.data())) != ERROR_SUCCESS) break;
    }
    if (error == ERROR_SUCCESS) return ERROR_SUCCESS;
    // Undone newest first, so that a card that stops taking writes meanwhile keeps the states a cut leaves.
    for (uint32_t done = run; done-- > before.firstRun;) {
        const auto data = sectorOf(done, before.slots.data(), keptFrom, before.slots.size());
        if (device.Write(sectors_[done], 1, data.data()) != ERROR_SUCCESS) break;
    }
    // The undo may have stopped half way, so memory is refilled from the device and not from
    // `before`.
    for (uint32_t r = before.firstRun; r <= before.lastRun; ++r) {
        std::array<uint8_t, kSectorSize> data{};
        const DWORD readError = device.Read(sectors_[r], 1, data.data());
        if (readError != ERROR_SUCCESS) {
            unknown_ = readError;
            break;
        }
        for (uint32_t k = 0; k < kSlotsPerSector; ++k) {
            const size_t i = size_t{r} * kSlotsPerSector + k;
            if (i < slots_.size()) std::memcpy(slots_[i].data(), &data[k * 32], 32);
        }
    }
    Parse();
    return error;
}

// Adds one zeroed cluster to the end of the chain. The root cannot grow, because it is a fixed
// area outside the clusters.
DWORD Directory::Grow(SectorDevice& device, FatTable& fat) {
    if (cluster_ == kRootDirectory) return ERROR_CANNOT_MAKE;
    if (slots_.size() + layout_.sectorsPerCluster * kSlotsPerSector > kMaxDirectorySlots) return ERROR_CANNOT_MAKE;
    const auto chain = fat.Chain(cluster_);
    const auto fresh = fat.FindFree(1);
    if (chain.empty()) return kErrorFileCorrupt;
    if (fresh.empty()) return ERROR_DISK_FULL;
    // Zero the cluster and mark it as a chain end before it is linked, so a crash leaves it merely unused.
    std::vector<uint8_t> zero(layout_.ClusterBytes(), 0);
    DWORD error = device.Write(layout_.ClusterSector(fresh[0]), layout_.sectorsPerCluster, zero.data());
    if (error != ERROR_SUCCESS) return error;
    // A refused FAT write is taken back in memory; the next flush writes the table as it was.
    fat.Set(fresh[0], FatTable::kEndOfChain);
    // Flushed apart from the link below, so that the link cannot reach the device first and lead
    // the chain into a cluster still marked free.
    if ((error = fat.Flush(device)) != ERROR_SUCCESS) {
        fat.Set(fresh[0], FatTable::kFree);
        return error;
    }
    fat.Set(chain.back(), fresh[0]);
    if ((error = fat.Flush(device)) != ERROR_SUCCESS) {
        fat.Set(chain.back(), FatTable::kEndOfChain);
        fat.Set(fresh[0], FatTable::kFree);
        return error;
    }
    // Memory grows only after both flushes went through. The new slots are zero like the cluster
    // on the device, so they count as free without another Parse.
    for (uint32_t i = 0; i < layout_.sectorsPerCluster; ++i) sectors_.push_back(layout_.ClusterSector(fresh[0]) + i);
    slots_.resize(sectors_.size() * kSlotsPerSector, std::array<uint8_t, 32>{});
    return ERROR_SUCCESS;
}

// A long name of 20 characters, at 13 a slot, takes 2 long slots and the short entry, so `needed`
// is 3. The caller's `entry` supplies attributes, times, cluster and size; the 8.3 field and case
// flags come from the plan, and the slot numbers are set only on success.
DWORD Directory::Add(SectorDevice& device, FatTable& fat, const NamePlan& plan, DirEntry* entry) {
    if (unknown_ != ERROR_SUCCESS) return unknown_;
    const auto longEntries = EncodeLongName(plan.longName, plan.field);
    const uint32_t needed = static_cast<uint32_t>(longEntries.size()) + 1;
    // The first run of free slots long enough; slots from the end mark on are all free.
    uint32_t start = 0, run = 0;
    bool found = false;
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        if (i < end_ && !IsFree(slots_[i])) {
            run = 0;
            continue;
        }
        if (run == 0) start = i;
        if (++run == needed) {
            found = true;
            break;
        }
    }
    // Not found: `run` is the free run that ends the directory; grow it with new clusters.
    if (!found && run == 0) start = static_cast<uint32_t>(slots_.size());
    // If the directory ends in one free slot and 3 are needed, the entries start in that slot and
    // go on into the new cluster. The loop repeats for as long as one cluster is not enough.
    while (!found) {
        const DWORD error = Grow(device, fat);
        if (error != ERROR_SUCCESS) return error;
        found = slots_.size() - start >= needed;
    }
    const uint32_t last = start + needed - 1;
    // Past the old end mark, the slot after the new entries becomes the end mark.
    const bool markEnd = last >= end_ && last + 1 < slots_.size() && slots_[last + 1][0] != 0;
    // Without the new end mark, old bytes past the former end would be read as entries. Its slot
    // is kept as well, so that its sector belongs to the same write and the same undo.
    const Before before = Keep(start, markEnd ? last + 1 : last);
    for (uint32_t k = 0; k < longEntries.size(); ++k) slots_[start + k] = longEntries[k];
    auto& s = slots_[last];
    s.fill(0);
    std::memcpy(s.data(), plan.field.data(), 11);
    entry->field = plan.field;
    entry->caseFlags = plan.caseFlags;
    StoreEntryFields(*entry, s.data());
    if (markEnd) slots_[last + 1][0] = 0;
    const DWORD error = WriteSlots(device, before);
    if (error != ERROR_SUCCESS) return error;
    entry->slot = last;
    entry->firstSlot = start;
    Parse();
    return ERROR_SUCCESS;
}

// Finds where the new name would begin if the short entry stayed in its slot, or UINT32_MAX if it
// cannot. Take an entry in slot 9 with one long slot, so firstSlot is 8. A name of 30 characters
// needs 3 long slots, which puts the start at 6, and slots 6 and 7 must be free.
uint32_t Directory::InPlaceStart(const DirEntry& entry, const NamePlan& plan) const {
    constexpr uint32_t kNoFit = UINT32_MAX;
    if (entry.slot >= slots_.size() || entry.firstSlot > entry.slot) return kNoFit;
    const uint32_t longCount = static_cast<uint32_t>((plan.longName.size() + kLongNameChars - 1) / kLongNameChars);
    // Too few slots lie before the entry; without this test the subtraction below would wrap
    // around.
    if (longCount > entry.slot) return kNoFit;
    const uint32_t start = entry.slot - longCount;
    // A name that needs no more slots than the old one starts at or after firstSlot, so nothing is
    // tested here.
    for (uint32_t i = start; i < entry.firstSlot; ++i) {
        if (!IsFree(slots_[i])) return kNoFit;
    }
    // One sector write is all or nothing. Across sectors a cut may leave old parts beside new ones: that
    // still reads as one valid name only with the same slots, the same 8.3 field (so the same checksum) and
    // a long name that differs only in case, so the mix is the file's name in some case.
    const uint32_t first = std::min(start, entry.firstSlot);
    if (first / kSlotsPerSector == entry.slot / kSlotsPerSector) return start;
    if (start != entry.firstSlot || plan.field != entry.field || plan.longName.empty()) return kNoFit;
    const auto newName = LongNameToUtf8(plan.longName);
    return newName && SameFileName(*newName, entry.name) ? start : kNoFit;
}

bool Directory::FitsInPlace(const DirEntry& entry, const NamePlan& plan) const {
    return InPlaceStart(entry, plan) != UINT32_MAX;
}

DWORD Directory::RewriteInPlace(SectorDevice& device, const NamePlan& plan, DirEntry* entry) {
    if (unknown_ != ERROR_SUCCESS) return unknown_;
    // Worked out before `entry` takes over the plan's field, because InPlaceStart compares the
    // plan with the old one.
    const uint32_t start = InPlaceStart(*entry, plan);
    if (start == UINT32_MAX) return ERROR_INVALID_PARAMETER;
    const uint32_t first = std::min(start, entry->firstSlot);
    const Before before = Keep(first, entry->slot);
    // Frees the long slots a shorter name no longer needs. With the entry in slot 9 and its long
    // slots in 6 to 8, a name of one part starts at 8, and 6 and 7 become deleted.
    for (uint32_t i = first; i < start; ++i) slots_[i][0] = kDeleted;
    const auto longEntries = EncodeLongName(plan.longName, plan.field);
    for (uint32_t k = 0; k < longEntries.size(); ++k) slots_[start + k] = longEntries[k];
    auto& s = slots_[entry->slot];
    std::memcpy(s.data(), plan.field.data(), 11);
    entry->field = plan.field;
    entry->caseFlags = plan.caseFlags;
    StoreEntryFields(*entry, s.data());
    const DWORD error = WriteSlots(device, before);
    if (error != ERROR_SUCCESS) return error;
    entry->firstSlot = start;
    Parse();
    return ERROR_SUCCESS;
}

// Both ends are included, and a range past the last slot is cut short. The copy has to be taken
// before Remove, which overwrites the first byte of each slot; Restore can then put it back.
std::vector<std::array<uint8_t, 32>> Directory::RawSlots(uint32_t first, uint32_t last) const {
    std::vector<std::array<uint8_t, 32>> raw;
    for (uint32_t i = first; i <= last && i < slots_.size(); ++i) raw.push_back(slots_[i]);
    return raw;
}

DWORD Directory::Remove(SectorDevice& device, const DirEntry& entry) {
    if (unknown_ != ERROR_SUCCESS) return unknown_;
    if (entry.slot >= slots_.size() || entry.firstSlot > entry.slot) return ERROR_FILE_NOT_FOUND;
    const Before before = Keep(entry.firstSlot, entry.slot);
    // Marked as deleted and not as 0, which would end the directory here and hide the entries
    // after it. The file's clusters stay allocated in the FAT, as only the slots are changed.
    for (uint32_t i = entry.firstSlot; i <= entry.slot; ++i) slots_[i][0] = kDeleted;
    const DWORD error = WriteSlots(device, before);
    Parse();
    return error;
}

// Overwrites the range whatever it holds now, so it fits only while no Add has used those slots
// again.
DWORD Directory::Restore(SectorDevice& device, uint32_t firstSlot, const std::vector<std::array<uint8_t, 32>>& raw) {
    if (unknown_ != ERROR_SUCCESS) return unknown_;
    // An empty `raw` would put the last slot before the first in the call to Keep.
    if (raw.empty() || firstSlot + raw.size() > slots_.size()) return ERROR_INVALID_PARAMETER;
    const Before before = Keep(firstSlot, firstSlot + static_cast<uint32_t>(raw.size()) - 1);
    for (size_t k = 0; k < raw.size(); ++k) slots_[firstSlot + k] = raw[k];
    const DWORD error = WriteSlots(device, before);
    Parse();
    return error;
}

}  // namespace platform::fat
