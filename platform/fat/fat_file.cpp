// Handles on the files and directories of a FAT volume.
#include <algorithm>

#include "platform/fat/dos_time.h"
#include "platform/fat/fat_mount.h"
#include "platform/kernel/clock.h"

namespace platform::fat {
namespace {

// A directory entry stores the size in 32 bits, so a file can hold at most 4 GiB minus one byte.
constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull;

// One open handle. It keeps its own position and access rights, while the OpenNode may be shared
// with other handles, so a size or time changed through one shows in the others on that node. Each
// file operation takes the mount's lock, checks the node, and only then uses the entry.
class FatFile : public files::FileObject {
public:
    FatFile(std::shared_ptr<FatMount> mount, std::shared_ptr<OpenNode> node, DWORD access)
        : mount_(std::move(mount)), node_(std::move(node)), access_(access) {}

    // Pending changes are flushed first, then the last holder releases the node. The reference is
    // dropped under the same lock: left to the member destructors, two closing handles could each
    // count two references and neither would call Release. The guard unlocks before mount_ is
    // destroyed, as members go after the body.
    ~FatFile() override {
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        mount_->FlushPending();
        if (node_.use_count() == 1) mount_->Release(*node_);
        node_.reset();
    }

    DWORD Read(void* buffer, DWORD size, DWORD* done) override {
        *done = 0;
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        DWORD error = Check();
        if (error != ERROR_SUCCESS) return error;
        if (node_->entry.IsDirectory() || node_->isRoot) return ERROR_INVALID_FUNCTION;
        // At or past the end a read succeeds with *done left at 0, which tells the caller the file
        // has ended.
        if (position_ >= node_->entry.size) return ERROR_SUCCESS;
        // The position is below the size here, so the subtraction cannot wrap. Asking for 50 bytes
        // at position 90 of a 100-byte file gives 10.
        const auto n = static_cast<DWORD>(std::min<uint64_t>(size, node_->entry.size - position_));
        error = mount_->ReadData(*node_, position_, static_cast<uint8_t*>(buffer), n);
        if (error != ERROR_SUCCESS) return error;
        position_ += n;
        *done = n;
        return ERROR_SUCCESS;
    }

    DWORD Write(const void* buffer, DWORD size, DWORD* done) override {
        *done = 0;
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        DWORD error = CheckWritable();
        if (error != ERROR_SUCCESS) return error;
        // An empty write stops here, so it neither fills a gap up to position_ nor stamps the
        // entry.
        if (size == 0) return ERROR_SUCCESS;
        // The sum is taken in 64 bits, and passing this test makes the 32-bit casts below exact.
        if (position_ + size > kMaxFileSize) return ERROR_DISK_FULL;
        OpenNode& node = *node_;
        const uint32_t end = static_cast<uint32_t>(position_ + size);
        // A gap before the write reads as zeros; the size covers the new bytes once they are on the card.
        if (position_ > node.entry.size &&
            (error = mount_->Resize(node, static_cast<uint32_t>(position_))) != ERROR_SUCCESS) {
            return error;
        }
        // The data goes to the card now; the FAT and the entry that take it in follow at the next flush.
        if ((error = mount_->Allocate(node, end, true)) != ERROR_SUCCESS) return error;
        error = mount_->WriteData(node, position_, static_cast<const uint8_t*>(buffer), size);
        if (error != ERROR_SUCCESS) return error;
        // Overwriting inside the file must not shorten it: 100 bytes written at 200 of a 1000-byte
        // file end at 300, and the size stays 1000.
        node.entry.size = std::max(node.entry.size, end);
        position_ += size;
        *done = size;
        Touch();
        mount_->DeferEntry(node);
        return ERROR_SUCCESS;
    }

    DWORD Seek(int64_t distance, DWORD method, uint64_t* position) override {
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        const DWORD error = Check();
        if (error != ERROR_SUCCESS) return error;
        int64_t base = 0;
        if (method == FILE_CURRENT) base = static_cast<int64_t>(position_);
        else if (method == FILE_END) base = node_->entry.size;
        else if (method != FILE_BEGIN) return ERROR_INVALID_PARAMETER;
        // Only a target before byte 0 is refused, with position_ unchanged: -11 from the end of a
        // 10-byte file gives -1. A target past the end is accepted, and the file grows only when
        // Write or SetEnd uses it.
        if (distance < 0 && base + distance < 0) return ERROR_NEGATIVE_SEEK;
        position_ = static_cast<uint64_t>(base + distance);
        if (position != nullptr) *position = position_;
        return ERROR_SUCCESS;
    }

