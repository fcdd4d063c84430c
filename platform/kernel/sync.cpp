#include "platform/kernel/sync.h"

#include <cerrno>
#include <map>
#include <set>
#include <string>

#include "platform/kernel/sync_objects.h"
#include "platform/kernel/thread_state.h"

namespace platform::kernel {
namespace {

// Every live mutex, so that a thread's end can abandon the ones it still owns.
struct MutexRegistry {
    std::mutex lock;  // taken after the layer lock, never before
    std::set<MutexObject*> all;
};
MutexRegistry& Mutexes() {
    static MutexRegistry* registry = new MutexRegistry;
    return *registry;
}

// Named objects are process-local: a name maps to the live object while any handle holds it.
struct NameTable {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<KernelObject>> objects;
};
NameTable& Names() {
    static NameTable* table = new NameTable;
    return *table;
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
    auto& slot = t.objects[name];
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
    auto it = t.objects.find(name);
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
    std::lock_guard<std::mutex> guard(Mutexes().lock);
    Mutexes().all.erase(this);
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
    NotifyWaiters();
    return TRUE;
}
}  // namespace

BOOL SetEvent(HANDLE event) { return ChangeEvent(event, true, false); }
BOOL ResetEvent(HANDLE event) { return ChangeEvent(event, false, false); }
BOOL PulseEvent(HANDLE event) { return ChangeEvent(event, true, true); }

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    const DWORD self = GetCurrentThreadId();
    bool created = false;
    HANDLE handle = CreateNamed<MutexObject>(name, [&] {
        created = true;
        return std::make_shared<MutexObject>();
    });
    if (handle != nullptr && created && initialOwner) {
        const DWORD error = GetLastError();
        auto mutex = LookupHandleAs<MutexObject>(handle);
        std::lock_guard<std::mutex> guard(LayerMutex());
        mutex->ConsumeWait(self);
        SetLastError(error);
    }
    return handle;
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) { return OpenNamed<MutexObject>(name); }

BOOL ReleaseMutex(HANDLE handle) {
    auto mutex = LookupHandleAs<MutexObject>(handle);
    if (!mutex) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    const DWORD self = GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> guard(LayerMutex());
        if (!mutex->ReleaseLocked(self)) return FailWith(ERROR_NOT_OWNER, FALSE);
    }
    NotifyWaiters();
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
    NotifyWaiters();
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
