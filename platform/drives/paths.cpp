/*
 * Turns code page 932 paths into a volume and a path inside it. Resolve and GetFullPathNameA
 * convert to UTF-8 and hand the text to FullPathUtf8, which adds the drive or current folder where
 * it is missing and folds dot components; Resolve then looks up the drive's volume or takes the
 * host's. The current folder is a string shared by all threads under its own lock. It starts as
 * the host's folder, and SetCurrentDirectoryA changes only the string, not the folder of the host
 * process.
 */
#include "platform/drives/paths.h"

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/drives/drives.h"
#include "platform/files/directory_volume.h"
#include "platform/text/codepage.h"

namespace platform::paths {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrive(const std::string& p) {
    return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
}

struct CurrentDirectory {
    std::mutex lock;
    std::string full;  // Windows form, UTF-8
};
CurrentDirectory& Cwd() {
    static CurrentDirectory* cwd = [] {
        auto* c = new CurrentDirectory;
        char buffer[4096];
        std::string host = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
        for (char& ch : host) {
            if (ch == '/') ch = '\\';
        }
        c->full = host;
        return c;
    }();
    return *cwd;
}

// Returns a copy, since another thread may set a new folder as soon as the lock is released.
std::string CurrentFull() {
    std::lock_guard<std::mutex> guard(Cwd().lock);
    return Cwd().full;
}

// Splits on both separators and resolves "." and ".."; ".." at the root stays at the root.
std::vector<std::string> Components(const std::string& p) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The `<=` allows one last empty part after a trailing separator, which is dropped like other
    // empty parts. "a\.\b\..\c/" gives a and c.
    while (start <= p.size()) {
        size_t end = start;
        while (end < p.size() && !IsSeparator(p[end])) ++end;
        std::string part = p.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    return parts;
}

std::string Join(const std::vector<std::string>& parts, char separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace

std::shared_ptr<files::Volume> HostVolume() {
    static std::shared_ptr<files::Volume>* host = new std::shared_ptr<files::Volume>(files::MakeDirectoryVolume("/"));
    return *host;
}

// With the current folder "C:\a\b", "c:x" gives "C:\a\b\x", "d:x" gives "D:\x", "..\x" gives
// "C:\a\x" and "\x" stays "\x" on the host. Whether the drive is mapped is not checked here;
// Resolve does that.
DWORD FullPathUtf8(const std::string& p, std::string* full) {
    if (p.empty()) return ERROR_PATH_NOT_FOUND;
    std::string prefix;  // "X:" or "" for the host
    std::string rest;
    if (HasDrive(p)) {
        prefix = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])))) + ":";
        rest = p.substr(2);
        if (rest.empty() || !IsSeparator(rest[0])) {
            // Relative to the drive: to the current folder when it is on that drive, else to its root.
            const std::string cwd = CurrentFull();
            if (HasDrive(cwd) && std::toupper(static_cast<unsigned char>(cwd[0])) == prefix[0]) {
                // A bare "C:" has an empty rest, so it becomes the current folder itself.
                rest = cwd.substr(2) + "\\" + rest;
            }
        }
    } else if (IsSeparator(p[0])) {
        if (p.size() >= 2 && IsSeparator(p[1])) return ERROR_BAD_PATHNAME;  // network paths are not served
        // A path from the root names a host path whatever the current folder, as the layer writes them.
        rest = p;
    } else {
        const std::string cwd = CurrentFull();
        if (HasDrive(cwd)) {
            prefix = cwd.substr(0, 2);
            rest = cwd.substr(2) + "\\" + p;
        } else {
            rest = cwd + "\\" + p;
        }
    }
    *full = prefix + "\\" + Join(Components(rest), '\\');
    return ERROR_SUCCESS;
}

// On failure `out` may be partly filled, for example with the full path and letter of an unmapped
// drive, so it counts only after ERROR_SUCCESS.
DWORD Resolve(const char* path, Resolved* out) {
    if (path == nullptr) return ERROR_INVALID_PARAMETER;
    if (*path == '\0') return ERROR_PATH_NOT_FOUND;
    auto utf8 = text::Cp932ToUtf8(path);
    if (!utf8) return ERROR_INVALID_NAME;
    std::string p = *utf8;
    // Done before FullPathUtf8, which refuses two leading separators: "\\?\C:\a" goes on as
    // "C:\a".
    if (p.size() >= 4 && IsSeparator(p[0]) && IsSeparator(p[1]) && p[2] == '?' && IsSeparator(p[3])) p = p.substr(4);
    if (p.size() >= 4 && IsSeparator(p[0]) && IsSeparator(p[1]) && p[2] == '.' && IsSeparator(p[3])) {
        out->kind = Resolved::Kind::Device;
        out->deviceName = p.substr(4);
        out->full = "\\\\.\\" + out->deviceName;
        // "\\.\d:" sets the drive to 'D'. The volume may be null here and the call still succeeds,
        // unlike for a file path.
        if (out->deviceName.size() == 2 && HasDrive(out->deviceName)) {
            out->drive = static_cast<char>(std::toupper(static_cast<unsigned char>(out->deviceName[0])));
            out->volume = drives::VolumeForDrive(out->drive);
        }
        return ERROR_SUCCESS;
    }
    const DWORD error = FullPathUtf8(p, &out->full);
    if (error != ERROR_SUCCESS) return error;
    out->kind = Resolved::Kind::File;
    if (HasDrive(out->full)) {
        out->drive = out->full[0];
        out->volume = drives::VolumeForDrive(out->drive);
        if (!out->volume) return ERROR_PATH_NOT_FOUND;
        // "C:\a\b" gives "a/b", and "C:\" gives "", the volume's root.
        out->path = Join(Components(out->full.substr(2)), '/');
    } else {
        out->drive = 0;
        out->volume = HostVolume();
        out->path = Join(Components(out->full), '/');
    }
    return ERROR_SUCCESS;
}

