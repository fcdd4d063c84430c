#include "stream/units/ana_cd_ripper.h"

#include <algorithm>
#include <cstring>

#include "cd_address.h"
#include "platform/aspi/aspi.h"
#include "platform/win32.h"
#include "stream/engine/asp_buffer.h"

namespace {

constexpr UINT kOpenAnaRip = 10100, kCloseAnaRip = 10110, kStartAnaRip = 10120, kEndAnaRip = 10130,
               kReadAnaRip = 10150;
constexpr int kLoopRunning = 200, kLoopClosing = 100;
constexpr DWORD kReadWaitMs = 30000;
constexpr int kAnaPlayAttempts = 5;
// How long the controlling thread waits for the thread's answer: to start, and to a request, which may
// play or stop the drive (every attempt waiting twice for the request and sleeping in between); and
// what Close and then Retire give it to end.
constexpr DWORD kAnaThreadStartMs = 30000;
constexpr DWORD kAnaRequestWaitMs =
    kAnaPlayAttempts * 2 * kReadWaitMs + kAnaPlayAttempts * (kAnaPlayAttempts + 1) / 2 * 1000 + 30000;
constexpr DWORD kAnaCloseWaitMs = 100000;
constexpr DWORD kAnaRetireWaitMs = 3000;

// Process-wide: one analogue rip at a time.
std::atomic<int> g_progress{0};
std::atomic<DWORD> g_threadId{0};
std::atomic<bool> g_ended{false};

}  // namespace

CAspuAnaCDRipper::CAspuAnaCDRipper() = default;

CAspuAnaCDRipper::~CAspuAnaCDRipper()
{
    if (thread_ && !stuck_)
        Close();
    // Last resort for an owner that did not retire the unit (the graph always does, and leaves a unit
    // whose thread does not end allocated): freeing it under its thread would corrupt memory.
    if (thread_) {
        WaitForSingleObject(thread_, INFINITE);
        ReleaseThread();
    }
}

bool CAspuAnaCDRipper::Retire()
{
    if (thread_ && !stuck_)
        Close();
    if (!thread_)
        return true;
    if (WaitForSingleObject(thread_, kAnaRetireWaitMs) != WAIT_OBJECT_0) {
        OutputDebugStringA("CAspuAnaCDRipper thread does not end: the unit is left to it\n");
        ReportError(190, 0);
        return false;
    }
    ReleaseThread();
    return true;
}

void CAspuAnaCDRipper::AwaitThreadEnd()
{
    if (!thread_ || !stuck_)
        return;
    WaitForSingleObject(thread_, INFINITE);
    ReleaseThread();
}

bool CAspuAnaCDRipper::AwaitAnswer(DWORD timeoutMs, const char* failure)
{
    if (WaitForSingleObject(event_, timeoutMs) == WAIT_OBJECT_0)
        return true;
    // The thread does not answer: nothing more is asked of it, and what it may use stays.
    stuck_ = true;
    OutputDebugStringA(failure);
    ReportError(190, 0);
    return false;
}

void CAspuAnaCDRipper::ReleaseThread()
{
    CloseHandle(thread_);
    CloseHandle(event_);
    CloseHandle(closing_);
    thread_ = event_ = closing_ = nullptr;
    stuck_ = false;
}

int CAspuAnaCDRipper::SetParam(int count, const int ids[], void* values[])
{
    Trace("SetParam");
    for (int i = 0; i < count; ++i) {
        switch (ids[i]) {
        case 19000: adapter_ = IntAt(values, i); break;
        case 19001: target_ = IntAt(values, i); break;
        case 19004: firstSector_ = IntAt(values, i); break;
        case 19005: lastSector_ = IntAt(values, i); break;
        case 19006: progressPeriod_ = IntAt(values, i) > 0 ? IntAt(values, i) : 1000; break;
        default: break;   // 19002 and 19003 carry nothing used here
        }
    }
    return 0;
}

