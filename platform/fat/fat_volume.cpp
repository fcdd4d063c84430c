/*
 * Carries out path-based file operations on a FAT volume: opening, listing, renaming, creating and
 * deleting. A call takes the mount's lock and passes Begin, which refuses a locked volume, mounts
 * the file system if needed and flushes open files. Locate then walks from the root to the parent
 * directory and returns a Place, whose entry is empty when the leaf is absent. Changes go through
 * that loaded Directory, the mount's allocation table and its open nodes, which are keyed by
 * directory cluster and slot. Whatever moves or removes an entry must therefore move its node too,
 * or open handles would go on using the old slot.
 */
#include "platform/fat/fat_volume.h"

#include <cstring>
#include <optional>

#include "little_endian.h"
#include "platform/fat/dos_time.h"
#include "platform/fat/fat_mount.h"
#include "platform/files/name_match.h"
#include "platform/kernel/clock.h"

namespace platform::fat {
namespace {

// Any one of these bits makes an open count as a write, which brings in the write-protect check
// and permits truncation.
constexpr DWORD kWriteRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;
constexpr DWORD kCasePreservedNames = 0x2;
constexpr DWORD kUnicodeOnDisk = 0x4;
// Stands in for a directory cluster on nodes whose entry is gone. FAT12 and FAT16 cluster numbers
// fit in 16 bits, so it cannot match a real directory.
constexpr uint32_t kOrphan = UINT32_MAX;

// Empty parts are dropped, so leading, trailing and doubled slashes do not matter: "/a//b/" gives
// {"a", "b"}. Both "" and "/" give an empty list, which is how the callers recognise the root.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The comparison is <= because start may equal the size after a trailing slash; that last
    // round finds no slash, adds nothing and breaks.
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) parts.push_back(path.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

files::FileInfo InfoOf(const DirEntry& e) {
    files::FileInfo info;
    info.name = e.name;
    info.shortName = e.shortName;
    info.attributes = e.attributes & (kAttrStored | kAttrDirectory);
    // Win32 reports a file with no attribute bits as NORMAL rather than as zero.
    if (info.attributes == 0) info.attributes = FILE_ATTRIBUTE_NORMAL;
    info.size = e.IsDirectory() ? 0 : e.size;
    info.creation = clock::ToFileTime(TicksFromDosTime(e.createDate, e.createTime, e.createTenths));
    // FAT keeps only a date for the last access, so its time of day is passed as 0.
    info.lastAccess = clock::ToFileTime(TicksFromDosTime(e.accessDate, 0));
    info.lastWrite = clock::ToFileTime(TicksFromDosTime(e.writeDate, e.writeTime));
    return info;
}

// Takes the clock once, so that the creation and write stamps of a new entry agree. Only the
// creation time has the finer tenths field.
void StampNew(DirEntry* e) {
    const DosTime now = DosTimeFromTicks(clock::NowFileTime());
    e->createDate = e->writeDate = e->accessDate = now.date;
    e->createTime = e->writeTime = now.time;
    e->createTenths = now.tenths;
}

// Where a path leads: its parent directory (loaded) and the entry, when there is one.
struct Place {
    Directory parent;
    std::string leaf;
    // Empty when the parent exists but the leaf does not, which Locate counts as success. It is a
    // copy, so it stays usable after the parent's slots change.
    std::optional<DirEntry> entry;
    // For /A/B/C this holds the root, A's cluster and B's cluster. Rename searches it to detect a
    // move into the moved directory itself.
    std::vector<uint32_t> route;  // the directories walked from the root to the parent
};

// The lock is recursive and shared through the mount. The private helpers take no lock themselves
// and rely on the public method that calls them to hold it.
class FatVolume : public files::Volume {
public:
    FatVolume(std::shared_ptr<SectorDevice> device, UINT driveType)
        : mount_(std::make_shared<FatMount>(std::move(device))), driveType_(driveType) {}

    UINT DriveType() const override { return driveType_; }

    DWORD Open(const std::string& path, const files::OpenRequest& request, std::shared_ptr<files::FileObject>* file,
               bool* created) override {
        *created = false;
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        DWORD error = Begin();
        if (error != ERROR_SUCCESS) return error;
        const bool wantsWrite = (request.access & kWriteRights) != 0;
        const bool backup = (request.flags & FILE_FLAG_BACKUP_SEMANTICS) != 0;
        if (SplitPath(path).empty()) {
            // As in Win32, a directory opens only with FILE_FLAG_BACKUP_SEMANTICS; the root is
            // refused here and other directories further down.
            if (!backup) return ERROR_ACCESS_DENIED;
            // The root has no directory entry of its own on the disk, so one is made up with just
            // the directory attribute.
            DirEntry root;
            root.attributes = kAttrDirectory;
            *file = MakeFatFile(mount_, mount_->AddNode(kRootDirectory, root, true), request.access);
            return ERROR_SUCCESS;
        }
        Place place;
        if ((error = Locate(path, &place)) != ERROR_SUCCESS) return error;
        const DWORD disposition = request.disposition;
        // The dispositions run from CREATE_NEW (1) to TRUNCATE_EXISTING (5). The test comes after
        // Locate, so a bad path is reported ahead of a bad disposition.
        if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return ERROR_INVALID_PARAMETER;
        std::shared_ptr<OpenNode> node;
        if (place.entry) {
            if (disposition == CREATE_NEW) return ERROR_FILE_EXISTS;
            if (place.entry->IsDirectory() && !backup) return ERROR_ACCESS_DENIED;
            // Refused at open, so that the caller learns of the protection now and not at its
            // first write.
            if (wantsWrite && mount_->Device().WriteProtected()) return ERROR_WRITE_PROTECT;
            node = mount_->AddNode(place.parent.Cluster(), *place.entry, false);
            // OPEN_EXISTING and OPEN_ALWAYS leave the contents alone. A file emptied by
            // CREATE_ALWAYS still reports created as false, because its entry was already there.
            const bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
            if (truncate && !node->entry.IsDirectory()) {
                if (!wantsWrite) return ERROR_INVALID_PARAMETER;
                if ((error = mount_->Resize(*node, 0)) != ERROR_SUCCESS) return error;
                if (disposition == CREATE_ALWAYS) {
                    node->entry.attributes |= static_cast<uint8_t>((request.attributes & kAttrStored) | kAttrArchive);
                    if ((error = mount_->StoreEntry(*node)) != ERROR_SUCCESS) return error;
                }
            }
        } else {
            // That leaves CREATE_NEW, CREATE_ALWAYS and OPEN_ALWAYS, the three that may make a
            // file.
            if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) return ERROR_FILE_NOT_FOUND;
            if ((error = mount_->EnsureWritable()) != ERROR_SUCCESS) return error;
            NamePlan plan;
            // The planner is given the aliases already used in this directory, so that the new
            // short name can differ from them.
            if ((error = PlanName(place.leaf, place.parent.AliasKeys(), &plan)) != ERROR_SUCCESS) return error;
            DirEntry entry;
            entry.attributes = static_cast<uint8_t>((request.attributes & kAttrStored) | kAttrArchive);
            StampNew(&entry);
            // Add takes the entry by pointer because it settles where the entry stands; the node
            // made below is found again by that slot.
            if ((error = place.parent.Add(mount_->Device(), mount_->Fat(), plan, &entry)) != ERROR_SUCCESS) return error;
            entry.name = place.leaf;
            node = mount_->AddNode(place.parent.Cluster(), entry, false);
            *created = true;
        }
        // The mark sits on the node and not on this handle, so it belongs to the open file as a
        // whole.
        if ((request.flags & FILE_FLAG_DELETE_ON_CLOSE) != 0) node->deleteOnClose = true;
        *file = MakeFatFile(mount_, node, request.access);
        return ERROR_SUCCESS;
    }

    DWORD Stat(const std::string& path, files::FileInfo* info) override {
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        DWORD error = Begin();
        if (error != ERROR_SUCCESS) return error;
        // The root has no entry to convert, so it gets a blank record with only the directory
        // attribute: no name, size or times.
        if (SplitPath(path).empty()) {
            *info = files::FileInfo{};
            info->attributes = FILE_ATTRIBUTE_DIRECTORY;
            return ERROR_SUCCESS;
        }
        Place place;
        if ((error = Locate(path, &place)) != ERROR_SUCCESS) return error;
        if (!place.entry) return ERROR_FILE_NOT_FOUND;
        *info = InfoOf(*place.entry);
        return ERROR_SUCCESS;
    }

    DWORD SetAttributes(const std::string& path, DWORD attributes) override {
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        Place place;
        DWORD error = LocateExisting(path, &place, true);
        if (error != ERROR_SUCCESS) return error;
        // The directory bit is carried over from the entry and not taken from the caller, so this
        // call cannot turn a file into a directory or back.
        const uint8_t value = static_cast<uint8_t>((attributes & kAttrStored) | (place.entry->attributes & kAttrDirectory));
        // An open file's node holds its own copy of the entry. Writing only the copy in Place
        // would leave the node stale, and its next store would bring the old attributes back.
        if (auto node = mount_->FindNode(place.parent.Cluster(), place.entry->slot)) {
            node->entry.attributes = value;
            return mount_->StoreEntry(*node);
        }
        place.entry->attributes = value;
        return WriteEntry(mount_->Device(), mount_->Layout(), mount_->Fat(), place.parent.Cluster(), *place.entry);
    }

    DWORD Delete(const std::string& path) override {
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        Place place;
        DWORD error = LocateExisting(path, &place, true);
        if (error != ERROR_SUCCESS) return error;
        // Directories must go through RemoveDirectory, which first checks that they are empty.
        if (place.entry->IsDirectory()) return ERROR_ACCESS_DENIED;
        return RemoveEntry(place.parent, *place.entry);
    }

    // Works in three stages: refuse impossible moves, try to respell the entry in its own slots,
    // and otherwise write a new entry and remove the old one. File data is not copied; the new
    // entry starts as a copy of the old one and so names the same first cluster.
    DWORD Rename(const std::string& from, const std::string& to, bool replace) override {
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        Place source;
        DWORD error = LocateExisting(from, &source, true);
        if (error != ERROR_SUCCESS) return error;
        Place target;
        if ((error = Locate(to, &target)) != ERROR_SUCCESS) return error;
        if (SplitPath(to).empty()) return ERROR_ACCESS_DENIED;
        // Copied before any slot changes, since the old entry's slot and cluster are still needed
        // after the directory has been rewritten.
        const DirEntry moved = *source.entry;
        const uint32_t fromDir = source.parent.Cluster();
        const uint32_t toDir = target.parent.Cluster();
        if (moved.IsDirectory()) {
            // A directory cannot move into its own subtree.
            for (uint32_t c : target.route) {
                // Example: moving /A, at cluster 5, to /A/B/C gives a route of root, 5 and B's
                // cluster. The 5 matches and the move is refused; otherwise A would hang below
                // itself, cut off from the root.
                if (c == moved.firstCluster) return ERROR_ACCESS_DENIED;
            }
        }
        // True when both paths lead to one entry, as when only the case changes or one path uses
        // the alias. Such a target is not a conflict, so replace is not needed.
        const bool sameEntry = target.entry && fromDir == toDir && target.entry->slot == moved.slot;
        std::optional<DirEntry> replaced;
        if (target.entry && !sameEntry) {
            if (!replace) return ERROR_ALREADY_EXISTS;
            // Only a file may replace a file. A directory on either side is refused, even with
            // replace set.
            if (target.entry->IsDirectory() || moved.IsDirectory()) return ERROR_ACCESS_DENIED;
            replaced = target.entry;
        }
        if (sameEntry) {
            // A change of one entry's own spelling (its case, or its alias) is written over its own slots
            // where that leaves a name after every write; else it moves like any other name.
            std::set<std::string> aliases = source.parent.AliasKeys();
            // The entry's own alias must not count as taken here, or a mere change of case could
            // be forced onto a different short name.
            aliases.erase(ShortFieldKey(moved.field));
            NamePlan own;
            if ((error = PlanName(target.leaf, aliases, &own)) != ERROR_SUCCESS) return error;
            // When the new spelling does not fit, control falls through to the general path below,
            // which plans again with the entry's own alias counted as taken.
            if (source.parent.FitsInPlace(moved, own)) {
                DirEntry entry = moved;
                error = source.parent.RewriteInPlace(mount_->Device(), own, &entry);
                if (error != ERROR_SUCCESS) return error;
                entry.name = target.leaf;
                mount_->MoveNode(fromDir, moved.slot, toDir, entry);
                return ERROR_SUCCESS;
            }
        }
        NamePlan plan;
        // One directory object when both names are in the same directory, so its slots stay one picture.
        Directory& into = fromDir == toDir ? source.parent : target.parent;
        {
            std::set<std::string> aliases = into.AliasKeys();
            // The replaced entry is removed before the new one is added, so its alias is free to
            // use again.
            if (replaced) aliases.erase(ShortFieldKey(replaced->field));
            if ((error = PlanName(target.leaf, aliases, &plan)) != ERROR_SUCCESS) return error;
        }
        // The moved file keeps a name after every write, so that a card pulled part way through never
        // loses it: the replaced entry goes first (that file is being given up; its clusters are freed
        // last), then the new name is written, and only then is the old name taken away. Between those
        // two writes both names lead to the file, which a check of the card mends; no name would be lost
        // data. The new name never takes the old one's alias, which still stands meanwhile.
        std::vector<std::array<uint8_t, 32>> replacedRaw;
        if (replaced) {
            // Long-name slots come before the short entry on disk, so firstSlot to slot covers the
            // whole name. The raw bytes are saved before Remove, as Restore needs them to undo it.
            replacedRaw = into.RawSlots(replaced->firstSlot, replaced->slot);
            if ((error = into.Remove(mount_->Device(), *replaced)) != ERROR_SUCCESS) return error;
        }
        DirEntry entry = moved;
        error = into.Add(mount_->Device(), mount_->Fat(), plan, &entry);
        if (error != ERROR_SUCCESS) {
            // The caller gets the error from Add, whatever becomes of the restore.
            if (replaced) into.Restore(mount_->Device(), replaced->firstSlot, replacedRaw);
            return error;
        }
        if ((error = source.parent.Remove(mount_->Device(), moved)) != ERROR_SUCCESS) {
            // The file keeps its old name; the new one goes again and the replaced file comes back, as far
            // as the card still takes writes.
            if (into.Remove(mount_->Device(), entry) == ERROR_SUCCESS && replaced) {
                into.Restore(mount_->Device(), replaced->firstSlot, replacedRaw);
            }
            return error;
        }
        // The names have moved on the card: open handles follow before anything else can fail. The
        // replaced file's node goes first, as the new entry may stand in its slot.
        entry.name = target.leaf;
        // Must be asked before MoveNode takes the node away from this slot, because the answer
        // also decides at the end whether the clusters may be freed.
        const bool replacedOpen = replaced && mount_->FindNode(toDir, replaced->slot);
        if (replacedOpen) mount_->MoveNode(toDir, replaced->slot, kOrphan, *replaced);
        mount_->MoveNode(fromDir, moved.slot, toDir, entry);
        // A move within one directory keeps the same parent, so ".." needs a change only when the
        // directories differ.
        if (moved.IsDirectory() && fromDir != toDir) {
            if ((error = PointParent(moved.firstCluster, toDir)) != ERROR_SUCCESS) return error;
        }
        // If the replaced file is still open, its orphaned node keeps the clusters and they are
        // not freed here. Otherwise nothing refers to them any more.
        if (replaced && !replacedOpen) return mount_->FreeChain(replaced->firstCluster);
        return ERROR_SUCCESS;
    }

    DWORD CreateDirectory(const std::string& path) override {
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        DWORD error = Begin();
        if (error != ERROR_SUCCESS) return error;
        if (SplitPath(path).empty()) return ERROR_ALREADY_EXISTS;
        Place place;
        if ((error = Locate(path, &place)) != ERROR_SUCCESS) return error;
        if (place.entry) return ERROR_ALREADY_EXISTS;
        if ((error = mount_->EnsureWritable()) != ERROR_SUCCESS) return error;
        NamePlan plan;
        if ((error = PlanName(place.leaf, place.parent.AliasKeys(), &plan)) != ERROR_SUCCESS) return error;
        // Only looks for a cluster; the table is unchanged until Set below. A full disk is thus
        // reported before anything has been written.
        const auto fresh = mount_->Fat().FindFree(1);
        if (fresh.empty()) return ERROR_DISK_FULL;
        DirEntry entry;
        entry.attributes = kAttrDirectory;
        entry.firstCluster = fresh[0];
        StampNew(&entry);
        // The new directory's cluster, with "." and "..", is complete before its entry names it.
        const FatLayout& layout = mount_->Layout();
        // The zero fill matters: a zero first byte in a slot ends a FAT directory, so old data
        // left in the cluster could otherwise be read as entries.
        std::vector<uint8_t> cluster(layout.ClusterBytes(), 0);
        DirEntry dot = entry;
        StoreEntryFields(dot, &cluster[0]);
        // Written after the other fields so that it overwrites the name part. A short name is 11
        // bytes, padded with spaces and stored without a separating dot.
        std::memcpy(&cluster[0], ".          ", 11);
        dot.firstCluster = place.parent.Cluster();
        // Slots are 32 bytes, so ".." fills bytes 32 to 63. PointParent later expects it in
        // exactly that place.
        StoreEntryFields(dot, &cluster[32]);
        std::memcpy(&cluster[32], "..         ", 11);
        error = mount_->Device().Write(layout.ClusterSector(fresh[0]), layout.sectorsPerCluster, cluster.data());
        if (error != ERROR_SUCCESS) return error;
        // The cluster is marked as used on the device before an entry names it. Stopping in
        // between loses one cluster at worst; the other order could leave a directory on a cluster
        // that counts as free. It also keeps Add, which is given the same table, from picking this
        // cluster.
        mount_->Fat().Set(fresh[0], FatTable::kEndOfChain);
        if ((error = mount_->Fat().Flush(mount_->Device())) != ERROR_SUCCESS) {
            // Free again in memory: the next flush writes the table as it was.
            mount_->Fat().Set(fresh[0], FatTable::kFree);
            return error;
        }
        if ((error = place.parent.Add(mount_->Device(), mount_->Fat(), plan, &entry)) != ERROR_SUCCESS) {
            // No entry came to name the cluster, so it is given back.
            mount_->FreeChain(fresh[0]);
            return error;
        }
        return ERROR_SUCCESS;
    }

    DWORD RemoveDirectory(const std::string& path) override {
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        if (SplitPath(path).empty()) return ERROR_ACCESS_DENIED;
        Place place;
        DWORD error = LocateExisting(path, &place, true);
        if (error != ERROR_SUCCESS) return error;
        if (!place.entry->IsDirectory()) return ERROR_DIRECTORY;
        Directory inside;
        if ((error = inside.Load(mount_->Device(), mount_->Layout(), mount_->Fat(), place.entry->firstCluster)) !=
            ERROR_SUCCESS) {
            return error;
        }
        // A directory always holds "." and "..", so this test depends on Entries() leaving those
        // two out.
        if (!inside.Entries().empty()) return ERROR_DIR_NOT_EMPTY;
        return RemoveEntry(place.parent, *place.entry);
    }

    DWORD List(const std::string& directory, std::vector<files::FileInfo>* entries) override {
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        DWORD error = Begin();
        if (error != ERROR_SUCCESS) return error;
        uint32_t cluster = kRootDirectory;
        if (!SplitPath(directory).empty()) {
            Place place;
            if ((error = Locate(directory, &place)) != ERROR_SUCCESS) return error;
            // A path that leads to a file is answered in the same way as a missing one.
            if (!place.entry || !place.entry->IsDirectory()) return ERROR_PATH_NOT_FOUND;
            cluster = place.entry->firstCluster;
        }
        Directory listed;
        if ((error = listed.Load(mount_->Device(), mount_->Layout(), mount_->Fat(), cluster)) != ERROR_SUCCESS) {
            return error;
        }
        // Appends without clearing, so anything already in the caller's vector stays.
        for (const auto& e : listed.Entries()) entries->push_back(InfoOf(e));
        return ERROR_SUCCESS;
    }

    DWORD Space(files::SpaceInfo* space) override {
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        const DWORD error = Begin();
        if (error != ERROR_SUCCESS) return error;
        const FatLayout& layout = mount_->Layout();
        space->bytesPerSector = kSectorSize;
        space->sectorsPerCluster = layout.sectorsPerCluster;
        // Counts data clusters only, so the boot sector, the tables and a fixed root directory are
        // not included. With 1000 clusters of 4 sectors, the total is 1000 * 2048 = 2,048,000
        // bytes.
        space->totalBytes = uint64_t{layout.clusterCount} * layout.ClusterBytes();
        space->totalFreeBytes = uint64_t{mount_->Fat().FreeCount()} * layout.ClusterBytes();
        // FAT has no quotas, so the caller may use all the free space.
        space->freeBytesToCaller = space->totalFreeBytes;
        return ERROR_SUCCESS;
    }

    DWORD Information(files::VolumeInfo* info) override {
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        DWORD error = Begin();
        if (error != ERROR_SUCCESS) return error;
        Directory root;
        if ((error = root.Load(mount_->Device(), mount_->Layout(), mount_->Fat(), kRootDirectory)) != ERROR_SUCCESS) {
            return error;
        }
        const FatLayout& layout = mount_->Layout();
        info->label = root.Label();
        // The label entry in the root directory takes precedence over the one in the boot sector.
        // "NO NAME" is the standard filler for an unlabelled volume, so it is reported as no
        // label.
        if (info->label.empty() && layout.bootLabel != "NO NAME") info->label = layout.bootLabel;
        info->serialNumber = layout.serial;
        info->maxComponentLength = 255;
        info->flags = kCasePreservedNames | kUnicodeOnDisk;
        info->fileSystem = "FAT";
        return ERROR_SUCCESS;
    }

    DWORD IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override {
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        // A lock is refused while any file is open; returned is optional and is zeroed when given.
        if (code == FSCTL_LOCK_VOLUME && mount_->AnyOpen()) {
            if (returned != nullptr) *returned = 0;
            return ERROR_ACCESS_DENIED;  // files are open on the volume
        }
        // Pending writes must go out before the lock is taken, because Begin turns path calls away
        // on a locked volume before it reaches its own flush.
        if (code == FSCTL_LOCK_VOLUME) mount_->FlushPending();
        if (code == FSCTL_DISMOUNT_VOLUME) mount_->Dismount();
        return Volume::IoControl(code, in, inSize, out, outSize, returned);
    }

private:
    // Every path call: refused while the volume is locked, and the file system read when needed.
    // Path calls see the card as the open files left it: what they wrote is flushed first.
    DWORD Begin() {
        // Tested before Ensure, so that a path call does not mount or read the file system while
        // another holds the lock.
        if (IsLocked()) return ERROR_ACCESS_DENIED;
        const DWORD error = mount_->Ensure();
        if (error == ERROR_SUCCESS) mount_->FlushPending();
        return error;
    }

    // Walks to the parent directory of `path` and looks the leaf up there.
    DWORD Locate(const std::string& path, Place* place) {
        const auto parts = SplitPath(path);
        // The root has no parent or leaf, so callers that accept it must deal with an empty path
        // before coming here.
        if (parts.empty()) return ERROR_INVALID_NAME;
        uint32_t cluster = kRootDirectory;
        place->route.push_back(cluster);
        // Stops one short of the last part. For "a/b/c" it steps through a and b; for a single
        // name it does not run and the root is the parent.
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            Directory directory;
            DWORD error = directory.Load(mount_->Device(), mount_->Layout(), mount_->Fat(), cluster);
            if (error != ERROR_SUCCESS) return error;
            const DirEntry* e = directory.Find(parts[i]);
            // The cluster number comes from the disk and may be damaged, so it is checked before
            // it is followed.
            if (e == nullptr || !e->IsDirectory() || !mount_->Fat().IsDataCluster(e->firstCluster)) {
                return ERROR_PATH_NOT_FOUND;
            }
            // The number is copied out because e points into directory, which is destroyed at the
            // end of this round.
            cluster = e->firstCluster;
            place->route.push_back(cluster);
        }
        DWORD error = place->parent.Load(mount_->Device(), mount_->Layout(), mount_->Fat(), cluster);
        if (error != ERROR_SUCCESS) return error;
        place->leaf = parts.back();
        if (const DirEntry* e = place->parent.Find(parts.back())) place->entry = *e;
        return ERROR_SUCCESS;
    }

