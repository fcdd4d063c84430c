// Windows paths (code page 932, either separator) to (volume, volume path). A path with a drive letter goes
// to that drive's Volume; a path without one ("\dir\file", "/dir/file" or relative to a host current
// folder) goes to the host file system, and the layer writes host paths in that form ("\tmp\x.dat").
// Never split a code page 932 path on 0x5C by bytes: a trail byte can be 0x5C; the path is converted to
// UTF-8 first, where no multi-byte character contains a separator.
#pragma once

#include <memory>
#include <string>

#include "platform/files/volume.h"

DWORD GetFullPathNameA(LPCSTR path, DWORD length, LPSTR buffer, LPSTR* filePart);
inline DWORD GetFullPathName(LPCSTR path, DWORD length, LPSTR buffer, LPSTR* filePart) {
    return GetFullPathNameA(path, length, buffer, filePart);
}
DWORD GetCurrentDirectoryA(DWORD length, LPSTR buffer);
inline DWORD GetCurrentDirectory(DWORD length, LPSTR buffer) { return GetCurrentDirectoryA(length, buffer); }
BOOL SetCurrentDirectoryA(LPCSTR path);
inline BOOL SetCurrentDirectory(LPCSTR path) { return SetCurrentDirectoryA(path); }

namespace platform::paths {

struct Resolved {
    enum class Kind { File, Device };
    Kind kind = Kind::File;
    std::shared_ptr<files::Volume> volume;  // File: the volume; Device "X:": the drive's volume if mapped
    std::string path;                       // File: the volume path (UTF-8, '/'-joined, "" = root)
    std::string deviceName;                 // Device: the name after "\\.\" (UTF-8)
    char drive = 0;                         // 'A'..'Z', or 0 for the host file system
    std::string full;                       // the full Windows form, UTF-8
};

// ERROR_SUCCESS, or ERROR_INVALID_PARAMETER / ERROR_INVALID_NAME / ERROR_PATH_NOT_FOUND (unmapped drive).
DWORD Resolve(const char* path, Resolved* out);
// The full Windows form of a path, in UTF-8 ("X:\a\b", "\a\b"); "." and ".." resolved.
DWORD FullPathUtf8(const std::string& utf8Path, std::string* full);
// A host path (UTF-8) in the layer's Windows form, code page 932 ("/tmp/a" -> "\tmp\a").
std::string HostPathToWindows(const std::string& hostPath);
// The host file system as a volume (paths on no drive letter).
std::shared_ptr<files::Volume> HostVolume();

// Does a code page 932 path end in a separator? (Its last byte may be the trail byte of a character.)
bool EndsWithSeparator(const std::string& cp932Path);

// Copies `value` and its NUL to a caller's buffer the way the A calls do: the length without the NUL on
// success, the needed size with the NUL when the buffer is too small.
DWORD CopyOut(const std::string& value, DWORD length, LPSTR buffer);

}  // namespace platform::paths
