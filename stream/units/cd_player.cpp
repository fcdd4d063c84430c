/*
 * Turns Start, End, Pause, Resume and SeekBy into messages for one thread, so that the MCI calls
 * run on the thread that opened the device. The caller clears error_ and the event, posts a
 * message and waits; the thread runs the matching Do method, which updates state_ and error_, and
 * then signals the event. A multimedia timer posts ticks into the same queue, and these poll the
 * device for its position, for track changes and for the end of play. Open comes first, and play
 * must be ended before Close will act.
 */
#include "stream/units/cd_player.h"

#include <cstdio>

#include "platform/win32.h"

namespace {

constexpr UINT kOpenDevice = 20000, kCloseDevice = 20010, kPlay = 20020, kStop = 20030, kPause = 20040,
               kResume = 20050, kSeek = 20060, kTick = 20070;
constexpr DWORD kThreadStartMs = 30000;
constexpr DWORD kPlayerRequestWaitMs = 30000;   // for the thread's answer to one request
constexpr DWORD kCloseWaitMs = 100000;
constexpr DWORD kPlayerRetireWaitMs = 3000;     // what Retire gives a thread that Close waited for in vain

// Packs a track and an offset within it into MCI's track, minute, second and frame form. The frame
// is 0, so parts of a second are lost: track 3 with 65500 ms becomes track 3 at 1:05.
DWORD Tmsf(int track, int ms)
{
    const int seconds = ms / 1000;
    return MCI_MAKE_TMSF(BYTE(track), BYTE(seconds / 60), BYTE(seconds % 60), 0);
}

}  // namespace

CAspuCDPlayer::CAspuCDPlayer() = default;

CAspuCDPlayer::~CAspuCDPlayer()
{
    // The thread must not outlive the unit: stop play first, since Close leaves a playing unit alone.
    const int s = state_.load();
    if (s == kPlaying || s == kPaused)
        End();
    if (thread_ && !stuck_)
        Close();
    // Last resort for an owner that did not retire the unit (the graph always does, and leaves a unit
    // whose thread does not end allocated): freeing it under its thread would corrupt memory.
    if (thread_) {
        WaitForSingleObject(thread_, INFINITE);
        ReleaseThread();
    }
}

// Ends play, closes, and then makes sure that the thread is gone. True means the handles are
// released and the unit can be freed; false means the thread still runs on this object, so the
// owner has to keep it allocated.
bool CAspuCDPlayer::Retire()
{
    if (thread_ && !stuck_) {
        const int s = state_.load();
        if (s == kPlaying || s == kPaused)
            End();
        Close();
    }
    // Either the unit has no thread yet, or Close has just released it.
    if (!thread_)
        return true;
    // A thread that Close gave up on may still reach the close message in its queue, so it gets
    // one more short wait.
    if (WaitForSingleObject(thread_, kPlayerRetireWaitMs) != WAIT_OBJECT_0) {
        OutputDebugStringA("CAspuCDPlayer thread does not end: the unit is left to it\n");
        ReportError(190, 203);
        return false;
    }
    ReleaseThread();
    return true;
}

// Must run after the thread has ended, because the thread signals event_ up to its last step. The
// drive choice is dropped as well: without a new 6006, the next Open takes the default CD device.
void CAspuCDPlayer::ReleaseThread()
{
    CloseHandle(thread_);
    CloseHandle(event_);
    thread_ = event_ = nullptr;
    stuck_ = false;
    haveDrive_ = false;
    drive_.clear();
}

// Stores values for later operations; nothing is sent to the device here. The ids are applied in
// array order, and the order matters: 6000 resets the start offset and the end track, so 6001 and
// 6003 have to come after it.
int CAspuCDPlayer::SetParam(int count, const int ids[], void* values[])
{
    Trace("SetParam");
    for (int i = 0; i < count; ++i) {
        switch (ids[i]) {
        case 6000:
            startTrack_ = IntAt(values, i);
            startOffsetMs_ = 0;
            endTrack_ = 0;
            break;
        case 6001: endTrack_ = IntAt(values, i); break;
        // Zero and negative values become 200 ms, since this is used as the timer's period.
        case 6002: periodMs_ = IntAt(values, i) > 0 ? IntAt(values, i) : 200; break;
        case 6003: startOffsetMs_ = IntAt(values, i); break;
        case 6004: endOffsetMs_ = IntAt(values, i); break;
        case 6006:
            haveDrive_ = values[i] != nullptr;
            // Just the first character is kept, so "D:\TRACK03.CDA" is stored as "D", from which
            // DoOpen builds "D:".
            drive_ = haveDrive_ ? std::string(static_cast<const char*>(values[i]), 1) : std::string();
            break;
        default: break;
        }
    }
    return 0;
}

