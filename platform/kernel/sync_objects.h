// Internal: the waitable objects of the synchronisation calls. State is guarded by the layer lock.
#pragma once

#include "platform/kernel/handles.h"

namespace platform::kernel {

class EventObject : public KernelObject {
public:
    EventObject(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}
    bool IsWaitable() const override { return true; }
    bool IsSignalled(DWORD) const override { return signalled_; }
    bool ConsumeWait(DWORD) override {
        if (!manualReset_) signalled_ = false;
        return false;
    }
    void SetLocked(bool signalled) { signalled_ = signalled; }

private:
    bool manualReset_;
    bool signalled_;
};

class SemaphoreObject : public KernelObject {
public:
    SemaphoreObject(LONG count, LONG maximum) : count_(count), maximum_(maximum) {}
    bool IsWaitable() const override { return true; }
    bool IsSignalled(DWORD) const override { return count_ > 0; }
    bool ConsumeWait(DWORD) override {
        --count_;
        return false;
    }
    // False when the release would pass the maximum.
    bool ReleaseLocked(LONG n, LONG* previous);

private:
    LONG count_;
    LONG maximum_;
};

class MutexObject : public KernelObject {
public:
    MutexObject();
    ~MutexObject() override;
    bool IsWaitable() const override { return true; }
    bool IsSignalled(DWORD threadId) const override { return owner_ == 0 || owner_ == threadId; }
    bool ConsumeWait(DWORD threadId) override;
    // False when the calling thread does not own the mutex.
    bool ReleaseLocked(DWORD threadId);
    // Under the layer lock: called for a thread that ends while it owns the mutex.
    void AbandonIfOwnedByLocked(DWORD threadId);
    // The lock file that shows the mutex's name to the user's other processes, closed with the mutex.
    void KeepSharedName(int fd) { sharedName_ = fd; }

private:
    DWORD owner_ = 0;
    LONG recursion_ = 0;
    bool abandoned_ = false;
    int sharedName_ = -1;
};

}  // namespace platform::kernel
