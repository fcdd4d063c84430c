#include "platform/kernel/sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "platform/debug/debug.h"
#include "platform/ipc/peer_socket.h"
#include "platform/ipc/window_bridge.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/thread_state.h"

namespace platform::kernel {
namespace {

// Named mutexes are seen by the user's other processes: each process that holds a mutex name keeps a
// shared flock on a file of the runtime folder named after it; the kernel drops the lock when the process
// ends, however it ends. Ownership and waits stay within the process.

// Longer encoded names are cut and told apart by a hash of the whole name, to stay within a file name.
constexpr size_t kMaxEncodedName = 160;

uint64_t SharedNameHash(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Letters, digits, '-' and '_' stand for themselves, every other byte as %XX: no name reaches outside
// the folder or clashes with another.
std::string EncodeSharedName(const std::string& name)
{
    std::string out;
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    if (out.size() > kMaxEncodedName) {
        char hash[20];
        std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(SharedNameHash(name)));
        out = out.substr(0, kMaxEncodedName) + hash;
    }
    return out;
}

bool HasNamePrefix(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string SharedNameFolder()
{
    const std::string folder = ipc::RuntimeFolder() + "/mutexes";
    if (ipc::PrepareRuntimeFolder(ipc::RuntimeFolder()) && ipc::PrepareRuntimeFolder(folder))
        return folder;
    static bool warned = false;  // under the name table's lock
    if (!warned) {
        warned = true;
        OutputDebugStringA(("kernel: the runtime folder " + folder +
                            " cannot be used; named mutexes stay within this process\n")
                               .c_str());
    }
    return {};
}

bool FlockRetrying(int fd, int operation)
{
    for (;;) {
        if (flock(fd, operation) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// The file that stands for a mutex name below `folder` ("Global\\" names apart from the session's own,
// "Local\\" names the same as unprefixed ones).
std::string SharedNamePath(const std::string& folder, const std::string& name)
{
    if (HasNamePrefix(name, "Global\\"))
        return folder + "/global." + EncodeSharedName(name.substr(7));
    if (HasNamePrefix(name, "Local\\"))
        return folder + "/local." + EncodeSharedName(name.substr(6));
    return folder + "/local." + EncodeSharedName(name);
}

// Creators serialise on one guard file, so that the test for other holders and the change from the
// exclusive probe to the shared hold (which flock does not make atomically) are one step.
class SharedNameGuard {
public:
    explicit SharedNameGuard(const std::string& folder)
        : fd_(open((folder + "/.guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        if (fd_ >= 0 && !FlockRetrying(fd_, LOCK_EX)) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~SharedNameGuard()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool Held() const { return fd_ >= 0; }

private:
    int fd_;
};

int HoldNameFile(const std::string& name, bool createWhenNew, bool* existed)
{
    *existed = false;
    const std::string folder = SharedNameFolder();
    if (folder.empty())
        return -1;
    SharedNameGuard guard(folder);
    if (!guard.Held())
        return -1;
    const std::string path = SharedNamePath(folder, name);
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (createWhenNew ? O_CREAT : 0), 0600);
    if (fd < 0)
        return -1;
    // Another holder keeps a shared lock, so the exclusive probe fails exactly while one lives.
    if (FlockRetrying(fd, LOCK_EX | LOCK_NB)) {
        if (!createWhenNew) {
            close(fd);
            return -1;
        }
    } else if (errno == EWOULDBLOCK) {
        *existed = true;
    } else {
        close(fd);
        return -1;
    }
    if (!FlockRetrying(fd, LOCK_SH)) {
        close(fd);
        *existed = false;
        return -1;
    }
    return fd;
}

// Takes the shared lock on the name's file for this process; `existed` tells whether another process
// held it already. The descriptor to close when the process lets the name go, or -1 when the runtime
// folder cannot be used (the name is then known to this process only).
int HoldSharedName(const std::string& name, bool* existed)
{
    return HoldNameFile(name, true, existed);
}

// As HoldSharedName, only when another process holds the name; else -1 and nothing is created.
int JoinSharedName(const std::string& name)
{
    bool existed = false;
    return HoldNameFile(name, false, &existed);
}

// Every live mutex, so that a thread's end can abandon the ones it still owns.
struct MutexRegistry {
    std::mutex lock;  // taken after the layer lock, never before
    std::set<MutexObject*> all;
};
MutexRegistry& Mutexes() {
    static MutexRegistry* registry = new MutexRegistry;
    return *registry;
}

// Named objects: a name maps to the live object while any handle holds it. Events and semaphores are
// process-local; a mutex name is also seen by the user's other processes (shared_names.h).
struct NameTable {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<KernelObject>> objects;
};
NameTable& Names() {
    static NameTable* table = new NameTable;
    return *table;
}

// "Local\" names the session's namespace, which unprefixed names are in too.
std::string NameKey(LPCSTR name) {
    std::string key(name);
    if (key.compare(0, 6, "Local\\") == 0) key.erase(0, 6);
    return key;
}

// Creates a named object or opens the existing one of the same kind (setting ERROR_ALREADY_EXISTS);
// a name held by an object of another kind fails with ERROR_INVALID_HANDLE, as on the original platform.
template <typename T, typename Make>
HANDLE CreateNamed(LPCSTR name, Make make) {
    if (name == nullptr || *name == '\0') {
        SetLastError(ERROR_SUCCESS);
        return InsertHandle(make());
    }
    NameTable& t = Names();
    std::lock_guard<std::mutex> guard(t.lock);
    auto& slot = t.objects[NameKey(name)];
    if (auto existing = slot.lock()) {
        if (!std::dynamic_pointer_cast<T>(existing)) return FailWith(ERROR_INVALID_HANDLE, HANDLE{nullptr});
        SetLastError(ERROR_ALREADY_EXISTS);
        return InsertHandle(existing);
    }
    std::shared_ptr<KernelObject> created = make();
    slot = created;
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(created);
}

template <typename T>
HANDLE OpenNamed(LPCSTR name) {
    if (name == nullptr) return FailWith(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
    NameTable& t = Names();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(NameKey(name));
    std::shared_ptr<KernelObject> existing = it == t.objects.end() ? nullptr : it->second.lock();
    if (!existing) return FailWith(ERROR_FILE_NOT_FOUND, HANDLE{nullptr});
    if (!std::dynamic_pointer_cast<T>(existing)) return FailWith(ERROR_INVALID_HANDLE, HANDLE{nullptr});
    return InsertHandle(existing);
}

}  // namespace

bool SemaphoreObject::ReleaseLocked(LONG n, LONG* previous) {
    if (n <= 0 || n > maximum_ - count_) return false;
    if (previous != nullptr) *previous = count_;
    count_ += n;
    return true;
}

MutexObject::MutexObject() {
    std::lock_guard<std::mutex> guard(Mutexes().lock);
    Mutexes().all.insert(this);
}

MutexObject::~MutexObject() {
    {
        std::lock_guard<std::mutex> guard(Mutexes().lock);
        Mutexes().all.erase(this);
    }
    if (sharedName_ >= 0) close(sharedName_);
}

bool MutexObject::ConsumeWait(DWORD threadId) {
    if (owner_ == threadId) {
        ++recursion_;
        return false;
    }
    owner_ = threadId;
    recursion_ = 1;
    const bool wasAbandoned = abandoned_;
    abandoned_ = false;
    return wasAbandoned;
}

bool MutexObject::ReleaseLocked(DWORD threadId) {
    if (owner_ != threadId || recursion_ == 0) return false;
    if (--recursion_ == 0) owner_ = 0;
    return true;
}

void MutexObject::AbandonIfOwnedByLocked(DWORD threadId) {
    if (owner_ != threadId) return;
    owner_ = 0;
    recursion_ = 0;
    abandoned_ = true;
}

void AbandonMutexesLocked(ThreadState& self) {
    std::lock_guard<std::mutex> guard(Mutexes().lock);
    for (MutexObject* mutex : Mutexes().all) mutex->AbandonIfOwnedByLocked(self.id);
}

}  // namespace platform::kernel

using namespace platform::kernel;
using platform::FailWith;

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    return CreateNamed<EventObject>(
        name, [&] { return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE); });
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) { return OpenNamed<EventObject>(name); }

namespace {
BOOL ChangeEvent(HANDLE handle, bool signalled, bool pulse) {
    auto event = LookupHandleAs<EventObject>(handle);
    if (!event) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    {
        std::lock_guard<std::mutex> guard(LayerMutex());
        event->SetLocked(signalled);
        if (pulse) {
            SatisfyBlockedWaitsLocked(*event);
            event->SetLocked(false);
        }
    }
    NotifyObjectWaiters(*event);
    return TRUE;
}
}  // namespace

BOOL SetEvent(HANDLE event) { return ChangeEvent(event, true, false); }
BOOL ResetEvent(HANDLE event) { return ChangeEvent(event, false, false); }
BOOL PulseEvent(HANDLE event) { return ChangeEvent(event, true, true); }

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    const DWORD self = GetCurrentThreadId();
    bool created = false;
    bool elsewhere = false;
    HANDLE handle = CreateNamed<MutexObject>(name, [&] {
        created = true;
        auto mutex = std::make_shared<MutexObject>();
        if (name != nullptr && *name != '\0') mutex->KeepSharedName(HoldSharedName(name, &elsewhere));
        return mutex;
    });
    if (handle == nullptr) return nullptr;
    if (elsewhere) {
        // The name was another process's first: this process opened it, and an initial owner is ignored.
        SetLastError(ERROR_ALREADY_EXISTS);
    } else if (created && initialOwner) {
        const DWORD error = GetLastError();
        auto mutex = LookupHandleAs<MutexObject>(handle);
        std::lock_guard<std::mutex> guard(LayerMutex());
        mutex->ConsumeWait(self);
        SetLastError(error);
    }
    return handle;
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
    HANDLE handle = OpenNamed<MutexObject>(name);
    if (handle != nullptr || name == nullptr || GetLastError() != ERROR_FILE_NOT_FOUND) return handle;
    // Held by another process only: this process opens it too.
    const int fd = JoinSharedName(name);
    if (fd < 0) return FailWith(ERROR_FILE_NOT_FOUND, HANDLE{nullptr});
    bool created = false;
    handle = CreateNamed<MutexObject>(name, [&] {
        created = true;
        auto mutex = std::make_shared<MutexObject>();
        mutex->KeepSharedName(fd);
        return mutex;
    });
    if (!created) close(fd);  // a thread of this process created it meanwhile
    if (handle != nullptr) SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseMutex(HANDLE handle) {
    auto mutex = LookupHandleAs<MutexObject>(handle);
    if (!mutex) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    const DWORD self = GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> guard(LayerMutex());
        if (!mutex->ReleaseLocked(self)) return FailWith(ERROR_NOT_OWNER, FALSE);
    }
    NotifyObjectWaiters(*mutex);
    return TRUE;
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        return FailWith(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
    }
    return CreateNamed<SemaphoreObject>(
        name, [&] { return std::make_shared<SemaphoreObject>(initialCount, maximumCount); });
}

BOOL ReleaseSemaphore(HANDLE handle, LONG releaseCount, LONG* previousCount) {
    auto semaphore = LookupHandleAs<SemaphoreObject>(handle);
    if (!semaphore) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    {
        std::lock_guard<std::mutex> guard(LayerMutex());
        if (!semaphore->ReleaseLocked(releaseCount, previousCount)) return FailWith(ERROR_TOO_MANY_POSTS, FALSE);
    }
    NotifyObjectWaiters(*semaphore);
    return TRUE;
}

void InitializeCriticalSection(CRITICAL_SECTION* section) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->Mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    section->OwningThread = 0;
    section->RecursionCount = 0;
}

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD) {
    InitializeCriticalSection(section);
    return TRUE;
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
    WaitPoint();
    pthread_mutex_lock(&section->Mutex);
    section->OwningThread = GetCurrentThreadId();
    ++section->RecursionCount;
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
    if (pthread_mutex_trylock(&section->Mutex) != 0) return FALSE;
    section->OwningThread = GetCurrentThreadId();
    ++section->RecursionCount;
    return TRUE;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
    if (section->OwningThread != GetCurrentThreadId()) return;  // leaving a section not entered is a no-op
    if (--section->RecursionCount == 0) section->OwningThread = 0;
    pthread_mutex_unlock(&section->Mutex);
}

void DeleteCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_destroy(&section->Mutex); }
