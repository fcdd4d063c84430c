// The card's files through the platform layer's file calls on its drive letter.
#include "card/plugin/sdaudio/card_files.h"

#include <algorithm>

#include "card/plugin/sdaudio/sd_audio_errors.h"
#include "platform/files/files.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/handles.h"

namespace sdaudio {

namespace {

// Seconds between 1601-01-01 and 1970-01-01, and FILETIME ticks per second.
constexpr uint64_t kEpochDifference = 11644473600ull;
// FILETIME counts in steps of 100 nanoseconds, so ten million ticks make one second.
constexpr uint64_t kTicksPerSecond = 10000000ull;

// Closes its handle on every way out of a function, so the early returns below need no cleanup.
// Copying is deleted because two copies would close the same handle twice.
class HandleCloser {
public:
    explicit HandleCloser(HANDLE h) : h_(h) {}
    ~HandleCloser()
    {
        if (h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
    }
    HandleCloser(const HandleCloser&) = delete;
    HandleCloser& operator=(const HandleCloser&) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

int WriteErrorCode(DWORD error)
{
    switch (error) {
    case ERROR_WRITE_PROTECT:
        return kSdWriteProtected;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return kSdCardFull;
    default:
        return kSdWriteFailed;
    }
}

// A folder is answered like a missing path, and Exists, FileSize and ModificationTime inherit
// that. The attributes are looked at only after the query succeeded, since `data` is not filled in
// before.
bool AttributeData(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA* data)
{
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, data) &&
           (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

class SystemFiles : public CardFiles {
public:
    int ReadFile(const std::string& path, uint8_t* buffer, size_t capacity, size_t* bytesRead) override
    {
        *bytesRead = 0;
        HandleCloser file(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
        if (file.get() == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kSdNoFile : kSdOpenFailed;
        }
        // Each call asks for at most 1 MiB: a capacity of 2,621,440 is read as 1,048,576 twice and
        // then 524,288. A file longer than `capacity` is cut there and still gives kSdOk, so a
        // caller that must notice this compares sizes itself.
        while (*bytesRead < capacity) {
            DWORD got = 0;
            const DWORD want = DWORD(std::min<size_t>(capacity - *bytesRead, 1u << 20));
            // The leading :: is needed because the member function of the same name hides the
            // platform call.
            if (!::ReadFile(file.get(), buffer + *bytesRead, want, &got, nullptr))
                return kSdReadFailed;
            // A successful read of no bytes is the end of the file, not an error; an empty file
            // therefore gives kSdOk with a count of 0.
            if (got == 0)
                break;
            *bytesRead += got;
        }
        return kSdOk;
    }

    int WriteNewFile(const std::string& path, const uint8_t* data, size_t size) override
    {
        HandleCloser file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
        if (file.get() == INVALID_HANDLE_VALUE)
            return kSdOpenFailed;
        DWORD written = 0;
        // GetLastError is read while the return value is being formed, before the destructor of
        // `file` calls CloseHandle, which could replace the error.
        if (!::WriteFile(file.get(), data, DWORD(size), &written, nullptr))
            return WriteErrorCode(GetLastError());
        // A short write means the card ran out of room.
        return written == size ? kSdOk : kSdCardFull;
    }

    bool Exists(const std::string& path) override
    {
        WIN32_FILE_ATTRIBUTE_DATA data;
        return AttributeData(path, &data);
    }

    bool FileSize(const std::string& path, uint64_t* size) override
    {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!AttributeData(path, &data))
            return false;
        *size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        return true;
    }

    bool SetAttributes(const std::string& path, uint32_t attributes) override
    {
        return SetFileAttributesA(path.c_str(), attributes) != FALSE;
    }

    bool Rename(const std::string& from, const std::string& to) override
    {
        // MoveFile does not replace an existing target, so a caller that swaps in a new file has
        // to move or remove the old one first.
        return MoveFileA(from.c_str(), to.c_str()) != FALSE;
    }

    bool Remove(const std::string& path) override { return DeleteFileA(path.c_str()) != FALSE; }

    bool FreeSpace(const std::string& directory, uint64_t* freeBytes, uint64_t* clusterBytes) override
    {
        // Only a path that starts with a drive letter and a colon can be queried: "E:\SD_AUDIO"
        // becomes the root "E:\".
        if (directory.size() < 2 || directory[1] != ':')
            return false;
        const std::string root = directory.substr(0, 2) + "\\";
        DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
        // The factors are 32-bit and are widened before multiplying: 8 sectors of 512 bytes give
        // clusters of 4096, and 2,000,000 free clusters give 8,192,000,000 bytes, more than 32
        // bits hold.
        if (!GetDiskFreeSpaceA(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
            return false;
        *clusterBytes = uint64_t(sectorsPerCluster) * bytesPerSector;
        *freeBytes = uint64_t(freeClusters) * *clusterBytes;
        return true;
    }

    uint32_t ModificationTime(const std::string& path) override
    {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!AttributeData(path, &data))
            return 0;
        const uint64_t ticks =
            (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
        const uint64_t seconds = ticks / kTicksPerSecond;
        // Times up to the start of 1970 give 0 instead of wrapping around in the unsigned
        // subtraction; one second later, 11,644,473,601 since 1601, gives 1.
        return seconds > kEpochDifference ? uint32_t(seconds - kEpochDifference) : 0;
    }
};

} // namespace

CardFiles* SystemCardFiles()
{
    // One object serves all callers and is built on the first call; callers must not delete it.
    static SystemFiles files;
    return &files;
}

} // namespace sdaudio