DWORD CAspuCDPlayer::StartPosition() const { return Tmsf(startTrack_, startOffsetMs_); }
// With end track 5 and no end offset this is the beginning of track 5, so track 4 is the last one
// heard.
DWORD CAspuCDPlayer::EndPosition() const { return Tmsf(endTrack_, endOffsetMs_); }

// Handles requests one by one in the order they were posted and signals event_ once for each. A
// new request case must keep this pairing, or Request would wait until its time-out.
DWORD CAspuCDPlayer::ThreadMain(void* p)
{
    auto* self = static_cast<CAspuCDPlayer*>(p);
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);   // the thread's queue exists from here on
    // Answers the first wait in Open. The queue has to exist before this, as a message posted to a
    // thread without one is refused.
    SetEvent(self->event_);
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        switch (msg.message) {
        case kOpenDevice: self->DoOpen(); break;
        case kCloseDevice:
            // Returning ends the thread itself, and that is what Close waits for.
            self->DoClose();
            SetEvent(self->event_);
            return 0;
        case kPlay: self->DoPlay(); break;
        case kStop: self->DoStop(); break;
        case kPause: self->DoPause(); break;
        case kResume: self->DoResume(); break;
        // The cast undoes the widening done in SeekBy, so a step backwards keeps its sign.
        case kSeek: self->DoSeek(int(msg.wParam)); break;
        case kTick: self->DoTick(); continue;   // posted by the timer: nobody waits for it
        default: continue;
        }
        SetEvent(self->event_);
    }
    return 0;
}

// Runs on the multimedia timer's thread, so it just posts a tick and leaves the MCI calls to the
// unit's thread. The timer goes on firing during a pause, but the state check keeps those ticks
// out of the queue.
void CAspuCDPlayer::OnTimer(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* self = reinterpret_cast<CAspuCDPlayer*>(user);
    if (self->state_.load() == kPlaying)
        PostThreadMessageA(self->threadId_, kTick, 0, 0);
}

// True says that the thread answered, not that the operation worked, so callers have to check
// error_ next. One event and one error_ serve all requests; two requests must therefore not
// overlap.
bool CAspuCDPlayer::Request(UINT message, WPARAM wParam)
{
    // Once a wait has timed out, a late signal could be mistaken for the answer to a newer
    // request.
    if (stuck_)
        return false;
    // Cleared before the post, because the thread may set it as soon as the message is queued.
    error_ = false;
    ResetEvent(event_);
    if (!PostThreadMessageA(threadId_, message, wParam, 0))
        return false;
    if (WaitForSingleObject(event_, kPlayerRequestWaitMs) != WAIT_OBJECT_0) {
        // The thread does not answer: nothing more is asked of it, and what it may use stays.
        stuck_ = true;
        OutputDebugStringA("CAspuCDPlayer thread does not answer\n");
        return false;
    }
    return true;
}

// Starts the thread, waits until its queue exists and then has it open the device. If a step after
// the thread's start fails, thread_ stays set, and a further Open is refused until Close or Retire
// has released it.
int CAspuCDPlayer::Open()
{
    Trace("Open");
    if (state_.load() != kClosed || thread_)
        return -1;
    // An auto-reset event: each signal releases one wait, so the start-up signal is used up before
    // the first request is posted.
    event_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!event_) {
        ReportError(190, 155);
        return -1;
    }
    thread_ = CreateThread(nullptr, 0, &CAspuCDPlayer::ThreadMain, this, 0, &threadId_);
    if (!thread_) {
        ReportError(190, 188);
        return -1;
    }
    if (WaitForSingleObject(event_, kThreadStartMs) != WAIT_OBJECT_0) {
        stuck_ = true;
        ReportError(190, 203);
        return -1;
    }
    if (!Request(kOpenDevice)) {
        ReportError(220, 232);
        return -1;
    }
    if (error_) {
        ReportError(300, 250);
        return -1;
    }
    return 0;
}

