/*
 * Blocks threads until objects are signalled, input arrives or time runs out, and wakes them to
 * look again. WaitForHandles turns handles into objects; WaitForObjects lists a WaitRecord from
 * its own stack and then loops: park if suspended, try the objects, run sent work, check for
 * input, check the deadline, sleep. One mutex guards the list of records and the flags that tell
 * whether a thread is blocked or parked. The notify functions clear a waiter's blocked flag under
 * that mutex before they wake its slot, which lets WaitUntilQuiet tell an idle thread from one
 * about to look again.
 */
#include "platform/kernel/wait.h"

#include <sched.h>

#include <algorithm>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/kernel/quiet.h"
#include "platform/kernel/thread_state.h"
#include "platform/kernel/threads.h"

namespace platform::kernel {
namespace {

// A wait in progress, listed so that PulseEvent can end the waits it alone satisfies.
struct WaitRecord {
    ThreadState* thread;
    std::span<const std::shared_ptr<KernelObject>> objects;
    bool waitAll;
    const WaitOptions* options = nullptr;
    ThreadWaitHook* hook = nullptr;
    uint64_t deadline = UINT64_MAX;
    // Set by the waiting thread itself or, through SatisfyBlockedWaitsLocked, by another one. From
    // then on the result is fixed and the objects must not be consumed again.
    bool done = false;
    DWORD result = WAIT_FAILED;
};

// Each blocked thread sleeps on the wake slot of its id, so that a signal wakes only the threads whose
// waits name the object; threads that share a slot merely look again. Watchers of thread states (parked,
// blocked, ended) sleep on their own variable.
constexpr size_t kWakeSlots = 64;

struct WaitState {
    std::mutex lock;
    std::condition_variable slots[kWakeSlots];
    std::condition_variable watchers;
    std::vector<WaitRecord*> active;
};

WaitState& State() {
    static WaitState* state = new WaitState;  // never destroyed: threads may wait while the process exits
    return *state;
}

// Ids go up by 4, so id 260 gives 65 % 64 = 1 and 264 gives 2; id 516 comes round to slot 1 again.
size_t WakeSlotOf(const ThreadState& thread) { return (thread.id / 4) % kWakeSlots; }
std::condition_variable& WakeSlot(const ThreadState& thread) { return State().slots[WakeSlotOf(thread)]; }

bool TrySatisfyLocked(WaitRecord& record) {
    const DWORD tid = record.thread->id;
    const auto& objects = record.objects;
    if (objects.empty()) return false;
    if (record.waitAll) {
        // Every object is looked at before one is taken: consuming some and then finding another
        // unsignalled would leave the wait holding part of its set.
        for (const auto& object : objects) {
            if (!object->IsSignalled(tid)) return false;
        }
        DWORD result = WAIT_OBJECT_0;
        for (size_t i = 0; i < objects.size(); ++i) {
            // ConsumeWait stands first in the condition so that it runs for every object. The
            // lowest abandoned index is reported: with objects 1 and 2 abandoned the answer is
            // 0x81.
            if (objects[i]->ConsumeWait(tid) && result == WAIT_OBJECT_0) {
                result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
            }
        }
        record.result = result;
        record.done = true;
        return true;
    }
    // The lowest signalled index wins and only that object is consumed: with 1 and 3 signalled the
    // answer is 1, and 3 is left untouched.
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->IsSignalled(tid)) {
            const bool abandoned = objects[i]->ConsumeWait(tid);
            record.result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
            record.done = true;
            return true;
        }
    }
    return false;
}

}  // namespace

std::mutex& LayerMutex() { return State().lock; }

void NotifyWaiters() {
    WaitState& s = State();
    // Taking the lock orders this wake after any waiter's last look at its objects. Each waiter counts
    // as running again until it has looked: WaitUntilThreadBlocked then sees a thread blocked only
    // after it has taken in this change (a clock advance, a signal), not before.
    {
        std::lock_guard<std::mutex> guard(s.lock);
        for (WaitRecord* record : s.active) record->thread->blocked = false;
    }
    // A slot nobody sleeps on costs a look at its waiter count, no system call.
    for (auto& slot : s.slots) slot.notify_all();
    s.watchers.notify_all();
}

void NotifyObjectWaiters(const KernelObject& object) {
    WaitState& s = State();
    std::bitset<kWakeSlots> wake;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        for (WaitRecord* record : s.active) {
            const bool involved = std::any_of(record->objects.begin(), record->objects.end(),
                                              [&](const auto& o) { return o.get() == &object; });
            if (!involved) continue;
            record->thread->blocked = false;
            wake.set(WakeSlotOf(*record->thread));
        }
    }
    // Woken after the lock is let go, so that the waiter does not run into it at once.
    for (size_t i = 0; i < kWakeSlots; ++i)
        if (wake.test(i)) s.slots[i].notify_all();
}

