// One registry hive kept as a file under the storage folder. Every change is a read-modify-write under
// an exclusive lock on "<hive>.lock" that other processes honour too, written to a temporary file,
// flushed, and renamed over "<hive>.reg", so that a crash leaves either the old or the new file and two
// writers never lose each other's changes. Each store also puts a fresh generation number in the lock
// file, so that a reader (under a shared lock) reloads exactly when another process changed the hive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/registry/reg_tree.h"

namespace platform::registry {

enum class HiveStatus { ok, readFailed, writeFailed, discarded };

class HiveStore {
public:
    explicit HiveStore(std::string stem) : stem_(std::move(stem)) {}
    ~HiveStore();
    HiveStore(const HiveStore&) = delete;
    HiveStore& operator=(const HiveStore&) = delete;

    // Runs read(root) on the current contents. The caller serialises calls within the process.
    HiveStatus Read(const std::string& folder, const std::function<void(const RegKey&)>& read);
    // Runs change(root) on the current contents under the exclusive lock; when it returns true the
    // changed tree is stored before Write returns; when it returns false whatever it changed is
    // discarded. A store that fails leaves the file as it was.
    HiveStatus Write(const std::string& folder, const std::function<bool(RegKey&)>& change);

private:
    HiveStatus Refresh(const std::string& folder, bool setAsideCorrupt);
    HiveStatus Store(const std::string& folder);
    bool Lock(const std::string& folder, int operation);
    void Unlock();
    uint64_t ReadGeneration() const;
    bool WriteGeneration(uint64_t generation);
    std::string FilePath(const std::string& folder) const;

    std::string stem_;
    std::string loadedFolder_;
    bool loaded_ = false;
    bool corrupt_ = false;  // the file on disk did not parse; it is set aside before the next store
    uint64_t generation_ = 0;
    RegKey root_;
    int lockFd_ = -1;
    std::string lockFolder_;
};

// Ensures folder and its parents exist (mode 0700 for the ones made here).
bool MakeFolders(const std::string& folder);

namespace test {
// Called after the temporary file is complete and flushed, before it is renamed; a test sets a hook
// that ends the process to show that a crash there loses nothing.
void SetBeforeRenameHook(void (*hook)());
}  // namespace test

}  // namespace platform::registry
