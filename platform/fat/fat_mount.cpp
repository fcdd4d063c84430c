/*
 * Keeps one FAT volume mounted on a sector device and moves file data, cluster chains and
 * directory entries between memory and the card. Ensure reads the layout and FAT again when the
 * medium changed and raises generation_, which cuts off nodes of the earlier mount. Data calls
 * turn a node's cached chain into sector runs through WalkData, while Allocate and Resize change
 * the FAT and entry in an order that keeps the card consistent. Deferred changes wait in fat_ and
 * in dirty nodes until FlushPending. Apart from the destructor, nothing here takes lock_, so
 * callers hold it through Lock().
 */
#include "platform/fat/fat_mount.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace platform::fat {

DWORD FatMount::Ensure() {
    const DWORD ready = device_->Ready();
    if (ready != ERROR_SUCCESS) return ready;
    if (mounted_ && medium_ == device_->MediumGeneration()) return ERROR_SUCCESS;
    // The generation rises before the read, so nodes of the earlier mount are refused even if this
    // attempt fails. A failed attempt leaves mounted_ false, and the next call tries again.
    ++generation_;
    mounted_ = false;
    FatLayout layout;
    // Taken before the layout and FAT are read: if the card changes during the read, the stored
    // number no longer matches and the next Ensure mounts again.
    const uint32_t medium = device_->MediumGeneration();
    DWORD error = ReadFatLayout(*device_, &layout);
    if (error != ERROR_SUCCESS) return error;
    error = fat_.Load(*device_, layout);
    if (error != ERROR_SUCCESS) return error;
    layout_ = layout;
    medium_ = medium;
    mounted_ = true;
    return ERROR_SUCCESS;
}

DWORD FatMount::EnsureNode(const OpenNode& node) {
    const DWORD error = Ensure();
    if (error != ERROR_SUCCESS) return error;
    // Ensure may just have remounted, so the node is compared only afterwards; its generation was
    // set by AddNode and never follows a new mount.
    return node.generation == generation_ ? ERROR_SUCCESS : kErrorFileInvalid;
}

DWORD FatMount::EnsureWritable() {
    const DWORD error = Ensure();
    if (error != ERROR_SUCCESS) return error;
    return device_->WriteProtected() ? ERROR_WRITE_PROTECT : ERROR_SUCCESS;
}

void FatMount::Dismount() {
    mounted_ = false;
    ++generation_;
}

FatMount::~FatMount() {
    // FlushPending touches the FAT and the node map, so the lock is held here too. Its result is
    // dropped, as a destructor has no one to report to.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    FlushPending();
}

DWORD FatMount::StoreEntry(OpenNode& node) {
    // The root has no entry of its own, and an orphan's slot may already belong to another file,
    // so writing there could overwrite that file's entry.
    if (node.isRoot || node.orphaned) return ERROR_SUCCESS;
    // An entry never reaches the card before the clusters it counts are linked there.
    DWORD error = fat_.Flush(*device_);
    if (error != ERROR_SUCCESS) return error;
    error = WriteEntry(*device_, layout_, fat_, node.directory, node.entry);
    if (error == ERROR_SUCCESS) node.entryDirty = false;
    return error;
}

DWORD FatMount::FlushPending() {
    // With no mount, another card or no card, the pending changes have nowhere to go, which counts
    // as success. Ensure is not called here because it could mount the new card.
    if (!mounted_ || medium_ != device_->MediumGeneration() || device_->Ready() != ERROR_SUCCESS) return ERROR_SUCCESS;
    DWORD error = fat_.Flush(*device_);
    for (auto it = nodes_.begin(); error == ERROR_SUCCESS && it != nodes_.end(); ++it) {
        const auto node = it->second.lock();
        // Expired nodes, unchanged entries and nodes of an earlier mount are passed over; the last
        // would put an entry of another file system on this one.
        if (!node || !node->entryDirty || node->generation != generation_) continue;
        error = StoreEntry(*node);
    }
    // What the card refused no longer matches memory: the file system is read afresh, as after a change
    // of card, and the handles of this mount fail from now on.
    if (error != ERROR_SUCCESS) Dismount();
    return error;
}