DWORD CAspuAnaCDRipper::ThreadMain(void* p)
{
    auto* self = static_cast<CAspuAnaCDRipper*>(p);
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    self->loop_ = kLoopRunning;
    SetEvent(self->event_);
    while (self->loop_.load() == kLoopRunning && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        switch (msg.message) {
        case kOpenAnaRip: SetEvent(self->event_); break;
        case kCloseAnaRip: self->loop_ = kLoopClosing; break;
        case kStartAnaRip:
            if (!self->StartAnaRip())
                OutputDebugStringA("StartAnaRip NG\n");
            SetEvent(self->event_);
            break;
        case kEndAnaRip:
            self->EndAnaRip();
            SetEvent(self->event_);
            break;
        case kReadAnaRip:
            if (!self->ReadAnaRip(reinterpret_cast<WAVEHDR*>(msg.lParam))) {
                OutputDebugStringA("ReadAnaRip NG\n");
                self->ReportError(100, 0);
            }
            break;
        default: continue;
        }
        // The pause after a request ends early for a close: Close waits for this thread, and under a
        // clock that moves only when its caller moves it, a plain sleep here would never end.
        WaitForSingleObject(self->closing_, 100);
    }
    // Closed without an end (or after a request it answered too late): the recording stops here, on
    // the thread that owns the device, before the unit can free the buffers the device fills.
    self->CloseInputDevice();
    self->StopTimer();
    return 0;
}

void CAspuAnaCDRipper::CALLBACK_WaveIn(HWAVEIN, UINT message, DWORD_PTR, DWORD_PTR param1, DWORD_PTR)
{
    if (message == WIM_DATA && !g_ended.load())
        PostThreadMessageA(g_threadId.load(), kReadAnaRip, 0, LPARAM(param1));
}

void CAspuAnaCDRipper::OnTimer(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    const int progress = g_progress.load();
    reinterpret_cast<CAspuAnaCDRipper*>(user)->ReportStatus(kAspuStatusProgress, &progress);
}

int CAspuAnaCDRipper::Open()
{
    Trace("Open");
    if (thread_)
        return -1;   // a thread that Close could not end still runs on this unit
    event_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    closing_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (event_)
        thread_ = CreateThread(nullptr, 0, &CAspuAnaCDRipper::ThreadMain, this, 0, &threadId_);
    if (!thread_) {
        for (HANDLE* h : {&event_, &closing_})
            if (*h) {
                CloseHandle(*h);
                *h = nullptr;
            }
        return -1;
    }
    if (!AwaitAnswer(kAnaThreadStartMs, "OpenAnaRip NG\n"))
        return -1;
    g_threadId = threadId_;
    while (loop_.load() == kLoopClosing)
        Sleep(100);
    PostThreadMessageA(threadId_, kOpenAnaRip, 0, 0);
    return AwaitAnswer(kAnaRequestWaitMs, "OpenAnaRip NG\n") ? 0 : -1;
}

bool CAspuAnaCDRipper::OpenInputDevice()
{
    const UINT devices = waveInGetNumDevs();
    for (UINT id = 0; id < devices; ++id) {
        WAVEINCAPSA caps{};
        if (waveInGetDevCapsA(id, &caps, sizeof caps) != MMSYSERR_NOERROR)
            continue;
        format_ = {};
        format_.wFormatTag = WAVE_FORMAT_PCM;
        format_.wBitsPerSample = 16;
        if (caps.dwFormats & WAVE_FORMAT_4S16) {
            format_.nSamplesPerSec = 44100;
            format_.nChannels = 2;
        } else {
            format_.nSamplesPerSec = 22050;
            format_.nChannels = std::clamp<WORD>(caps.wChannels, 1, 2);
        }
        format_.nBlockAlign = WORD(format_.nChannels * 2);
        format_.nAvgBytesPerSec = format_.nSamplesPerSec * format_.nBlockAlign;
        return waveInOpen(&waveIn_, id, &format_, DWORD_PTR(&CAspuAnaCDRipper::CALLBACK_WaveIn), DWORD_PTR(this),
                          CALLBACK_FUNCTION) == MMSYSERR_NOERROR;
    }
    return false;
}

void CAspuAnaCDRipper::CloseInputDevice()
{
    if (!waveIn_)
        return;
    waveInStop(waveIn_);
    waveInReset(waveIn_);
    for (WAVEHDR& h : headers_)
        if (h.lpData)
            waveInUnprepareHeader(waveIn_, &h, sizeof h);
    waveInClose(waveIn_);
    waveIn_ = nullptr;
}

