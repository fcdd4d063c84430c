/*
 * Tests window, thread and multimedia timers against a manual clock that starts at 1000 ms, so
 * that due times are exact and nothing waits for real time. Most tests set a timer, step the clock
 * with platform::test::AdvanceClock and at once check the Recorder or a counter kept by a
 * callback. One test moves the bare clock instead, because there a second thread waits for its own
 * timer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/timers/timers.h"
#include "tests/platform/user/user_fixture.h"

namespace {

class Timers : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock(1000);
        StartClean();
    }
    // Puts the real clock back, so that later tests in the process do not run on one that stands
    // still.
    void TearDown() override { platform::clock::UseRealClock(); }
};

std::vector<Seen> TimerMessages()
{
    std::vector<Seen> timers;
    // Take also empties the Recorder, so a call reports only the timers since the previous one.
    for (const Seen& seen : Recorder::Get().Take()) {
        if (seen.message == WM_TIMER)
            timers.push_back(seen);
    }
    return timers;
}

TEST_F(Timers, WmTimerArrivesOnlyOnceTheClockHasAdvancedByTheInterval)
{
    HiddenWindow window;
    ASSERT_EQ(SetTimer(window.get(), 42, 1000, nullptr), 42u);
    struct Step {
        uint64_t advance;
        size_t timers;
    };
    // Counted from the start, the steps end at 0, 999, 1000, 1500, 6500, 6999 and 7000 ms. The
    // jump to 6500 passes five due times but gives one message, and the next comes at 7000, not
    // 7500: late delivery does not shift the period.
    const Step steps[] = {{0, 0}, {999, 0}, {1, 1}, {500, 0}, {5000, 1}, {499, 0}, {1, 1}};
    for (const Step& step : steps) {
        platform::test::AdvanceClock(step.advance);
        auto seen = TimerMessages();
        ASSERT_EQ(seen.size(), step.timers) << "after advancing " << step.advance;
        if (!seen.empty()) {
            EXPECT_EQ(seen[0].hwnd, window.get());
            EXPECT_EQ(seen[0].wParam, 42u);
        }
    }
    EXPECT_TRUE(KillTimer(window.get(), 42));
    platform::test::AdvanceClock(5000);
    EXPECT_TRUE(TimerMessages().empty());
    EXPECT_FALSE(KillTimer(window.get(), 42));
}

std::atomic<int> g_procCalls{0};
void CountingTimerProc(HWND, UINT message, UINT_PTR, DWORD)
{
    if (message == WM_TIMER)
        ++g_procCalls;
}

TEST_F(Timers, ATimerProcRunsInPlaceOfTheWindowProcedureAndThreadTimersNeedNoWindow)
{
    HiddenWindow window;
    g_procCalls = 0;
    SetTimer(window.get(), 1, 100, CountingTimerProc);
    // Without a window the id passed in is ignored and a new one is returned, which KillTimer
    // needs later.
    UINT_PTR threadTimer = SetTimer(nullptr, 0, 250, CountingTimerProc);
    ASSERT_NE(threadTimer, 0u);
    platform::test::AdvanceClock(100);
    EXPECT_EQ(g_procCalls, 1);
    EXPECT_TRUE(TimerMessages().empty());  // the window procedure saw none
    platform::test::AdvanceClock(150);
    EXPECT_EQ(g_procCalls, 3);  // the thread timer once, the window's once for the period at 200 ms
    KillTimer(window.get(), 1);
    KillTimer(nullptr, threadTimer);
}

TEST_F(Timers, AThreadWaitingInGetMessageWakesWhenItsTimerFallsDue)
{
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<uint64_t> wokeAt{0};
    std::thread waiter([&] {
        UINT_PTR id = SetTimer(nullptr, 0, 300, nullptr);
        // Set only after the timer exists, so its 300 ms count from 1000 and not from an already
        // advanced clock.
        SetEvent(ready);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_TIMER && msg.wParam == id) {
                wokeAt = platform::clock::NowMs();
                break;
            }
        }
        // A thread timer belongs to the thread that set it, so it is killed here and not by the
        // test.
        KillTimer(nullptr, id);
    });
    WaitForSingleObject(ready, INFINITE);
    platform::clock::Advance(299);
    EXPECT_EQ(wokeAt, 0u);  // not due yet
    platform::clock::Advance(1);
    waiter.join();
    EXPECT_EQ(wokeAt, 1300u);
    CloseHandle(ready);
}

TEST_F(Timers, DestroyingAWindowEndsItsTimers)
{
    HWND hwnd = CreateWindowEx(0, RecordingClass(), nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SetTimer(hwnd, 7, 100, nullptr);
    DestroyWindow(hwnd);
    // Drops what creating and destroying the window recorded.
    Recorder::Get().Take();
    EXPECT_EQ(platform::test::AdvanceClock(1000), 0);
}

std::atomic<int> g_fired{0};
std::atomic<DWORD_PTR> g_user{0};
void CountingCallback(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    g_user = user;
    ++g_fired;
}

TEST_F(Timers, MultimediaTimersFireOnTheAdvancedClock)
{
    struct Case {
        UINT delay;
        UINT flags;
        uint64_t advance;
        int expected;
    };
    // Unlike WM_TIMER, missed periods are not merged: 1000 ms at a delay of 100 makes ten calls,
    // at 250 four.
    const Case cases[] = {
        {100, TIME_PERIODIC, 99, 0},
        {100, TIME_PERIODIC, 100, 1},
        {100, TIME_PERIODIC, 1000, 10},  // every period that passed
        {250, TIME_PERIODIC, 1000, 4},
        {100, TIME_ONESHOT, 1000, 1},
    };
    for (const Case& c : cases) {
        g_fired = 0;
        MMRESULT id = timeSetEvent(c.delay, 10, CountingCallback, 0xABC, c.flags);
        ASSERT_NE(id, 0u);
        platform::test::AdvanceClock(c.advance);
        EXPECT_EQ(g_fired, c.expected) << c.delay << " ms, advance " << c.advance;
        // A one-shot that has fired is already gone, so killing it is an error; a periodic timer
        // lives until it is killed.
        EXPECT_EQ(timeKillEvent(id), c.flags == TIME_ONESHOT && c.expected ? MMSYSERR_INVALPARAM : TIMERR_NOERROR);
        platform::test::AdvanceClock(1000);
        EXPECT_EQ(g_fired, c.expected) << "fired after it was killed";
    }
    EXPECT_EQ(g_user, 0xABCu);
}

TEST_F(Timers, MultimediaTimersRefuseBadArgumentsAndCanSetEvents)
{
    EXPECT_EQ(timeSetEvent(0, 1, CountingCallback, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(1000001, 1, CountingCallback, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(10, 1, nullptr, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeKillEvent(0xFFFF), MMSYSERR_INVALPARAM);

    // An auto-reset event: the wait that succeeds below also clears it.
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // With TIME_CALLBACK_EVENT_SET the callback argument carries an event handle, hence the cast;
    // the timer sets that event and calls no function.
    MMRESULT id = timeSetEvent(50, 1, reinterpret_cast<LPTIMECALLBACK>(event), 0,
                               TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    platform::test::AdvanceClock(50);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    CloseHandle(event);
}

}  // namespace
