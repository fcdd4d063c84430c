// The last unit of every playback graph: plays the 16-bit PCM of its input through the wave-out device.
// Its worker owns the device and runs a thread-message loop; every operation posts a command to it and
// waits until the command is done. Two 88200-byte blocks circulate: the device's callback refills the
// block it returns and hands it back to the worker, which queues it again. A periodic timer reports the
// play position; the end of playback is reported at the tick after the last block came back.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/types.h"
#include "platform/wave/wave.h"
#include "stream/engine/aspu.h"

class CAspuWaveOut : public CAspu {
public:
    static constexpr DWORD kBlockBytes = 88200;
    static constexpr int kBlocks = 4;  // blocks 0 and 1 circulate
    // How long an operation waits for its command.
    static constexpr DWORD kCommandWaitMs = 30000;

    enum PlayState : int {
        kIdle = 10,
        kWriteFailed = 20,
        kPriming = 30,
        kPlaying = 40,
        kInputEnded = 50,
        kAllPlayed = 60,
        kPaused = 70,
    };

    CAspuWaveOut();
    ~CAspuWaveOut() override;

    int Open() override;
    int Close() override;
    bool Retire() override;
    int Start() override;
    int End() override;
    int Pause() override;
    int Resume() override;
    // 4000 channels, 4001 rate, 4002 bits, 4003 position interval (ms), 4004 position offset (ms).
    int SetParam(int count, const int ids[], void* values[]) override;
    int Type() const override { return kAspuWaveOut; }
    const char* ClassName() const override { return "CAspuWaveOut"; }

    int GetPlayState() const { return playState_.load(); }
    // Test aid: returns once the worker has carried out every command posted before this call.
    bool SyncWithWorker() { return thread_ && Run(kSync); }
    // The position a device answer gives, in ms from the start of the track.
    static int PositionMs(const MMTIME& time, int offset, int rate, int bits, int channels);

private:
    enum Command : UINT {
        kAllocate = 10000,
        kClose = 10010,
        kOpenStart = 10020,
        kStop = 10030,
        kPauseDevice = 10040,
        kResumeDevice = 10050,
        kTick = 10070,
        kQueueBlock = 10080,
        kSync = 10090,
    };

    static DWORD ThreadMain(void* self);  // AspuWaveOutThreadFunc
    static void DeviceCallback(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);
    static void TimerCallback(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

    void WorkerLoop();
    // Posts a command and waits for its done signal, one caller at a time; false when it could not be
    // posted or timed out.
    bool Run(Command command);
    void Allocate();
    void FreeBlocks();
    void OpenAndStart();
    void Stop(bool reportFailure);
    void Tick();
    void QueueBlock(WAVEHDR* header);
    void Queue(WAVEHDR* header);
    // Fills a block from the input; false when an End stopped the fill (the block is not used).
    bool Fill(WAVEHDR* header);
    void Report(WAVEHDR* header) { ReportStatus(kAspuStatusBlockQueued, header); }
    bool AnyQueued() const;
    void ClearBlock(WAVEHDR* header);
    // Sets the play state unless an End has set it to idle meanwhile.
    void SetPlayStateUnlessIdle(int state);

    HANDLE event_ = nullptr;
    HANDLE runLock_ = nullptr;  // mutex: held by the caller whose command runs
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    std::atomic<int> ready_{100};
    std::atomic<int> errorFlag_{0};
    std::atomic<int> playState_{kIdle};
    std::atomic<bool> inputEnded_{false};
    std::atomic<int> inTransit_{0};  // refilled blocks posted to the worker and not yet queued
    int channels_ = 2;
    int rate_ = 44100;
    int bits_ = 16;
    int interval_ = 200;
    int offset_ = 0;
    UINT timer_ = 0;
    HWAVEOUT device_ = nullptr;
    WAVEHDR* blocks_[kBlocks] = {};
    int position_ = 0;  // what the last position report points to
    bool stuck_ = false;
};
