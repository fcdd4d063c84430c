// A fresh folder on another file system than /tmp's (the tmpfs at /dev/shm), for figures that must be
// those of the file system holding a folder; removed when the object ends. Its path is empty when the
// machine has no such second file system.
#pragma once

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

class OtherFileSystemFolder {
public:
    OtherFileSystemFolder()
    {
        struct stat temporary {}, other {};
        if (stat("/tmp", &temporary) != 0 || stat("/dev/shm", &other) != 0 || temporary.st_dev == other.st_dev)
            return;
        char pattern[] = "/dev/shm/orvella-space-XXXXXX";
        if (mkdtemp(pattern))
            path_ = pattern;
    }
    ~OtherFileSystemFolder()
    {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    OtherFileSystemFolder(const OtherFileSystemFolder&) = delete;
    OtherFileSystemFolder& operator=(const OtherFileSystemFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The free space (to this user) and the size of the file system holding `folder`, in bytes; {0, 0} when
// it cannot be read.
struct HostSpace {
    unsigned long long free = 0, total = 0;
};
inline HostSpace SpaceOfHostFolder(const std::string& folder)
{
    struct statvfs vfs {};
    if (statvfs(folder.c_str(), &vfs) != 0)
        return {};
    return {static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize,
            static_cast<unsigned long long>(vfs.f_blocks) * vfs.f_frsize};
}

}  // namespace test_support
