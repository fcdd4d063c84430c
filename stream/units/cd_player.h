// The CD player unit: the whole CD play graph. It plays through the MCI cdaudio device, so the sound
// comes from the drive's own audio output, and reports track changes and the position. Its MCI work runs
// on a thread of its own with a message queue; the unit operations post a request there and wait for
// the answer. States: 40 closed, 10 open and stopped, 30 playing, 20 paused.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/mci/mci.h"
#include "platform/types.h"
#include "stream/engine/aspu.h"

class CAspuCDPlayer : public CAspu {
public:
    static constexpr int kClosed = 40, kStopped = 10, kPlaying = 30, kPaused = 20;

    CAspuCDPlayer();
    ~CAspuCDPlayer() override;

    int Open() override;
    int Close() override;
    bool Retire() override;
    int Start() override;
    int End() override;
    int Pause() override;
    int Resume() override;
    // A relative seek by milliseconds (the engine's Seek carries no value).
    int SeekBy(int milliseconds);
    // 6000 start track, 6001 end track, 6002 timer period, 6003 start offset ms, 6004 end offset ms,
    // 6006 the drive text ("D:\TRACK03.CDA"; null: the default CD device).
    int SetParam(int count, const int ids[], void* values[]) override;
    int Type() const override { return kAspuCDPlayer; }
    const char* ClassName() const override { return "CAspuCDPlayer"; }

    int State() const { return state_.load(); }
    HANDLE Thread() const { return thread_; }   // test aid

private:
    void ReleaseThread();
    static DWORD ThreadMain(void* self);
    static void OnTimer(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
    // Posts a request and waits for the thread's answer; false when the post failed or the thread did
    // not answer within the limit (it is asked nothing more).
    bool Request(UINT message, WPARAM wParam = 0);
    void DoOpen();
    void DoClose();
    void DoPlay();
    void DoStop();
    void DoPause();
    void DoResume();
    void DoSeek(int milliseconds);
    void DoTick();
    void StopTimer();
    bool PlayFrom(DWORD from);
    int TrackLengthMs(int track);
    DWORD StartPosition() const;
    DWORD EndPosition() const;

    std::atomic<int> state_{kClosed};
    std::atomic<bool> error_{false};
    std::atomic<bool> seeking_{false};
    MCIDEVICEID device_ = 0;
    std::string drive_;
    bool haveDrive_ = false;
    int startTrack_ = 1, endTrack_ = 0;   // 0: play to the end of the disc
    int startOffsetMs_ = 0, endOffsetMs_ = 0;
    int periodMs_ = 200;
    int currentTrack_ = 0, currentLengthMs_ = 0;
    int lastPosition_ = -1;
    DWORD kept_ = 0;   // the position Resume plays from
    UINT timer_ = 0;
    HANDLE event_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    bool stuck_ = false;   // the thread did not answer or end within its limit
};
