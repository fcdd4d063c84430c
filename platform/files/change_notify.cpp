#include "platform/files/change_notify.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/drives/paths.h"
#include "platform/kernel/wait.h"

namespace platform::files {
namespace {

class ChangeObject : public kernel::KernelObject {
public:
    ChangeObject(const Volume* volume, std::string folder, bool subtree, DWORD filter)
        : volume(volume), folder(std::move(folder)), subtree(subtree), filter(filter) {}
    bool IsWaitable() const override { return true; }
    bool IsSignalled(DWORD) const override { return signalled; }
    bool ConsumeWait(DWORD) override { return false; }  // stays signalled until FindNextChangeNotification

    const Volume* volume;
    std::string folder;  // folded volume path
    bool subtree;
    DWORD filter;
    bool signalled = false;  // layer lock
    std::vector<int> watches;  // inotify watch descriptors (host folders only)
};

std::string Fold(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool Covers(const ChangeObject& watch, const std::string& foldedPath) {
    const size_t slash = foldedPath.rfind('/');
    const std::string parent = slash == std::string::npos ? std::string() : foldedPath.substr(0, slash);
    if (parent == watch.folder) return true;
    if (!watch.subtree) return false;
    return watch.folder.empty() || (parent.size() > watch.folder.size() && parent.compare(0, watch.folder.size(), watch.folder) == 0 &&
                                    parent[watch.folder.size()] == '/');
}

struct Registry {
    std::mutex lock;
    std::vector<std::weak_ptr<ChangeObject>> watches;
    std::atomic<int> live{0};
    int inotifyFd = -1;
    std::map<int, std::vector<std::weak_ptr<ChangeObject>>> byDescriptor;
};
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

DWORD KindsOf(uint32_t mask) {
    const bool dir = (mask & IN_ISDIR) != 0;
    DWORD kinds = 0;
    if ((mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) != 0) {
        kinds |= dir ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME;
        if ((mask & IN_CREATE) != 0) kinds |= FILE_NOTIFY_CHANGE_CREATION;
    }
    if ((mask & IN_ATTRIB) != 0) kinds |= FILE_NOTIFY_CHANGE_ATTRIBUTES;
    if ((mask & (IN_MODIFY | IN_CLOSE_WRITE)) != 0) kinds |= FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
    return kinds;
}

// Reads every queued inotify event and signals the watches it concerns; the caller holds the registry
// lock. The kernel queues an event during the call that made the change, so a file call of the layer
// that drains after noting its own change consumes the echo of it here, and a reset that follows is not
// undone by the echo arriving late on the reader thread.
bool DrainEventsLocked(Registry& r) {
    alignas(inotify_event) char buffer[4096];
    bool any = false;
    for (;;) {
        const ssize_t n = read(r.inotifyFd, buffer, sizeof buffer);
        if (n <= 0) return any;
        std::lock_guard<std::mutex> layer(kernel::LayerMutex());
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            auto it = r.byDescriptor.find(event->wd);
            if (it == r.byDescriptor.end()) continue;
            const DWORD kinds = KindsOf(event->mask);
            for (auto& weak : it->second) {
                if (auto watch = weak.lock(); watch && (watch->filter & kinds) != 0) {
                    watch->signalled = true;
                    any = true;
                }
            }
        }
    }
}

// Waits for inotify events for the life of the process: changes made by other processes.
void InotifyLoop(int fd) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, -1) < 0) continue;
        bool any = false;
        {
            Registry& r = TheRegistry();
            std::lock_guard<std::mutex> guard(r.lock);
            any = DrainEventsLocked(r);
        }
        if (any) kernel::NotifyWaiters();
    }
}

// Adds inotify watches for a host folder (and its subfolders for a subtree watch).
void WatchHostFolder(Registry& r, const std::shared_ptr<ChangeObject>& watch, const std::string& host) {
    if (r.inotifyFd < 0) {
        r.inotifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (r.inotifyFd < 0) return;
        std::thread(InotifyLoop, r.inotifyFd).detach();
    }
    constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE;
    std::vector<std::string> folders{host};
    if (watch->subtree) {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(host, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec)) folders.push_back(it->path().string());
        }
    }
    for (const auto& folder : folders) {
        const int wd = inotify_add_watch(r.inotifyFd, folder.c_str(), kMask);
        if (wd < 0) continue;
        watch->watches.push_back(wd);
        r.byDescriptor[wd].push_back(watch);
    }
}

}  // namespace

