// Internal: the state of a FAT volume shared by its path calls and its open files.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/fat/fat_directory.h"
#include "platform/fat/fat_layout.h"
#include "platform/fat/fat_table.h"
#include "platform/fat/fat_volume.h"

namespace platform::fat {

// One file or directory while handles are open on it; every handle of it shares this.
struct OpenNode {
    uint32_t directory = 0;   // the directory holding its entry
    DirEntry entry;           // current fields; the entry on the device is kept equal
    bool isRoot = false;
    bool orphaned = false;    // its entry was deleted while open: the clusters go with the last handle
    bool deleteOnClose = false;
    uint32_t generation = 0;  // the mount it belongs to
    // Write-back state: the entry differs from the one on the device until the next flush; the chain of
    // clusters is kept while it is known to match the FAT in memory.
    bool entryDirty = false;
    bool chainKnown = false;
    std::vector<uint32_t> chain;
};

class FatMount {
public:
    explicit FatMount(std::shared_ptr<SectorDevice> device) : device_(std::move(device)) {}
    ~FatMount();

    std::recursive_mutex& Lock() { return lock_; }
    SectorDevice& Device() { return *device_; }
    const FatLayout& Layout() const { return layout_; }
    FatTable& Fat() { return fat_; }

    // Reads the file system when it is not mounted or the card changed; ERROR_NOT_READY without a card.
    DWORD Ensure();
    // Ensure, then checks that a node belongs to the current mount.
    DWORD EnsureNode(const OpenNode& node);
    DWORD EnsureWritable();
    void Dismount();

    // Gives a file's chain room for `size` bytes; the entry's size is left as it is. With `writeBack` the
    // FAT changes stay in memory until the next flush.
    DWORD Allocate(OpenNode& node, uint32_t size, bool writeBack = false);
    // Grows (with zeros) or cuts a file's chain to hold `size` bytes (entry updated, device written in a safe order).
    DWORD Resize(OpenNode& node, uint32_t size);
    // Writes `size` bytes (zeros when `data` is null) at `offset`; the chain must already hold them.
    DWORD WriteData(const OpenNode& node, uint64_t offset, const uint8_t* data, uint32_t size);
    DWORD ReadData(const OpenNode& node, uint64_t offset, uint8_t* data, uint32_t size);
    DWORD StoreEntry(OpenNode& node);
    // Write-back of the data writes of open files: their FAT sectors and directory entries wait in
    // memory and go to the device, FAT copies first and entries after, at FlushPending (a handle's flush
    // or close, any path call, a volume lock, or the mount's end). A card that changes or is dismounted
    // drops them, so stale metadata never lands on another file system.
    void DeferEntry(OpenNode& node) { node.entryDirty = true; }
    DWORD FlushPending();
    // The node's clusters in order, computed once while the FAT stays the same for it.
    const std::vector<uint32_t>& ChainOf(const OpenNode& node);
    // Marks a chain free (after nothing points to it any more).
    DWORD FreeChain(uint32_t first);

    // The open node of an entry, or null.
    std::shared_ptr<OpenNode> FindNode(uint32_t directory, uint32_t slot);
    std::shared_ptr<OpenNode> AddNode(uint32_t directory, const DirEntry& entry, bool isRoot);
    void MoveNode(uint32_t fromDirectory, uint32_t fromSlot, uint32_t toDirectory, const DirEntry& entry);
    bool AnyOpen();
    // The last handle of a node closed: an orphan or delete-on-close file goes now.
    void Release(OpenNode& node);
    uint32_t Generation() const { return generation_; }

private:
    // A piece of a file's bytes on the device: `sectors` whole sectors, or (sectors 0) `bytes` bytes from
    // `inSector` within one sector; `done` bytes of the walk came before it.
    struct DataPiece {
        uint64_t sector = 0;
        uint32_t inSector = 0;
        uint32_t sectors = 0;
        uint32_t bytes = 0;
        uint32_t done = 0;
    };
    using PieceFn = std::function<DWORD(const DataPiece&)>;
    // Walks the bytes [offset, offset + size) of a file's chain piece by piece, whole-sector runs at most
    // `maxRun` sectors long.
    DWORD WalkData(const OpenNode& node, uint64_t offset, uint32_t size, uint32_t maxRun, const PieceFn& piece);

    std::shared_ptr<SectorDevice> device_;
    std::recursive_mutex lock_;
    bool mounted_ = false;
    uint32_t medium_ = 0;
    uint32_t generation_ = 0;
    FatLayout layout_;
    FatTable fat_;
    std::map<std::pair<uint32_t, uint32_t>, std::weak_ptr<OpenNode>> nodes_;
};

// A handle on a file or directory of the volume.
std::shared_ptr<files::FileObject> MakeFatFile(std::shared_ptr<FatMount> mount, std::shared_ptr<OpenNode> node,
                                               DWORD access);

}  // namespace platform::fat