const std::vector<uint32_t>& FatMount::ChainOf(const OpenNode& node) {
    auto& cached = const_cast<OpenNode&>(node);
    if (!cached.chainKnown) {
        // The cache lives in a node that is passed as const, hence the cast. Code that shortens or
        // replaces a chain must clear chainKnown, as Resize does; Allocate extends the cached list
        // itself.
        cached.chain = fat_.Chain(node.entry.firstCluster);
        cached.chainKnown = true;
    }
    return cached.chain;
}

DWORD FatMount::FreeChain(uint32_t first) {
    // Chain returns the full list before the first Set, since freeing a cluster wipes its link to
    // the next. A first cluster of 0, as in an empty file, gives an empty list.
    for (uint32_t c : fat_.Chain(first)) fat_.Set(c, FatTable::kFree);
    return fat_.Flush(*device_);
}

DWORD FatMount::Allocate(OpenNode& node, uint32_t size, bool writeBack) {
    const uint32_t clusterBytes = layout_.ClusterBytes();
    const std::vector<uint32_t>& chain = ChainOf(node);
    // Rounds up in 64 bits, so sizes near 4 GiB do not wrap. With 4096-byte clusters, size 0 needs
    // 0 clusters, 4096 needs 1 and 4097 needs 2.
    const size_t needed = (uint64_t{size} + clusterBytes - 1) / clusterBytes;
    if (chain.size() >= needed) return ERROR_SUCCESS;
    const auto fresh = fat_.FindFree(static_cast<uint32_t>(needed - chain.size()));
    if (fresh.empty()) return ERROR_DISK_FULL;
    // The new clusters form a chain of their own first, and are linked only once that is on the card.
    for (size_t i = 0; i < fresh.size(); ++i) {
        fat_.Set(fresh[i], i + 1 < fresh.size() ? fresh[i + 1] : FatTable::kEndOfChain);
    }
    DWORD error = writeBack ? ERROR_SUCCESS : fat_.Flush(*device_);
    if (error != ERROR_SUCCESS) return error;
    // Read before the insert below, because `chain` refers to node.chain and its back would then
    // be a new cluster. The value 0 stands for an empty file, as data clusters start at 2.
    const uint32_t last = chain.empty() ? 0 : chain.back();
    node.chain.insert(node.chain.end(), fresh.begin(), fresh.end());
    if (last == 0) {
        // An empty file has no last cluster to link from, so its entry must carry the new chain's
        // start.
        node.entry.firstCluster = fresh[0];
        if (writeBack) {
            DeferEntry(node);
            return ERROR_SUCCESS;
        }
        return StoreEntry(node);
    }
    fat_.Set(last, fresh[0]);
    return writeBack ? ERROR_SUCCESS : fat_.Flush(*device_);
}

DWORD FatMount::Resize(OpenNode& node, uint32_t size) {
    const uint32_t clusterBytes = layout_.ClusterBytes();
    const uint32_t oldSize = node.entry.size;
    DWORD error = ERROR_SUCCESS;
    if (size > oldSize) {
        // The order is room, zeros, then size: if a step fails, the entry still has the old size
        // and does not expose unwritten bytes.
        if ((error = Allocate(node, size)) != ERROR_SUCCESS) return error;
        // Bytes between the old end and the new one read as zeros, never as a former file's data.
        if ((error = WriteData(node, oldSize, nullptr, size - oldSize)) != ERROR_SUCCESS) return error;
        node.entry.size = size;
        return StoreEntry(node);
    }
    const std::vector<uint32_t> chain = ChainOf(node);
    // The cached list is dropped before anything changes, so even an early error return leaves no
    // stale chain behind; the local copy serves the rest of the cut.
    node.chainKnown = false;
    const size_t needed = (uint64_t{size} + clusterBytes - 1) / clusterBytes;
    // Cutting: the entry first, then the chain's new end, then the clusters past it.
    node.entry.size = size;
    if (needed == 0) {
        const uint32_t first = node.entry.firstCluster;
        node.entry.firstCluster = 0;
        // The entry must stop naming the first cluster before the chain is freed, or it could
        // point at clusters given to another file.
        if ((error = StoreEntry(node)) != ERROR_SUCCESS) return error;
        return FreeChain(first);
    }
    if ((error = StoreEntry(node)) != ERROR_SUCCESS) return error;
    if (chain.size() <= needed) return ERROR_SUCCESS;
    fat_.Set(chain[needed - 1], FatTable::kEndOfChain);
    // The shorter chain reaches the card before its tail is marked free. With 5 clusters and 2
    // needed, chain[1] becomes the end, then chain[2] to chain[4] are freed.
    if ((error = fat_.Flush(*device_)) != ERROR_SUCCESS) return error;
    for (size_t i = needed; i < chain.size(); ++i) fat_.Set(chain[i], FatTable::kFree);
    return fat_.Flush(*device_);
}