// Accepts a stopped or a paused unit. From a pause it begins again at the start position, whereas
// Resume goes on from the kept one. Error 220 reports a request that got no answer, 310 a play
// command that failed.
int CAspuCDPlayer::Start()
{
    Trace("Start");
    const int s = state_.load();
    if (s == kPlaying || s == kClosed)
        return -1;
    if (!Request(kPlay)) {
        ReportError(220, 564);
        return -1;
    }
    if (error_) {
        ReportError(310, 577);
        return -1;
    }
    return 0;
}

// Sends its status reports from the caller's thread after the device has stopped. When play has
// run out by itself, DoTick has already reported the end, so the stopped state returns 0 without a
// second report.
int CAspuCDPlayer::End()
{
    Trace("End");
    const int s = state_.load();
    if (s == kStopped)
        return 0;
    if (s == kClosed)
        return -1;
    if (!Request(kStop)) {
        ReportError(220, 709);
        return -1;
    }
    if (error_) {
        ReportError(320, 722);
        return -1;
    }
    const int zero = 0;
    ReportStatus(kAspuStatusPosition, &zero);
    ReportStatus(kAspuStatusStopped, &zero);
    ReportStatus(kAspuStatusFinished, nullptr);
    return 0;
}

int CAspuCDPlayer::Pause()
{
    Trace("Pause");
    if (state_.load() != kPlaying)
        return -1;
    if (!Request(kPause)) {
        ReportError(220, 828);
        return -1;
    }
    if (error_) {
        ReportError(340, 841);
        return -1;
    }
    return 0;
}

int CAspuCDPlayer::Resume()
{
    Trace("Resume");
    if (state_.load() != kPaused)
        return -1;
    if (!Request(kResume)) {
        ReportError(220, 946);
        return -1;
    }
    if (error_) {
        ReportError(350, 959);
        return -1;
    }
    return 0;
}

// Sets seeking_ before the post, so that ticks queued ahead of the seek do not report the old
// position. DoSeek clears it when the move is done.
int CAspuCDPlayer::SeekBy(int milliseconds)
{
    seeking_ = true;
    if (!Request(kSeek, WPARAM(intptr_t(milliseconds)))) {
        // DoSeek may never run after a failed request, so position reports are allowed again here.
        seeking_ = false;
        ReportError(220, 1047);
        return -1;
    }
    if (error_) {
        ReportError(360, 1060);
        return -1;
    }
    return 0;
}

// Waits for the thread to end rather than for its answer. A playing or paused unit is left as it
// is and 0 is returned, so End has to come first.
int CAspuCDPlayer::Close()
{
    Trace("Close");
    const int s = state_.load();
    if (s == kPaused || s == kPlaying || s == kClosed || !thread_)
        return 0;
    ResetEvent(event_);
    // A thread that stopped answering is not waited for again; the request still ends it should it
    // come back.
    if (PostThreadMessageA(threadId_, kCloseDevice, 0, 0) &&
        WaitForSingleObject(thread_, stuck_ ? 0 : kCloseWaitMs) != WAIT_OBJECT_0) {
        // The thread still runs on this unit: what it uses stays until Retire has seen it end.
        stuck_ = true;
        return -1;
    }
    ReleaseThread();
    return 0;
}

// --- the thread ---

void CAspuCDPlayer::DoOpen()
{
    MCI_OPEN_PARMSA open{};
    DWORD flags;
    char element[3] = {'a', ':', 0};
    char alias[32];
    if (haveDrive_) {
        element[0] = drive_[0];
        // The tick count varies the alias from one open to the next, since MCI needs a distinct
        // alias for each open device.
        std::snprintf(alias, sizeof alias, "CD%lu:", static_cast<unsigned long>(GetTickCount()));
        open.lpstrDeviceType = reinterpret_cast<LPCSTR>(uintptr_t(MCI_DEVTYPE_CD_AUDIO));
        open.lpstrElementName = element;
        open.lpstrAlias = alias;
        flags = 0x3702;
    } else {
        open.lpstrDeviceType = "cdaudio";
        flags = MCI_OPEN_TYPE;
    }
    if (mciSendCommand(0, MCI_OPEN, flags, DWORD_PTR(&open)) != 0) {
        error_ = true;
    } else {
        device_ = open.wDeviceID;
        MCI_SET_PARMS set{};
        // PlayFrom, DoTick and DoSeek pack and unpack positions in this format, so it has to be
        // set before any of them runs.
        set.dwTimeFormat = MCI_FORMAT_TMSF;
        if (mciSendCommand(device_, MCI_SET, MCI_SET_TIME_FORMAT, DWORD_PTR(&set)) != 0)
            error_ = true;
    }
    // Set after a failed open too: Close ignores a closed unit and could then not end the thread.
    state_ = kStopped;
}

