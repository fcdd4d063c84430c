/*
 * Plays PCM from the input ring on a waveOut device, which a worker thread opens, feeds and
 * closes. Start, End, Pause and Resume send the worker a message through Run, wait for event_ and
 * then look at errorFlag_. When the device hands a block back, its callback refills it and posts
 * it to the worker for queueing; a timer posts the ticks that report the position and close the
 * device once everything is played. playState_ ties these threads together: idle tells them to
 * stop, and the playback path must never overwrite it.
 */
#include "stream/units/wave_out.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/win32.h"
#include "stream/engine/asp_buffer.h"

namespace {
constexpr DWORD kCloseWaitMs = 3000;
constexpr DWORD kWorkerSignalMs = 30000;
constexpr DWORD kPollMs = 100;
constexpr DWORD kWaveOutRetireWaitMs = 3000;  // what Retire gives a worker that Close waited for in vain
}  // namespace

CAspuWaveOut::CAspuWaveOut() = default;

CAspuWaveOut::~CAspuWaveOut()
{
    // Last resort for an owner that did not retire the unit (the graph always does, and leaves a unit
    // whose worker does not end allocated): the worker must not outlive the object it runs on.
    if (thread_ && stuck_)
        WaitForSingleObject(thread_, INFINITE);
    // The handles go only after the wait above, because a worker still running signals event_.
    if (thread_)
        CloseHandle(thread_);
    if (event_)
        CloseHandle(event_);
    if (runLock_)
        CloseHandle(runLock_);
}

int CAspuWaveOut::SetParam(int count, const int ids[], void* values[])
{
    Trace("SetParam");
    for (int i = 0; i < count; ++i) {
        switch (ids[i]) {
        case 4000: channels_ = IntAt(values, i); break;
        case 4001: rate_ = IntAt(values, i); break;
        case 4002: bits_ = IntAt(values, i); break;
        case 4003: interval_ = IntAt(values, i); break;
        case 4004: offset_ = IntAt(values, i); break;
        default: break;
        }
    }
    return 0;
}

DWORD CAspuWaveOut::ThreadMain(void* self)
{
    static_cast<CAspuWaveOut*>(self)->WorkerLoop();
    return 0;
}

void CAspuWaveOut::WorkerLoop()
{
    MSG msg;
    // PostThreadMessageA fails for a thread without a queue, so the queue must exist before the
    // event lets Open post its first command.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
    // 200 means the worker takes commands, 100 that it does not. It is stored before the event is
    // set, since Open checks it as soon as its wait ends.
    ready_.store(200);
    SetEvent(event_);
    while (ready_.load() == 200 && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        switch (msg.message) {
        case kAllocate: Allocate(); SetEvent(event_); break;
        case kClose:
            Stop(false);  // Close has set the play state to idle already, to stop a fill
            // Freed after the stop, because the device uses the blocks until it has been reset.
            FreeBlocks();
            ready_.store(100);
            SetEvent(event_);
            break;
        // No event is set here: OpenAndStart signals by itself, before it begins to fill blocks.
        case kOpenStart: OpenAndStart(); break;
        case kStop: Stop(true); SetEvent(event_); break;
        case kPauseDevice:
            playState_.store(kPaused);
            if (device_)
                waveOutPause(device_);
            SetEvent(event_);
            break;
        case kResumeDevice:
            if (device_)
                waveOutRestart(device_);
            // Pausing overwrote the play state, so inputEnded_ tells which state to go back to.
            playState_.store(inputEnded_.load() ? kInputEnded : kPlaying);
            SetEvent(event_);
            break;
        case kTick: Tick(); break;
        case kQueueBlock: QueueBlock(reinterpret_cast<WAVEHDR*>(msg.wParam)); break;
        case kSync: SetEvent(event_); break;
        default: break;
        }
    }
    OutputDebugStringA("CAspuWaveOut ExitThread\n");
}

bool CAspuWaveOut::Run(Command command)
{
    // One command at a time: the done signal is shared, so another caller's command would otherwise end
    // this caller's wait before its own command has run. The holder waits with a limit, so this wait ends.
    const DWORD locked = WaitForSingleObject(runLock_, INFINITE);
    // An abandoned mutex is owned by the waiter as well, so the command can go ahead.
    if (locked != WAIT_OBJECT_0 && locked != WAIT_ABANDONED_0)
        return false;
    // The event is reset by hand only; left set by an earlier command, it would end this wait at
    // once.
    ResetEvent(event_);
    // True means that the worker signalled in time, not that the command succeeded; callers find a
    // failure in errorFlag_.
    const bool done =
        PostThreadMessageA(threadId_, command, 0, 0) && WaitForSingleObject(event_, kCommandWaitMs) == WAIT_OBJECT_0;
    ReleaseMutex(runLock_);
    return done;
}