DWORD FatMount::WalkData(const OpenNode& node, uint64_t offset, uint32_t size, uint32_t maxRun, const PieceFn& piece) {
    const uint32_t clusterBytes = layout_.ClusterBytes();
    const std::vector<uint32_t>& chain = ChainOf(node);
    uint32_t done = 0;
    while (done < size) {
        const uint64_t at = offset + done;
        const size_t index = at / clusterBytes;
        // Only the chain limits the walk, not the entry's size, so callers keep reads within the
        // file. Pieces before this point have already been transferred.
        if (index >= chain.size()) return kErrorFileCorrupt;
        const uint32_t inCluster = static_cast<uint32_t>(at % clusterBytes);
        DataPiece p;
        p.sector = layout_.ClusterSector(chain[index]) + inCluster / kSectorSize;
        p.inSector = inCluster % kSectorSize;
        p.done = done;
        const uint32_t left = size - done;
        // With 4096-byte clusters and 512-byte sectors, offset 5000 and size 1000 start in
        // chain[1] at byte 904, which is byte 392 of its second sector. The pieces are 120 bytes,
        // one whole sector and 368 bytes.
        if (p.inSector == 0 && left >= kSectorSize) {
            // A run goes on across clusters that follow one another on the card: one device call each.
            uint64_t runBytes = clusterBytes - inCluster;
            // For a chain 10, 11, 12, 20 entered at 10, the run spans three clusters and stops
            // before 20. It also stops growing once it covers the bytes left.
            for (size_t k = index; runBytes < left && k + 1 < chain.size() && chain[k + 1] == chain[k] + 1; ++k)
                runBytes += clusterBytes;
            p.sectors = static_cast<uint32_t>(std::min<uint64_t>({left / kSectorSize, runBytes / kSectorSize, maxRun}));
            p.bytes = p.sectors * kSectorSize;
        } else {
            p.bytes = std::min(left, kSectorSize - p.inSector);
        }
        const DWORD error = piece(p);
        if (error != ERROR_SUCCESS) return error;
        done += p.bytes;
    }
    return ERROR_SUCCESS;
}

DWORD FatMount::WriteData(const OpenNode& node, uint64_t offset, const uint8_t* data, uint32_t size) {
    static const std::vector<uint8_t> zeros(size_t{64} * kSectorSize, 0);
    std::array<uint8_t, kSectorSize> sector{};
    // Zero runs are capped at 64 sectors because that is the length of the shared zero buffer;
    // real data is as long as the run itself.
    return WalkData(node, offset, size, data != nullptr ? UINT32_MAX : 64, [&](const DataPiece& p) {
        if (p.sectors != 0) return device_->Write(p.sector, p.sectors, data != nullptr ? data + p.done : zeros.data());
        // A partial sector is read, patched and written back, so the bytes around the piece
        // survive.
        DWORD error = device_->Read(p.sector, 1, sector.data());
        if (error != ERROR_SUCCESS) return error;
        if (data != nullptr) std::memcpy(&sector[p.inSector], data + p.done, p.bytes);
        else std::memset(&sector[p.inSector], 0, p.bytes);
        return device_->Write(p.sector, 1, sector.data());
    });
}

