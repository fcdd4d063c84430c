// Watches a registered card's SD_AUDIO folder for changes made by other programs: when the times of
// SD_AUDIO.PLM, SD_AUDIO.TKM or POB000.POM (or the folder's presence) differ from what the plug-in's own
// load or save recorded, the card's management information is loaded again and the host hears event 2
// once. The plug-in's own saves record the new times, so they cause no reload.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "card_device.h"
#include "platform/types.h"

namespace cardplug {

class ChangeWatcher {
public:
    // Called with the slot index after a reload, on the watcher thread, with the callback mutex held.
    using Notify = std::function<void(int slot)>;

    // Records the slot's current state and starts the thread; null when it cannot be started.
    static std::unique_ptr<ChangeWatcher> Start(int slot, Notify notify);
    // Stops the thread (at once, whatever it waits for).
    ~ChangeWatcher();

    HANDLE Thread() const { return thread_; }

private:
    ChangeWatcher() = default;
    static DWORD WINAPI ThreadMain(void* self);
    void Run();
    void RecordAndArm();

    int slot_ = -1;
    unsigned drive_ = 0;
    Notify notify_;
    HANDLE thread_ = nullptr;
    HANDLE stop_ = nullptr;
    HANDLE started_ = nullptr;
    HANDLE notification_ = INVALID_HANDLE_VALUE;
    HANDLE callbackMutex_ = nullptr;
    std::atomic<bool> running_{false};
};

} // namespace cardplug