int CAspuWaveOut::Open()
{
    Trace("Open");
    if (thread_)
        return -1;  // a worker runs already
    // The command event and the run lock serve every open of this unit; no worker is left to signal
    // the event (a stuck one keeps thread_), so it only has to start unsignalled.
    if (event_)
        ResetEvent(event_);
    else
        event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!runLock_)
        runLock_ = CreateMutexA(nullptr, FALSE, nullptr);
    if (!event_ || !runLock_) {
        ReportError(190, 215);
        return -1;
    }
    // Shared exit for a failed Open. A worker still running is asked to close; if it does not end
    // in time, thread_ is kept, which makes later Opens refuse and lets Retire wait for it. The
    // flag is cleared so that this error does not show up in a later command.
    auto fail = [this](int code, int detail) {
        if (thread_ && WaitForSingleObject(thread_, 0) != WAIT_OBJECT_0) {
            PostThreadMessageA(threadId_, kClose, 0, 0);
            if (WaitForSingleObject(thread_, kCloseWaitMs) != WAIT_OBJECT_0)
                stuck_ = true;
        }
        if (!stuck_) {
            if (thread_)
                CloseHandle(thread_);
            thread_ = nullptr;
        }
        errorFlag_.store(0);
        ReportError(code, detail);
        return -1;
    };
    if (waveOutGetNumDevs() < 1)
        return fail(190, 236);
    // Every Open restores these defaults, so SetParam has to come after Open and before Start to
    // affect the format.
    channels_ = 2;
    rate_ = 44100;
    bits_ = 16;
    interval_ = 200;
    offset_ = 0;
    // Set before the thread exists, so a 200 seen after the wait can only come from this worker.
    ready_.store(100);
    thread_ = CreateThread(nullptr, 0, &CAspuWaveOut::ThreadMain, this, 0, &threadId_);
    if (!thread_)
        return fail(190, 267);
    if (WaitForSingleObject(event_, kWorkerSignalMs) != WAIT_OBJECT_0 || ready_.load() != 200)
        return fail(190, 286);
    playState_.store(kIdle);
    if (!Run(kAllocate))
        return fail(220, 316);
    // Run succeeds even if memory ran out; Allocate leaves that in errorFlag_.
    if (errorFlag_.load() != 0)
        return fail(300, 336);
    return 0;
}

// True means no worker is running on the object any more, so it may be deleted. A stuck worker is
// given another 3000 ms; otherwise the handle is only tested.
bool CAspuWaveOut::Retire()
{
    if (thread_ && !stuck_)
        Close();
    if (!thread_ || WaitForSingleObject(thread_, stuck_ ? kWaveOutRetireWaitMs : 0) == WAIT_OBJECT_0)
        return true;
    OutputDebugStringA("CAspuWaveOut worker does not end: the unit is left to it\n");
    ReportError(190, 286);
    return false;
}

int CAspuWaveOut::Close()
{
    Trace("Close");
    if (!thread_)
        return 0;
    if (Input())
        Input()->Ring().WakeConsumer();
    // A fill may be waiting for input on the worker itself, which cannot reach kClose before it
    // returns. Idle makes the fill give up at its next check.
    playState_.store(kIdle);
    PostThreadMessageA(threadId_, kClose, 0, 0);
    if (WaitForSingleObject(thread_, kCloseWaitMs) != WAIT_OBJECT_0) {
        stuck_ = true;  // its blocks stay until it ends
        return -1;
    }
    errorFlag_.store(0);
    CloseHandle(thread_);
    thread_ = nullptr;
    return 0;
}

int CAspuWaveOut::Start()
{
    Trace("Start");
    if (!thread_)
        return -1;
    inputEnded_.store(false);
    // The exchange reads and clears the flag, so an error is reported by one command only.
    if (!Run(kOpenStart) || errorFlag_.exchange(0) != 0) {
        ReportError(310, 748);
        return -1;
    }
    return 0;
}

int CAspuWaveOut::End()
{
    Trace("End");
    const int state = playState_.load();
    if (state == kIdle)
        return 0;
    // With everything played, the next tick closes the device and reports the finish, so there is
    // nothing to stop here.
    if (state == kAllPlayed || !thread_)
        return -1;
    // Must come before kStop is posted: while priming, the worker sits in Fill and handles no
    // messages until it sees idle.
    playState_.store(kIdle);
    if (Input())
        Input()->Ring().WakeConsumer();  // a fill waiting for data stops
    if (!Run(kStop) || errorFlag_.exchange(0) != 0) {
        ReportError(320, 956);
        return -1;
    }
    position_ = 0;
    ReportStatus(kAspuStatusPosition, &position_);
    ReportStatus(kAspuStatusStopped, nullptr);
    return 0;
}