void CAspuCDPlayer::DoClose()
{
    StopTimer();
    if (device_ && mciSendCommand(device_, MCI_CLOSE, MCI_WAIT, 0) != 0)
        error_ = true;
    device_ = 0;
    state_ = kClosed;
}

// Returns 0 when the device gives no length. MCI answers in minutes, seconds and frames, with 75
// frames to a second: 3:20 and 30 frames gives 200000 + 400 = 200400 ms.
int CAspuCDPlayer::TrackLengthMs(int track)
{
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_LENGTH;
    status.dwTrack = DWORD(track);
    if (mciSendCommand(device_, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK, DWORD_PTR(&status)) != 0)
        return 0;
    const DWORD msf = DWORD(status.dwReturn);
    return (MCI_MSF_MINUTE(msf) * 60 + MCI_MSF_SECOND(msf)) * 1000 + MCI_MSF_FRAME(msf) * 1000 / 75;
}

// Starts play without MCI_WAIT, so it returns while the disc plays and DoTick notices the end
// later. The end position is passed on every call, which keeps the stop point after a resume or a
// seek.
bool CAspuCDPlayer::PlayFrom(DWORD from)
{
    MCI_PLAY_PARMS play{};
    play.dwFrom = from;
    DWORD flags = MCI_FROM;
    if (endTrack_ > 0) {
        play.dwTo = EndPosition();
        flags |= MCI_TO;
    }
    return mciSendCommand(device_, MCI_PLAY, flags, DWORD_PTR(&play)) == 0;
}

void CAspuCDPlayer::DoPlay()
{
    // device_ is still 0 after a failed open, although the state then reads stopped.
    if (!device_) {
        error_ = true;
        return;
    }
    state_ = kPlaying;
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_NUMBER_OF_TRACKS;
    if (mciSendCommand(device_, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, DWORD_PTR(&status)) == 0 &&
        endTrack_ > int(status.dwReturn))
        endTrack_ = 0;   // past the last track: to the end of the disc
    currentTrack_ = startTrack_;
    lastPosition_ = -1;
    const bool played = PlayFrom(StartPosition());
    // A Start from pause finds the timer still running and keeps it, so a changed period takes
    // effect when the timer is next created.
    if (!timer_)
        timer_ = timeSetEvent(UINT(periodMs_), 100, &CAspuCDPlayer::OnTimer, reinterpret_cast<DWORD_PTR>(this),
                              TIME_PERIODIC);
    if (!played) {
        state_ = kStopped;
        error_ = true;
        return;
    }
    currentLengthMs_ = TrackLengthMs(currentTrack_);
}

// Polls because the device does not tell the unit when play moves on or ends. A failed query just
// skips this tick.
void CAspuCDPlayer::DoTick()
{
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_MODE;
    if (mciSendCommand(device_, MCI_STATUS, MCI_STATUS_ITEM, DWORD_PTR(&status)) != 0)
        return;
    if (status.dwReturn == MCI_MODE_STOP) {
        // The state still says playing, so play stopped without a request. A tick left over from
        // before a pause or stop finds another state here and reports nothing.
        if (state_.load() == kPlaying) {
            state_ = kStopped;
            const int zero = 0;
            ReportStatus(kAspuStatusPosition, &zero);
            ReportStatus(kAspuStatusFinished, nullptr);
            StopTimer();
        }
        return;
    }
    if (status.dwReturn != MCI_MODE_PLAY)
        return;
    status = {};
    status.dwItem = MCI_STATUS_POSITION;
    if (mciSendCommand(device_, MCI_STATUS, MCI_STATUS_ITEM, DWORD_PTR(&status)) != 0)
        return;
    const DWORD tmsf = DWORD(status.dwReturn);
    const int track = MCI_TMSF_TRACK(tmsf);
    const int position =
        (MCI_TMSF_MINUTE(tmsf) * 60 + MCI_TMSF_SECOND(tmsf)) * 1000 + MCI_TMSF_FRAME(tmsf) * 1000 / 75;
    if (track != currentTrack_) {
        // Play moved into another track: reported once, and the position counts in the new track.
        currentTrack_ = track;
        ReportStatus(kAspuStatusTrackChanged, &track);
        currentLengthMs_ = TrackLengthMs(track);
    }
    lastPosition_ = position;
    if (!seeking_.load())
        ReportStatus(kAspuStatusPosition, &position);
}

