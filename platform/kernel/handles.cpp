/*
 * Maps handle values to shared kernel objects behind a single lock. InsertHandle stores a
 * reference, LookupHandle hands out a further one that outlives a concurrent close, and
 * RemoveHandle drops the table's own. The API calls below turn those results into BOOL and a last
 * error.
 */
#include "platform/kernel/handles.h"

#include <unistd.h>

#include <mutex>
#include <unordered_map>

#include "platform/kernel/threads.h"

namespace platform::kernel {
namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Where the next search starts. It moves on past each value given out, so a closed handle's
    // value is not reused until the search wraps round.
    uintptr_t next = 0x100;
};

// Deliberately never destroyed: threads may close handles while the process exits.
HandleTable& Table() {
    static HandleTable* table = new HandleTable;
    return *table;
}

constexpr uintptr_t kCurrentProcess = static_cast<uintptr_t>(-1);
constexpr uintptr_t kCurrentThread = static_cast<uintptr_t>(-2);

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    uintptr_t value = t.next;
    // Values run 0x100, 0x104, 0x108 and so on. Past the highest multiple of 4 the sum wraps to 0,
    // which is refused because it would read as a NULL handle.
    while (t.objects.count(value) != 0 || value == 0 || value >= kCurrentThread) {
        value = (value + 4 < kCurrentThread) ? value + 4 : 0x100;
    }
    t.next = value + 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    auto value = reinterpret_cast<uintptr_t>(handle);
    // Resolved before the table lock is taken, as this value has no entry there.
    if (value == kCurrentThread) return CurrentThreadObject();
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(value);
    return it == t.objects.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle) {
    // Declared outside the locked block so that a last reference dies after the unlock; a
    // destructor that closed another handle would otherwise deadlock on the table lock.
    std::shared_ptr<KernelObject> doomed;
    HandleTable& t = Table();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.objects.end()) return false;
        doomed = std::move(it->second);
        t.objects.erase(it);
    }
    return true;
}

}  // namespace platform::kernel

using namespace platform::kernel;

BOOL CloseHandle(HANDLE handle) {
    if (!RemoveHandle(handle)) return platform::FailWith(ERROR_INVALID_HANDLE, FALSE);
    return TRUE;
}

BOOL GetProcessHandleCount(HANDLE process, DWORD* count) {
    if (reinterpret_cast<uintptr_t>(process) != kCurrentProcess || count == nullptr)
        return platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    *count = static_cast<DWORD>(t.objects.size());
    return TRUE;
}

// Both handles share one object and its state. Duplicating the thread pseudo handle yields a real
// handle that other threads can use. With a null `target` and DUPLICATE_CLOSE_SOURCE the call just
// closes the source.
BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, HANDLE* target, DWORD, BOOL, DWORD options) {
    auto object = LookupHandle(source);
    if (!object) return platform::FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (target != nullptr) *target = InsertHandle(object);
    if ((options & DUPLICATE_CLOSE_SOURCE) != 0) RemoveHandle(source);
    return TRUE;
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(kCurrentProcess); }
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(kCurrentThread); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
