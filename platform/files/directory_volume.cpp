#include "platform/files/directory_volume.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/files/name_match.h"
#include "platform/kernel/clock.h"

namespace platform::files {
namespace {

constexpr const char* kAttributesXattr = "user.orvella.attributes";
constexpr const char* kCreationXattr = "user.orvella.created";
constexpr DWORD kStoredAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// Where the host file system refuses extended attributes, the values live here for the process's life.
struct SideTable {
    std::mutex lock;
    std::map<std::pair<dev_t, ino_t>, DWORD> attributes;
    std::map<std::pair<dev_t, ino_t>, uint64_t> creation;
};
SideTable& Side() {
    static SideTable* table = new SideTable;
    return *table;
}

uint64_t ToTicks(const timespec& ts) {
    return clock::kUnixEpochAsFileTime + static_cast<uint64_t>(ts.tv_sec) * 10000000ull +
           static_cast<uint64_t>(ts.tv_nsec) / 100;
}

timespec FromTicks(uint64_t ticks) {
    timespec ts{};
    if (ticks < clock::kUnixEpochAsFileTime) return ts;
    const uint64_t since = ticks - clock::kUnixEpochAsFileTime;
    ts.tv_sec = static_cast<time_t>(since / 10000000ull);
    ts.tv_nsec = static_cast<long>(since % 10000000ull * 100);
    return ts;
}

bool XattrUnsupported(int err) { return err == ENOTSUP || err == EPERM; }

// Reads the stored attribute bits of an open file or a path (fd < 0), falling back to the side table.
bool LoadAttributes(int fd, const std::string& path, const struct stat& st, DWORD* stored) {
    uint32_t value = 0;
    const ssize_t n = fd >= 0 ? fgetxattr(fd, kAttributesXattr, &value, sizeof value)
                              : getxattr(path.c_str(), kAttributesXattr, &value, sizeof value);
    if (n == sizeof value) {
        *stored = value & kStoredAttributes;
        return true;
    }
    std::lock_guard<std::mutex> guard(Side().lock);
    auto it = Side().attributes.find({st.st_dev, st.st_ino});
    if (it == Side().attributes.end()) return false;
    *stored = it->second;
    return true;
}

DWORD StoreAttributes(const std::string& path, const struct stat& st, DWORD attributes) {
    const uint32_t value = attributes & kStoredAttributes;
    if (setxattr(path.c_str(), kAttributesXattr, &value, sizeof value, 0) == 0) return ERROR_SUCCESS;
    if (!XattrUnsupported(errno)) return ErrorFromErrno(errno);
    std::lock_guard<std::mutex> guard(Side().lock);
    Side().attributes[{st.st_dev, st.st_ino}] = value;
    return ERROR_SUCCESS;
}

uint64_t LoadCreation(int fd, const std::string& path, const struct stat& st) {
    uint64_t value = 0;
    const ssize_t n = fd >= 0 ? fgetxattr(fd, kCreationXattr, &value, sizeof value)
                              : getxattr(path.c_str(), kCreationXattr, &value, sizeof value);
    if (n == sizeof value) return value;
    {
        std::lock_guard<std::mutex> guard(Side().lock);
        auto it = Side().creation.find({st.st_dev, st.st_ino});
        if (it != Side().creation.end()) return it->second;
    }
    struct statx sx {};
    const int rc = fd >= 0 ? statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx)
                           : statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx);
    if (rc == 0 && (sx.stx_mask & STATX_BTIME) != 0) {
        return ToTicks(timespec{static_cast<time_t>(sx.stx_btime.tv_sec), static_cast<long>(sx.stx_btime.tv_nsec)});
    }
    return ToTicks(st.st_mtim);
}

void StoreCreation(int fd, const struct stat& st, uint64_t ticks) {
    if (fsetxattr(fd, kCreationXattr, &ticks, sizeof ticks, 0) == 0) return;
    std::lock_guard<std::mutex> guard(Side().lock);
    Side().creation[{st.st_dev, st.st_ino}] = ticks;
}