    DWORD GetSize(uint64_t* size) override {
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        const DWORD error = Check();
        if (error == ERROR_SUCCESS) *size = node_->entry.size;
        return error;
    }

    // Cuts or extends the file to position_. The entry goes through StoreEntry here, not
    // DeferEntry as in Write.
    DWORD SetEnd() override {
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        DWORD error = CheckWritable();
        if (error != ERROR_SUCCESS) return error;
        if (position_ > kMaxFileSize) return ERROR_DISK_FULL;
        error = mount_->Resize(*node_, static_cast<uint32_t>(position_));
        if (error != ERROR_SUCCESS) return error;
        Touch();
        return mount_->StoreEntry(*node_);
    }

    DWORD Flush() override {
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        const DWORD error = Check();
        return error != ERROR_SUCCESS ? error : mount_->FlushPending();
    }

    DWORD GetTimes(FILETIME* creation, FILETIME* access, FILETIME* write) override {
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        const DWORD error = Check();
        if (error != ERROR_SUCCESS) return error;
        const DirEntry& e = node_->entry;
        if (creation != nullptr) *creation = clock::ToFileTime(TicksFromDosTime(e.createDate, e.createTime, e.createTenths));
        // FAT keeps only a date for the last access, so the time of day is passed as 0, midnight.
        if (access != nullptr) *access = clock::ToFileTime(TicksFromDosTime(e.accessDate, 0));
        if (write != nullptr) *write = clock::ToFileTime(TicksFromDosTime(e.writeDate, e.writeTime));
        return ERROR_SUCCESS;
    }

    DWORD SetTimes(const FILETIME* creation, const FILETIME* access, const FILETIME* write) override {
        std::lock_guard<std::recursive_mutex> guard(mount_->Lock());
        // CheckWritable is not used because it turns directories away, and their times can be set
        // here.
        DWORD error = mount_->EnsureWritable();
        if (error == ERROR_SUCCESS) error = Check();
        if (error != ERROR_SUCCESS) return error;
        // The root has no directory entry of its own to hold times, so the call succeeds without a
        // change.
        if (node_->isRoot) return ERROR_SUCCESS;
        DirEntry& e = node_->entry;
        if (creation != nullptr) {
            const DosTime t = DosTimeFromTicks(clock::FromFileTime(*creation));
            e.createDate = t.date;
            e.createTime = t.time;
            e.createTenths = t.tenths;
        }
        if (access != nullptr) e.accessDate = DosTimeFromTicks(clock::FromFileTime(*access)).date;
        if (write != nullptr) {
            const DosTime t = DosTimeFromTicks(clock::FromFileTime(*write));
            e.writeDate = t.date;
            e.writeTime = t.time;
            // From now on Touch leaves the dates alone for this handle, so later writes do not
            // replace the time the caller chose. Other handles have their own flag.
            explicitWriteTime_ = true;
        }
        return mount_->StoreEntry(*node_);
    }

private:
    DWORD Check() { return mount_->EnsureNode(*node_); }

    // Any one of the four write rights is enough. The node is checked first, so a stale handle
    // reports that error rather than a missing right or a protected card.
    DWORD CheckWritable() {
        DWORD error = Check();
        if (error != ERROR_SUCCESS) return error;
        if ((access_ & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) == 0) return ERROR_ACCESS_DENIED;
        if (node_->entry.IsDirectory() || node_->isRoot) return ERROR_INVALID_FUNCTION;
        return mount_->Device().WriteProtected() ? ERROR_WRITE_PROTECT : ERROR_SUCCESS;
    }

    // A change stamps the write time (unless the caller set one) and the archive bit.
    void Touch() {
        DirEntry& e = node_->entry;
        e.attributes |= kAttrArchive;
        if (explicitWriteTime_) return;
        const DosTime t = DosTimeFromTicks(clock::NowFileTime());
        e.writeDate = t.date;
        e.writeTime = t.time;
        e.accessDate = t.date;
    }

    std::shared_ptr<FatMount> mount_;
    std::shared_ptr<OpenNode> node_;
    DWORD access_;
    // Kept in 64 bits because Seek may go beyond kMaxFileSize; Write and SetEnd refuse such a
    // position.
    uint64_t position_ = 0;
    bool explicitWriteTime_ = false;
};

}  // namespace

std::shared_ptr<files::FileObject> MakeFatFile(std::shared_ptr<FatMount> mount, std::shared_ptr<OpenNode> node,
                                               DWORD access) {
    return std::make_shared<FatFile>(std::move(mount), std::move(node), access);
}

}  // namespace platform::fat
