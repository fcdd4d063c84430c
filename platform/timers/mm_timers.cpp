// timeSetEvent and timeKillEvent: one timer thread of the layer runs every callback, in order of due
// time, on the layer clock. A periodic timer that fell behind runs once for every period that passed.
#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/threads.h"
#include "platform/timers/mm_timers.h"
#include "platform/timers/timers.h"

using namespace platform;

namespace {

constexpr UINT kMaxDelay = 1000000;

// `callback` is a function or an event handle cast to that type, as the flags say; `due` is in
// milliseconds of the layer clock.
struct MmTimer {
    UINT delay;
    LPTIMECALLBACK callback;
    DWORD_PTR user;
    UINT flags;
    uint64_t due;
};

// `lock` guards the timers, the id counter and `running`. A non-null `wake` also marks that the
// timer thread exists.
struct MmState {
    std::mutex lock;
    std::condition_variable changed;
    std::map<UINT, MmTimer> timers;
    UINT nextId = 1;
    UINT running = 0;  // the timer whose callback runs now
    HANDLE wake = nullptr;
    DWORD threadId = 0;
};

MmState& State()
{
    static MmState* state = new MmState;  // the timer thread runs until the process ends
    return *state;
}

// Called without the lock, so a callback may itself set or kill timers.
void Fire(UINT id, const MmTimer& timer)
{
    switch (timer.flags & (TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE)) {
    case TIME_CALLBACK_EVENT_SET:
        SetEvent(reinterpret_cast<HANDLE>(timer.callback));
        break;
    case TIME_CALLBACK_EVENT_PULSE:
        PulseEvent(reinterpret_cast<HANDLE>(timer.callback));
        break;
    default:
        timer.callback(id, 0, timer.user, 0, 0);
        break;
    }
}

// Runs at most one due callback per pass, then scans again, since the callback may have changed
// the map. Timers due at the same moment run in order of id, because the scan replaces its choice
// only for a strictly earlier one.
DWORD TimerThread(LPVOID)
{
    MmState& s = State();
    std::unique_lock<std::mutex> lock(s.lock);
    for (;;) {
        const uint64_t now = clock::NowMs();
        auto next = s.timers.end();
        for (auto it = s.timers.begin(); it != s.timers.end(); ++it) {
            if (next == s.timers.end() || it->second.due < next->second.due)
                next = it;
        }
        if (next != s.timers.end() && next->second.due <= now) {
            const UINT id = next->first;
            // A copy, because the entry may be erased while the callback runs unlocked.
            const MmTimer timer = next->second;
            // The next due time counts from the last one, not from now: with a delay of 10, due
            // 100 and now 135, the callback runs for 100, 110, 120 and 130, and the timer is then
            // due at 140.
            if (timer.flags & TIME_PERIODIC)
                next->second.due += timer.delay;
            else
                s.timers.erase(next);
            // Set before the lock is released, so that timeKillEvent and WaitUntilCaughtUp can see
            // a callback in progress even when its one-shot entry is already gone.
            s.running = id;
            lock.unlock();
            Fire(id, timer);
            lock.lock();
            s.running = 0;
            s.changed.notify_all();
            continue;
        }
        s.changed.notify_all();
        // A timer found here is due after now, so the difference cannot wrap. If one is added
        // between the unlock and the wait, the auto-reset event stays set and the wait returns at
        // once.
        const DWORD wait = next == s.timers.end() ? INFINITE : static_cast<DWORD>(next->second.due - now);
        lock.unlock();
        WaitForSingleObject(s.wake, wait);
        lock.lock();
    }
}

// Starts the timer thread once; false when it cannot be made.
bool EnsureThreadLocked(MmState& s)
{
    if (s.wake)
        return true;
    HANDLE wake = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (!wake)
        return false;
    // The new thread first blocks on the lock the caller holds, so it starts its loop with both
    // `wake` and `threadId` in place.
    s.wake = wake;
    HANDLE thread = CreateThread(nullptr, 0, TimerThread, nullptr, 0, &s.threadId);
    if (!thread) {
        CloseHandle(wake);
        s.wake = nullptr;
        return false;
    }
    CloseHandle(thread);
    // Under the manual clock the thread also hears every advance.
    clock::AddListener([](uint64_t, uint64_t) { SetEvent(State().wake); });
    return true;
}

}  // namespace

MMRESULT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags)
{
    if (delay == 0 || delay > kMaxDelay || !callback)
        return 0;
    MmState& s = State();
    UINT id = 0;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!EnsureThreadLocked(s))
            return 0;
        // Id 0 means failure to the caller, so the counter skips it when it wraps.
        id = s.nextId++;
        if (s.nextId == 0)
            s.nextId = 1;
        s.timers[id] = MmTimer{delay, callback, user, flags, clock::NowMs() + delay};
    }
    // The new timer may be due before the one the thread sleeps for, so the thread has to work out
    // its wait again.
    SetEvent(s.wake);
    return id;
}

MMRESULT timeKillEvent(UINT timerId)
{
    MmState& s = State();
    std::unique_lock<std::mutex> lock(s.lock);
    // A one-shot timer leaves the map before its callback runs, so an id that is running counts as
    // found too.
    if (s.timers.erase(timerId) == 0 && s.running != timerId)
        return MMSYSERR_INVALPARAM;
    // A callback that kills its own timer must not wait for itself.
    if (GetCurrentThreadId() != s.threadId)
        s.changed.wait(lock, [&] { return s.running != timerId; });
    return TIMERR_NOERROR;
}

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size)
{
    if (!caps || size < sizeof(TIMECAPS))
        return MMSYSERR_INVALPARAM;
    caps->wPeriodMin = 1;
    caps->wPeriodMax = kMaxDelay;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period)
{
    return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period)
{
    return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}

namespace platform::timers {

// Returns at once if no timer was ever set. It must not be called from a timer callback: `running`
// would stay nonzero and the wait would never end.
void WaitUntilCaughtUp(uint64_t nowMs)
{
    MmState& s = State();
    std::unique_lock<std::mutex> lock(s.lock);
    if (!s.wake)
        return;
    s.changed.wait(lock, [&] {
        if (s.running != 0)
            return false;
        for (const auto& entry : s.timers) {
            if (entry.second.due <= nowMs)
                return false;
        }
        return true;
    });
}

}  // namespace platform::timers