void FillInfo(int fd, const std::string& hostPath, const struct stat& st, FileInfo* info) {
    DWORD stored = 0;
    const bool directory = S_ISDIR(st.st_mode);
    if (!LoadAttributes(fd, hostPath, st, &stored)) {
        stored = directory ? 0 : FILE_ATTRIBUTE_ARCHIVE;
        if ((st.st_mode & S_IWUSR) == 0) stored |= FILE_ATTRIBUTE_READONLY;
    }
    info->attributes = stored | (directory ? FILE_ATTRIBUTE_DIRECTORY : 0);
    if (info->attributes == 0) info->attributes = FILE_ATTRIBUTE_NORMAL;
    info->size = directory ? 0 : static_cast<uint64_t>(st.st_size);
    info->creation = clock::ToFileTime(LoadCreation(fd, hostPath, st));
    info->lastAccess = clock::ToFileTime(ToTicks(st.st_atim));
    info->lastWrite = clock::ToFileTime(ToTicks(st.st_mtim));
}

class HostFile : public FileObject {
public:
    HostFile(int fd, std::string hostPath, bool deleteOnClose)
        : fd_(fd), hostPath_(std::move(hostPath)), deleteOnClose_(deleteOnClose) {}
    ~HostFile() override {
        if (deleteOnClose_) unlink(hostPath_.c_str());
        close(fd_);
    }

    DWORD Read(void* buffer, DWORD size, DWORD* done) override {
        DWORD total = 0;
        while (total < size) {
            const ssize_t n = read(fd_, static_cast<char*>(buffer) + total, size - total);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                *done = total;
                return ErrorFromErrno(errno);
            }
            if (n == 0) break;
            total += static_cast<DWORD>(n);
        }
        *done = total;
        return ERROR_SUCCESS;
    }

    DWORD Write(const void* buffer, DWORD size, DWORD* done) override {
        DWORD total = 0;
        while (total < size) {
            const ssize_t n = write(fd_, static_cast<const char*>(buffer) + total, size - total);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                *done = total;
                return ErrorFromErrno(errno);
            }
            total += static_cast<DWORD>(n);
        }
        *done = total;
        return ERROR_SUCCESS;
    }

    DWORD Seek(int64_t distance, DWORD method, uint64_t* position) override {
        int64_t base = 0;
        if (method == FILE_CURRENT) {
            base = lseek(fd_, 0, SEEK_CUR);
        } else if (method == FILE_END) {
            struct stat st;
            if (fstat(fd_, &st) != 0) return ErrorFromErrno(errno);
            base = st.st_size;
        } else if (method != FILE_BEGIN) {
            return ERROR_INVALID_PARAMETER;
        }
        if (base < 0) return ErrorFromErrno(errno);
        if ((distance < 0 && base + distance < 0)) return ERROR_NEGATIVE_SEEK;
        const off_t target = lseek(fd_, static_cast<off_t>(base + distance), SEEK_SET);
        if (target < 0) return ErrorFromErrno(errno);
        if (position != nullptr) *position = static_cast<uint64_t>(target);
        return ERROR_SUCCESS;
    }

    DWORD GetSize(uint64_t* size) override {
        struct stat st;
        if (fstat(fd_, &st) != 0) return ErrorFromErrno(errno);
        *size = static_cast<uint64_t>(st.st_size);
        return ERROR_SUCCESS;
    }

    DWORD SetEnd() override {
        const off_t position = lseek(fd_, 0, SEEK_CUR);
        if (position < 0 || ftruncate(fd_, position) != 0) return ErrorFromErrno(errno);
        return ERROR_SUCCESS;
    }

    DWORD Flush() override { return fsync(fd_) == 0 || errno == EINVAL ? ERROR_SUCCESS : ErrorFromErrno(errno); }

    DWORD GetTimes(FILETIME* creation, FILETIME* access, FILETIME* write) override {
        struct stat st;
        if (fstat(fd_, &st) != 0) return ErrorFromErrno(errno);
        FileInfo info;
        FillInfo(fd_, hostPath_, st, &info);
        if (creation != nullptr) *creation = info.creation;
        if (access != nullptr) *access = info.lastAccess;
        if (write != nullptr) *write = info.lastWrite;
        return ERROR_SUCCESS;
    }

    DWORD SetTimes(const FILETIME* creation, const FILETIME* access, const FILETIME* write) override {
        timespec times[2];
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_nsec = UTIME_OMIT;
        if (access != nullptr) times[0] = FromTicks(clock::FromFileTime(*access));
        if (write != nullptr) times[1] = FromTicks(clock::FromFileTime(*write));
        if ((access != nullptr || write != nullptr) && futimens(fd_, times) != 0) return ErrorFromErrno(errno);
        if (creation != nullptr) {
            struct stat st;
            if (fstat(fd_, &st) != 0) return ErrorFromErrno(errno);
            StoreCreation(fd_, st, clock::FromFileTime(*creation));
        }
        return ERROR_SUCCESS;
    }

    int NativeDescriptor() const override { return fd_; }