void NotifyThreadWaiters(DWORD threadId) {
    WaitState& s = State();
    size_t slot = kWakeSlots;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        for (WaitRecord* record : s.active) {
            if (record->thread->id != threadId) continue;
            record->thread->blocked = false;
            slot = WakeSlotOf(*record->thread);
        }
    }
    // A thread that is not waiting looks at its queue before it next waits (under the layer lock).
    if (slot == kWakeSlots) return;
    s.slots[slot].notify_all();
    s.watchers.notify_all();
}

void SetCurrentThreadWaitHook(ThreadWaitHook* hook) { CurrentThreadState().hook = hook; }

ThreadWaitHook* CurrentThreadWaitHook() { return CurrentThreadState().hook; }

// The caller holds the lock, which is given up while the thread sleeps. The count is tested again
// after each wake, because the slot may be shared and a wake need not mean a resume. Watchers are
// told once per parking, when the flag first turns true.
void ParkWhileSuspendedLocked(std::unique_lock<std::mutex>& lock, ThreadState& self) {
    WaitState& s = State();
    while (self.suspendCount.load() > 0) {
        if (!self.parked) {
            self.parked = true;
            s.watchers.notify_all();
        }
        WakeSlot(self).wait(lock);
    }
    self.parked = false;
}

void WaitForLayerChangeLocked(std::unique_lock<std::mutex>& lock) { State().watchers.wait(lock); }

void SatisfyBlockedWaitsLocked(KernelObject& object) {
    for (WaitRecord* record : State().active) {
        // A finished wait already has its result, and a suspended thread must not take a signal.
        // For the others the signal is consumed on the waiting thread's behalf; the caller still
        // has to wake that thread.
        if (record->done || record->thread->suspendCount.load() > 0) continue;
        const bool involved = std::any_of(record->objects.begin(), record->objects.end(),
                                          [&](const auto& o) { return o.get() == &object; });
        if (involved) TrySatisfyLocked(*record);
    }
}

namespace {

// Whether the wait would end if its thread looked now, without the clock moving.
bool WaitCanEndLocked(const WaitRecord& record) {
    // Follows the ways in which the loop in WaitForObjects stops sleeping, but consumes nothing. A
    // new way out of that loop belongs here too, or WaitUntilQuiet would count a thread as quiet
    // that is about to run.
    if (record.done) return true;
    const DWORD tid = record.thread->id;
    const auto signalled = [&](const auto& o) { return o->IsSignalled(tid); };
    if (!record.objects.empty() &&
        (record.waitAll ? std::all_of(record.objects.begin(), record.objects.end(), signalled)
                        : std::any_of(record.objects.begin(), record.objects.end(), signalled)))
        return true;
    ThreadWaitHook* hook = record.hook;
    if (hook != nullptr && record.options->runSentWork && hook->HasSentWork()) return true;
    if (hook != nullptr && record.options->wakeMask != 0 && hook->HasInput(record.options->wakeMask)) return true;
    return clock::NowMs() >= record.deadline;
}

}  // namespace

bool ThreadQuietLocked(const ThreadState& thread) {
    if (thread.exited || thread.watching) return true;
    // Parked and still suspended; a thread resumed but yet to run is still marked parked.
    if (thread.parked) return thread.suspendCount.load() > 0;
    if (!thread.blocked) return false;
    // Being asleep is not enough: an object may be signalled, or the deadline passed, before the
    // thread has woken to see it.
    for (const WaitRecord* record : State().active)
        if (record->thread == &thread) return !WaitCanEndLocked(*record);
    return false;
}

// Answers true once the started threads and the named ones are all quiet, the caller left out, and
// false if stop is set first. Handles that name no thread are skipped. The stop flag is read only
// between sleeps, so whoever sets it must also wake the watchers, as NotifyWaiters does.
bool WaitUntilQuiet(std::span<const HANDLE> others, const std::atomic<bool>* stop) {
    std::vector<std::shared_ptr<ThreadObject>> named;
    for (HANDLE h : others)
        if (auto object = LookupHandleAs<ThreadObject>(h)) named.push_back(std::move(object));
    ThreadState& self = CurrentThreadState();
    std::unique_lock<std::mutex> lock(State().lock);
    self.watching = true;
    // Watchers of one another (two movers) count each other as quiet.
    State().watchers.notify_all();
    const auto quiet = [&](const std::shared_ptr<ThreadObject>& t) {
        return &t->State() == &self || ThreadQuietLocked(t->State());
    };
    bool reached = false;
    while (stop == nullptr || !stop->load()) {
        const auto& started = StartedThreadsLocked();
        reached = std::all_of(started.begin(), started.end(), quiet) && std::all_of(named.begin(), named.end(), quiet);
        if (reached) break;
        WaitForLayerChangeLocked(lock);
    }
    self.watching = false;
    return reached;
}