int CAspuWaveOut::Pause()
{
    Trace("Pause");
    if (!thread_ || !Run(kPauseDevice) || errorFlag_.exchange(0) != 0) {
        ReportError(340, 1076);
        return -1;
    }
    return 0;
}

int CAspuWaveOut::Resume()
{
    Trace("Resume");
    if (!thread_ || !Run(kResumeDevice) || errorFlag_.exchange(0) != 0) {
        ReportError(350, 1159);
        return -1;
    }
    return 0;
}

void CAspuWaveOut::Allocate()
{
    // A header enters blocks_ only once its data exists, so FreeBlocks can free both. The header
    // whose data failed is deleted here, and the blocks made before it are released.
    for (int i = 0; i < kBlocks; ++i) {
        auto* header = new (std::nothrow) WAVEHDR{};
        char* data = header ? new (std::nothrow) char[kBlockBytes]() : nullptr;
        if (!data) {
            delete header;
            FreeBlocks();
            errorFlag_.store(10);
            return;
        }
        header->lpData = data;
        header->dwBufferLength = kBlockBytes;
        blocks_[i] = header;
    }
}

void CAspuWaveOut::FreeBlocks()
{
    for (WAVEHDR*& header : blocks_) {
        if (!header)
            continue;
        delete[] header->lpData;
        delete header;
        // Cleared so that a second call, as when a close follows a failed allocation, frees
        // nothing twice.
        header = nullptr;
    }
}

void CAspuWaveOut::ClearBlock(WAVEHDR* header)
{
    std::memset(header->lpData, 0, kBlockBytes);
    // A last block may have been shortened to the bytes it held, so the full length is put back.
    header->dwBufferLength = kBlockBytes;
    header->dwBytesRecorded = 0;
}

bool CAspuWaveOut::AnyQueued() const
{
    // A refilled block on its way to the worker counts as queued: it is still to be played.
    if (inTransit_.load() > 0)
        return true;
    for (WAVEHDR* header : blocks_)
        if (header && (platform::wave::HeaderFlags(header) & WHDR_INQUEUE))
            return true;
    return false;
}

// For changes that come from playback itself. A plain store could overwrite an idle that End has
// just set; here a failed exchange reloads current, and the loop ends as soon as that is idle.
void CAspuWaveOut::SetPlayStateUnlessIdle(int state)
{
    int current = playState_.load();
    while (current != kIdle && !playState_.compare_exchange_weak(current, state)) {
    }
}

// Fills a block until it is full, the input ends or the state turns idle; only idle gives false.
// It runs on the worker while priming and in the device callback afterwards, and may wait for as
// long as the input stays empty but not ended.
bool CAspuWaveOut::Fill(WAVEHDR* header)
{
    DWORD filled = 0;
    CAspBuffer* input = Input();
    while (filled < kBlockBytes) {
        if (playState_.load() == kIdle) {
            header->dwBytesRecorded = filled;
            return false;
        }
        int held = 0;
        input->GetDataSize(&held);
        if (held == 0) {
            // Data may have arrived since the size was taken, so the end counts only when a read
            // of zero bytes answers -1 as well.
            if (input->IsEnded()) {
                int got = 0;
                input->Read(0, &got, nullptr);
                if (got == -1) {
                    inputEnded_.store(true);
                    SetPlayStateUnlessIdle(kInputEnded);
                    break;
                }
            }
            input->Ring().WaitForData(kPollMs);
            continue;
        }
        // With 1000 bytes missing and 300 held, this reads 300 and the loop goes on for the other
        // 700.
        const uint32_t want = std::min<uint32_t>(kBlockBytes - filled, static_cast<uint32_t>(held));
        int got = 0;
        input->Read(want, &got, header->lpData + filled);
        if (got == -1) {
            inputEnded_.store(true);
            SetPlayStateUnlessIdle(kInputEnded);
            break;
        }
        filled += static_cast<DWORD>(got);
    }
    header->dwBytesRecorded = filled;
    return playState_.load() != kIdle;
}

