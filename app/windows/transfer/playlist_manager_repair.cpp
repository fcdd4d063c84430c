#include "app/windows/transfer/playlist_manager_repair.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "platform/files/files.h"

namespace {

constexpr DWORD kCardFileAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;

// The card's SD_AUDIO folder and the file in it; false for a drive number without a letter.
bool PlmPaths(int drive, std::string* folder, std::string* file)
{
    if (drive < 1 || drive > 26)
        return false;
    *folder = std::string(1, char('@' + drive)) + ":\\SD_AUDIO";
    *file = *folder + "\\SD_AUDIO.PLM";
    return true;
}

// The file's bytes as far as a file may reach, in a buffer that can hold the largest file.
struct PlmBytes {
    std::unique_ptr<uint8_t[]> data;
    unsigned fileSize = 0; // the whole file's
    unsigned size = 0;     // read
};

unsigned ReadPlmBytes(int drive, PlmBytes* bytes)
{
    if (!GetPlaylistManagerFileSize(drive, &bytes->fileSize))
        return kPlmUnreadable;
    bytes->data.reset(new (std::nothrow) uint8_t[kPlmLargestFile]);
    if (!bytes->data)
        return kPlmNoMemory;
    const unsigned wanted = std::min<unsigned>(bytes->fileSize, kPlmLargestFile);
    if (!ReadPlaylistManagerFile(drive, wanted, &bytes->size, bytes->data.get()))
        return kPlmUnreadable;
    return kPlmFileSound;
}

bool WriteNewFile(const char* path, unsigned size, const uint8_t* data)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file, data, size, &written, nullptr) && written == size;
    // The flush lands the new file's allocation and directory entry; a card that refuses them fails here.
    ok = FlushFileBuffers(file) && ok;
    ok = CloseHandle(file) && ok;
    return ok;
}

// The bytes go to a file of their own beside the old one, which is replaced only once they are all on
// the card: a card pulled or failing part of the way leaves the old file, which the plug-in can still load.
bool ReplaceFile(const std::string& folder, const std::string& path, unsigned size, const uint8_t* data)
{
    char aside[MAX_PATH] = {};
    if (GetTempFileNameA(folder.c_str(), "PLM", 0, aside) == 0)
        return false;
    bool ok = WriteNewFile(aside, size, data);
    if (ok) {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ok = MoveFileExA(aside, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    }
    if (!ok)
        DeleteFileA(aside);
    return ok;
}

} // namespace

bool GetPlaylistManagerFileSize(int drive, unsigned* size)
{
    std::string folder, path;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!PlmPaths(drive, &folder, &path) || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    *size = data.nFileSizeHigh != 0 ? 0xFFFFFFFFu : data.nFileSizeLow;
    return true;
}

bool ReadPlaylistManagerFile(int drive, unsigned size, unsigned* read, uint8_t* buffer)
{
    *read = 0;
    std::string folder, path;
    if (!PlmPaths(drive, &folder, &path))
        return false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    unsigned total = 0;
    while (total < size) {
        DWORD got = 0;
        if (!ReadFile(file, buffer + total, size - total, &got, nullptr) || got == 0)
            break;
        total += got;
    }
    CloseHandle(file);
    *read = total;
    return total == size;
}

bool WritePlaylistManagerFile(int drive, unsigned size, const uint8_t* image)
{
    std::string folder, path;
    if (!PlmPaths(drive, &folder, &path))
        return false;
    const bool written = ReplaceFile(folder, path, size, image);
    SetFileAttributesA(path.c_str(), kCardFileAttributes);
    return written;
}

unsigned CheckPlaylistManagerFile(int drive)
{
    PlmBytes bytes;
    const unsigned read = ReadPlmBytes(drive, &bytes);
    if (read != kPlmFileSound)
        return read;
    if (bytes.fileSize > kPlmLargestFile)
        return kPlmDamaged;
    return CheckPlaylistManagerImage(bytes.data.get(), bytes.size);
}

unsigned FixupPlaylistManagerFile(int drive)
{
    PlmBytes bytes;
    const unsigned read = ReadPlmBytes(drive, &bytes);
    if (read != kPlmFileSound)
        return read;
    if (FixupPlaylistManagerImage(bytes.data.get(), bytes.size) != kPlmFileSound)
        return kPlmDamaged;
    // Written even when nothing changed, and only as far as it was read.
    return WritePlaylistManagerFile(drive, bytes.size, bytes.data.get()) ? kPlmFileSound : kPlmDamaged;
}

unsigned RebuildPlaylistManagerFile(int drive)
{
    PlmBytes bytes;
    const unsigned read = ReadPlmBytes(drive, &bytes);
    if (read != kPlmFileSound)
        return read;
    std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[kPlmLargestFile]);
    if (!image)
        return kPlmNoMemory;
    size_t size = 0;
    if (RebuildPlaylistManagerImage(bytes.data.get(), bytes.size, image.get(), &size) != kPlmFileSound)
        return kPlmDamaged;
    return WritePlaylistManagerFile(drive, unsigned(size), image.get()) ? kPlmFileSound : kPlmDamaged;
}