void NoteChange(const Volume& volume, const std::string& path, DWORD kinds) {
    Registry& r = TheRegistry();
    if (r.live.load() == 0) return;
    const std::string folded = Fold(path);
    bool any = false;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        bool hostWatched = false;  // only a watched host folder hears an echo of the change
        {
            std::lock_guard<std::mutex> layer(kernel::LayerMutex());
            for (auto& weak : r.watches) {
                auto watch = weak.lock();
                if (!watch || watch->volume != &volume) continue;
                hostWatched = hostWatched || !watch->watches.empty();
                if ((watch->filter & kinds) != 0 && Covers(*watch, folded)) {
                    watch->signalled = true;
                    any = true;
                }
            }
        }
        if (hostWatched && DrainEventsLocked(r)) any = true;
    }
    if (any) kernel::NotifyWaiters();
}

}  // namespace platform::files

using namespace platform::files;

HANDLE FindFirstChangeNotificationA(LPCSTR path, BOOL watchSubtree, DWORD filter) {
    platform::paths::Resolved r;
    DWORD error = platform::paths::Resolve(path, &r);
    if (error == ERROR_SUCCESS && r.kind != platform::paths::Resolved::Kind::File) error = ERROR_INVALID_NAME;
    FileInfo info;
    if (error == ERROR_SUCCESS) error = r.volume->Stat(r.path, &info);
    if (error == ERROR_FILE_NOT_FOUND) error = ERROR_PATH_NOT_FOUND;
    if (error == ERROR_SUCCESS && (info.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) error = ERROR_DIRECTORY;
    if (error == ERROR_SUCCESS && filter == 0) error = ERROR_INVALID_PARAMETER;
    if (error != ERROR_SUCCESS) return platform::FailWith(error, INVALID_HANDLE_VALUE);

    auto watch = std::make_shared<ChangeObject>(r.volume.get(), Fold(r.path), watchSubtree != FALSE, filter);
    Registry& registry = TheRegistry();
    {
        std::lock_guard<std::mutex> guard(registry.lock);
        std::erase_if(registry.watches, [](const auto& w) { return w.expired(); });
        registry.watches.push_back(watch);
        const std::string host = r.volume->HostPath(r.path);
        if (!host.empty()) WatchHostFolder(registry, watch, host);
    }
    registry.live.fetch_add(1);
    // The handle's object keeps the volume alive and takes the watch out of the tables when it dies.
    std::shared_ptr<platform::kernel::KernelObject> object(watch.get(), [watch, volume = r.volume](auto*) mutable {
        Registry& reg = TheRegistry();
        {
            std::lock_guard<std::mutex> guard(reg.lock);
            // inotify gives one descriptor per folder, shared by every watch of that folder.
            for (int wd : watch->watches) {
                auto& list = reg.byDescriptor[wd];
                std::erase_if(list, [&](const auto& w) { return w.expired() || w.lock() == watch; });
                if (list.empty()) {
                    reg.byDescriptor.erase(wd);
                    inotify_rm_watch(reg.inotifyFd, wd);
                }
            }
        }
        reg.live.fetch_sub(1);
        watch.reset();
        volume.reset();
    });
    return platform::kernel::InsertHandle(std::move(object));
}

BOOL FindNextChangeNotification(HANDLE change) {
    auto watch = platform::kernel::LookupHandleAs<ChangeObject>(change);
    if (!watch) return platform::FailWith(ERROR_INVALID_HANDLE, FALSE);
    std::lock_guard<std::mutex> layer(platform::kernel::LayerMutex());
    watch->signalled = false;
    return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE change) {
    if (!platform::kernel::LookupHandleAs<ChangeObject>(change)) return platform::FailWith(ERROR_INVALID_HANDLE, FALSE);
    platform::kernel::RemoveHandle(change);
    return TRUE;
}