DWORD FatMount::ReadData(const OpenNode& node, uint64_t offset, uint8_t* data, uint32_t size) {
    std::array<uint8_t, kSectorSize> sector{};
    return WalkData(node, offset, size, UINT32_MAX, [&](const DataPiece& p) {
        if (p.sectors != 0) return device_->Read(p.sector, p.sectors, data + p.done);
        const DWORD error = device_->Read(p.sector, 1, sector.data());
        if (error == ERROR_SUCCESS) std::memcpy(data + p.done, &sector[p.inSector], p.bytes);
        return error;
    });
}

std::shared_ptr<OpenNode> FatMount::FindNode(uint32_t directory, uint32_t slot) {
    auto it = nodes_.find({directory, slot});
    if (it == nodes_.end()) return nullptr;
    auto node = it->second.lock();
    // An expired or outdated node is removed on lookup, so its slot is free for a new one.
    if (!node || node->generation != generation_) {
        nodes_.erase(it);
        return nullptr;
    }
    return node;
}

std::shared_ptr<OpenNode> FatMount::AddNode(uint32_t directory, const DirEntry& entry, bool isRoot) {
    // A node already open wins over the passed entry, as its size or first cluster may be newer
    // than the card's. The root has no slot and uses UINT32_MAX as its key.
    if (auto existing = FindNode(directory, isRoot ? UINT32_MAX : entry.slot)) return existing;
    auto node = std::make_shared<OpenNode>();
    node->directory = directory;
    node->entry = entry;
    node->isRoot = isRoot;
    node->generation = generation_;
    nodes_[{directory, isRoot ? UINT32_MAX : entry.slot}] = node;
    return node;
}

void FatMount::MoveNode(uint32_t fromDirectory, uint32_t fromSlot, uint32_t toDirectory, const DirEntry& entry) {
    auto node = FindNode(fromDirectory, fromSlot);
    if (!node) return;
    if (toDirectory == UINT32_MAX) {  // deleted while open
        nodes_.erase({fromDirectory, fromSlot});
        node->orphaned = true;
        return;
    }
    // Erased before the insert below, so a rename that keeps the same directory and slot does not
    // remove its own new key.
    nodes_.erase({fromDirectory, fromSlot});
    node->directory = toDirectory;
    // Only place, names and field are taken over; size and first cluster stay the node's own,
    // since they may still await a flush.
    node->entry.slot = entry.slot;
    node->entry.firstSlot = entry.firstSlot;
    node->entry.name = entry.name;
    node->entry.shortName = entry.shortName;
    node->entry.field = entry.field;
    nodes_[{toDirectory, entry.slot}] = node;
}

bool FatMount::AnyOpen() {
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        auto node = it->second.lock();
        if (node && node->generation == generation_) return true;
        // Dead nodes are dropped on the way, up to the first live one.
        it = nodes_.erase(it);
    }
    return false;
}

void FatMount::Release(OpenNode& node) {
    if (!node.orphaned && !node.deleteOnClose) return;
    // The generation check keeps this from freeing clusters by number on a different card.
    if (EnsureNode(node) != ERROR_SUCCESS || device_->WriteProtected()) return;
    if (!node.orphaned) {
        Directory directory;
        if (directory.Load(*device_, layout_, fat_, node.directory) != ERROR_SUCCESS) return;
        const DirEntry* entry = nullptr;
        for (const auto& e : directory.Entries()) {
            if (e.slot == node.entry.slot) entry = &e;
        }
        // The entry goes before the clusters are freed below; if removal fails, the file stays
        // whole.
        if (entry == nullptr || directory.Remove(*device_, *entry) != ERROR_SUCCESS) return;
        node.orphaned = true;
    }
    auto it = nodes_.find({node.directory, node.entry.slot});
    // After a delete the slot may hold a new file's node, so the key is erased only if it still
    // leads to this one.
    if (it != nodes_.end() && it->second.lock().get() == &node) nodes_.erase(it);
    FreeChain(node.entry.firstCluster);
}

}  // namespace platform::fat
