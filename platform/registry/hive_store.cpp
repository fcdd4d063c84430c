/*
 * Keeps one registry tree in memory in step with its text form on disk. Read and Write both take
 * the file lock first and then let Refresh compare the generation in the lock file with the one
 * remembered, so the text is parsed again only when they differ. Read then shows the tree to the
 * caller's function, while Write lets the function edit it and hands it to Store. The generation
 * helpers work on the lock file's descriptor, so Lock must have succeeded before they run.
 */
#include "platform/registry/hive_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "include/big_endian.h"
#include "platform/registry/hive_file.h"

namespace platform::registry {

namespace {

std::atomic<void (*)()> g_beforeRename{nullptr};

// Sets missing only for ENOENT, because Refresh takes an absent file as an empty hive but must
// report any other failure to open.
bool ReadWholeFile(const std::string& path, std::string& text, bool& missing)
{
    missing = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return false;
    }
    text.clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that makes no progress counts as a failure; retrying it could loop forever.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The rename lives in the directory, so the directory has to be flushed as well. This is best
// effort: a failure here does not fail the store.
void SyncFolder(const std::string& folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// The result always differs from previous, since an equal number would let other processes keep a
// stale tree. If no random bytes can be had, it is computed from previous instead.
uint64_t NewGeneration(uint64_t previous)
{
    uint64_t value = 0;
    if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
        value = previous * 6364136223846793005ull + 1442695040888963407ull;
    return value == previous ? value + 1 : value;
}

}  // namespace

bool MakeFolders(const std::string& folder)
{
    if (folder.empty())
        return false;
    // Makes each prefix in turn: "/a/b" gives "/a" at pos 2 and "/a/b" at pos 4. Starting at 1
    // keeps a leading slash from yielding an empty name.
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        std::string part = folder.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is also what a plain file of that name gives, so the end result is checked to be a
    // directory.
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

HiveStore::~HiveStore()
{
    if (lockFd_ >= 0)
        close(lockFd_);
}

std::string HiveStore::FilePath(const std::string& folder) const
{
    return folder + "/" + stem_ + ".reg";
}

// The descriptor stays open between calls and is replaced only when the folder changes. Waits
// until the lock is granted; a wait broken by a signal is resumed.
bool HiveStore::Lock(const std::string& folder, int operation)
{
    if (lockFd_ >= 0 && lockFolder_ != folder) {
        close(lockFd_);
        lockFd_ = -1;
    }
    if (lockFd_ < 0) {
        if (!MakeFolders(folder))
            return false;
        lockFd_ = open((folder + "/" + stem_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lockFd_ < 0)
            return false;
        lockFolder_ = folder;
    }
    while (flock(lockFd_, operation) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

void HiveStore::Unlock()
{
    if (lockFd_ >= 0)
        flock(lockFd_, LOCK_UN);
}

// A lock file just created is still empty, and the short read then gives generation 0.
uint64_t HiveStore::ReadGeneration() const
{
    uint8_t bytes[8] = {};
    if (pread(lockFd_, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        return 0;
    return be::Load(bytes, sizeof bytes);
}

bool HiveStore::WriteGeneration(uint64_t generation)
{
    uint8_t bytes[8];
    be::Store(bytes, generation, sizeof bytes);
    return pwrite(lockFd_, bytes, sizeof bytes, 0) == static_cast<ssize_t>(sizeof bytes);
}

HiveStatus HiveStore::Refresh(const std::string& folder, bool setAsideCorrupt)
{
    uint64_t generation = ReadGeneration();
    // A corrupt hive already cached as empty is good enough for readers, but a writer must go on
    // and move the damaged file away first.
    if (loaded_ && loadedFolder_ == folder && generation == generation_ && !(corrupt_ && setAsideCorrupt))
        return HiveStatus::ok;
    // Cleared before anything can fail, so that an early return makes the next call load again.
    loaded_ = false;
    root_ = RegKey();
    std::string path = FilePath(folder);
    std::string text;
    bool missing = false;
    if (!ReadWholeFile(path, text, missing) && !missing)
        return HiveStatus::readFailed;
    corrupt_ = !missing && !ParseHive(text, root_).ok;
    if (corrupt_ && setAsideCorrupt) {
        // Someone else's damage: keep the file for inspection rather than overwrite it, and start
        // afresh; readers see an empty hive meanwhile.
        if (rename(path.c_str(), (path + ".corrupt").c_str()) != 0)
            return HiveStatus::writeFailed;
        corrupt_ = false;
    }
    generation_ = generation;
    loadedFolder_ = folder;
    loaded_ = true;
    return HiveStatus::ok;
}

HiveStatus HiveStore::Read(const std::string& folder, const std::function<void(const RegKey&)>& read)
{
    if (!Lock(folder, LOCK_SH))
        return HiveStatus::readFailed;
    HiveStatus status = Refresh(folder, false);
    // The function runs after the lock is released, on the tree in memory, so a slow reader does
    // not hold up other processes.
    Unlock();
    if (status == HiveStatus::ok)
        read(root_);
    return status;
}

HiveStatus HiveStore::Store(const std::string& folder)
{
    std::string path = FilePath(folder);
    std::string temp = path + ".tmp";
    std::string text = SerializeHive(root_);
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return HiveStatus::writeFailed;
    bool written = WriteAll(fd, text) && fsync(fd) == 0;
    // close stands first in the expression so that it runs even when writing failed; its own error
    // counts too.
    written = close(fd) == 0 && written;
    if (!written) {
        unlink(temp.c_str());
        return HiveStatus::writeFailed;
    }
    if (auto hook = g_beforeRename.load())
        hook();
    // The generation moves first: a crash before the rename only makes readers reload the old file.
    uint64_t generation = NewGeneration(generation_);
    if (!WriteGeneration(generation) || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return HiveStatus::writeFailed;
    }
    SyncFolder(folder);
    generation_ = generation;
    return HiveStatus::ok;
}

HiveStatus HiveStore::Write(const std::string& folder, const std::function<bool(RegKey&)>& change)
{
    if (!Lock(folder, LOCK_EX))
        return HiveStatus::writeFailed;
    HiveStatus status = Refresh(folder, true);
    if (status == HiveStatus::ok) {
        // The function edits the cached tree itself, so a refusal or failed store leaves it unlike
        // the file and it must be loaded anew.
        if (change(root_))
            status = Store(folder);
        else
            status = HiveStatus::discarded;
        // Whatever did not reach the disk (a failed store, a change given up half-way) is dropped.
        if (status != HiveStatus::ok)
            loaded_ = false;
        if (status == HiveStatus::discarded)
            status = HiveStatus::ok;
    }
    Unlock();
    return status;
}

namespace test {
void SetBeforeRenameHook(void (*hook)())
{
    g_beforeRename.store(hook);
}
}  // namespace test

}  // namespace platform::registry
