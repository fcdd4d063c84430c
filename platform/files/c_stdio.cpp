// fopen and friends over the layer's file objects, so C stdio follows the same path rules as CreateFile.
#include <cerrno>
#include <cstring>

#include "platform/files/files.h"
#include "platform/files/open_file.h"

using namespace platform::files;

namespace {

// State behind one stream. The stream owns it from a successful fopencookie until CookieClose
// deletes it.
struct Cookie {
    std::shared_ptr<FileObject> file;
    bool append;
};

// Several Win32 codes share one errno, so the exact cause is lost here; win_fopen also keeps it in
// the last error.
int ErrnoFor(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_INVALID_PARAMETER:
        case ERROR_INVALID_NAME: return EINVAL;
        default: return EIO;
    }
}

ssize_t CookieRead(void* raw, char* buffer, size_t size) {
    auto* cookie = static_cast<Cookie*>(raw);
    DWORD done = 0;
    // size_t may be wider than the 32-bit DWORD, so the request is capped instead of being cut to
    // its low bits. A short count is a valid answer for a stream read.
    const DWORD error = cookie->file->Read(buffer, static_cast<DWORD>(std::min<size_t>(size, 0x7FFFFFFF)), &done);
    if (error != ERROR_SUCCESS) {
        errno = ErrnoFor(error);
        return -1;
    }
    return done;
}

ssize_t CookieWrite(void* raw, const char* buffer, size_t size) {
    auto* cookie = static_cast<Cookie*>(raw);
    // Done before each write, so that in "a+" mode data still lands at the end after the stream
    // has been read or repositioned.
    if (cookie->append) cookie->file->Seek(0, FILE_END, nullptr);
    DWORD done = 0;
    const DWORD error = cookie->file->Write(buffer, static_cast<DWORD>(std::min<size_t>(size, 0x7FFFFFFF)), &done);
    if (error != ERROR_SUCCESS) {
        errno = ErrnoFor(error);
        return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    return done;
}

int CookieSeek(void* raw, off64_t* offset, int whence) {
    auto* cookie = static_cast<Cookie*>(raw);
    const DWORD method = whence == SEEK_SET ? FILE_BEGIN : (whence == SEEK_CUR ? FILE_CURRENT : FILE_END);
    uint64_t position = 0;
    const DWORD error = cookie->file->Seek(*offset, method, &position);
    if (error != ERROR_SUCCESS) {
        errno = EINVAL;
        return -1;
    }
    *offset = static_cast<off64_t>(position);
    return 0;
}

int CookieClose(void* raw) {
    // Drops this stream's reference to the file object; the object itself goes when no one else
    // holds one.
    delete static_cast<Cookie*>(raw);
    return 0;
}

}  // namespace

FILE* win_fopen(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    // The plus may stand anywhere, so "rb+" and "r+b" mean the same. Apart from it only the first
    // letter counts, and a "b" or "t" has no effect.
    const bool plus = std::strchr(mode, '+') != nullptr;
    DWORD access = 0;
    DWORD disposition = 0;
    bool append = false;
    switch (mode[0]) {
        case 'r': access = GENERIC_READ | (plus ? GENERIC_WRITE : 0); disposition = OPEN_EXISTING; break;
        case 'w': access = GENERIC_WRITE | (plus ? GENERIC_READ : 0); disposition = CREATE_ALWAYS; break;
        case 'a': access = GENERIC_WRITE | (plus ? GENERIC_READ : 0); disposition = OPEN_ALWAYS; append = true; break;
        default: errno = EINVAL; return nullptr;
    }
    std::shared_ptr<FileObject> file;
    // The C runtime opens with no sharing restriction.
    const DWORD error = OpenFile(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, disposition, FILE_ATTRIBUTE_NORMAL,
                                 &file, nullptr);
    if (error != ERROR_SUCCESS) {
        // Both error channels are set, so callers may use either errno or GetLastError.
        SetLastError(error);
        errno = ErrnoFor(error);
        return nullptr;
    }
    auto* cookie = new Cookie{std::move(file), append};
    cookie_io_functions_t functions{CookieRead, CookieWrite, CookieSeek, CookieClose};
    // Rebuilds the mode from the parts understood above: "rb+" becomes "r+", and "w" ends at the
    // first zero.
    char hostMode[4] = {mode[0], plus ? '+' : '\0', '\0', '\0'};
    FILE* stream = fopencookie(cookie, hostMode, functions);
    // Without a stream CookieClose will not run, so the cookie is freed here, and the file
    // reference with it.
    if (stream == nullptr) delete cookie;
    return stream;
}

int win_remove(const char* path) {
    if (DeleteFileA(path)) return 0;
    errno = ErrnoFor(GetLastError());
    return -1;
}

int win_rename(const char* from, const char* to) {
    if (MoveFileA(from, to)) return 0;
    // A target that already exists, reported as ERROR_ALREADY_EXISTS, reaches the caller as
    // EEXIST.
    errno = ErrnoFor(GetLastError());
    return -1;
}
