/*
 * Gives the file system seam its default behaviour and provides the handle for a whole volume.
 * FileObject's defaults refuse most operations, so a kind of object overrides just what it
 * supports. Volume keeps a single lock flag, changed through control codes. OpenVolumeHandle joins
 * a volume with its optional raw object: control codes go to the first, sector access to the
 * second.
 */
#include "platform/files/volume.h"

namespace platform::files {

DWORD FileObject::Read(void*, DWORD, DWORD* done) {
    // The count is cleared even on failure, so a caller does not act on a stale number of bytes.
    if (done != nullptr) *done = 0;
    return ERROR_INVALID_FUNCTION;
}
DWORD FileObject::Write(const void*, DWORD, DWORD* done) {
    if (done != nullptr) *done = 0;
    return ERROR_INVALID_FUNCTION;
}
DWORD FileObject::Seek(int64_t, DWORD, uint64_t*) { return ERROR_INVALID_FUNCTION; }
DWORD FileObject::GetSize(uint64_t*) { return ERROR_INVALID_FUNCTION; }
DWORD FileObject::SetEnd() { return ERROR_INVALID_FUNCTION; }
// Succeeds, unlike its neighbours: an object that buffers nothing has nothing to write out.
DWORD FileObject::Flush() { return ERROR_SUCCESS; }
DWORD FileObject::GetTimes(FILETIME*, FILETIME*, FILETIME*) { return ERROR_INVALID_FUNCTION; }
DWORD FileObject::SetTimes(const FILETIME*, const FILETIME*, const FILETIME*) { return ERROR_INVALID_FUNCTION; }
DWORD FileObject::IoControl(DWORD, const void*, DWORD, void*, DWORD, DWORD* returned) {
    if (returned != nullptr) *returned = 0;
    return ERROR_INVALID_FUNCTION;
}

DWORD Volume::IoControl(DWORD code, const void*, DWORD, void*, DWORD, DWORD* returned) {
    if (returned != nullptr) *returned = 0;
    switch (code) {
        case FSCTL_LOCK_VOLUME: {
            bool expected = false;
            // Test and set are one atomic step, so of two callers locking at once exactly one
            // succeeds and the other gets ERROR_ACCESS_DENIED. The flag records no owner.
            return locked_.compare_exchange_strong(expected, true) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
        }
        case FSCTL_UNLOCK_VOLUME: {
            bool expected = true;
            // Unlocking a volume that is not locked changes nothing and gives ERROR_NOT_LOCKED.
            return locked_.compare_exchange_strong(expected, false) ? ERROR_SUCCESS : ERROR_NOT_LOCKED;
        }
        // Accepted without any effect; the lock flag stays as it was.
        case FSCTL_DISMOUNT_VOLUME: return ERROR_SUCCESS;
        default: return ERROR_INVALID_FUNCTION;
    }
}

namespace {
// The volume's own handle (\\.\X:): control codes go to the volume; sector reads and writes go to the
// volume's raw object when it has one. It holds the volume alive while open.
class VolumeHandle : public FileObject {
public:
    VolumeHandle(std::shared_ptr<Volume> volume, std::shared_ptr<FileObject> raw)
        : volume_(std::move(volume)), raw_(std::move(raw)) {}
    DWORD Read(void* buffer, DWORD size, DWORD* done) override {
        // Without a raw object the base class answers, which also sets the count to 0.
        return raw_ ? raw_->Read(buffer, size, done) : FileObject::Read(buffer, size, done);
    }
    DWORD Write(const void* buffer, DWORD size, DWORD* done) override {
        return raw_ ? raw_->Write(buffer, size, done) : FileObject::Write(buffer, size, done);
    }
    DWORD Seek(int64_t distance, DWORD method, uint64_t* position) override {
        return raw_ ? raw_->Seek(distance, method, position) : FileObject::Seek(distance, method, position);
    }
    DWORD GetSize(uint64_t* size) override { return raw_ ? raw_->GetSize(size) : FileObject::GetSize(size); }
    DWORD Flush() override { return raw_ ? raw_->Flush() : ERROR_SUCCESS; }
    DWORD IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override {
        // Goes to the volume even when there is a raw object, so all handles of one volume share
        // its lock flag.
        return volume_->IoControl(code, in, inSize, out, outSize, returned);
    }

private:
    std::shared_ptr<Volume> volume_;
    std::shared_ptr<FileObject> raw_;
};
}  // namespace

std::shared_ptr<FileObject> Volume::OpenRaw(DWORD) { return nullptr; }

std::shared_ptr<FileObject> OpenVolumeHandle(std::shared_ptr<Volume> volume, DWORD access) {
    // The raw object must be fetched before `volume` is moved into the handle, which leaves the
    // pointer empty. A null result is fine: the handle then serves control codes and Flush, and
    // refuses sector access.
    auto raw = volume->OpenRaw(access);
    return std::make_shared<VolumeHandle>(std::move(volume), std::move(raw));
}

}  // namespace platform::files