DWORD WaitForObjects(std::span<const std::shared_ptr<KernelObject>> objects, const WaitOptions& options) {
    if (objects.size() > MAXIMUM_WAIT_OBJECTS) return FailWith(ERROR_INVALID_PARAMETER, WAIT_FAILED);
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i] || !objects[i]->IsWaitable()) return FailWith(ERROR_INVALID_HANDLE, WAIT_FAILED);
        if (options.waitAll) {
            // A wait for all would consume an object listed twice two times over, so it is
            // refused; a wait for any takes just one entry.
            for (size_t j = 0; j < i; ++j) {
                if (objects[j] == objects[i]) return FailWith(ERROR_INVALID_PARAMETER, WAIT_FAILED);
            }
        }
    }
    ThreadState& self = CurrentThreadState();
    ThreadWaitHook* hook = self.hook;
    const DWORD inputResult = WAIT_OBJECT_0 + static_cast<DWORD>(objects.size());
    // The earlier limit wins: at time 1000, a time-out of 50 with deadlineMs 1030 ends at 1030.
    // With both at their defaults the result is UINT64_MAX, which means no limit.
    const uint64_t deadline = std::min(
        options.timeoutMs == INFINITE ? UINT64_MAX : clock::NowMs() + options.timeoutMs, options.deadlineMs);

    WaitState& s = State();
    WaitRecord record{&self, objects, options.waitAll, &options, hook, deadline};
    std::unique_lock<std::mutex> lock(s.lock);
    s.active.push_back(&record);
    // Both cleanups are declared after the lock and so run before it is released: no other thread
    // can find a record whose stack frame is gone.
    struct Unlist {
        WaitState& s;
        WaitRecord* r;
        ~Unlist() { s.active.erase(std::find(s.active.begin(), s.active.end(), r)); }
    } unlist{s, &record};
    struct Unblock {
        ThreadState& t;
        ~Unblock() { t.blocked = false; }
    } unblock{self};

    for (;;) {
        // A wait that a pulse has already satisfied returns even when suspended, so its result is
        // not lost. Otherwise parking comes before the look at the objects, and a suspended thread
        // takes no signal.
        if (!record.done && self.suspendCount.load() > 0) {
            ParkWhileSuspendedLocked(lock, self);
            continue;
        }
        if (record.done || TrySatisfyLocked(record)) return record.result;
        if (hook != nullptr && options.runSentWork && hook->HasSentWork()) {
            // Sent work runs without the layer lock, so objects, input and suspension may all have
            // changed by its end; the loop therefore starts over.
            self.blocked = false;
            lock.unlock();
            hook->RunSentWork();
            lock.lock();
            continue;
        }
        if (hook != nullptr && options.wakeMask != 0 && hook->HasInput(options.wakeMask)) return inputResult;
        const uint64_t now = clock::NowMs();
        // Tested after the objects, so that a time-out of 0 still takes an object that is already
        // signalled.
        if (now >= deadline) return WAIT_TIMEOUT;
        if (!self.blocked) {
            self.blocked = true;
            s.watchers.notify_all();  // for WaitUntilThreadBlocked
        }
        std::condition_variable& wake = WakeSlot(self);
        if (clock::IsManual()) {
            // Real time says nothing about a manual deadline, so the thread sleeps until notified,
            // and whoever moves the clock has to notify.
            wake.wait(lock);
        } else {
            uint64_t until = deadline;
            if (hook != nullptr && options.wakeMask != 0) until = std::min(until, hook->NextDeadlineMs());
            // An unlimited wait must not reach wait_for, where so long a span could overflow when
            // added to the current time.
            if (until == UINT64_MAX) {
                wake.wait(lock);
            } else if (until > now) {
                wake.wait_for(lock, std::chrono::milliseconds(until - now));
            }
        }
        ++self.wakeUps;
    }
}

DWORD WaitForHandles(std::span<const HANDLE> handles, const WaitOptions& options) {
    if (handles.size() > MAXIMUM_WAIT_OBJECTS) return FailWith(ERROR_INVALID_PARAMETER, WAIT_FAILED);
    // These references keep the objects alive through the wait, even if a handle is closed
    // meanwhile.
    std::vector<std::shared_ptr<KernelObject>> objects;
    objects.reserve(handles.size());
    for (HANDLE h : handles) {
        auto object = LookupHandle(h);
        if (!object) return FailWith(ERROR_INVALID_HANDLE, WAIT_FAILED);
        objects.push_back(std::move(object));
    }
    return WaitForObjects(objects, options);
}

}  // namespace platform::kernel

using namespace platform::kernel;

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    WaitOptions options;
    options.timeoutMs = milliseconds;
    return WaitForHandles(std::span<const HANDLE>(&handle, 1), options);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || handles == nullptr) return platform::FailWith(ERROR_INVALID_PARAMETER, WAIT_FAILED);
    WaitOptions options;
    options.waitAll = waitAll != FALSE;
    options.timeoutMs = milliseconds;
    return WaitForHandles(std::span<const HANDLE>(handles, count), options);
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        // A zero sleep never enters WaitForObjects, where it would park, so it checks for a
        // suspension itself.
        WaitPoint();
        sched_yield();
        return;
    }
    WaitOptions options;
    options.timeoutMs = milliseconds;
    // With no objects and no wake mask, only the deadline can end this wait; INFINITE therefore
    // sleeps for good.
    WaitForObjects({}, options);
}

DWORD SleepEx(DWORD milliseconds, BOOL) {
    Sleep(milliseconds);
    return 0;
}
