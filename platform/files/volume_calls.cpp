// Free space, volume information and temporary files.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/drives/paths.h"
#include "platform/files/files.h"
#include "platform/files/open_file.h"
#include "platform/kernel/clock.h"
#include "platform/text/codepage.h"

using namespace platform::files;
using platform::FailWith;

namespace {

// The volume of a path argument and the folder it names there; null means the current folder's volume
// at its root.
DWORD VolumeOf(LPCSTR root, std::shared_ptr<Volume>* volume, std::string* folder = nullptr) {
    char current[MAX_PATH * 4];
    // Noted before root is pointed at the buffer below, because the folder result still has to
    // tell a named path from the current directory.
    const bool named = root != nullptr;
    if (!named) {
        GetCurrentDirectoryA(sizeof current, current);
        root = current;
    }
    platform::paths::Resolved r;
    const DWORD error = platform::paths::Resolve(root, &r);
    if (error != ERROR_SUCCESS) return error;
    // A path can resolve without error and still have no volume. Turning that into an error here
    // lets callers use the volume pointer on success without testing it.
    if (!r.volume) return ERROR_PATH_NOT_FOUND;
    *volume = r.volume;
    if (folder != nullptr) *folder = named ? r.path : std::string();
    return ERROR_SUCCESS;
}

// Holds a 64-bit count at the largest DWORD instead of letting it wrap: 0x100000000 becomes
// 0xFFFFFFFF, where a plain cast would give 0.
DWORD Clamp(uint64_t value) { return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(value); }

}  // namespace

// Reports space in clusters. VolumeOf and Space share one error variable, so the volume is asked
// only after the path resolved, and no output is written on failure. Each output pointer may be
// null.
BOOL GetDiskFreeSpaceA(LPCSTR root, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters,
                       DWORD* totalClusters) {
    std::shared_ptr<Volume> volume;
    DWORD error = VolumeOf(root, &volume);
    SpaceInfo space;
    if (error == ERROR_SUCCESS) error = volume->Space(&space);
    if (error != ERROR_SUCCESS) return FailWith(error, FALSE);
    // Multiplied in 64 bits. With 8 sectors of 512 bytes a cluster is 4096 bytes, so 40960 free
    // bytes give 10 clusters; 16 TiB would give 2^32 clusters and is held by Clamp. A cluster size
    // of zero yields zero counts instead of a division by zero.
    const uint64_t cluster = static_cast<uint64_t>(space.sectorsPerCluster) * space.bytesPerSector;
    if (sectorsPerCluster != nullptr) *sectorsPerCluster = space.sectorsPerCluster;
    if (bytesPerSector != nullptr) *bytesPerSector = space.bytesPerSector;
    if (freeClusters != nullptr) *freeClusters = Clamp(cluster == 0 ? 0 : space.freeBytesToCaller / cluster);
    if (totalClusters != nullptr) *totalClusters = Clamp(cluster == 0 ? 0 : space.totalBytes / cluster);
    return TRUE;
}

BOOL GetDiskFreeSpaceExA(LPCSTR root, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total, ULARGE_INTEGER* totalFree) {
    std::shared_ptr<Volume> volume;
    std::string folder;
    DWORD error = VolumeOf(root, &volume, &folder);
    SpaceInfo space;
    // Asks about the folder the caller named, while GetDiskFreeSpaceA asks about the volume as a
    // whole. The results are 64-bit byte counts, so they need no clamping.
    if (error == ERROR_SUCCESS) error = volume->SpaceOf(folder, &space);
    if (error != ERROR_SUCCESS) return FailWith(error, FALSE);
    if (freeToCaller != nullptr) freeToCaller->QuadPart = space.freeBytesToCaller;
    if (total != nullptr) total->QuadPart = space.totalBytes;
    if (totalFree != nullptr) totalFree->QuadPart = space.totalFreeBytes;
    return TRUE;
}

