// The file calls over the drive table (see drives/paths.h for how a path finds its volume). Sharing
// between this process's open handles is checked here (ERROR_SHARING_VIOLATION), and so is the read-only
// attribute (ERROR_ACCESS_DENIED for writes and deletes), whichever volume holds the file.
#pragma once

#include <cstdio>

#include "platform/files/devices.h"
#include "platform/files/volume.h"
#include "platform/kernel/threads.h"

constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using WIN32_FIND_DATA = WIN32_FIND_DATAA;
using LPWIN32_FIND_DATA = WIN32_FIND_DATAA*;

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};
enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
inline HANDLE CreateFile(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                         DWORD flagsAndAttributes, HANDLE templateFile) {
    return CreateFileA(name, access, share, security, disposition, flagsAndAttributes, templateFile);
}
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, DWORD* read, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, DWORD* written, LPOVERLAPPED overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD method);
BOOL SetEndOfFile(HANDLE file);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* access, FILETIME* write);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* access, const FILETIME* write);

BOOL DeleteFileA(LPCSTR name);
inline BOOL DeleteFile(LPCSTR name) { return DeleteFileA(name); }
BOOL MoveFileA(LPCSTR from, LPCSTR to);
inline BOOL MoveFile(LPCSTR from, LPCSTR to) { return MoveFileA(from, to); }
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
inline BOOL MoveFileEx(LPCSTR from, LPCSTR to, DWORD flags) { return MoveFileExA(from, to, flags); }
BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists);
inline BOOL CopyFile(LPCSTR from, LPCSTR to, BOOL failIfExists) { return CopyFileA(from, to, failIfExists); }
BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES security);
inline BOOL CreateDirectory(LPCSTR name, LPSECURITY_ATTRIBUTES security) { return CreateDirectoryA(name, security); }
BOOL RemoveDirectoryA(LPCSTR name);
inline BOOL RemoveDirectory(LPCSTR name) { return RemoveDirectoryA(name); }

DWORD GetFileAttributesA(LPCSTR name);
inline DWORD GetFileAttributes(LPCSTR name) { return GetFileAttributesA(name); }
BOOL GetFileAttributesExA(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info);
inline BOOL GetFileAttributesEx(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
    return GetFileAttributesExA(name, level, info);
}
// The long form of an existing path: each name after the root as the find calls give it (an 8.3 alias
// becomes the name it stands for); 0 with the last error when a name does not exist.
DWORD GetLongPathNameA(LPCSTR shortPath, LPSTR longPath, DWORD length);
inline DWORD GetLongPathName(LPCSTR shortPath, LPSTR longPath, DWORD length) {
    return GetLongPathNameA(shortPath, longPath, length);
}
BOOL SetFileAttributesA(LPCSTR name, DWORD attributes);
inline BOOL SetFileAttributes(LPCSTR name, DWORD attributes) { return SetFileAttributesA(name, attributes); }

// `*` and `?` match without regard to case, against the long name and the 8.3 alias.
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
inline HANDLE FindFirstFile(LPCSTR pattern, WIN32_FIND_DATAA* data) { return FindFirstFileA(pattern, data); }
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
inline BOOL FindNextFile(HANDLE find, WIN32_FIND_DATAA* data) { return FindNextFileA(find, data); }
BOOL FindClose(HANDLE find);

BOOL GetDiskFreeSpaceA(LPCSTR root, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters,
                       DWORD* totalClusters);
inline BOOL GetDiskFreeSpace(LPCSTR root, DWORD* spc, DWORD* bps, DWORD* freeClusters, DWORD* totalClusters) {
    return GetDiskFreeSpaceA(root, spc, bps, freeClusters, totalClusters);
}
// `root` may be any folder of a disk, as the system takes it: the figures are those of the file system
// that holds it (a host folder may sit on a file system of its own).
BOOL GetDiskFreeSpaceExA(LPCSTR root, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total, ULARGE_INTEGER* totalFree);
inline BOOL GetDiskFreeSpaceEx(LPCSTR root, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total,
                               ULARGE_INTEGER* totalFree) {
    return GetDiskFreeSpaceExA(root, freeToCaller, total, totalFree);
}
BOOL GetVolumeInformationA(LPCSTR root, LPSTR label, DWORD labelSize, DWORD* serial, DWORD* maxComponent,
                           DWORD* flags, LPSTR fileSystem, DWORD fileSystemSize);
inline BOOL GetVolumeInformation(LPCSTR root, LPSTR label, DWORD labelSize, DWORD* serial, DWORD* maxComponent,
                                 DWORD* flags, LPSTR fileSystem, DWORD fileSystemSize) {
    return GetVolumeInformationA(root, label, labelSize, serial, maxComponent, flags, fileSystem, fileSystemSize);
}

DWORD GetTempPathA(DWORD length, LPSTR buffer);
inline DWORD GetTempPath(DWORD length, LPSTR buffer) { return GetTempPathA(length, buffer); }
UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR name);
inline UINT GetTempFileName(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR name) {
    return GetTempFileNameA(path, prefix, unique, name);
}

// The C runtime's fopen family on the system's paths: same path rules, sharing and read-only checks as
// CreateFile (the stream runs over a file handle). Modes r, w, a with optional + and b/t.
FILE* win_fopen(const char* path, const char* mode);
int win_remove(const char* path);
int win_rename(const char* from, const char* to);
