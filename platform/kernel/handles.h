// Kernel objects and the process's handle table. Every service's objects (sync objects, threads, files,
// devices, message queues) derive from KernelObject and live in the one table, so CloseHandle,
// DuplicateHandle and the waits treat them alike.
#pragma once

#include <memory>

#include "platform/kernel/errors.h"
#include "platform/types.h"

constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x1;
constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;

BOOL CloseHandle(HANDLE handle);
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD access,
                     BOOL inherit, DWORD options);
// Pseudo handles, valid only in the calling thread, never in the table.
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();
DWORD GetCurrentProcessId();
// The handles open in the table (the current process only): what a leak check counts.
BOOL GetProcessHandleCount(HANDLE process, DWORD* count);

namespace platform::kernel {

class KernelObject {
public:
    KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;
    virtual ~KernelObject() = default;

    // Waitable objects answer true and implement the two calls below. Both are called with the layer
    // lock held (see wait.h), and must not block or take the layer lock again.
    virtual bool IsWaitable() const { return false; }
    // Would a wait by thread `threadId` be satisfied now?
    virtual bool IsSignalled(DWORD threadId) const {
        (void)threadId;
        return false;
    }
    // Takes what a satisfied wait takes (an auto-reset event's signal, a semaphore count, a mutex's
    // ownership). Returns true when the wait must report WAIT_ABANDONED.
    virtual bool ConsumeWait(DWORD threadId) {
        (void)threadId;
        return false;
    }
};

// Puts an object in the table; returns its new handle (never NULL or INVALID_HANDLE_VALUE).
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
// The object behind a handle, or null. The thread pseudo handle resolves to the calling thread.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <typename T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
// Removes a handle; the object dies with its last reference, outside the table lock.
bool RemoveHandle(HANDLE handle);

}  // namespace platform::kernel
