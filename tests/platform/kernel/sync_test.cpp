/*
 * Checks threads, waits and the objects they wait on, mostly against a clock that moves only when
 * a test advances it. The usual pattern is to start a worker, wait until the layer reports it
 * blocked, parked or quiet, then signal an object or advance the clock, and finally join the
 * worker before reading its result. That middle step replaces sleeps and keeps the outcome
 * independent of scheduling. Later tests install wait hooks that stand in for a message queue or
 * count wake-ups, and the last one checks calendar conversions without the manual clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <span>

#include "platform/kernel/quiet.h"
#include "platform/win32.h"

namespace {

using platform::kernel::WaitUntilThreadParked;

// Every test here runs on the manual clock: nothing times out unless the test moves time.
class SyncTest : public ::testing::Test {
protected:
    // Ticks start at 1000. The clock is shared by the whole program, so TearDown puts the real one
    // back for whatever test runs next.
    void SetUp() override { platform::clock::UseManualClock(1000); }
    void TearDown() override { platform::clock::UseRealClock(); }
};

// Shared between a test and its worker. Both events are manual-reset, so a signal stays visible
// however late the other side looks. The gate lives on the test's stack, so the worker must have
// ended before the test returns.
struct Gate {
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> steps{0};
    ~Gate() {
        CloseHandle(go);
        CloseHandle(done);
    }
};

// The step count shows how far the worker got: 0 while it is held at the first wait, 1 between the
// two waiting points, 2 once it is past both. The exit code 7 shows that it ran to its end.
DWORD WaitTwiceThenFinish(LPVOID raw) {
    auto* gate = static_cast<Gate*>(raw);
    WaitForSingleObject(gate->go, INFINITE);
    gate->steps = 1;
    platform::kernel::WaitPoint();
    gate->steps = 2;
    SetEvent(gate->done);
    return 7;
}

TEST_F(SyncTest, SuspendedWorkerParksAtItsNextWaitAndResumesWithPreviousCounts) {
    Gate gate;
    HANDLE worker = CreateThread(nullptr, 0, WaitTwiceThenFinish, &gate, 0, nullptr);
    ASSERT_NE(worker, nullptr);
    // SuspendThread answers the count before the call, so 0 and then 1 leave the worker suspended
    // twice.
    EXPECT_EQ(SuspendThread(worker), 0u);
    EXPECT_EQ(SuspendThread(worker), 1u);
    // Suspension takes effect when the worker reaches a wait, so the test lets it park before
    // setting the event it waits for.
    ASSERT_TRUE(WaitUntilThreadParked(worker));
    SetEvent(gate.go);
    // Parked: the signalled event does not let it run on.
    EXPECT_EQ(WaitForSingleObject(gate.done, 0), WAIT_TIMEOUT);
    EXPECT_EQ(gate.steps.load(), 0);
    // The count goes 2, 1, 0, and the worker runs on only after the second resume. The third call
    // finds nothing suspended and answers 0.
    EXPECT_EQ(ResumeThread(worker), 2u);
    EXPECT_TRUE(WaitUntilThreadParked(worker));  // still suspended once
    EXPECT_EQ(ResumeThread(worker), 1u);
    EXPECT_EQ(ResumeThread(worker), 0u);
    EXPECT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(gate.steps.load(), 2);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(worker, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(worker);
}

TEST_F(SyncTest, TimeOutExpiresOnlyWhenTheTestAdvancesTheClock) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // The starting value is no wait result, so a worker that never stored one would show up.
    std::atomic<DWORD> result{0xDEAD};
    HANDLE waiter = CreateThread(
        nullptr, 0,
        [](LPVOID raw) -> DWORD {
            // The worker takes ownership of the heap pair and frees it on return. The atomic it
            // points to belongs to the test, which joins the worker before reading it.
            std::unique_ptr<std::pair<HANDLE, std::atomic<DWORD>*>> r(
                static_cast<std::pair<HANDLE, std::atomic<DWORD>*>*>(raw));
            *r->second = WaitForSingleObject(r->first, 500);
            return 0;
        },
        new std::pair<HANDLE, std::atomic<DWORD>*>(event, &result), 0, nullptr);
    // The 500 ms are counted from the start of the wait. Moving the clock before the worker blocks
    // would push its time-out later than the test expects.
    ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(waiter));
    const DWORD before = GetTickCount();
    platform::clock::Advance(499);
    // At 499 of 500 ms the worker must still be waiting. This poll has a zero time-out, so it
    // returns at once although the clock stands still.
    EXPECT_EQ(WaitForSingleObject(waiter, 0), WAIT_TIMEOUT);
    platform::clock::Advance(1);
    EXPECT_EQ(WaitForSingleObject(waiter, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount() - before, 500u);
    CloseHandle(waiter);
    CloseHandle(event);
}

TEST_F(SyncTest, ADeadlineEndsAWaitAtItsTimeOnTheClockHoweverLateTheWaitBegan) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    platform::kernel::WaitOptions options;
    // A deadline is a point on the clock, not a span. Advancing by exactly 300 reaches it, and
    // reaching it already counts as expired.
    options.deadlineMs = platform::clock::NowMs() + 300;
    // The clock reached the time before the wait began: the wait ends at once, where a span of 300 ms
    // would have started counting only now.
    platform::clock::Advance(300);
    EXPECT_EQ(platform::kernel::WaitForHandles(std::span<const HANDLE>(&event, 1), options), WAIT_TIMEOUT);
    // A blocked wait ends at the deadline, before its longer time-out.
    struct Wait {
        HANDLE event;
        platform::kernel::WaitOptions options;
        std::atomic<DWORD> result{0xDEAD};
    } wait{event, options};
    // The copied options still carry the first deadline, which has passed by now, so a new one is
    // set from the current time. With a time-out of 10000 as well, the earlier limit, 500,
    // decides.
    wait.options.deadlineMs = platform::clock::NowMs() + 500;
    wait.options.timeoutMs = 10000;
    HANDLE waiter = CreateThread(
        nullptr, 0,
        [](LPVOID raw) -> DWORD {
            auto* w = static_cast<Wait*>(raw);
            w->result = platform::kernel::WaitForHandles(std::span<const HANDLE>(&w->event, 1), w->options);
            return 0;
        },
        &wait, 0, nullptr);
    ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(waiter));
    platform::clock::Advance(499);
    // The advance may have woken the worker to check its deadline. Waiting for it to block again
    // makes the untouched result below meaningful.
    ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(waiter));
    EXPECT_EQ(wait.result.load(), 0xDEADu);
    platform::clock::Advance(1);
    EXPECT_EQ(WaitForSingleObject(waiter, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(wait.result.load(), WAIT_TIMEOUT);
    CloseHandle(waiter);
    CloseHandle(event);
}

// A hand-off along a chain of threads: each wakes the next and waits again. A wait for quiet right after
// the first signal returns only once the last thread has taken its turn, however the threads are
// scheduled: a thread whose wait its objects can end counts as running until it has looked.
struct Relay {
    // The first event starts this link's turn and the second is the next link's first event, null
    // at the end of the chain. The third is shared by all links and keeps their threads alive
    // after their turn.
    HANDLE in = nullptr, out = nullptr, hold = nullptr;
    std::atomic<int> turns{0};
};

DWORD PassOn(LPVOID raw) {
    auto* r = static_cast<Relay*>(raw);
    WaitForSingleObject(r->in, INFINITE);
    ++r->turns;
    if (r->out != nullptr) SetEvent(r->out);
    // Blocking here instead of returning lets the test see a quiet state in which all the threads
    // still exist.
    WaitForSingleObject(r->hold, INFINITE);
    return 0;
}

TEST_F(SyncTest, QuietMeansEveryHandOffIsDone) {
    constexpr int kLinks = 4;
    HANDLE hold = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Relay links[kLinks];
    for (Relay& link : links) {
        // Auto-reset, so one signal is used up by one turn.
        link.in = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        link.hold = hold;
    }
    // Joins link 0 to 1, 1 to 2 and 2 to 3; link 3 keeps a null output and ends the chain.
    for (int i = 0; i + 1 < kLinks; ++i) links[i].out = links[i + 1].in;
    HANDLE threads[kLinks];
    for (int i = 0; i < kLinks; ++i) threads[i] = CreateThread(nullptr, 0, PassOn, &links[i], 0, nullptr);
    // Lets every thread reach its first wait, so the zero turns checked next are a settled state
    // and not just a slow start.
    platform::kernel::WaitUntilQuiet();
    for (const Relay& link : links) EXPECT_EQ(link.turns.load(), 0);
    SetEvent(links[0].in);
    // One signal sets off four hand-offs. Returning after the first would leave some turn counts
    // at 0.
    platform::kernel::WaitUntilQuiet();
    for (const Relay& link : links) EXPECT_EQ(link.turns.load(), 1);
    // A timed wait is quiet until the clock reaches its time; then its thread runs again.
    HANDLE sleeper = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { Sleep(100); return 0; }, nullptr, 0, nullptr);
    platform::kernel::WaitUntilQuiet();
    EXPECT_EQ(WaitForSingleObject(sleeper, 0), WAIT_TIMEOUT);
    platform::clock::Advance(100);
    platform::kernel::WaitUntilQuiet();
    EXPECT_EQ(WaitForSingleObject(sleeper, 0), WAIT_OBJECT_0);
    // This event is manual-reset, so setting it once frees all four threads.
    SetEvent(hold);
    EXPECT_EQ(WaitForMultipleObjects(kLinks, threads, TRUE, INFINITE), WAIT_OBJECT_0);
    for (int i = 0; i < kLinks; ++i) {
        CloseHandle(threads[i]);
        // Only the input event is closed for each link, since its output is the next link's input
        // and closing both would close the same handle twice.
        CloseHandle(links[i].in);
    }
    CloseHandle(sleeper);
    CloseHandle(hold);
}

// Ends while still owning the mutex. The wait result becomes the exit code, which lets the test
// confirm that the mutex was really taken.
DWORD TakeMutexAndEnd(LPVOID mutex) {
    return WaitForSingleObject(static_cast<HANDLE>(mutex), 0);
}

TEST_F(SyncTest, MutexOfAnEndedThreadIsAbandonedOnce) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    HANDLE owner = CreateThread(nullptr, 0, TakeMutexAndEnd, mutex, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(owner, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(owner, &code);
    ASSERT_EQ(code, WAIT_OBJECT_0);
    // An abandoned result still hands over ownership, which is why the release that follows
    // succeeds.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
    // The new owner holds it normally from then on.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(owner);
    CloseHandle(mutex);
}

unsigned TakeMutexAndExitThread(void* mutex) {
    WaitForSingleObject(static_cast<HANDLE>(mutex), 0);
    // ExitThread does not return, so the function needs no return value; 5 becomes the thread's
    // exit code.
    ExitThread(5);
}

TEST_F(SyncTest, ExitThreadEndsTheThreadWithItsCodeAndAbandonsItsMutex) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    unsigned id = 0;
    auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, TakeMutexAndExitThread, mutex, 0, &id));
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(GetThreadId(thread), id);
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 5u);
    // Leaving through ExitThread must give up the mutex in the same way as returning from the
    // thread function does.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
    ReleaseMutex(mutex);
    CloseHandle(thread);
    CloseHandle(mutex);
}

// The last error belongs to the thread that made the call, so it is carried back to the test as
// the exit code.
DWORD ReleaseForeignMutex(LPVOID mutex) {
    const BOOL released = ReleaseMutex(static_cast<HANDLE>(mutex));
    return released ? 0 : GetLastError();
}

TEST_F(SyncTest, MutexIsRecursiveForItsOwnerAndRefusesOthers) {
    // Created already owned, which is the first level. The wait below adds a second, so exactly
    // two releases succeed and the third is refused.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // second level
    HANDLE other = CreateThread(nullptr, 0, ReleaseForeignMutex, mutex, 0, nullptr);
    WaitForSingleObject(other, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(other, &code);
    EXPECT_EQ(code, ERROR_NOT_OWNER);
    CloseHandle(other);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    CloseHandle(mutex);
}

TEST_F(SyncTest, NamedObjectsAreSharedAndReportThatTheyExisted) {
    // Creating a named object succeeds whether or not the name exists; only the last error tells
    // the two cases apart, so it is read straight after each call.
    HANDLE first = CreateMutexA(nullptr, FALSE, "OrvellaTestInstance");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateMutexA(nullptr, FALSE, "OrvellaTestInstance");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "OrvellaTestInstance"), nullptr);  // a name holds one kind
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    // This is the third handle to one mutex. The name is released only when all three are closed.
    HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, "OrvellaTestInstance");
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(ReleaseMutex(second));  // the same mutex through another handle
    CloseHandle(first);
    CloseHandle(second);
    CloseHandle(opened);
    // Once every handle is closed the name is free again.
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "OrvellaTestInstance"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SyncTest, EventsSemaphoresAndWaitAll) {
    HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    // Starts with one unit free out of at most two.
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 2, nullptr);
    HANDLE all[] = {manual, automatic, semaphore};
    EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 0), WAIT_OBJECT_0);
    // The manual event stays set; the automatic one and the count were taken.
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    // Wait-all takes nothing unless it can take everything.
    EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    // The count was used up above, so the previous value is 0 and adding 2 fills it to its
    // maximum. One more unit would exceed the limit, and the call fails.
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    HANDLE any[] = {automatic, semaphore};
    // The automatic event is unset and the semaphore has units, so the answer is the semaphore's
    // index, 1.
    EXPECT_EQ(WaitForMultipleObjects(2, any, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x7777770), 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    for (HANDLE h : all) CloseHandle(h);
    // The loop has already closed this handle, and closing it again must report failure.
    EXPECT_FALSE(CloseHandle(manual));
}

struct PulseWaiter {
    HANDLE event;
    std::atomic<DWORD> result{0xDEAD};
};

DWORD WaitForPulse(LPVOID raw) {
    auto* w = static_cast<PulseWaiter*>(raw);
    // The time-out gives a thread the pulse did not release a way to end, once the test advances
    // the clock by 1000.
    w->result = WaitForSingleObject(w->event, 1000);
    return 0;
}

TEST_F(SyncTest, PulseReleasesOnlyThreadsAlreadyWaitingAndLeavesTheEventReset) {
    for (BOOL manual : {TRUE, FALSE}) {
        SCOPED_TRACE(manual ? "manual reset" : "auto reset");
        PulseWaiter a, b;
        a.event = b.event = CreateEventA(nullptr, manual, FALSE, nullptr);
        HANDLE ta = CreateThread(nullptr, 0, WaitForPulse, &a, 0, nullptr);
        HANDLE tb = CreateThread(nullptr, 0, WaitForPulse, &b, 0, nullptr);
        // A pulse reaches only threads that are waiting at that moment. Without both checks a late
        // thread would miss it and the released count would be wrong.
        ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(ta));
        ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(tb));
        EXPECT_TRUE(PulseEvent(a.event));
        EXPECT_EQ(WaitForSingleObject(a.event, 0), WAIT_TIMEOUT);
        platform::clock::Advance(1000);  // lets the waiter that got nothing time out
        HANDLE threads[] = {ta, tb};
        WaitForMultipleObjects(2, threads, TRUE, INFINITE);
        // A manual-reset pulse releases both threads, an auto-reset one just a single thread.
        // Which of the two wins is left open, so the test counts successes instead of naming one.
        const int released = (a.result == WAIT_OBJECT_0) + (b.result == WAIT_OBJECT_0);
        EXPECT_EQ(released, manual ? 2 : 1);
        CloseHandle(ta);
        CloseHandle(tb);
        CloseHandle(a.event);
    }
}

TEST_F(SyncTest, CriticalSectionIsRecursiveAndExclusive) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_EQ(section.RecursionCount, 2);
    HANDLE other = CreateThread(
        nullptr, 0, [](LPVOID s) -> DWORD { return TryEnterCriticalSection(static_cast<CRITICAL_SECTION*>(s)); },
        &section, 0, nullptr);
    WaitForSingleObject(other, INFINITE);
    // Starts at 1 so that the expected 0 has to come from the other thread's failed attempt.
    DWORD entered = 1;
    GetExitCodeThread(other, &entered);
    EXPECT_EQ(entered, 0u);
    CloseHandle(other);
    // Entered twice, so it takes two leaves to give the section up before it is deleted.
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    DeleteCriticalSection(&section);
}

TEST_F(SyncTest, SuspendCountStopsAt127) {
    Gate gate;
    HANDLE worker = CreateThread(nullptr, 0, WaitTwiceThenFinish, &gate, CREATE_SUSPENDED, nullptr);
    // A thread created suspended starts at count 1, so the first call answers 1. The calls
    // answering 1 to 126 raise the count to 127, and the next one must be refused without changing
    // it.
    for (DWORD i = 1; i < MAXIMUM_SUSPEND_COUNT; ++i) ASSERT_EQ(SuspendThread(worker), i);
    EXPECT_EQ(SuspendThread(worker), static_cast<DWORD>(-1));
    EXPECT_EQ(GetLastError(), ERROR_SIGNAL_REFUSED);
    // Answers 127 down to 1, which also proves that the refused call added nothing. The worker is
    // free to run only after the last of these.
    for (DWORD i = MAXIMUM_SUSPEND_COUNT; i > 0; --i) ASSERT_EQ(ResumeThread(worker), i);
    SetEvent(gate.go);
    EXPECT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0);
    CloseHandle(worker);
}

TEST_F(SyncTest, TimeAndSleepFollowTheManualClock) {
    // Replaces the clock from SetUp, this time with a fixed calendar date as well as a tick count.
    platform::clock::UseManualClock(5000, platform::clock::kDefaultManualFileTime);
    SYSTEMTIME now;
    GetSystemTime(&now);
    EXPECT_EQ(now.wYear, 2001);
    EXPECT_EQ(now.wMonth, 1);
    EXPECT_EQ(now.wDay, 1);
    EXPECT_EQ(now.wDayOfWeek, 1);  // a Monday
    HANDLE sleeper = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { Sleep(60000); return 0; }, nullptr, 0, nullptr);
    ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(sleeper));
    platform::clock::Advance(59999);
    EXPECT_EQ(WaitForSingleObject(sleeper, 0), WAIT_TIMEOUT);
    platform::clock::Advance(1);
    EXPECT_EQ(WaitForSingleObject(sleeper, INFINITE), WAIT_OBJECT_0);
    CloseHandle(sleeper);
    // 5000 + 59999 + 1 = 65000; both tick functions read the same clock.
    EXPECT_EQ(GetTickCount(), 65000u);
    EXPECT_EQ(timeGetTime(), 65000u);
    GetSystemTime(&now);
    // The 60000 ms moved the calendar time too, from minute 0 to minute 1.
    EXPECT_EQ(now.wMinute, 1);
}

// A stand-in for a message queue: input and sent work flags set by other threads.
class FakeQueue : public platform::kernel::ThreadWaitHook {
public:
    // Input counts only when the wait's mask asks for it; here bit 1 stands for the queue's single
    // kind of input.
    bool HasInput(DWORD mask) override { return (mask & 1) != 0 && input; }
    bool HasSentWork() override { return sent; }
    void RunSentWork() override {
        // Takes the layer lock itself. That lock is a plain std::mutex and not recursive, so the
        // caller must not be holding it.
        std::lock_guard<std::mutex> guard(platform::kernel::LayerMutex());
        sent = false;
        ++ran;
    }
    bool input = false;  // layer lock
    bool sent = false;   // layer lock
    int ran = 0;
};

// The member pointer selects which flag to raise. The flag is set under the layer lock and waiters
// are notified after the lock is dropped, so a thread that wakes finds the flag already set.
void Post(FakeQueue& queue, bool FakeQueue::*flag) {
    {
        std::lock_guard<std::mutex> guard(platform::kernel::LayerMutex());
        queue.*flag = true;
    }
    platform::kernel::NotifyWaiters();
}

TEST_F(SyncTest, WaitsWakeForQueuedInputAndRunSentWork) {
    FakeQueue queue;
    // The test's own thread is the one that waits here, so the hook goes on it, and it is removed
    // before the queue goes out of scope.
    platform::kernel::SetCurrentThreadWaitHook(&queue);
    HANDLE eventHandle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    auto event = platform::kernel::LookupHandle(eventHandle);
    platform::kernel::WaitOptions options;
    options.wakeMask = 1;
    options.runSentWork = true;
    HANDLE self = nullptr;
    // GetCurrentThread gives a pseudo-handle that means whichever thread uses it. The poster needs
    // a real handle to this thread, or it would be watching itself.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE, DUPLICATE_SAME_ACCESS);
    struct Poster {
        HANDLE waiter;
        FakeQueue* queue;
    } poster{self, &queue};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID raw) -> DWORD {
            auto* p = static_cast<Poster*>(raw);
            // Posting only after the test thread has blocked makes both flags arrive during the
            // wait, not before it.
            platform::kernel::WaitUntilThreadBlocked(p->waiter);
            Post(*p->queue, &FakeQueue::sent);
            Post(*p->queue, &FakeQueue::input);
            return 0;
        },
        &poster, 0, nullptr);
    std::shared_ptr<platform::kernel::KernelObject> objects[] = {event};
    // There is one object, so its index would be 0; the value one past the objects reports queued
    // input. The sent work posted first did not end the wait, it only ran.
    EXPECT_EQ(platform::kernel::WaitForObjects(objects, options), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(queue.ran, 1);
    WaitForSingleObject(thread, INFINITE);
    // Sent work queued while waiting runs before the wait returns for input.
    {
        std::lock_guard<std::mutex> guard(platform::kernel::LayerMutex());
        queue.input = false;
        queue.sent = true;
    }
    // With a zero time-out and no input the wait gives up at once, yet it still has to run the
    // waiting sent work, which brings the total to 2.
    options.timeoutMs = 0;
    EXPECT_EQ(platform::kernel::WaitForObjects(objects, options), WAIT_TIMEOUT);
    EXPECT_EQ(queue.ran, 2);
    EXPECT_FALSE(queue.sent);
    platform::kernel::SetCurrentThreadWaitHook(nullptr);
    CloseHandle(eventHandle);
    CloseHandle(thread);
    CloseHandle(self);
}

// Counts how often its thread's wait looks at its objects (each look asks the hook for input).
class LookCounter : public platform::kernel::ThreadWaitHook {
public:
    // Answering false keeps the wait going, so the counter records looks without ending it.
    bool HasInput(DWORD) override {
        ++looks;
        return false;
    }
    bool HasSentWork() override { return false; }
    void RunSentWork() override {}
    int looks = 0;  // layer lock
};

// One kind of object: how to create it and how to signal it. The members are plain function
// pointers, so the lambdas given for them cannot capture anything.
struct SignalCase {
    const char* name;
    HANDLE (*make)();
    void (*signal)(HANDLE);
};

// Threads joined by rings signal each other for every block: a signal that woke every waiting thread of
// the process would cost each idle one a wake-up, so a signal wakes only the waits on its object.
TEST_F(SyncTest, ASignalWakesOnlyTheWaitsOnItsObject) {
    const SignalCase cases[] = {
        {"event", [] { return CreateEventA(nullptr, FALSE, FALSE, nullptr); }, [](HANDLE h) { SetEvent(h); }},
        {"semaphore", [] { return CreateSemaphoreA(nullptr, 0, 1000, nullptr); },
         [](HANDLE h) { ReleaseSemaphore(h, 1, nullptr); }},
        {"mutex", [] { return CreateMutexA(nullptr, FALSE, nullptr); },
         [](HANDLE h) {
             // Only an owner can release a mutex, so it is taken first; the release is the signal
             // being tested.
             WaitForSingleObject(h, 0);
             ReleaseMutex(h);
         }},
    };
    for (const SignalCase& c : cases) {
        struct Waiter {
            HANDLE mine = CreateEventA(nullptr, FALSE, FALSE, nullptr);
            LookCounter counter;
        } waiter;
        HANDLE thread = CreateThread(
            nullptr, 0,
            [](LPVOID raw) -> DWORD {
                auto* w = static_cast<Waiter*>(raw);
                // A hook belongs to the thread that sets it, so the worker installs it itself and
                // removes it again before it ends.
                platform::kernel::SetCurrentThreadWaitHook(&w->counter);
                platform::kernel::WaitOptions options;
                options.wakeMask = 1;
                const HANDLE handles[] = {w->mine};
                const DWORD result = platform::kernel::WaitForHandles(handles, options);
                platform::kernel::SetCurrentThreadWaitHook(nullptr);
                return result;
            },
            &waiter, 0, nullptr);
        ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(thread));
        // The worker changes the counter under the layer lock, so the test reads it under the same
        // lock.
        auto looks = [&] {
            std::lock_guard<std::mutex> guard(platform::kernel::LayerMutex());
            return waiter.counter.looks;
        };
        // Taken once the worker has blocked, so looks made while entering the wait are not
        // counted.
        const int before = looks();
        HANDLE other = c.make();
        // A woken waiter counts as running until it has looked again, so each round waits for that look.
        for (int i = 0; i < 100; ++i) {
            // If every signal woke the waiter, 100 rounds would add about 100 looks, far above the
            // limit of 10. The semaphore allows 1000 units, so none of its 100 releases fails for
            // lack of room.
            c.signal(other);
            ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(thread));
        }
        // A few spurious wake-ups of the condition variable aside, the waiter slept through them all.
        EXPECT_LT(looks() - before, 10) << c.name;
        // Signals the waiter's own event at last, which shows that it was still able to wake and
        // had not simply stopped responding.
        SetEvent(waiter.mine);
        EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0) << c.name;
        DWORD result = 0;
        GetExitCodeThread(thread, &result);
        EXPECT_EQ(result, WAIT_OBJECT_0) << c.name;
        CloseHandle(other);
        CloseHandle(thread);
        CloseHandle(waiter.mine);
    }
}

// A calendar time and the same moment as a count of 100 ns steps since 1 January 1601. In
// SYSTEMTIME the weekday comes before the day, so 1970, 1, 4, 1 reads as Thursday, 1 January.
struct DateCase {
    SYSTEMTIME time;
    uint64_t fileTime;
};

TEST(FileTimes, SystemTimeConversionsAgreeWithTheCalendar) {
    const DateCase cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
        {{2000, 2, 2, 29, 12, 30, 15, 250}, 125963010152500000ull},
        {{2026, 12, 3, 16, 7, 17, 23, 0}, 134418790430000000ull},
    };
    for (const auto& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &ft));
        EXPECT_EQ(platform::clock::FromFileTime(ft), c.fileTime) << c.time.wYear;
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.time.wYear);
        EXPECT_EQ(back.wMonth, c.time.wMonth);
        EXPECT_EQ(back.wDay, c.time.wDay);
        // A file time stores no weekday, so this value has to be worked out again from the date.
        EXPECT_EQ(back.wDayOfWeek, c.time.wDayOfWeek);
        EXPECT_EQ(back.wHour, c.time.wHour);
        EXPECT_EQ(back.wSecond, c.time.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.time.wMilliseconds);
    }
    // 2023 is not divisible by 4, so February ends at 28. The conversion must refuse the 29th
    // instead of rolling over to 1 March.
    const SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};  // not a leap year
    FILETIME ft;
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
}

}  // namespace
