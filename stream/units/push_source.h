// The first unit of the pushed-PCM graph. It has no thread: an outside producer writes 16-bit PCM into
// its output ring through three entry points that SetParam hands out (ids 32000-32003), from one thread
// of its own, while the unit runs.
#pragma once

#include <atomic>
#include <cstdint>

#include "stream/engine/aspu.h"

// Producer results.
constexpr int32_t kAspPushDone = 0;
constexpr int32_t kAspPushDidNotFit = static_cast<int32_t>(0xFFF20001u);
constexpr int32_t kAspPushShort = static_cast<int32_t>(0xFFF20002u);
constexpr int32_t kAspPushNoSize = static_cast<int32_t>(0xFFF20005u);
constexpr int32_t kAspPushNormalEnd = static_cast<int32_t>(0xFFF20006u);
constexpr int32_t kAspPushNotRunning = static_cast<int32_t>(0xFFF2000Au);

using AspPushWriteFn = int32_t (*)(void* context, const void* data, int length);
using AspPushQueryFreeFn = int32_t (*)(void* context, int* size);
using AspPushEndFn = int32_t (*)(void* context, int32_t code);

int32_t AspPushWrite(void* context, const void* data, int length);
int32_t AspPushQueryFree(void* context, int* size);
int32_t AspPushEnd(void* context, int32_t code);

class CAspuPushSource : public CAspu {
public:
    // How long End waits for the converter to let go of the pushed data.
    static constexpr uint32_t kDrainWaitMs = 3000;

    int Open() override;
    int Close() override;
    int Start() override;
    int End() override;
    int Pause() override;
    int Resume() override;
    // ids 32000-32003: the addresses of variables that receive the write, room and end entry points
    // and the context to pass them.
    int SetParam(int count, const int ids[], void* values[]) override;
    int Type() const override { return kAspuPushSource; }
    const char* ClassName() const override { return "CAspuPushSource"; }

    int State() const { return state_.load(); }

private:
    friend int32_t AspPushWrite(void*, const void*, int);
    friend int32_t AspPushQueryFree(void*, int*);
    friend int32_t AspPushEnd(void*, int32_t);

    std::atomic<int> state_{kAspuClosed};
};