int CAspuAnaCDRipper::Start()
{
    Trace("Start");
    if (!thread_ || stuck_)
        return -1;
    g_ended = false;
    OutputDebugStringA("AllocAnaBuffers\n");
    buffers_.assign(kBuffers, std::vector<uint8_t>(kBufferBytes, 0));
    for (int i = 0; i < kBuffers; ++i) {
        headers_[i] = {};
        headers_[i].lpData = reinterpret_cast<LPSTR>(buffers_[size_t(i)].data());
        headers_[i].dwBufferLength = kBufferBytes;
    }
    if (!OpenInputDevice()) {
        OutputDebugStringA("OpenInputAnaDevice Error\n");
        ReportError(90, 0);
        return -1;
    }
    ResetEvent(event_);
    PostThreadMessageA(threadId_, kStartAnaRip, 0, 0);
    if (!AwaitAnswer(kAnaRequestWaitMs, "StartAnaRip NG\n"))
        return -1;
    Output()->Reset();
    return 0;
}

// A header goes back to the device with room for what is still to record: the last one of a range is
// only as long as the range's rest, so that no part of the range is lost and nothing after it is taken.
bool CAspuAnaCDRipper::QueueHeader(WAVEHDR& h)
{
    const uint64_t rest = bytesToRecord_ - bytesQueued_;
    if (rest == 0)
        return true;
    h.dwBufferLength = DWORD(std::min<uint64_t>(rest, uint64_t(format_.nAvgBytesPerSec)));
    h.dwBytesRecorded = 0;
    if (waveInPrepareHeader(waveIn_, &h, sizeof h) != MMSYSERR_NOERROR ||
        waveInAddBuffer(waveIn_, &h, sizeof h) != MMSYSERR_NOERROR)
        return false;
    bytesQueued_ += h.dwBufferLength;
    return true;
}

bool CAspuAnaCDRipper::StartAnaRip()
{
    g_progress = 0;
    // The play command's end address is exclusive: it ends one sector after the last one.
    const uint32_t sectors = uint32_t(std::max(lastSector_ - firstSector_ + 1, 0));
    const uint64_t frames = uint64_t(sectors) * cd::kSamplesPerSector;   // at 44.1 kHz
    bytesToRecord_ = frames * format_.nSamplesPerSec / 44100 * format_.nBlockAlign;
    bytesQueued_ = 0;
    buffersLeft_ = int((bytesToRecord_ + format_.nAvgBytesPerSec - 1) / format_.nAvgBytesPerSec);
    step_ = buffersLeft_ > 0 ? 1000 / buffersLeft_ : 1000;
    timer_ = timeSetEvent(UINT(progressPeriod_), 100, &CAspuAnaCDRipper::OnTimer, DWORD_PTR(this), TIME_PERIODIC);
    bool ok = timer_ != 0;
    for (WAVEHDR& h : headers_)
        ok = ok && QueueHeader(h);
    ok = ok && PlayAudio(false) && waveInStart(waveIn_) == MMSYSERR_NOERROR;
    if (!ok) {
        OutputDebugStringA("StartRecorderAna Error\n");
        CloseInputDevice();
        ReportError(90, 0);
    }
    return ok;
}

bool CAspuAnaCDRipper::PlayAudio(bool stop)
{
    const cd::Msf from = cd::LbaToMsf(uint32_t(std::max(firstSector_, 0)));
    const cd::Msf to = cd::LbaToMsf(uint32_t(std::max(lastSector_ + 1, 0)));
    for (int attempt = 1; attempt <= kAnaPlayAttempts; ++attempt) {
        HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        const uint8_t play[10] = {0x47, 0, 0, from.m, from.s, from.f, to.m, to.s, to.f, 0};
        const uint8_t stopPlay[10] = {0x4E};
        SRB_ExecSCSICmd srb;
        aspi::PrepareExecute(srb, adapter_, target_, 0, SRB_EVENT_NOTIFY, nullptr, 0, stop ? stopPlay : play, event);
        DWORD status = SendASPI32Command(&srb);
        if (status == SS_PENDING) {
            if (WaitForSingleObject(event, kReadWaitMs) != WAIT_OBJECT_0 && !stop)
                WaitForSingleObject(event, kReadWaitMs);
            status = srb.SRB_Status;
        }
        CloseHandle(event);
        if (status == SS_COMP) {
            OutputDebugStringA(stop ? "StopAna OK\n" : "PlayAna OK\n");
            return true;
        }
        OutputDebugStringA(stop ? "StopAna Retry\n" : "PlayAna Retry\n");
        Sleep(DWORD(attempt) * 1000);
    }
    return false;
}