std::string HostPathToWindows(const std::string& hostPath) {
    std::string p = hostPath;
    for (char& c : p) {
        if (c == '/') c = '\\';
    }
    auto cp932 = text::Utf8ToCp932(p);
    return cp932 ? *cp932 : p;
}

bool EndsWithSeparator(const std::string& cp932Path) {
    if (cp932Path.empty()) return false;
    // CharPrevA steps back a whole character. For a name ending in the two bytes 0x95 0x5C it
    // lands on the 0x95, one short of the last byte, so the 0x5C is not taken for a separator.
    const char* last = CharPrevA(cp932Path.c_str(), cp932Path.c_str() + cp932Path.size());
    return last == cp932Path.c_str() + cp932Path.size() - 1 && (*last == '\\' || *last == '/');
}

// "C:\a" needs 5 bytes: a length of 5 returns 4, and a length of 4 writes nothing and returns 5.
DWORD CopyOut(const std::string& value, DWORD length, LPSTR buffer) {
    if (buffer == nullptr || value.size() + 1 > length) return static_cast<DWORD>(value.size() + 1);
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return static_cast<DWORD>(value.size());
}

}  // namespace platform::paths

using namespace platform::paths;

DWORD GetFullPathNameA(LPCSTR path, DWORD length, LPSTR buffer, LPSTR* filePart) {
    if (path == nullptr) return platform::FailWith(ERROR_INVALID_PARAMETER, DWORD{0});
    auto utf8 = platform::text::Cp932ToUtf8(path);
    if (!utf8) return platform::FailWith(ERROR_INVALID_NAME, DWORD{0});
    std::string full;
    const DWORD error = FullPathUtf8(*utf8, &full);
    if (error != ERROR_SUCCESS) return platform::FailWith(error, DWORD{0});
    // Keep a trailing separator the caller wrote ("C:\dir\" stays a folder path).
    if (!utf8->empty() && (utf8->back() == '\\' || utf8->back() == '/') && full.back() != '\\') full += '\\';
    auto cp932 = platform::text::Utf8ToCp932(full);
    if (!cp932) return platform::FailWith(ERROR_INVALID_NAME, DWORD{0});
    const DWORD result = CopyOut(*cp932, length, buffer);
    // With a real buffer, a result below `length` means the copy was made. A null buffer can also
    // give one, hence the extra test. In the other cases *filePart is left as it was.
    if (filePart != nullptr && result < length && buffer != nullptr) {
        // The name after the last separator, found by walking characters, not bytes.
        LPSTR last = nullptr;
        for (LPSTR p = buffer; *p != '\0'; p = CharNextA(p)) {
            if (*p == '\\') last = p;
        }
        *filePart = (last != nullptr && last[1] != '\0') ? last + 1 : nullptr;
    }
    return result;
}

DWORD GetCurrentDirectoryA(DWORD length, LPSTR buffer) {
    auto cp932 = platform::text::Utf8ToCp932(CurrentFull());
    return CopyOut(cp932 ? *cp932 : std::string("\\"), length, buffer);
}

// Each test runs only if those before it passed, so the first error is the one reported. A missing
// folder gives ERROR_PATH_NOT_FOUND, a plain file ERROR_DIRECTORY, and any failure leaves the
// current folder unchanged.
BOOL SetCurrentDirectoryA(LPCSTR path) {
    Resolved r;
    DWORD error = Resolve(path, &r);
    if (error == ERROR_SUCCESS && r.kind != Resolved::Kind::File) error = ERROR_INVALID_NAME;
    platform::files::FileInfo info;
    if (error == ERROR_SUCCESS) error = r.volume->Stat(r.path, &info);
    if (error == ERROR_FILE_NOT_FOUND) error = ERROR_PATH_NOT_FOUND;
    if (error == ERROR_SUCCESS && (info.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) error = ERROR_DIRECTORY;
    if (error != ERROR_SUCCESS) return platform::FailWith(error, FALSE);
    // Locked only now, because Resolve takes the same lock to read the current folder.
    std::lock_guard<std::mutex> guard(Cwd().lock);
    Cwd().full = r.full;
    return TRUE;
}

UINT GetDriveTypeA(LPCSTR root) {
    std::string p;
    if (root == nullptr) {
        p = CurrentFull();
    } else {
        p = root;
    }
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
        // "X:", "X:\" and "X:/" count as roots; a longer path such as "C:\a" does not.
        if (p.size() > 3 || (p.size() == 3 && p[2] != '\\' && p[2] != '/')) return DRIVE_NO_ROOT_DIR;
        auto volume = platform::drives::VolumeForDrive(p[0]);
        return volume ? volume->DriveType() : DRIVE_NO_ROOT_DIR;
    }
    if (!p.empty() && (p[0] == '\\' || p[0] == '/')) return DRIVE_FIXED;  // the host file system
    return DRIVE_NO_ROOT_DIR;
}