private:
    int fd_;
    std::string hostPath_;
    bool deleteOnClose_;
};

class DirectoryVolume : public Volume {
public:
    DirectoryVolume(std::string root, UINT driveType, std::string label)
        : root_(std::move(root)), driveType_(driveType), label_(std::move(label)) {
        while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    }

    UINT DriveType() const override { return driveType_; }
    bool CaseInsensitive() const override { return true; }
    std::string HostPath(const std::string& path) const override { return Resolve(path); }

    DWORD Open(const std::string& path, const OpenRequest& request, std::shared_ptr<FileObject>* file,
               bool* created) override {
        const std::string host = Resolve(path, request.knownMissing);
        const bool wantsWrite = (request.access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
        const bool wantsRead = (request.access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0;
        int flags = O_CLOEXEC | (wantsWrite ? (wantsRead ? O_RDWR : O_WRONLY) : O_RDONLY);
        *created = false;
        int fd = -1;
        switch (request.disposition) {
            case CREATE_NEW: fd = open(host.c_str(), flags | O_CREAT | O_EXCL, 0666); *created = fd >= 0; break;
            case OPEN_EXISTING: fd = open(host.c_str(), flags); break;
            case TRUNCATE_EXISTING:
                if (!wantsWrite) return ERROR_INVALID_PARAMETER;
                fd = open(host.c_str(), flags | O_TRUNC);
                break;
            case CREATE_ALWAYS:
            case OPEN_ALWAYS:
                fd = open(host.c_str(), flags | O_CREAT | O_EXCL, 0666);
                if (fd >= 0) {
                    *created = true;
                } else if (errno == EEXIST) {
                    fd = open(host.c_str(), flags | (request.disposition == CREATE_ALWAYS ? O_TRUNC : 0));
                }
                break;
            default: return ERROR_INVALID_PARAMETER;
        }
        if (fd < 0) {
            const int err = errno;
            if (err == ENOENT && ParentMissing(host)) return ERROR_PATH_NOT_FOUND;
            if (err == EEXIST) return ERROR_FILE_EXISTS;
            return ErrorFromErrno(err);
        }
        struct stat st;
        fstat(fd, &st);
        if (S_ISDIR(st.st_mode) && (request.flags & FILE_FLAG_BACKUP_SEMANTICS) == 0) {
            close(fd);
            return ERROR_ACCESS_DENIED;
        }
        if (*created) {
            DWORD attributes = request.attributes & kStoredAttributes;
            attributes |= FILE_ATTRIBUTE_ARCHIVE;
            StoreAttributes(host, st, attributes);
            StoreCreation(fd, st, ToTicks(st.st_mtim));
        } else if (request.disposition == CREATE_ALWAYS) {
            // Overwriting keeps the old creation time and adds the new attributes, as the original platform does.
            FileInfo old;
            FillInfo(fd, host, st, &old);
            StoreAttributes(host, st, (old.attributes | request.attributes | FILE_ATTRIBUTE_ARCHIVE) & kStoredAttributes);
        }
        *file = std::make_shared<HostFile>(fd, host, (request.flags & FILE_FLAG_DELETE_ON_CLOSE) != 0);
        return ERROR_SUCCESS;
    }

    DWORD Stat(const std::string& path, FileInfo* info) override {
        const std::string host = Resolve(path);
        struct stat st;
        if (stat(host.c_str(), &st) != 0) {
            const int err = errno;
            return err == ENOENT && ParentMissing(host) ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(err);
        }
        const size_t slash = path.rfind('/');
        info->name = slash == std::string::npos ? path : path.substr(slash + 1);
        FillInfo(-1, host, st, info);
        return ERROR_SUCCESS;
    }

    DWORD SetAttributes(const std::string& path, DWORD attributes) override {
        const std::string host = Resolve(path);
        struct stat st;
        if (stat(host.c_str(), &st) != 0) return ErrorFromErrno(errno);
        const DWORD error = StoreAttributes(host, st, attributes);
        if (error != ERROR_SUCCESS) return error;
        // Mirror read-only in the mode bits so that host tools see it too.
        if (!S_ISDIR(st.st_mode)) {
            mode_t mode = st.st_mode & 07777;
            mode = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? (mode & ~0222) : (mode | S_IWUSR);
            chmod(host.c_str(), mode);
        }
        return ERROR_SUCCESS;
    }

    DWORD Delete(const std::string& path) override {
        const std::string host = Resolve(path);
        struct stat st;
        if (lstat(host.c_str(), &st) != 0) {
            return errno == ENOENT && ParentMissing(host) ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
        }
        if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
        if (unlink(host.c_str()) != 0) return ErrorFromErrno(errno);
        return ERROR_SUCCESS;
    }

    DWORD Rename(const std::string& from, const std::string& to, bool replace) override {
        const std::string source = Resolve(from);
        const std::string target = Resolve(to);
        struct stat st;
        if (lstat(source.c_str(), &st) != 0) {
            return errno == ENOENT && ParentMissing(source) ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
        }
        const bool sameFile = strcasecmp(source.c_str(), target.c_str()) == 0;
        int flags = replace || sameFile ? 0 : RENAME_NOREPLACE;
        if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), static_cast<unsigned>(flags)) != 0) {
            const int err = errno;
            if (err == EEXIST) return ERROR_ALREADY_EXISTS;
            if (err == ENOENT) return ERROR_PATH_NOT_FOUND;
            if (err == EISDIR || err == ENOTEMPTY) return ERROR_ACCESS_DENIED;
            return ErrorFromErrno(err);
        }
        return ERROR_SUCCESS;
    }

    DWORD CreateDirectory(const std::string& path) override {
        const std::string host = Resolve(path);
        if (mkdir(host.c_str(), 0777) != 0) {
            const int err = errno;
            if (err == EEXIST) return ERROR_ALREADY_EXISTS;
            if (err == ENOENT) return ERROR_PATH_NOT_FOUND;
            return ErrorFromErrno(err);
        }
        return ERROR_SUCCESS;
    }

    DWORD RemoveDirectory(const std::string& path) override {
        const std::string host = Resolve(path);
        if (rmdir(host.c_str()) != 0) {
            const int err = errno;
            if (err == ENOTDIR) return ERROR_DIRECTORY;
            if (err == ENOENT && ParentMissing(host)) return ERROR_PATH_NOT_FOUND;
            return ErrorFromErrno(err);
        }
        return ERROR_SUCCESS;
    }

    // In name order, as the system's file system lists a folder, not in the host's order; each name's key is
    // worked out once (a media folder may hold thousands of files).
    static void SortInListingOrder(std::vector<FileInfo>* entries) {
        std::vector<std::pair<std::u16string, size_t>> order;
        order.reserve(entries->size());
        for (size_t i = 0; i < entries->size(); ++i) order.emplace_back(ListingOrderKey((*entries)[i].name), i);
        std::sort(order.begin(), order.end());
        std::vector<FileInfo> sorted;
        sorted.reserve(entries->size());
        for (const auto& [key, index] : order) sorted.push_back(std::move((*entries)[index]));
        entries->swap(sorted);
    }

    DWORD List(const std::string& directory, std::vector<FileInfo>* entries) override {
        const std::string host = Resolve(directory);
        DIR* dir = opendir(host.c_str());
        if (dir == nullptr) return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            const std::string child = host + (host == "/" ? "" : "/") + entry->d_name;
            struct stat st;
            if (stat(child.c_str(), &st) != 0) continue;  // a dangling link or a file gone meanwhile
            FileInfo info;
            info.name = entry->d_name;
            FillInfo(-1, child, st, &info);
            entries->push_back(std::move(info));
        }
        closedir(dir);
        SortInListingOrder(entries);
        return ERROR_SUCCESS;
    }

    DWORD ListNames(const std::string& directory, std::vector<FileInfo>* entries) override {
        const std::string host = Resolve(directory);
        DIR* dir = opendir(host.c_str());
        if (dir == nullptr) return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            // As List: a dangling link is no entry (only a link, or an entry of unknown type, is looked at).
            struct stat st;
            if ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                stat((host + (host == "/" ? "" : "/") + entry->d_name).c_str(), &st) != 0)
                continue;
            FileInfo info;
            info.name = entry->d_name;
            entries->push_back(std::move(info));
        }
        closedir(dir);
        SortInListingOrder(entries);
        return ERROR_SUCCESS;
    }

    DWORD Space(SpaceInfo* space) override { return SpaceOf("", space); }

    DWORD SpaceOf(const std::string& folder, SpaceInfo* space) override {
        struct statvfs vfs;
        if (statvfs(Resolve(folder).c_str(), &vfs) != 0)
            return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
        space->bytesPerSector = 512;
        const uint64_t cluster = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
        space->sectorsPerCluster = static_cast<DWORD>(std::max<uint64_t>(1, cluster / 512));
        space->totalBytes = static_cast<uint64_t>(vfs.f_blocks) * cluster;
        space->totalFreeBytes = static_cast<uint64_t>(vfs.f_bfree) * cluster;
        space->freeBytesToCaller = static_cast<uint64_t>(vfs.f_bavail) * cluster;
        return ERROR_SUCCESS;
    }

    DWORD Information(VolumeInfo* info) override {
        struct stat st;
        if (stat(root_.c_str(), &st) != 0) return ErrorFromErrno(errno);
        info->label = label_;
        info->serialNumber = static_cast<DWORD>(st.st_dev ^ (st.st_ino << 8));
        info->maxComponentLength = 255;
        info->flags = 0x3;  // case-preserved and case-sensitive-capable names, as NTFS reports
        info->fileSystem = "NTFS";
        return ERROR_SUCCESS;
    }