bool CAspuAnaCDRipper::ReadAnaRip(WAVEHDR* h)
{
    const uint8_t* data = reinterpret_cast<const uint8_t*>(h->lpData);
    DWORD bytes = h->dwBytesRecorded;
    // A device without 44.1 kHz stereo recorded at 22.05 kHz: the graph takes 44.1 kHz stereo, so each
    // frame is doubled (and a mono frame given to both channels).
    if (format_.nSamplesPerSec != 44100 || format_.nChannels != 2) {
        const size_t frames = bytes / format_.nBlockAlign;
        const int repeat = int(44100 / format_.nSamplesPerSec);
        widened_.resize(frames * size_t(repeat) * 4);
        auto* out = reinterpret_cast<int16_t*>(widened_.data());
        const auto* in = reinterpret_cast<const int16_t*>(data);
        for (size_t i = 0; i < frames; ++i) {
            const int16_t l = in[i * format_.nChannels], r = in[i * format_.nChannels + format_.nChannels - 1];
            for (int k = 0; k < repeat; ++k) {
                *out++ = l;
                *out++ = r;
            }
        }
        data = widened_.data();
        bytes = DWORD(widened_.size());
    }
    for (;;) {
        int free = 0;
        Output()->GetFreeSize(&free);
        if (free >= int(bytes) || g_ended.load())
            break;
        if (WaitForSingleObject(closing_, 100) == WAIT_OBJECT_0)
            return true;   // closed while the output was full: nothing more is written
    }
    if (g_ended.load())
        return true;
    --buffersLeft_;
    Output()->Write(bytes, nullptr, data);
    if (buffersLeft_ > 0) {
        g_progress += step_;
        return QueueHeader(*h);
    }
    g_ended = true;
    g_progress = 1000;
    const int done = 1000;
    ReportStatus(kAspuStatusProgress, &done);
    OutputDebugStringA("Ana Copy Success!!\n");
    PlayAudio(true);
    CloseInputDevice();
    StopTimer();
    Output()->MarkEnd();
    return true;
}

void CAspuAnaCDRipper::StopTimer()
{
    if (timer_) {
        timeKillEvent(timer_);
        timer_ = 0;
    }
}

void CAspuAnaCDRipper::FreeBuffers()
{
    OutputDebugStringA("CleanUpAnaBuffers\n");
    buffers_.clear();
    for (WAVEHDR& h : headers_)
        h = {};
}

void CAspuAnaCDRipper::EndAnaRip()
{
    PlayAudio(true);
    CloseInputDevice();
    StopTimer();
    Output()->MarkEnd();
    FreeBuffers();
}

int CAspuAnaCDRipper::End()
{
    Trace("End");
    g_ended = true;
    if (!thread_)
        return 0;
    if (stuck_)
        return -1;
    ResetEvent(event_);
    PostThreadMessageA(threadId_, kEndAnaRip, 0, 0);
    return AwaitAnswer(kAnaRequestWaitMs, "EndAnaRip NG\n") ? 0 : -1;
}

int CAspuAnaCDRipper::Close()
{
    Trace("Close");
    if (!thread_)
        return 0;
    // A thread that stopped answering is not waited for again; the request still ends it should it
    // come back.
    SetEvent(closing_);
    PostThreadMessageA(threadId_, kCloseAnaRip, 0, 0);
    if (WaitForSingleObject(thread_, stuck_ ? 0 : kAnaCloseWaitMs) != WAIT_OBJECT_0) {
        // The thread still runs on this unit: what it uses stays until Retire has seen it end.
        stuck_ = true;
        return -1;
    }
    ReleaseThread();
    return 0;
}

int CAspuAnaCDRipper::Pause()
{
    Trace("Pause");
    return 0;
}

int CAspuAnaCDRipper::Resume()
{
    Trace("Resume");
    return 0;
}

int CAspuAnaCDRipper::Seek()
{
    Trace("Seek");
    return 0;
}
