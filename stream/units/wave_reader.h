// The first unit of the WAV conversion graph: copies the PCM of a WAV file, positioned by the caller at
// its first PCM byte, to its output in blocks and reports its progress in per mille on a timer.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "platform/types.h"
#include "stream/engine/aspu_worker.h"

class CAspuWaveReader : public CAspuWorkerUnit {
public:
    static constexpr uint32_t kBlockBytes = 51200;

    CAspuWaveReader();
    // 33000 the FILE* itself, 33001 the data size in bytes, 33002 the progress interval in ms.
    int SetParam(int count, const int ids[], void* values[]) override;
    int Type() const override { return kAspuWaveReader; }
    const char* ClassName() const override { return "CAspuWaveReader"; }

protected:
    void RunStream() override;

private:
    static void OnTimer(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
    void Fail(int code, int detail, unsigned timer);

    FILE* file_ = nullptr;
    uint32_t dataSize_ = 0;
    uint32_t interval_ = 1000;
    std::atomic<int> progress_{0};
};