private:
    // The host path of a volume path, taking for each missing component an entry that differs only in
    // case or in a character code page 932 cannot tell apart.
    // `lastKnownMissing`: the caller has just looked for the last part in every case and found none, so
    // its folder is not listed again for it (new files would otherwise list their folder twice).
    std::string Resolve(const std::string& path, bool lastKnownMissing = false) const {
        // Most paths name an entry that exists exactly as written, or a new one in a folder that does:
        // one look at the whole path (or its folder) then spares a look at every folder on the way.
        const std::string whole = Joined(root_, path);
        struct stat st;
        if (path.empty() || lstat(whole.c_str(), &st) == 0) return path.empty() ? root_ : whole;
        size_t start = 0;
        std::string host = root_;
        const size_t lastSlash = path.rfind('/');
        if (lastSlash != std::string::npos && lastSlash > 0) {
            std::string folder = Joined(root_, path.substr(0, lastSlash));
            if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                host = std::move(folder);
                start = lastSlash + 1;
            }
        }
        while (start <= path.size() && !path.empty()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            const std::string part = path.substr(start, end - start);
            std::string next = host + (host == "/" ? "" : "/") + part;
            const bool last = end == path.size();
            if (!(last && lastKnownMissing) && lstat(next.c_str(), &st) != 0 && errno == ENOENT) {
                if (DIR* dir = opendir(host.c_str())) {
                    while (dirent* entry = readdir(dir)) {
                        if (SameName(entry->d_name, part)) {
                            next = host + (host == "/" ? "" : "/") + entry->d_name;
                            break;
                        }
                    }
                    closedir(dir);
                }
            }
            host = std::move(next);
            start = end + 1;
        }
        return host;
    }

    static std::string Joined(const std::string& root, const std::string& path) {
        return root + (root == "/" ? "" : "/") + path;
    }

    static bool ParentMissing(const std::string& host) {
        const size_t slash = host.rfind('/');
        if (slash == std::string::npos || slash == 0) return false;
        struct stat st;
        return stat(host.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
    }

    std::string root_;
    UINT driveType_;
    std::string label_;
};

}  // namespace

std::shared_ptr<Volume> MakeDirectoryVolume(const std::string& hostRoot, UINT driveType, const std::string& label) {
    return std::make_shared<DirectoryVolume>(hostRoot, driveType, label);
}

}  // namespace platform::files
