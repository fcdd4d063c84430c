// Internal: the layer's record of one thread, shared by the thread and wait code.
#pragma once

#include <pthread.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/kernel/handles.h"
#include "platform/kernel/wait.h"

namespace platform::kernel {

// Fields marked "layer" are guarded by the layer lock.
struct ThreadState {
    DWORD id = 0;
    std::atomic<int> suspendCount{0};  // changed under the layer lock; WaitPoint reads it without
    bool parked = false;      // layer
    bool blocked = false;     // layer; blocked in a wait, looking again at each change
    bool exited = false;      // layer
    bool watching = false;    // layer; inside WaitUntilQuiet, waiting for the others
    DWORD exitCode = 259;     // layer; STILL_ACTIVE until the thread ends
    int priority = 0;         // layer
    uint64_t wakeUps = 0;     // layer; times a blocked wait woke to look at its objects again
    ThreadWaitHook* hook = nullptr;                     // only the thread itself changes it
    pthread_t native{};
    bool nativeKnown = false;
};

class ThreadObject : public KernelObject {
public:
    explicit ThreadObject(std::shared_ptr<ThreadState> state) : state_(std::move(state)) {}
    bool IsWaitable() const override { return true; }
    bool IsSignalled(DWORD) const override { return state_->exited; }
    ThreadState& State() { return *state_; }

private:
    std::shared_ptr<ThreadState> state_;
};

ThreadState& CurrentThreadState();
// Layer: the threads the layer started that have not ended yet.
std::vector<std::shared_ptr<ThreadObject>>& StartedThreadsLocked();
// Layer: the thread can do nothing until the clock moves (parked, ended, watching, or blocked in a wait
// that none of its objects, inputs or sent messages can end now).
bool ThreadQuietLocked(const ThreadState& thread);
// Blocks, with the layer lock held in `lock`, while the thread is suspended.
void ParkWhileSuspendedLocked(std::unique_lock<std::mutex>& lock, ThreadState& self);
// Blocks, with the layer lock held in `lock`, until the next NotifyWaiters() or park.
void WaitForLayerChangeLocked(std::unique_lock<std::mutex>& lock);
// Under the layer lock: gives up every mutex the ending thread still owns, marking them abandoned.
void AbandonMutexesLocked(ThreadState& self);

}  // namespace platform::kernel
