// Events, mutexes, semaphores (named ones share a process-wide name table), critical sections and the
// interlocked operations.
#pragma once

#include <pthread.h>

#include "platform/kernel/threads.h"
#include "platform/kernel/wait.h"

// Offers two families of synchronisation. Events, mutexes and semaphores live behind handles:
// create or open one, wait on it, then set or release it to wake waiters, and close the handle at
// the end. Critical sections and the interlocked calls work directly on the caller's memory, so
// they have no handle to wait on or close.
constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD EVENT_ALL_ACCESS = 0x1F0003;
// The open calls ignore their access argument, so an event opened with this alone can still be
// waited on.
constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
constexpr DWORD MUTEX_ALL_ACCESS = 0x1F0001;
constexpr DWORD SEMAPHORE_ALL_ACCESS = 0x1F0003;

// A null or empty name makes an unnamed event. If the name already has an event, both state
// arguments are ignored.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES a, BOOL manualReset, BOOL initialState, LPCSTR name) {
    return CreateEventA(a, manualReset, initialState, name);
}
HANDLE OpenEventA(DWORD access, BOOL inherit, LPCSTR name);
inline HANDLE OpenEvent(DWORD access, BOOL inherit, LPCSTR name) { return OpenEventA(access, inherit, name); }
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Releases the threads waiting now (one for an auto-reset event) and leaves the event reset.
BOOL PulseEvent(HANDLE event);

// `initialOwner` counts only when the mutex is new; after ERROR_ALREADY_EXISTS the caller must
// wait to own it.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
inline HANDLE CreateMutex(LPSECURITY_ATTRIBUTES a, BOOL initialOwner, LPCSTR name) {
    return CreateMutexA(a, initialOwner, name);
}
HANDLE OpenMutexA(DWORD access, BOOL inherit, LPCSTR name);
inline HANDLE OpenMutex(DWORD access, BOOL inherit, LPCSTR name) { return OpenMutexA(access, inherit, name); }
// Ownership is counted: a thread that waited twice must release twice.
BOOL ReleaseMutex(HANDLE mutex);

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
inline HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES a, LONG initialCount, LONG maximumCount, LPCSTR name) {
    return CreateSemaphoreA(a, initialCount, maximumCount, name);
}
// All or nothing: at count 2 of maximum 3, releasing 2 fails, and neither the count nor
// `previousCount` changes.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

// A recursive lock owned by a thread. Entering is a wait point for SuspendThread.
struct CRITICAL_SECTION {
    pthread_mutex_t Mutex;
    DWORD OwningThread;
    // Entries not yet left; the owner is cleared when this returns to 0.
    LONG RecursionCount;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(CRITICAL_SECTION* section);
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD spinCount);
void EnterCriticalSection(CRITICAL_SECTION* section);
// Never parks a suspended thread, unlike EnterCriticalSection.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);

inline LONG InterlockedIncrement(volatile LONG* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(volatile LONG* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(volatile LONG* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
// Returns the value before the addition: 5 plus 3 stores 8 and returns 5, whereas
// InterlockedIncrement returns the new value.
inline LONG InterlockedExchangeAdd(volatile LONG* target, LONG value) {
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
    // On a mismatch the builtin writes the current value into `comparand`: target 7 against
    // comparand 5 stays 7 and returns 7. On a match `comparand` already equals the old value.
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
