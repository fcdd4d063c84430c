// The one wait engine for every waitable object. All object state that a wait looks at is guarded by the
// layer lock; whoever changes such state calls NotifyWaiters() afterwards (with or without the lock held)
// so that blocked waits look again. Time-outs run on the layer clock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "platform/kernel/handles.h"

constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
void Sleep(DWORD milliseconds);
// No asynchronous procedure calls are queued by the layer, so an alertable sleep is a plain one.
DWORD SleepEx(DWORD milliseconds, BOOL alertable);

namespace platform::kernel {

// The layer lock. Hold it only briefly and never call out of the layer while holding it.
std::mutex& LayerMutex();
// Wakes every blocked wait so that it looks at its objects again.
void NotifyWaiters();
// Wakes only the blocked waits that name `object` (after a change of that object alone: a signal, a
// release); other waits keep sleeping. Called without the layer lock.
void NotifyObjectWaiters(const KernelObject& object);
// Wakes only the blocked wait of the thread `threadId` (after a change that only its own wait looks at:
// its message queue). Called without the layer lock.
void NotifyThreadWaiters(DWORD threadId);

// A thread's extra wake sources, installed by the messaging layer for a thread that has a message queue.
// HasInput and HasSentWork are called with the layer lock held: they may take the messaging layer's own
// lock (order: layer lock, then queue lock) but never the layer lock. After changing a queue, the
// messaging layer calls NotifyWaiters() once its own lock is released.
class ThreadWaitHook {
public:
    virtual ~ThreadWaitHook() = default;
    // Is there input of the kinds in `wakeMask` (the QS_* bits of MsgWaitForMultipleObjects)?
    virtual bool HasInput(DWORD wakeMask) = 0;
    // Has another thread sent a message that this thread must run while it waits?
    virtual bool HasSentWork() = 0;
    // Runs the sent messages; called without the layer lock.
    virtual void RunSentWork() = 0;
    // On the real clock: the tick time at which HasInput may turn true by itself (a timer falls due),
    // or UINT64_MAX. Under the manual clock timers are driven by clock listeners instead.
    virtual uint64_t NextDeadlineMs() { return UINT64_MAX; }
};
// Installs (or with null removes) the calling thread's hook; the caller keeps it alive until removed.
void SetCurrentThreadWaitHook(ThreadWaitHook* hook);
ThreadWaitHook* CurrentThreadWaitHook();

struct WaitOptions {
    bool waitAll = false;
    DWORD timeoutMs = INFINITE;
    // A time on the layer clock (NowMs) at which the wait times out at the latest. A thread that keeps to
    // a schedule waits for its next due time with it: a span worked out before the wait would be measured
    // again from whenever the thread got to it, so a clock moved in between would put the time off.
    uint64_t deadlineMs = UINT64_MAX;
    // Non-zero: the wait also ends, answering WAIT_OBJECT_0 + count, when the hook has such input.
    DWORD wakeMask = 0;
    // The wait runs messages sent to this thread while it waits (SendMessage and message waits).
    bool runSentWork = false;
};

// Waits for objects (they may be of any kind, mixed). Answers WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i,
// WAIT_OBJECT_0 + count for input, WAIT_TIMEOUT or WAIT_FAILED (with the last error set). A thread
// suspended by SuspendThread parks here until resumed.
DWORD WaitForObjects(std::span<const std::shared_ptr<KernelObject>> objects, const WaitOptions& options);

// The same, for handles.
DWORD WaitForHandles(std::span<const HANDLE> handles, const WaitOptions& options);

// Satisfies, under the layer lock, the waits now blocked that `object` alone can end (used by
// PulseEvent: the object is signalled only for the threads already waiting).
void SatisfyBlockedWaitsLocked(KernelObject& object);

}  // namespace platform::kernel