// Zeroing timer_ lets DoPlay create a new timer and makes a repeated call do nothing.
void CAspuCDPlayer::StopTimer()
{
    if (timer_) {
        timeKillEvent(timer_);
        timer_ = 0;
    }
}

void CAspuCDPlayer::DoStop()
{
    StopTimer();
    if (mciSendCommand(device_, MCI_STOP, MCI_WAIT, 0) != 0)
        error_ = true;
    state_ = kStopped;
    // The offsets apply to one play: unless new ones are set, the next Start begins at the start
    // of the track.
    startOffsetMs_ = 0;
    endOffsetMs_ = 0;
}

void CAspuCDPlayer::DoPause()
{
    if (state_.load() != kPlaying)
        return;
    // The position is read before the pause command because DoResume plays from kept_ instead of
    // asking the device to continue.
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_POSITION;
    if (mciSendCommand(device_, MCI_STATUS, MCI_STATUS_ITEM, DWORD_PTR(&status)) != 0)
        error_ = true;
    kept_ = DWORD(status.dwReturn);
    if (mciSendCommand(device_, MCI_PAUSE, MCI_WAIT, 0) != 0)
        error_ = true;
    state_ = kPaused;
}

// Resumes with a new play command from kept_, which DoSeek may have moved during the pause.
void CAspuCDPlayer::DoResume()
{
    if (state_.load() != kPaused)
        return;
    if (!PlayFrom(kept_))
        error_ = true;
    state_ = kPlaying;
}

// Moves by whole seconds: 1500 ms counts as one, 900 ms as none. While playing, play restarts at
// the new place; while paused, the device and kept_ move; when stopped, nothing moves.
void CAspuCDPlayer::DoSeek(int milliseconds)
{
    const int delta = milliseconds / 1000;
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_POSITION;
    if (mciSendCommand(device_, MCI_STATUS, MCI_STATUS_ITEM, DWORD_PTR(&status)) != 0) {
        error_ = true;
        seeking_ = false;
        return;
    }
    // During a pause the steps add up through kept_: from 1:00, two steps of 10 s lead to 1:20.
    const DWORD at = state_.load() == kPaused ? kept_ : DWORD(status.dwReturn);
    int track = MCI_TMSF_TRACK(at);
    int target = MCI_TMSF_MINUTE(at) * 60 + MCI_TMSF_SECOND(at) + delta;
    if (target < 0) {
        if (track <= 1) {
            track = 1;
            target = 0;
        } else {
            // One track back, counted from that track's end.
            --track;
            // target is negative here. At 0:05 in track 3, 12 s back gives -7; if track 2 lasts
            // 200 s, the result is 193, or 3:13. A step longer than the previous track ends at
            // that track's start.
            target = std::max(TrackLengthMs(track) / 1000 + target, 0);
        }
    }
    const DWORD to = MCI_MAKE_TMSF(BYTE(track), BYTE(target / 60), BYTE(target % 60), MCI_TMSF_FRAME(at));
    if (state_.load() == kPlaying) {
        if (!PlayFrom(to))
            error_ = true;
    } else if (state_.load() == kPaused) {
        MCI_SEEK_PARMS seek{};
        seek.dwTo = to;
        if (mciSendCommand(device_, MCI_SEEK, MCI_TO | MCI_WAIT, DWORD_PTR(&seek)) != 0)
            error_ = true;
        kept_ = to;
    }
    seeking_ = false;
}
