// The analogue CD ripper: the source of the CD rip graph for read command 255. It has the drive play the
// range with its own audio play command over ASPI and records the sound card's wave-in input into its
// output ring as 16-bit PCM at 44.1 kHz stereo, in buffers of up to one second. Its work runs on a
// thread of its own with a message queue; one analogue rip runs at a time in a process.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/types.h"
#include "platform/wave/wave_in.h"
#include "stream/engine/aspu.h"

class CAspuAnaCDRipper : public CAspu {
public:
    static constexpr int kBuffers = 10;
    static constexpr DWORD kBufferBytes = 176400;   // one second of 44.1 kHz stereo 16-bit

    CAspuAnaCDRipper();
    ~CAspuAnaCDRipper() override;

    int Open() override;
    int Close() override;
    bool Retire() override;
    void AwaitThreadEnd() override;
    int Start() override;
    int End() override;
    int Pause() override;
    int Resume() override;
    int Seek() override;
    // 19000 adapter, 19001 target, 19004 first sector, 19005 last sector, 19006 progress period in ms.
    int SetParam(int count, const int ids[], void* values[]) override;
    int Type() const override { return kAspuAnaCDRipper; }
    const char* ClassName() const override { return "CAspuAnaCDRipper"; }

    HANDLE Thread() const { return thread_; }   // test aid

private:
    void ReleaseThread();
    // Waits for the thread's answer on the event; on time-out marks the thread as not answering,
    // reports it (the debugger line `failure`, then error 190) and answers false.
    bool AwaitAnswer(DWORD timeoutMs, const char* failure);
    static DWORD ThreadMain(void* self);
    static void CALLBACK_WaveIn(HWAVEIN device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);
    static void OnTimer(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
    bool StartAnaRip();
    void EndAnaRip();
    bool ReadAnaRip(WAVEHDR* header);
    bool PlayAudio(bool stop);
    bool OpenInputDevice();
    void CloseInputDevice();
    bool QueueHeader(WAVEHDR& header);
    void StopTimer();
    void FreeBuffers();

    int adapter_ = 0, target_ = 0;
    int firstSector_ = 0, lastSector_ = 0;
    int progressPeriod_ = 1000;
    HWAVEIN waveIn_ = nullptr;
    WAVEFORMATEX format_{};
    WAVEHDR headers_[kBuffers] = {};
    std::vector<std::vector<uint8_t>> buffers_;
    uint64_t bytesToRecord_ = 0;   // at the device's format
    uint64_t bytesQueued_ = 0;
    int buffersLeft_ = 0;
    int step_ = 0;
    UINT timer_ = 0;
    HANDLE event_ = nullptr;
    HANDLE closing_ = nullptr;   // set by Close: the thread's pauses end at once
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    bool stuck_ = false;   // the thread did not answer or end within its limit
    std::atomic<int> loop_{100};
    std::vector<uint8_t> widened_;
};
