// The calls that act on a file or folder by name: delete, move, copy, folders, attributes.
#include <cctype>
#include <string>
#include <vector>

#include "platform/drives/paths.h"
#include "platform/files/attribute_data.h"
#include "platform/files/change_notify.h"
#include "platform/files/files.h"
#include "platform/files/open_file.h"
#include "platform/files/name_match.h"
#include "platform/files/sharing.h"
#include "platform/text/codepage.h"

using namespace platform::files;
using platform::FailWith;
using platform::paths::Resolved;

namespace {

// Resolves a path that must name a file or folder (not a device).
DWORD ResolveFile(LPCSTR name, Resolved* r) {
    // A device path resolves without error but with another kind, so it is turned away here as
    // ERROR_INVALID_NAME. The callers below use r->volume and r->path only after this has
    // succeeded.
    const DWORD error = platform::paths::Resolve(name, r);
    if (error != ERROR_SUCCESS) return error;
    return r->kind == Resolved::Kind::File ? ERROR_SUCCESS : ERROR_INVALID_NAME;
}

// Resolves a path and fetches what its volume knows of the file or folder.
DWORD StatFile(LPCSTR name, Resolved* r, FileInfo* info) {
    const DWORD error = ResolveFile(name, r);
    // A resolution error wins over the volume's own answer. `info` has meaning only when the
    // result is ERROR_SUCCESS.
    return error == ERROR_SUCCESS ? r->volume->Stat(r->path, info) : error;
}

BOOL Result(DWORD error) {
    if (error != ERROR_SUCCESS) return FailWith(error, FALSE);
    return TRUE;
}

// Compares paths the way the sharing table folds them: byte by byte with tolower on a volume
// without case, exactly on the others. Folding single bytes keeps the length, so paths of
// different sizes differ at once. "Docs/A.TXT" and "docs/a.txt" on one such volume are the same
// file.
bool SameFile(const Resolved& a, const Resolved& b) {
    if (a.volume != b.volume) return false;
    if (!a.volume->CaseInsensitive()) return a.path == b.path;
    if (a.path.size() != b.path.size()) return false;
    for (size_t i = 0; i < a.path.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a.path[i])) != std::tolower(static_cast<unsigned char>(b.path[i]))) {
            return false;
        }
    }
    return true;
}