    // Calls Begin itself, so its callers do not. Begin, and the flush in it, must precede Locate
    // for the entry to be up to date.
    DWORD LocateExisting(const std::string& path, Place* place, bool forWriting) {
        DWORD error = Begin();
        if (error != ERROR_SUCCESS) return error;
        if (SplitPath(path).empty()) return ERROR_ACCESS_DENIED;
        if ((error = Locate(path, place)) != ERROR_SUCCESS) return error;
        if (!place->entry) return ERROR_FILE_NOT_FOUND;
        // Checked last, so a missing file on a write-protected card is reported as not found.
        return forWriting ? mount_->EnsureWritable() : ERROR_SUCCESS;
    }

    // Deletes an entry; the clusters of a file still open stay until its last handle closes.
    DWORD RemoveEntry(Directory& parent, const DirEntry& entry) {
        // The name goes before the clusters are freed. If the second step never happens, some
        // clusters are lost, but no entry points at clusters that another file may take.
        const DWORD error = parent.Remove(mount_->Device(), entry);
        if (error != ERROR_SUCCESS) return error;
        if (mount_->FindNode(parent.Cluster(), entry.slot)) {
            // Moving the node to kOrphan frees the slot's key for a new entry, while open handles
            // keep working on the node.
            mount_->MoveNode(parent.Cluster(), entry.slot, kOrphan, entry);
            return ERROR_SUCCESS;
        }
        return mount_->FreeChain(entry.firstCluster);
    }

