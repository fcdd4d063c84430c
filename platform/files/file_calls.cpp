/*
 * Implements the handle-based file calls over FileObject, and OpenFile, which produces those
 * objects. OpenFile resolves a path to a device or a volume, checks disposition and attributes,
 * reserves a sharing entry, has the volume open the file and wraps the result in GrantedFile. That
 * wrapper checks the granted rights on reads, writes and truncation, and reports changes through
 * NoteChange. CreateFileA puts the object in the handle table; the later calls look it up there,
 * forward to it and turn its error code into the last error plus a failure value.
 */
#include <algorithm>

#include "platform/drives/paths.h"
#include "platform/files/change_notify.h"
#include "platform/files/files.h"
#include "platform/files/open_file.h"
#include "platform/files/sharing.h"

namespace platform::files {
namespace {

// Any one of these bits is enough to write. OpenFile also uses the mask to decide whether an open
// conflicts with the read-only attribute, so GENERIC_ALL on a read-only file is refused.
constexpr DWORD kWriteRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;
// GENERIC_EXECUTE counts as a read right, so a handle opened with it alone can still be read.
constexpr DWORD kReadRights = GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA;

// A file handle remembers the rights it was opened with: ReadFile and WriteFile check them.
class GrantedFile : public FileObject {
public:
    // Holds the volume and path next to the inner object because NoteChange needs both long after
    // OpenFile has returned; the shared pointer keeps the volume alive as long as the handle's
    // object.
    GrantedFile(std::shared_ptr<FileObject> inner, DWORD access, std::shared_ptr<Volume> volume, std::string path)
        : inner_(std::move(inner)), access_(access), volume_(std::move(volume)), path_(std::move(path)) {}
    DWORD Read(void* buffer, DWORD size, DWORD* done) override {
        if ((access_ & kReadRights) == 0) {
            *done = 0;
            return ERROR_ACCESS_DENIED;
        }
        return inner_->Read(buffer, size, done);
    }
    DWORD Write(const void* buffer, DWORD size, DWORD* done) override {
        if ((access_ & kWriteRights) == 0) {
            *done = 0;
            return ERROR_ACCESS_DENIED;
        }
        // The notification depends on the byte count, not on the error: a write that fails after
        // storing some bytes has still changed the file. A write of zero bytes reports nothing.
        const DWORD error = inner_->Write(buffer, size, done);
        if (*done != 0) NoteChange(*volume_, path_, FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
        return error;
    }
    DWORD Seek(int64_t distance, DWORD method, uint64_t* position) override {
        return inner_->Seek(distance, method, position);
    }
    DWORD GetSize(uint64_t* size) override { return inner_->GetSize(size); }
    // Truncating or extending needs a write right just as Write does, and unlike Write it reports
    // a change only on full success, since there is no partial count to go by.
    DWORD SetEnd() override {
        if ((access_ & kWriteRights) == 0) return ERROR_ACCESS_DENIED;
        const DWORD error = inner_->SetEnd();
        if (error == ERROR_SUCCESS) NoteChange(*volume_, path_, FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
        return error;
    }
    DWORD Flush() override { return inner_->Flush(); }
    DWORD GetTimes(FILETIME* c, FILETIME* a, FILETIME* w) override { return inner_->GetTimes(c, a, w); }
    DWORD SetTimes(const FILETIME* c, const FILETIME* a, const FILETIME* w) override {
        const DWORD error = inner_->SetTimes(c, a, w);
        if (error == ERROR_SUCCESS) {
            // A null pointer means that time is left alone, so it adds no bit. Passing only w, for
            // example, reports just FILE_NOTIFY_CHANGE_LAST_WRITE.
            NoteChange(*volume_, path_, (c != nullptr ? FILE_NOTIFY_CHANGE_CREATION : 0) |
                                            (w != nullptr ? FILE_NOTIFY_CHANGE_LAST_WRITE : 0) |
                                            (a != nullptr ? FILE_NOTIFY_CHANGE_LAST_ACCESS : 0));
        }
        return error;
    }
    DWORD IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override {
        return inner_->IoControl(code, in, inSize, out, outSize, returned);
    }
    // Exposes the inner descriptor so that MapViewOfFile can use mmap on a wrapped file; a
    // negative value sends it to its reading path instead.
    int NativeDescriptor() const override { return inner_->NativeDescriptor(); }

private:
    std::shared_ptr<FileObject> inner_;
    DWORD access_;
    std::shared_ptr<Volume> volume_;
    std::string path_;
};

}  // namespace

// Opens a path without touching the handle table or the last error; errors come back as the return
// value. `file` is written only on success by the volume path, and `created` may be null.
DWORD OpenFile(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flagsAndAttributes,
               std::shared_ptr<FileObject>* file, bool* created) {
    bool made = false;
    if (created != nullptr) *created = false;
    paths::Resolved r;
    DWORD error = paths::Resolve(path, &r);
    if (error != ERROR_SUCCESS) return error;
    // Devices skip the disposition, attribute and sharing checks below and are not wrapped in
    // GrantedFile; `created` stays false for them. When no device has the name but the path
    // resolved to a volume, the handle is for the volume itself.
    if (r.kind == paths::Resolved::Kind::Device) {
        error = OpenDevice(r.deviceName, access, file);
        if (error == ERROR_FILE_NOT_FOUND && r.volume) {
            *file = OpenVolumeHandle(r.volume, access);
            error = ERROR_SUCCESS;
        }
        return error;
    }
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return ERROR_INVALID_PARAMETER;

    FileInfo existing;
    const DWORD statError = r.volume->Stat(r.path, &existing);
    const bool exists = statError == ERROR_SUCCESS;
    // The top 12 bits of the argument are FILE_FLAG_ values and the low 20 are attributes.
    // FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_NORMAL (0x04000080) splits into flags 0x04000000
    // and attributes 0x80.
    const DWORD flags = flagsAndAttributes & 0xFFF00000u;
    if (exists) {
        // Tested before the attributes, so CREATE_NEW on a read-only file or a folder reports that
        // it exists rather than a denied access.
        if (disposition == CREATE_NEW) return ERROR_FILE_EXISTS;
        // The two truncating dispositions and delete-on-close count as writes even when `access`
        // asks only for reading, because they would alter or remove a read-only file.
        const bool writes = (access & (kWriteRights | DELETE)) != 0 || disposition == CREATE_ALWAYS ||
                            disposition == TRUNCATE_EXISTING || (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
        if ((existing.attributes & FILE_ATTRIBUTE_READONLY) != 0 && writes) return ERROR_ACCESS_DENIED;
        // A folder can be opened only when the caller passes FILE_FLAG_BACKUP_SEMANTICS.
        if ((existing.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (flags & FILE_FLAG_BACKUP_SEMANTICS) == 0) {
            return ERROR_ACCESS_DENIED;
        }
    }
    // Delete-on-close takes part in the sharing check as if DELETE had been asked for. Only that
    // check sees the added right; the volume and GrantedFile get the caller's own `access`.
    DWORD effectiveAccess = access;
    if ((flags & FILE_FLAG_DELETE_ON_CLOSE) != 0) effectiveAccess |= DELETE;
    // Must come before Open: CREATE_ALWAYS or TRUNCATE_EXISTING would otherwise empty a file that
    // another handle holds without sharing. If Open then fails, the local pointer drops the
    // reservation on return.
    std::shared_ptr<void> place = AcquireShare(*r.volume, r.path, effectiveAccess, share);
    if (!place) return ERROR_SHARING_VIOLATION;

    OpenRequest request;
    request.access = access;
    request.disposition = disposition;
    request.attributes = flagsAndAttributes & 0x000FFFFFu;
    request.flags = flags;
    // Set only when Stat said plainly that the file is absent. After any other Stat error the flag
    // stays false, and Open determines the result.
    request.knownMissing = statError == ERROR_FILE_NOT_FOUND;
    std::shared_ptr<FileObject> opened;
    error = r.volume->Open(r.path, request, &opened, &made);
    if (error != ERROR_SUCCESS) return error;
    // Relies on what Open reports, not on `exists`, since the file may appear or vanish between
    // Stat and Open. Opening an existing file without truncating it sends no notification.
    if (made) {
        NoteChange(*r.volume, r.path, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_CREATION);
    } else if (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) {
        NoteChange(*r.volume, r.path, FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
    }
    auto granted = std::make_shared<GrantedFile>(std::move(opened), access, r.volume, r.path);
    // Ties the sharing entry to the object's lifetime, so the reservation lasts until the last
    // reference goes, including one held by a file mapping after the handle is closed.
    granted->shareEntry = std::move(place);
    *file = std::move(granted);
    if (created != nullptr) *created = made;
    return ERROR_SUCCESS;
}

}  // namespace platform::files

using namespace platform::files;
using platform::FailWith;

// The security attributes and the template handle are ignored. Failure gives INVALID_HANDLE_VALUE,
// not null.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE) {
    std::shared_ptr<FileObject> file;
    bool created = false;
    const DWORD error = OpenFile(name, access, share, disposition, flagsAndAttributes, &file, &created);
    if (error != ERROR_SUCCESS) return FailWith(error, INVALID_HANDLE_VALUE);
    HANDLE handle = platform::kernel::InsertHandle(std::move(file));
    // For these two dispositions success has two forms: CREATE_ALWAYS over an existing file
    // returns a valid handle with ERROR_ALREADY_EXISTS as the last error. Callers must therefore
    // judge by the handle. It is set after InsertHandle so that nothing overwrites it.
    const bool mayExist = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    SetLastError(mayExist && !created ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

namespace {
// Gives null for an unknown handle or one of another kind, which callers report as
// ERROR_INVALID_HANDLE. The returned reference keeps the object alive during the call even if the
// handle is closed meanwhile.
std::shared_ptr<FileObject> FileFor(HANDLE handle) {
    return platform::kernel::LookupHandleAs<FileObject>(handle);
}
}  // namespace

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD size, DWORD* read, LPOVERLAPPED) {
    platform::kernel::WaitPoint();
    DWORD done = 0;
    if (read != nullptr) *read = 0;
    auto file = FileFor(handle);
    if (!file) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    // A null buffer is accepted when the size is zero.
    if (buffer == nullptr && size != 0) return FailWith(ERROR_NOACCESS, FALSE);
    const DWORD error = file->Read(buffer, size, &done);
    if (read != nullptr) *read = done;
    if (error != ERROR_SUCCESS) return FailWith(error, FALSE);
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD size, DWORD* written, LPOVERLAPPED) {
    platform::kernel::WaitPoint();
    DWORD done = 0;
    if (written != nullptr) *written = 0;
    auto file = FileFor(handle);
    if (!file) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (buffer == nullptr && size != 0) return FailWith(ERROR_NOACCESS, FALSE);
    const DWORD error = file->Write(buffer, size, &done);
    // The count is stored before the error is examined, so a caller sees how much was written even
    // when the call fails.
    if (written != nullptr) *written = done;
    if (error != ERROR_SUCCESS) return FailWith(error, FALSE);
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distanceHigh, DWORD method) {
    auto file = FileFor(handle);
    if (!file) return FailWith(ERROR_INVALID_HANDLE, INVALID_SET_FILE_POINTER);
    int64_t move = distance;
    if (distanceHigh != nullptr) {
        // With a high part the two halves form one signed 64-bit distance; the casts through
        // uint32_t stop a negative low half from spreading into the high one. High -1 and low -16
        // give -16. Without a high part, `distance` alone is sign-extended.
        move = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                    static_cast<uint32_t>(distance));
    }
    uint64_t position = 0;
    const DWORD error = file->Seek(move, method, &position);
    if (error != ERROR_SUCCESS) return FailWith(error, INVALID_SET_FILE_POINTER);
    if (distanceHigh != nullptr) {
        *distanceHigh = static_cast<LONG>(position >> 32);
    } else if (position > 0xFFFFFFFEull) {
        // Without a place for the high half, a position of 0xFFFFFFFF would look like
        // INVALID_SET_FILE_POINTER and a larger one would be cut short.
        return FailWith(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
    }
    SetLastError(ERROR_SUCCESS);  // tells a position of 0xFFFFFFFF from a failure
    return static_cast<DWORD>(position & 0xFFFFFFFFu);
}

BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method) {
    auto file = FileFor(handle);
    if (!file) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    uint64_t position = 0;
    const DWORD error = file->Seek(distance.QuadPart, method, &position);
    if (error != ERROR_SUCCESS) return FailWith(error, FALSE);
    if (newPosition != nullptr) newPosition->QuadPart = static_cast<LONGLONG>(position);
    return TRUE;
}

BOOL SetEndOfFile(HANDLE handle) {
    auto file = FileFor(handle);
    if (!file) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    const DWORD error = file->SetEnd();
    return error == ERROR_SUCCESS ? TRUE : FailWith(error, FALSE);
}

DWORD GetFileSize(HANDLE handle, DWORD* sizeHigh) {
    auto file = FileFor(handle);
    if (!file) return FailWith(ERROR_INVALID_HANDLE, INVALID_FILE_SIZE);
    uint64_t size = 0;
    const DWORD error = file->GetSize(&size);
    if (error != ERROR_SUCCESS) return FailWith(error, INVALID_FILE_SIZE);
    if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(size >> 32);
    // A low half of 0xFFFFFFFF equals INVALID_FILE_SIZE, so the cleared last error marks success.
    // A size of 0x100000005 returns 5 with 1 in `sizeHigh`.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL GetFileSizeEx(HANDLE handle, LARGE_INTEGER* size) {
    auto file = FileFor(handle);
    if (!file) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (size == nullptr) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    uint64_t value = 0;
    const DWORD error = file->GetSize(&value);
    if (error != ERROR_SUCCESS) return FailWith(error, FALSE);
    size->QuadPart = static_cast<LONGLONG>(value);
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
    auto file = FileFor(handle);
    if (!file) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    const DWORD error = file->Flush();
    return error == ERROR_SUCCESS ? TRUE : FailWith(error, FALSE);
}

BOOL GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* access, FILETIME* write) {
    auto file = FileFor(handle);
    if (!file) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    const DWORD error = file->GetTimes(creation, access, write);
    return error == ERROR_SUCCESS ? TRUE : FailWith(error, FALSE);
}

BOOL SetFileTime(HANDLE handle, const FILETIME* creation, const FILETIME* access, const FILETIME* write) {
    auto file = FileFor(handle);
    if (!file) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    const DWORD error = file->SetTimes(creation, access, write);
    return error == ERROR_SUCCESS ? TRUE : FailWith(error, FALSE);
}