void CAspuWaveOut::OpenAndStart()
{
    for (WAVEHDR* header : blocks_)
        if (header)
            ClearBlock(header);
    WAVEOUTCAPS caps;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(channels_);
    format.nSamplesPerSec = static_cast<DWORD>(rate_);
    format.wBitsPerSample = static_cast<WORD>(bits_);
    // Stereo at 16 bits gives 2 * 16 / 8 = 4 bytes per sample frame, and at 44100 Hz 176400 bytes
    // per second.
    format.nBlockAlign = static_cast<WORD>(channels_ * bits_ / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    if (!blocks_[0] || waveOutGetNumDevs() < 1 || waveOutGetDevCaps(0, &caps, sizeof(caps)) != MMSYSERR_NOERROR ||
        waveOutOpen(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&CAspuWaveOut::DeviceCallback),
                    reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
        // Null marks the device as not open for Stop, Queue and Tick. The event has to be set on
        // this path too, or Start would wait until its limit.
        device_ = nullptr;
        errorFlag_.store(20);
        SetEvent(event_);
        return;
    }
    // The device's rate and pitch are left as they are.
    waveOutPause(device_);
    playState_.store(kPriming);
    // Signalled before filling, because Fill can wait for input longer than Run waits for a
    // command.
    SetEvent(event_);  // the caller's Start returns here

    // Two blocks are put into circulation while the device is paused, so sound starts with the
    // second one already queued. After that the callback refills whichever block comes back.
    for (int i = 0; i < 2; ++i) {
        WAVEHDR* header = blocks_[i];
        if (!Fill(header))
            return;  // ended meanwhile
        if (header->dwBytesRecorded == 0)
            break;
        // A short input plays only the bytes that were read, not the cleared rest of the block.
        header->dwBufferLength = header->dwBytesRecorded;
        if (waveOutPrepareHeader(device_, header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            errorFlag_.store(20);
            return;
        }
        Report(header);
        if (waveOutWrite(device_, header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
            SetPlayStateUnlessIdle(kWriteFailed);
        if (playState_.load() == kInputEnded)
            break;
    }
    waveOutRestart(device_);
    // Only an undisturbed priming state becomes playing; an ended input, a failed write or an idle
    // set by End stays as it is.
    int priming = kPriming;
    playState_.compare_exchange_strong(priming, kPlaying);
    // An input that ended before anything was queued has nothing left to play.
    if (playState_.load() == kInputEnded && !AnyQueued())
        SetPlayStateUnlessIdle(kAllPlayed);
    // Needed even if the input has ended already, because it is a tick that closes the device and
    // reports the finish.
    if (!timer_)
        timer_ = timeSetEvent(static_cast<UINT>(interval_), 50, &CAspuWaveOut::TimerCallback,
                              reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
}

void CAspuWaveOut::DeviceCallback(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
    if (message != WOM_DONE)
        return;
    auto* self = reinterpret_cast<CAspuWaveOut*>(instance);
    auto* header = reinterpret_cast<WAVEHDR*>(param1);
    const int state = self->playState_.load();
    if (state == kPriming || state == kPlaying || state == kPaused) {
        // The result can be ignored: if the fill was broken off by idle, Queue drops the block.
        self->Fill(header);
        // Counted before the post, so AnyQueued never misses a block between the device and the
        // worker. A failed post takes the count back.
        ++self->inTransit_;
        if (!PostThreadMessageA(self->threadId_, kQueueBlock, reinterpret_cast<WPARAM>(header), 0))
            --self->inTransit_;
    } else if (state != kIdle && !self->AnyQueued()) {
        // Blocks returned by an End's reset (idle) are no end of playback.
        self->SetPlayStateUnlessIdle(kAllPlayed);
    }
}

void CAspuWaveOut::TimerCallback(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* self = reinterpret_cast<CAspuWaveOut*>(user);
    // Paused playback posts no ticks, so position reports rest until Resume.
    if (self->playState_.load() != kPaused)
        PostThreadMessageA(self->threadId_, kTick, 0, 0);
}

void CAspuWaveOut::QueueBlock(WAVEHDR* header)
{
    Queue(header);
    // Lowered only after Queue has handed the block to the device, so there is no moment at which
    // it seems to be gone.
    --inTransit_;
    const int state = playState_.load();
    // An empty last block is not written, so no further device callback may come to notice the
    // end; this check does it instead.
    if (device_ && state != kIdle && state != kPriming && state != kPlaying && state != kPaused && !AnyQueued())
        SetPlayStateUnlessIdle(kAllPlayed);
}

void CAspuWaveOut::Queue(WAVEHDR* header)
{
    if (!device_)
        return;
    const int state = playState_.load();
    if (state == kIdle)
        return;
    if (state == kPriming || state == kPlaying) {
        // Fill leaves a block short only when the input has ended or the state is idle, so a block
        // queued while playing is full.
        header->dwBufferLength = kBlockBytes;
        // Blocks come round still prepared. Preparing such a header again has no effect and
        // succeeds; Tick and Stop undo it.
        if (waveOutPrepareHeader(device_, header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            SetPlayStateUnlessIdle(kWriteFailed);
            return;
        }
        // Comes before the write, because from then on the block belongs to the device and may be
        // returned and refilled at any time.
        Report(header);
        if (waveOutWrite(device_, header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
            SetPlayStateUnlessIdle(kWriteFailed);
        return;
    }
    // Here the input has ended or playback is paused, so the length is what Fill really read, and
    // an empty block is left out.
    if (header->dwBytesRecorded != 0) {
        header->dwBufferLength = header->dwBytesRecorded;
        if (waveOutPrepareHeader(device_, header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR) {
            Report(header);
            if (waveOutWrite(device_, header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
                SetPlayStateUnlessIdle(kWriteFailed);
        } else {
            SetPlayStateUnlessIdle(kWriteFailed);
        }
    }
}

// Turns the device's answer into milliseconds plus offset. 66150 samples at 44100 Hz are 1500 ms,
// so an offset of 500 gives 2000. Doubles are used because samples times 1000 would overflow 32
// bits after about 97 seconds at that rate.
int CAspuWaveOut::PositionMs(const MMTIME& time, int offset, int rate, int bits, int channels)
{
    switch (time.wType) {
    case TIME_MS: return offset + static_cast<int>(time.u.ms);
    case TIME_SAMPLES: return offset + static_cast<int>(std::trunc(double(time.u.sample) * 1000.0 / double(rate)));
    case TIME_BYTES:
        return offset + static_cast<int>(std::trunc(double(time.u.cb) * 1000.0 / (double(bits / 8) * rate * channels)));
    case TIME_SMPTE:
        // The frame part is ignored, so this form counts whole seconds: 1:02:03 gives 3723000.
        return offset + (time.u.smpte.hour * 3600 + time.u.smpte.min * 60 + time.u.smpte.sec) * 1000;
    default: return 0;
    }
}

void CAspuWaveOut::Tick()
{
    const int state = playState_.load();
    if (state == kPlaying || state == kInputEnded) {
        MMTIME time{};
        // Only a request: a driver may answer in another format and change wType, which is why
        // PositionMs looks at it.
        time.wType = TIME_SAMPLES;
        position_ = device_ && waveOutGetPosition(device_, &time, sizeof(time)) == MMSYSERR_NOERROR
                        ? PositionMs(time, offset_, rate_, bits_, channels_)
                        : 0;
        ReportStatus(kAspuStatusPosition, &position_);
        return;
    }
    if (state != kAllPlayed)
        return;
    // The timer goes first; a tick already posted finds the state idle later and does nothing.
    if (timer_) {
        timeKillEvent(timer_);
        timer_ = 0;
    }
    if (device_) {
        waveOutReset(device_);
        for (WAVEHDR* header : blocks_) {
            waveOutUnprepareHeader(device_, header, sizeof(WAVEHDR));
            ClearBlock(header);
        }
        waveOutClose(device_);
        device_ = nullptr;
    }
    // Idle before the report, so that an End in answer to it finds nothing left to stop.
    playState_.store(kIdle);
    ReportStatus(kAspuStatusFinished, nullptr);
}

void CAspuWaveOut::Stop(bool reportFailure)
{
    if (timer_) {
        timeKillEvent(timer_);
        timer_ = 0;
    }
    if (!device_)
        return;
    // Set before the reset, which returns the blocks through the device callback; in any playing
    // state they would be refilled and posted again.
    playState_.store(kIdle);
    if (waveOutReset(device_) != MMSYSERR_NOERROR) {
        if (reportFailure)
            errorFlag_.store(30);
        // device_ is kept after a failure, so the stop made by a later close tries again.
        return;
    }
    for (WAVEHDR* header : blocks_) {
        // The reset has returned every block; a device that is slow to let go gets a few polls.
        for (int i = 0; i < 50 && (platform::wave::HeaderFlags(header) & WHDR_INQUEUE); ++i)
            Sleep(kPollMs);
        // Fails for a block the device still holds after the polls, which last up to 50 * 100 ms =
        // 5 seconds per block.
        if (waveOutUnprepareHeader(device_, header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            if (reportFailure)
                errorFlag_.store(30);
            return;
        }
        ClearBlock(header);
    }
    // Closed last, because waveOutClose fails while blocks are still queued.
    waveOutClose(device_);
    device_ = nullptr;
}