DWORD CopyContents(LPCSTR from, LPCSTR to, bool failIfExists) {
    std::shared_ptr<FileObject> source;
    // The source is opened first, so a missing or locked source fails before the target is created
    // or emptied. Sharing only reads keeps writers out while the copy runs.
    DWORD error = OpenFile(from, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0, &source, nullptr);
    if (error != ERROR_SUCCESS) return error;
    Resolved rs;
    ResolveFile(from, &rs);
    FileInfo info;
    rs.volume->Stat(rs.path, &info);
    std::shared_ptr<FileObject> target;
    // The copy gets the source's attributes once written (a read-only copy could not be written).
    error = OpenFile(to, GENERIC_WRITE, 0, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0, &target, nullptr);
    if (error != ERROR_SUCCESS) return error;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        // Each round moves at most 65536 bytes. A successful read of 0 bytes is the end of the
        // file, so 150000 bytes take rounds of 65536, 65536 and 18928 when reads come back full,
        // then one empty read.
        DWORD got = 0;
        error = source->Read(buffer.data(), static_cast<DWORD>(buffer.size()), &got);
        if (error != ERROR_SUCCESS || got == 0) break;
        DWORD put = 0;
        error = target->Write(buffer.data(), got, &put);
        // A write that succeeds but takes fewer bytes than were read would leave a gap in the
        // copy, so it counts as a full disk.
        if (error == ERROR_SUCCESS && put != got) error = ERROR_DISK_FULL;
        if (error != ERROR_SUCCESS) break;
    }
    // Set after the last write, which could otherwise move the time again, and while the target is
    // still open. The null pointers leave the creation and access times alone.
    if (error == ERROR_SUCCESS) error = target->SetTimes(nullptr, nullptr, &info.lastWrite);
    // Gives up this function's hold on the target, and with it the share entry, before the file is
    // deleted or gets its attributes by name.
    target.reset();
    Resolved rt;
    if (ResolveFile(to, &rt) != ERROR_SUCCESS) return error;
    if (error != ERROR_SUCCESS) {
        rt.volume->Delete(rt.path);  // no half-written copy is left behind
        return error;
    }
    return rt.volume->SetAttributes(rt.path, info.attributes & ~FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

BOOL DeleteFileA(LPCSTR name) {
    Resolved r;
    FileInfo info;
    DWORD error = StatFile(name, &r, &info);
    // The read-only rule is applied here because volumes leave it to the layer above. Folders are
    // refused too: they go through RemoveDirectoryA.
    if (error == ERROR_SUCCESS && (info.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        error = ERROR_ACCESS_DENIED;
    }
    // One open without FILE_SHARE_DELETE is enough to stop the deletion.
    if (error == ERROR_SUCCESS && !AllOpensAllowDelete(*r.volume, r.path)) error = ERROR_SHARING_VIOLATION;
    if (error == ERROR_SUCCESS) error = r.volume->Delete(r.path);
    if (error == ERROR_SUCCESS) NoteChange(*r.volume, r.path, FILE_NOTIFY_CHANGE_FILE_NAME);
    return Result(error);
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
    Resolved rf, rt;
    DWORD error = ResolveFile(from, &rf);
    if (error == ERROR_SUCCESS) error = ResolveFile(to, &rt);
    FileInfo source;
    if (error == ERROR_SUCCESS) error = rf.volume->Stat(rf.path, &source);
    if (error != ERROR_SUCCESS) return Result(error);
    // Moving takes the old name away, so the opens of the source must allow deletion just as for
    // DeleteFileA.
    if (!AllOpensAllowDelete(*rf.volume, rf.path)) return Result(ERROR_SHARING_VIOLATION);
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    FileInfo target;
    // A target that is the source itself skips these checks. This lets a rename from "a.txt" to
    // "A.TXT" reach the volume where case is ignored, instead of failing with
    // ERROR_ALREADY_EXISTS.
    if (!SameFile(rf, rt) && rt.volume->Stat(rt.path, &target) == ERROR_SUCCESS) {
        if (!replace) return Result(ERROR_ALREADY_EXISTS);
        if ((target.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
            return Result(ERROR_ACCESS_DENIED);
        }
        // Replacing the target deletes it, so its opens have a say as well.
        if (!AllOpensAllowDelete(*rt.volume, rt.path)) return Result(ERROR_SHARING_VIOLATION);
    }
    const DWORD nameKind = (source.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FILE_NOTIFY_CHANGE_DIR_NAME
                                                                                : FILE_NOTIFY_CHANGE_FILE_NAME;
    if (rf.volume == rt.volume) {
        error = rf.volume->Rename(rf.path, rt.path, replace);
        if (error == ERROR_SUCCESS) {
            // Both names are reported, since the old and the new one may lie in different folders.
            NoteChange(*rf.volume, rf.path, nameKind);
            NoteChange(*rt.volume, rt.path, nameKind);
        }
        return Result(error);
    }
    // Across volumes a file is copied and the original deleted; folders cannot move.
    if ((flags & MOVEFILE_COPY_ALLOWED) == 0 || (source.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Result(ERROR_NOT_SAME_DEVICE);
    }
    // Without `replace` the copy uses CREATE_NEW, so a target that appears after the check above
    // is still not overwritten.
    error = CopyContents(from, to, !replace);
    if (error == ERROR_SUCCESS) {
        if ((source.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            // The read-only flag is lifted so that it cannot hinder the delete. The copy already
            // has its attributes from the source, so it stays read-only.
            rf.volume->SetAttributes(rf.path, source.attributes & ~FILE_ATTRIBUTE_READONLY);
        }
        error = rf.volume->Delete(rf.path);
        if (error == ERROR_SUCCESS) NoteChange(*rf.volume, rf.path, nameKind);
    }
    return Result(error);
}

// Without MOVEFILE_REPLACE_EXISTING an existing target fails with ERROR_ALREADY_EXISTS, while a
// file may still move to another volume.
BOOL MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, MOVEFILE_COPY_ALLOWED); }

BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
    Resolved rf, rt;
    DWORD error = ResolveFile(from, &rf);
    if (error == ERROR_SUCCESS) error = ResolveFile(to, &rt);
    // Copying a file onto itself is refused before either open, so CREATE_ALWAYS cannot empty the
    // source.
    if (error == ERROR_SUCCESS && SameFile(rf, rt)) error = failIfExists ? ERROR_FILE_EXISTS : ERROR_SHARING_VIOLATION;
    if (error == ERROR_SUCCESS) error = CopyContents(from, to, failIfExists != FALSE);
    return Result(error);
}

BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES) {
    Resolved r;
    DWORD error = ResolveFile(name, &r);
    // An empty path is the volume's root, which exists already and is not passed on to the volume.
    if (error == ERROR_SUCCESS) error = r.path.empty() ? ERROR_ALREADY_EXISTS : r.volume->CreateDirectory(r.path);
    if (error == ERROR_SUCCESS) NoteChange(*r.volume, r.path, FILE_NOTIFY_CHANGE_DIR_NAME);
    return Result(error);
}

BOOL RemoveDirectoryA(LPCSTR name) {
    Resolved r;
    DWORD error = ResolveFile(name, &r);
    FileInfo info;
    // The root cannot be removed. Its error also skips the checks below, which would otherwise
    // read an `info` that was not filled in.
    if (error == ERROR_SUCCESS) error = r.path.empty() ? ERROR_ACCESS_DENIED : r.volume->Stat(r.path, &info);
    if (error == ERROR_SUCCESS && (info.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) error = ERROR_DIRECTORY;
    if (error == ERROR_SUCCESS && (info.attributes & FILE_ATTRIBUTE_READONLY) != 0) error = ERROR_ACCESS_DENIED;
    if (error == ERROR_SUCCESS) error = r.volume->RemoveDirectory(r.path);
    if (error == ERROR_SUCCESS) NoteChange(*r.volume, r.path, FILE_NOTIFY_CHANGE_DIR_NAME);
    return Result(error);
}

DWORD GetFileAttributesA(LPCSTR name) {
    Resolved r;
    FileInfo info;
    const DWORD error = StatFile(name, &r, &info);
    // 0 could be read as a file without attributes, so failure has its own value,
    // INVALID_FILE_ATTRIBUTES.
    if (error != ERROR_SUCCESS) return FailWith(error, INVALID_FILE_ATTRIBUTES);
    return info.attributes;
}

DWORD GetLongPathNameA(LPCSTR shortPath, LPSTR longPath, DWORD length) {
    if (shortPath == nullptr) return FailWith(ERROR_INVALID_PARAMETER, DWORD{0});
    const auto utf8 = platform::text::Cp932ToUtf8(shortPath);
    if (!utf8 || utf8->empty()) return FailWith(utf8 ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME, DWORD{0});
    // The names go to FindFirstFileA one by one, where a wildcard would match some other entry.
    if (HasWildcard(*utf8)) return FailWith(ERROR_INVALID_NAME, DWORD{0});
    // The root ("X:\", "\" or nothing) stays as given; each name after it is looked up as the find calls
    // see it, so that an 8.3 alias becomes the name it stands for. Split in UTF-8, where no character
    // holds a separator byte.
    const std::string& in = *utf8;
    // For "C:\PROGRA~1\README.TXT" `at` goes to 2 and then past the separator to 3, so `out`
    // starts as "C:\". The first name ends at 11. If it is found as "Program Files", `out` becomes
    // "C:\Program Files\" and README.TXT is looked up inside that.
    size_t at = in.size() >= 2 && in[1] == ':' ? 2 : 0;
    while (at < in.size() && (in[at] == '\\' || in[at] == '/')) ++at;
    std::string out = in.substr(0, at);
    while (at < in.size()) {
        size_t end = at;
        while (end < in.size() && in[end] != '\\' && in[end] != '/') ++end;
        const std::string name = in.substr(at, end - at);
        // Dot names are copied without a search, as they are not aliases of anything.
        if (name == "." || name == "..") {
            out += name;
        } else if (!name.empty()) {
            const auto query = platform::text::Utf8ToCp932(out + name);
            WIN32_FIND_DATAA data;
            HANDLE find = query ? FindFirstFileA(query->c_str(), &data) : INVALID_HANDLE_VALUE;
            if (find == INVALID_HANDLE_VALUE) {
                // Anything after the name, even a lone separator, makes it a folder on the way: a
                // missing "C:\X\" gives ERROR_PATH_NOT_FOUND, a missing "C:\X"
                // ERROR_FILE_NOT_FOUND. Other errors pass through.
                DWORD error = GetLastError();
                if (error == ERROR_NO_MORE_FILES || error == ERROR_FILE_NOT_FOUND)
                    error = end < in.size() ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;  // a folder on the way
                return FailWith(error, DWORD{0});
            }
            FindClose(find);
            const auto stored = platform::text::Cp932ToUtf8(data.cFileName);
            // A stored name that does not convert to UTF-8 leaves the name as the caller wrote it.
            out += stored ? *stored : name;
        }
        // The separators as given.
        while (end < in.size() && (in[end] == '\\' || in[end] == '/')) out += in[end++];
        at = end;
    }
    const auto result = platform::text::Utf8ToCp932(out);
    if (!result) return FailWith(ERROR_INVALID_NAME, DWORD{0});
    return platform::paths::CopyOut(*result, length, longPath);
}

BOOL GetFileAttributesExA(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID out) {
    if (level != GetFileExInfoStandard || out == nullptr) return Result(ERROR_INVALID_PARAMETER);
    Resolved r;
    FileInfo info;
    const DWORD error = StatFile(name, &r, &info);
    if (error != ERROR_SUCCESS) return Result(error);
    FillAttributeData(info, static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(out));
    return TRUE;
}

BOOL SetFileAttributesA(LPCSTR name, DWORD attributes) {
    Resolved r;
    FileInfo info;
    DWORD error = StatFile(name, &r, &info);
    constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY;
    if (error == ERROR_SUCCESS) {
        // Bits that cannot be set are dropped, and the directory bit comes from the entry itself.
        // For a plain file 0x91 (read-only, directory, normal) becomes 0x01, and
        // FILE_ATTRIBUTE_NORMAL alone becomes 0, which clears the settable flags.
        error = r.volume->SetAttributes(r.path, (attributes & kSettable) |
                                                     (info.attributes & FILE_ATTRIBUTE_DIRECTORY));
    }
    if (error == ERROR_SUCCESS) NoteChange(*r.volume, r.path, FILE_NOTIFY_CHANGE_ATTRIBUTES);
    return Result(error);
}
