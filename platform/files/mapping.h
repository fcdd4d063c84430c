// Read-only file mappings: CreateFileMapping over a file handle and MapViewOfFile of it. Host files are
// mapped by the host; files on other volumes are read into memory once per view.
#pragma once

#include "platform/files/volume.h"
#include "platform/kernel/threads.h"

constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD PAGE_WRITECOPY = 0x08;
constexpr DWORD FILE_MAP_COPY = 0x0001;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD ERROR_FILE_INVALID = 1006;

// Only PAGE_READONLY is served; other protections fail with ERROR_INVALID_PARAMETER. Null on failure.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name);
inline HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD maximumSizeHigh,
                                DWORD maximumSizeLow, LPCSTR name) {
    return CreateFileMappingA(file, security, protect, maximumSizeHigh, maximumSizeLow, name);
}
// `bytes` 0 maps from the offset to the end. Null on failure.
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID base);
