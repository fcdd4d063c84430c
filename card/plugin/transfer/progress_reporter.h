// The progress of a long card operation: a thread that calls the host's progress callback every 200 ms
// (on the layer's clock) with the process-wide counter scaled by its divisor plus the reporter's base
// percent, and once more with 100 when the operation stops it. Without a callback there is no thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "card_device.h"
#include "platform/types.h"

namespace cardplug {

class ProgressReporter {
public:
    // Report words 0, 1, 1 for transfers and 1, 1, 1 for picture operations. Sets the process counter to
    // 0 and the divisor to 1. 0, or 16 when the reporter or its thread cannot be made.
    static uint32_t Start(PD_ProgressCallback callback, uintptr_t user, uint32_t w1, uint32_t w2, uint32_t w3,
                          std::unique_ptr<ProgressReporter>* out);
    // Frees the reporter; a running thread is stopped without a final report.
    ~ProgressReporter();

    // A phase of the operation from `start` to `end` percent; divisor 0.6 for mode 0, 2.0 for mode 1,
    // else 1.0. The base rises to `start` when it is below it and a callback is set.
    void SetPhase(uint32_t w1, uint32_t w2, uint32_t w3, uint8_t start, uint8_t end, int mode);
    // The share of the current phase done: base = start + (end - start) * percent / 100.
    void PhaseDone(unsigned percent);
    // Stops the thread and reports 100 once more.
    void Stop();

    unsigned Base() const { return base_; }

    // The process-wide counter that the operations raise.
    static void AddToCounter(uint32_t amount);
    static uint32_t Counter();
    // The percent the thread reports now.
    unsigned CurrentPercent() const;

private:
    ProgressReporter() = default;
    static DWORD WINAPI ThreadMain(void* self);
    void Join();

    PD_ProgressCallback callback_ = nullptr;
    uintptr_t user_ = 0;
    std::atomic<uint32_t> words_[3] = {0, 1, 1};
    std::atomic<uint8_t> base_{0};
    uint8_t phaseStart_ = 0, phaseEnd_ = 100;
    std::atomic<bool> run_{false};
    HANDLE thread_ = nullptr;
    HANDLE stop_ = nullptr;
};

} // namespace cardplug
