// The file system seam. A drive letter maps to a Volume; CreateFile and the other file calls resolve a path
// to (volume, volume path) and call the volume. Volume paths are UTF-8, components joined by '/', relative
// to the volume root, with "." and ".." already resolved ("" is the root). Every call answers a Win32
// error code (ERROR_SUCCESS on success). Sharing checks, read-only checks and wildcard matching are done
// once above the volumes, so a volume only stores and fetches.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/handles.h"

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD GENERIC_EXECUTE = 0x20000000;
constexpr DWORD GENERIC_ALL = 0x10000000;
constexpr DWORD FILE_READ_DATA = 0x0001;
constexpr DWORD FILE_WRITE_DATA = 0x0002;
constexpr DWORD FILE_APPEND_DATA = 0x0004;
constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080;
constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100;
constexpr DWORD DELETE = 0x00010000;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// Volume control codes served by Volume::IoControl.
constexpr DWORD FSCTL_LOCK_VOLUME = 0x00090018;
constexpr DWORD FSCTL_UNLOCK_VOLUME = 0x0009001C;
constexpr DWORD FSCTL_DISMOUNT_VOLUME = 0x00090020;

namespace platform::files {

// What a file-ish handle can do. Calls a kind does not support answer ERROR_INVALID_FUNCTION.
// Devices (see devices.h) are FileObjects too, so ReadFile, WriteFile and DeviceIoControl reach them.
class FileObject : public kernel::KernelObject {
public:
    virtual DWORD Read(void* buffer, DWORD size, DWORD* done);
    virtual DWORD Write(const void* buffer, DWORD size, DWORD* done);
    // `method` is FILE_BEGIN, FILE_CURRENT or FILE_END; a position before 0 is ERROR_NEGATIVE_SEEK.
    virtual DWORD Seek(int64_t distance, DWORD method, uint64_t* position);
    virtual DWORD GetSize(uint64_t* size);
    // Cuts or extends the file at the current position.
    virtual DWORD SetEnd();
    virtual DWORD Flush();
    // Any pointer may be null (not wanted / not changed).
    virtual DWORD GetTimes(FILETIME* creation, FILETIME* access, FILETIME* write);
    virtual DWORD SetTimes(const FILETIME* creation, const FILETIME* access, const FILETIME* write);
    virtual DWORD IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned);
    // The host file descriptor behind the object, or -1 (file mappings map it directly when there is one).
    virtual int NativeDescriptor() const { return -1; }

    // Kept by the file layer: this open's entry in the sharing table, released with the object.
    std::shared_ptr<void> shareEntry;
};

struct OpenRequest {
    DWORD access = 0;        // GENERIC_* / FILE_* rights
    DWORD disposition = 0;   // CREATE_NEW ... TRUNCATE_EXISTING
    DWORD attributes = 0;    // FILE_ATTRIBUTE_* for a new file
    DWORD flags = 0;         // FILE_FLAG_*
    // The caller has just found no entry of this name (in any letter case): a volume that matches names
    // without case by listing the folder need not list it again.
    bool knownMissing = false;
};

struct FileInfo {
    std::string name;        // the name in its directory (UTF-8); empty for Stat of the root
    std::string shortName;   // the 8.3 alias when it differs from `name`, else empty
    DWORD attributes = 0;
    uint64_t size = 0;
    FILETIME creation{};
    FILETIME lastAccess{};
    FILETIME lastWrite{};
};

struct SpaceInfo {
    uint64_t freeBytesToCaller = 0;
    uint64_t totalBytes = 0;
    uint64_t totalFreeBytes = 0;
    DWORD sectorsPerCluster = 8;
    DWORD bytesPerSector = 512;
};

struct VolumeInfo {
    std::string label;
    DWORD serialNumber = 0;
    DWORD maxComponentLength = 255;
    DWORD flags = 0;
    std::string fileSystem;
};

class Volume {
public:
    virtual ~Volume() = default;
    virtual UINT DriveType() const = 0;

    // Opens or creates a file. `*created` tells whether the call made a new file (for ERROR_ALREADY_EXISTS).
    virtual DWORD Open(const std::string& path, const OpenRequest& request, std::shared_ptr<FileObject>* file,
                       bool* created) = 0;
    virtual DWORD Stat(const std::string& path, FileInfo* info) = 0;
    virtual DWORD SetAttributes(const std::string& path, DWORD attributes) = 0;
    virtual DWORD Delete(const std::string& path) = 0;
    // Renames within the volume; an existing target is replaced only when `replace` is set.
    virtual DWORD Rename(const std::string& from, const std::string& to, bool replace) = 0;
    virtual DWORD CreateDirectory(const std::string& path) = 0;
    virtual DWORD RemoveDirectory(const std::string& path) = 0;
    // Every entry of a directory except "." and "..".
    virtual DWORD List(const std::string& directory, std::vector<FileInfo>* entries) = 0;
    // The same entries with only their names (and the short names the volume keeps) sure to be filled in:
    // a search for one name needs every name of the folder for the aliases, but the rest of one entry only.
    virtual DWORD ListNames(const std::string& directory, std::vector<FileInfo>* entries) {
        return List(directory, entries);
    }
    virtual DWORD Space(SpaceInfo* space) = 0;
    // The space of the file system that holds a folder of the volume: a volume of host folders may hold
    // other file systems mounted inside it. The default is the volume's own.
    virtual DWORD SpaceOf(const std::string& folder, SpaceInfo* space) {
        (void)folder;
        return Space(space);
    }
    virtual DWORD Information(VolumeInfo* info) = 0;

    // Control codes sent to the volume's own handle (\\.\X:). The default keeps FSCTL_LOCK_VOLUME,
    // FSCTL_UNLOCK_VOLUME and FSCTL_DISMOUNT_VOLUME as a lock flag and answers the rest with
    // ERROR_INVALID_FUNCTION.
    virtual DWORD IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned);
    // The object that serves ReadFile/WriteFile/SetFilePointer on the volume's own handle (sector access);
    // null (the default) when the volume has none. Control codes never reach it: they go to IoControl.
    virtual std::shared_ptr<FileObject> OpenRaw(DWORD access);

    // Names compare without regard to case on this volume (the sharing table folds them).
    virtual bool CaseInsensitive() const { return true; }
    // The host path behind a volume path, or empty when the volume has no host file behind it.
    virtual std::string HostPath(const std::string& path) const {
        (void)path;
        return {};
    }

    bool IsLocked() const { return locked_.load(); }

private:
    std::atomic<bool> locked_{false};
};

// The object behind a CreateFile of \\.\X: that no device provider claimed.
std::shared_ptr<FileObject> OpenVolumeHandle(std::shared_ptr<Volume> volume, DWORD access);

}  // namespace platform::files