    // A moved directory's ".." entry names its new parent.
    DWORD PointParent(uint32_t directory, uint32_t parent) {
        const FatLayout& layout = mount_->Layout();
        std::array<uint8_t, kSectorSize> sector{};
        // Reading one sector is enough, since ".." is the second slot of the directory's first
        // cluster.
        const uint64_t at = layout.ClusterSector(directory);
        DWORD error = mount_->Device().Read(at, 1, sector.data());
        if (error != ERROR_SUCCESS) return error;
        // A directory without ".." in the usual slot is left untouched, and that counts as
        // success.
        if (std::memcmp(&sector[32], "..         ", 11) != 0) return ERROR_SUCCESS;
        // Byte 26 of a 32-byte entry holds the low 16 bits of its first cluster, so the field is
        // at bytes 58 and 59 of the sector.
        le::Store16(&sector[32 + 26], static_cast<uint16_t>(parent));
        return mount_->Device().Write(at, 1, sector.data());
    }

    // Shared with the file objects made by Open, so the mount lives on while any of them still
    // holds it.
    std::shared_ptr<FatMount> mount_;
    UINT driveType_;
};

}  // namespace

std::shared_ptr<files::Volume> MakeFatVolume(std::shared_ptr<SectorDevice> device, UINT driveType) {
    return std::make_shared<FatVolume>(std::move(device), driveType);
}

}  // namespace platform::fat
