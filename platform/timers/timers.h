// Window and thread timers (WM_TIMER) and multimedia timers (callbacks on the timer thread), both on the
// layer's clock: under the manual clock they fall due only when a test advances it.
#pragma once

#include "platform/timers/mm_results.h"
#include "platform/user/user_types.h"

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

using LPTIMECALLBACK = void (*)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);

constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;
constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;
constexpr UINT TIME_CALLBACK_EVENT_SET = 0x0010;
constexpr UINT TIME_CALLBACK_EVENT_PULSE = 0x0020;
constexpr UINT TIME_KILL_SYNCHRONOUS = 0x0100;

struct TIMECAPS {
    UINT wPeriodMin;
    UINT wPeriodMax;
};

// Answers the timer's id, or 0 when the delay is outside 1..1000000 ms or the callback is missing.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// After it returns the callback does not start again (a callback may kill its own timer).
MMRESULT timeKillEvent(UINT timerId);
MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size);
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

namespace platform::test {

// Dispatches the calling thread's messages (sent, posted, paint, due timers) until none is left;
// answers how many it dispatched. Stops after `limit` to end a window that keeps posting to itself.
int PumpUntilIdle(int limit = 100000);
// Moves the manual clock forward by ms, waits until the multimedia timer thread has run every callback
// that fell due, then pumps the calling thread's messages until idle.
int AdvanceClock(uint64_t ms);

}  // namespace platform::test
