// FAT directories: the fixed root area or a cluster chain of 32-byte entries. A directory is named by its
// first cluster (0 for the root). Loading gathers each short entry with the long name before it; changes
// write only the sectors they touch.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/fat/fat_names.h"
#include "platform/fat/fat_table.h"

namespace platform::fat {

constexpr uint32_t kRootDirectory = 0;
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrVolumeLabel = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kAttrLongName = 0x0F;
constexpr uint8_t kAttrStored = 0x27;  // read-only, hidden, system, archive

struct DirEntry {
    std::string name;        // the long name when there is one, else the 8.3 name (UTF-8)
    std::string shortName;   // the 8.3 name when a long name is shown, else empty
    ShortField field{};
    uint8_t caseFlags = 0;
    uint8_t attributes = 0;
    uint32_t firstCluster = 0;
    uint32_t size = 0;
    uint8_t createTenths = 0;
    uint16_t createTime = 0, createDate = 0, accessDate = 0, writeTime = 0, writeDate = 0;
    uint32_t firstSlot = 0;  // the first long-name entry, or the short entry itself
    uint32_t slot = 0;       // the short entry

    bool IsDirectory() const { return (attributes & kAttrDirectory) != 0; }
};

// The short-entry fields of `entry` (name bytes excepted) into a 32-byte slot, and back.
void StoreEntryFields(const DirEntry& entry, uint8_t* slot);
DirEntry LoadEntryFields(const uint8_t* slot);

// The device sector that holds entry `slot` of a directory.
DWORD SlotSector(const FatLayout& layout, const FatTable& fat, uint32_t directory, uint32_t slot, uint64_t* sector);
// Rewrites the fields of one short entry in place (read, patch, write of its sector).
DWORD WriteEntry(SectorDevice& device, const FatLayout& layout, const FatTable& fat, uint32_t directory,
                 const DirEntry& entry);

// Makes elements that are given no value without zeroing them: a directory's slots are read over at once.
template <class T>
struct UnzeroedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnzeroedAllocator<U>;
    };
    UnzeroedAllocator() = default;
    template <class U>
    UnzeroedAllocator(const UnzeroedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

class Directory {
public:
    DWORD Load(SectorDevice& device, const FatLayout& layout, const FatTable& fat, uint32_t cluster);

    uint32_t Cluster() const { return cluster_; }
    const std::vector<DirEntry>& Entries() const { return entries_; }
    // The entry whose long or short name is `name` (without regard to case), or null.
    const DirEntry* Find(const std::string& name) const;
    std::set<std::string> AliasKeys() const;
    // The volume label entry's text (root only), or empty.
    const std::string& Label() const { return label_; }

    // Writes the entries of a new name; a subdirectory grows by a zeroed cluster when it is full.
    // `entry` gives the fields; its name, slots and short field are filled in.
    DWORD Add(SectorDevice& device, FatTable& fat, const NamePlan& plan, DirEntry* entry);
    // Rewrites the name of `entry` over its own slots, its 8.3 entry staying in its slot, when every state a
    // cut write can leave still names the file: false when it does not fit so (the caller moves the name).
    // Free slots just before the old ones may take a longer long name.
    bool FitsInPlace(const DirEntry& entry, const NamePlan& plan) const;
    DWORD RewriteInPlace(SectorDevice& device, const NamePlan& plan, DirEntry* entry);
    // Marks the entries of `entry` deleted.
    DWORD Remove(SectorDevice& device, const DirEntry& entry);
    // Writes back raw slots as they were before a Remove (a failed rename puts its source back).
    DWORD Restore(SectorDevice& device, uint32_t firstSlot, const std::vector<std::array<uint8_t, 32>>& raw);
    std::vector<std::array<uint8_t, 32>> RawSlots(uint32_t first, uint32_t last) const;

private:
    using Slot = std::array<uint8_t, 32>;
    // The sectors that hold a range of slots, with their slots as they stood before a change.
    struct Before {
        uint32_t firstRun = 0, lastRun = 0;  // runs of kSectorSize / 32 slots, one device sector each
        std::vector<Slot> slots;
    };
    Before Keep(uint32_t first, uint32_t last) const;
    void Parse();
    // Writes the sectors `before` covers from the slots. When the card refuses one, the sectors already
    // written get their old bytes back (as far as the card still takes writes) and all of them are read
    // again, so the slots never show what the card does not hold.
    DWORD WriteSlots(SectorDevice& device, const Before& before);
    DWORD Grow(SectorDevice& device, FatTable& fat);
    // The first slot of `plan`'s entries rewritten in place of `entry`, or UINT32_MAX when they do not fit.
    uint32_t InPlaceStart(const DirEntry& entry, const NamePlan& plan) const;

    FatLayout layout_;
    uint32_t cluster_ = 0;
    std::vector<std::array<uint8_t, 32>, UnzeroedAllocator<std::array<uint8_t, 32>>> slots_;
    std::vector<uint64_t> sectors_;  // device sector of each run of 16 slots
    std::vector<DirEntry> entries_;
    uint32_t end_ = 0;               // first slot of the end mark (every slot from here is free)
    std::string label_;
    DWORD unknown_ = ERROR_SUCCESS;  // a refused write could not be read back: no further changes
};

}  // namespace platform::fat