BOOL GetVolumeInformationA(LPCSTR root, LPSTR label, DWORD labelSize, DWORD* serial, DWORD* maxComponent,
                           DWORD* flags, LPSTR fileSystem, DWORD fileSystemSize) {
    std::shared_ptr<Volume> volume;
    DWORD error = VolumeOf(root, &volume);
    VolumeInfo info;
    if (error == ERROR_SUCCESS) error = volume->Information(&info);
    if (error != ERROR_SUCCESS) return FailWith(error, FALSE);
    // The volume keeps its label in UTF-8 and the caller gets code page 932. A label that can't be
    // converted is reported as empty and doesn't fail the call.
    const auto labelCp932 = platform::text::Utf8ToCp932(info.label);
    const std::string labelText = labelCp932 ? *labelCp932 : std::string();
    if (label != nullptr) {
        // Sizes count bytes after conversion plus the terminating null, so a label of 4 bytes
        // needs a buffer of 5. Text that doesn't fit is refused, not cut. The label is copied
        // before the file system name is checked, so it may already be filled when the second
        // check fails.
        if (labelText.size() + 1 > labelSize) return FailWith(ERROR_MORE_DATA, FALSE);
        std::memcpy(label, labelText.c_str(), labelText.size() + 1);
    }
    if (fileSystem != nullptr) {
        if (info.fileSystem.size() + 1 > fileSystemSize) return FailWith(ERROR_MORE_DATA, FALSE);
        std::memcpy(fileSystem, info.fileSystem.c_str(), info.fileSystem.size() + 1);
    }
    if (serial != nullptr) *serial = info.serialNumber;
    if (maxComponent != nullptr) *maxComponent = info.maxComponentLength;
    if (flags != nullptr) *flags = info.flags;
    return TRUE;
}

DWORD GetTempPathA(DWORD length, LPSTR buffer) {
    const char* dir = std::getenv("TMPDIR");
    // TMPDIR counts only as an absolute host path; when it is unset, empty or relative, /tmp takes
    // its place.
    std::string host = dir != nullptr && *dir == '/' ? dir : "/tmp";
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    std::string windows = platform::paths::HostPathToWindows(host);
    // The result ends in a separator, so callers can append a file name directly. The test keeps a
    // path that already ends in one from getting two.
    if (!platform::paths::EndsWithSeparator(windows)) windows += '\\';
    return platform::paths::CopyOut(windows, length, buffer);
}

UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR name) {
    if (path == nullptr || name == nullptr) return FailWith(ERROR_INVALID_PARAMETER, UINT{0});
    std::string base = path;
    if (!base.empty() && !platform::paths::EndsWithSeparator(base)) base += '\\';
    // At most three characters of the prefix are used, and a null prefix adds nothing: "setup"
    // becomes "set".
    base.append(prefix != nullptr ? prefix : "", 0, prefix != nullptr ? std::min<size_t>(3, std::strlen(prefix)) : 0);
    // Builds the full name from the low 16 bits in hexadecimal, at most four digits: base
    // "C:\T\set" and number 0x1A give "C:\T\set1A.TMP".
    auto format = [&](UINT number) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%X", number & 0xFFFFu);
        return base + digits + ".TMP";
    };
    // Eight is the longest tail, four digits and ".TMP". A base of 251 characters still passes, as
    // 259 characters and the null fill MAX_PATH exactly.
    if (base.size() + 8 >= MAX_PATH) return FailWith(ERROR_FILENAME_EXCED_RANGE, UINT{0});
    // With a number from the caller the name is only put together; no file is created and nothing
    // checks whether one exists.
    if (unique != 0) {
        const std::string full = format(unique);
        std::memcpy(name, full.c_str(), full.size() + 1);
        return unique & 0xFFFFu;
    }
    // Clock and process id are mixed to vary the first number tried.
    UINT start = static_cast<UINT>(platform::clock::NowMs() ^ GetCurrentProcessId()) & 0xFFFFu;
    for (UINT i = 0; i < 0x10000u; ++i) {
        // Zero is replaced by 1 because a return of 0 means failure. From 0xFFFF the search goes
        // on to 1, then 2.
        const UINT number = ((start + i) & 0xFFFFu) == 0 ? 1 : ((start + i) & 0xFFFFu);
        const std::string full = format(number);
        std::shared_ptr<FileObject> file;
        // CREATE_NEW tests for the name and claims it in one step, so two callers can't both get
        // it. Only a name already taken moves the search on; another error ends it at once.
        const DWORD error = OpenFile(full.c_str(), GENERIC_WRITE, 0, CREATE_NEW, 0, &file, nullptr);
        if (error == ERROR_FILE_EXISTS) continue;
        if (error != ERROR_SUCCESS) return FailWith(error, UINT{0});
        std::memcpy(name, full.c_str(), full.size() + 1);
        return number;
    }
    return FailWith(ERROR_FILE_EXISTS, UINT{0});
}
