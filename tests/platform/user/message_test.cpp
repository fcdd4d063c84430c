/*
 * Exercises the thread message queue through posts, filtered reads, sends between threads,
 * quitting, waiting, and refusals for a dead window or a full queue. The tests either take
 * messages off the queue themselves or let a recording window procedure store them in the shared
 * Recorder. Where a second thread owns a window, it creates the window and then sets an event; the
 * test waits for that event before it reads the handle. Such a thread usually sits in a GetMessage
 * loop, where it also answers sends, until a posted WM_QUIT ends the loop and the thread can be
 * joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/kernel/sync.h"
#include "platform/kernel/threads.h"
#include "platform/timers/timers.h"
#include "tests/platform/user/user_fixture.h"

namespace {

class Messages : public ::testing::Test {
protected:
    void SetUp() override { StartClean(); }
};

constexpr UINT kAdd = WM_USER + 1;  // RecordingProc answers wParam + lParam

TEST_F(Messages, PostsFromFourThreadsArriveInTheOrderEachSenderPosted)
{
    HiddenWindow window;
    constexpr int kSenders = 4, kEach = 200;
    std::vector<std::thread> senders;
    for (int sender = 0; sender < kSenders; ++sender) {
        // The sender number is captured by value because the loop variable changes while the
        // threads run; the references are fine since the threads are joined before the locals go.
        senders.emplace_back([&, sender] {
            for (int i = 0; i < kEach; ++i)
                ASSERT_TRUE(PostMessage(window.get(), WM_USER + 2, sender, i));
        });
    }
    // PeekMessage does not wait: it fails as soon as the queue is empty, so reading before the
    // join could end the count early.
    for (auto& thread : senders)
        thread.join();
    MSG msg;
    // next[s] is the lParam expected next from sender s. Senders may interleave freely, but the
    // messages of one sender must count 0, 1, 2 up to 199.
    std::vector<LPARAM> next(kSenders, 0);
    int count = 0;
    while (PeekMessage(&msg, window.get(), 0, 0, PM_REMOVE)) {
        ASSERT_EQ(msg.message, WM_USER + 2);
        ASSERT_EQ(msg.lParam, next[msg.wParam]++) << "sender " << msg.wParam;
        ++count;
    }
    EXPECT_EQ(count, kSenders * kEach);
}

TEST_F(Messages, AFilteredTakeWithRepostKeepsTheOrderOfTheRest)
{
    // The way a closing stream operation removes its own status messages and puts back the others.
    HiddenWindow window;
    const struct {
        UINT message;
        WPARAM owner;
    } posted[] = {{1661, 1}, {1661, 2}, {WM_USER + 9, 0}, {1662, 1}, {1661, 2}, {1662, 2}};
    for (const auto& p : posted)
        ASSERT_TRUE(PostMessage(window.get(), p.message, p.owner, 0));
    std::vector<MSG> kept;
    MSG msg;
    // The others are collected first and posted back only after this loop. Posted back inside it,
    // they would match the filter again and the loop would never run dry.
    while (PeekMessage(&msg, window.get(), 1661, 1662, PM_REMOVE)) {
        if (msg.wParam != 1)
            kept.push_back(msg);
    }
    for (const MSG& m : kept)
        ASSERT_TRUE(PostMessage(m.hwnd, m.message, m.wParam, m.lParam));
    std::vector<std::pair<UINT, WPARAM>> order;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        order.emplace_back(msg.message, msg.wParam);
    // Owner 1's two messages are gone. WM_USER + 9 is outside 1661 to 1662 and never left the
    // queue, so it now comes ahead of the three reposted ones, which keep their order among
    // themselves.
    const std::vector<std::pair<UINT, WPARAM>> expected = {{WM_USER + 9, 0}, {1661, 2}, {1661, 2}, {1662, 2}};
    EXPECT_EQ(order, expected);
}

TEST_F(Messages, PeekHonoursRangesWindowsAndNoRemove)
{
    HiddenWindow a, b;
    PostMessage(a.get(), WM_USER + 5, 0, 0);
    PostMessage(b.get(), WM_USER + 6, 0, 0);
    PostThreadMessage(GetCurrentThreadId(), WM_USER + 7, 0, 0);
    struct Case {
        HWND hwnd;
        UINT first, last;
        UINT expected;  // 0 = nothing
    };
    // A range of 0 to 0 means no range filter. With no window given, the older of two matches
    // wins, so the second case yields WM_USER + 6. Window a holds only WM_USER + 5, which lies
    // below the last case's range.
    const Case cases[] = {
        {b.get(), 0, 0, WM_USER + 6},
        {nullptr, WM_USER + 6, WM_USER + 7, WM_USER + 6},
        {reinterpret_cast<HWND>(-1), 0, 0, WM_USER + 7},  // thread messages only
        {a.get(), WM_USER + 6, WM_USER + 9, 0},
    };
    for (const Case& c : cases) {
        MSG msg{};
        BOOL got = PeekMessage(&msg, c.hwnd, c.first, c.last, PM_NOREMOVE);
        EXPECT_EQ(got ? msg.message : 0u, c.expected);
    }
    MSG msg;
    int left = 0;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        ++left;
    EXPECT_EQ(left, 3);  // PM_NOREMOVE took nothing
}

TEST_F(Messages, SendingToAnotherThreadReturnsTheHandlersResult)
{
    HWND window = nullptr;
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread owner([&] {
        window = CreateWindowEx(0, RecordingClass(), nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        // The handle is written before the event is set and read only after the wait, so the event
        // also orders the two threads' access to it.
        SetEvent(ready);
        MSG msg;
        // GetMessage runs the handler of a sent message inside the call and does not return for
        // it, so the send below is answered although the loop never sees kAdd.
        while (GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
        // A window can be destroyed only by the thread that created it, so this cannot move to the
        // test's thread.
        DestroyWindow(window);
    });
    WaitForSingleObject(ready, INFINITE);
    EXPECT_EQ(SendMessage(window, kAdd, 40, 2), 42);
    const DWORD ownerId = GetWindowThreadProcessId(window, nullptr);
    EXPECT_NE(ownerId, GetCurrentThreadId());
    PostThreadMessage(ownerId, WM_QUIT, 0, 0);
    owner.join();
    CloseHandle(ready);
    // The window went with its thread's loop; sending to it now answers 0 at once.
    EXPECT_EQ(SendMessage(window, kAdd, 1, 1), 0);
}

// Sends back to the window in lParam while handling WM_USER + 3.
LRESULT PingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The nested send goes back to a thread that is itself blocked in SendMessage, waiting for
    // this result.
    if (message == WM_USER + 3)
        return SendMessage(reinterpret_cast<HWND>(lParam), kAdd, wParam, 1) * 2;
    return RecordingProc(hwnd, message, wParam, lParam);
}

TEST_F(Messages, AThreadWaitingInSendMessageHandlesWhatIsSentToIt)
{
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = PingProc;
    windowClass.lpszClassName = "Ping";
    RegisterClass(&windowClass);
    HiddenWindow mine;  // this thread's window, which the other thread calls back
    HWND ping = nullptr;
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
        ping = CreateWindowEx(0, "Ping", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        SetEvent(ready);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
    });
    WaitForSingleObject(ready, INFINITE);
    // The other thread sends 20 and 1 back to this thread's window, gets 21 and doubles it to 42.
    // If this thread did not handle incoming sends while it waits, both would wait for each other
    // forever.
    EXPECT_EQ(SendMessage(ping, WM_USER + 3, 20, reinterpret_cast<LPARAM>(mine.get())), 42);
    PostThreadMessage(GetWindowThreadProcessId(ping, nullptr), WM_QUIT, 0, 0);
    other.join();
    CloseHandle(ready);
}

TEST_F(Messages, APostToADestroyedWindowFailsAndQueuedOnesAreDropped)
{
    HWND hwnd = CreateWindowEx(0, RecordingClass(), nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(PostMessage(hwnd, WM_USER + 4, 0, 0));
    DestroyWindow(hwnd);
    // Cleared so that the error checked below can only come from the refused post.
    SetLastError(0);
    EXPECT_FALSE(PostMessage(hwnd, WM_USER + 4, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(SendMessage(hwnd, kAdd, 1, 1), 0);
    MSG msg;
    // The message posted before the destroy was still unread; it must have left the queue together
    // with its window.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    // A thread that never made a queue cannot be posted to.
    DWORD quiet = 0;
    std::thread idle([&] { quiet = GetCurrentThreadId(); });
    idle.join();
    EXPECT_FALSE(PostThreadMessage(quiet, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

TEST_F(Messages, PostsRacingADestroyEitherLandBeforeItOrFailCleanly)
{
    for (int round = 0; round < 20; ++round) {
        HWND hwnd = CreateWindowEx(0, RecordingClass(), nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        std::atomic<bool> refused{false};
        std::vector<std::thread> posters;
        for (int t = 0; t < 2; ++t) {
            posters.emplace_back([&] {
                // Nobody reads the queue meanwhile, so each poster spins until it is refused,
                // either because the window is gone or because the two have filled the queue
                // first.
                while (PostMessage(hwnd, WM_USER + 4, 0, 0)) {
                }
                // The last error belongs to the calling thread, so it has to be read here and not
                // after the join.
                refused = GetLastError() == ERROR_INVALID_WINDOW_HANDLE || GetLastError() == ERROR_NOT_ENOUGH_QUOTA;
            });
        }
        DestroyWindow(hwnd);
        for (auto& thread : posters)
            thread.join();
        EXPECT_TRUE(refused);
        // Delivers whatever is still queued, so that a post which outlived the window would show
        // up in the Recorder.
        platform::test::PumpUntilIdle();
        EXPECT_TRUE(Recorder::Get().Of(WM_USER + 4).empty());  // nothing reached the destroyed window
        StartClean();
    }
}

TEST_F(Messages, ASenderIsReleasedWhenTheReceivingThreadEnds)
{
    HWND window = nullptr;
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread owner([&] {
        window = CreateWindowEx(0, RecordingClass(), nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        SetEvent(ready);
        // Wait until the message is sent, then end without ever handling it.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE);
    });
    WaitForSingleObject(ready, INFINITE);
    // The send must return 0 and not hang when the thread that owes the answer ends.
    EXPECT_EQ(SendMessage(window, kAdd, 1, 1), 0);
    owner.join();
    CloseHandle(ready);
    // The owner never called DestroyWindow; its window goes away with the thread.
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(Messages, GetMessageEndsWithQuitAfterThePostedMessages)
{
    HiddenWindow window;
    PostMessage(window.get(), WM_USER + 8, 0, 0);
    // The quit is handed out only when no posted message is left, so the post made after it still
    // arrives first. The exit code 3 travels in wParam.
    PostQuitMessage(3);
    PostMessage(window.get(), WM_USER + 8, 1, 0);
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    // An invalid window gives -1, neither TRUE nor FALSE, which is why the loops here test for a
    // result above 0.
    EXPECT_EQ(GetMessage(&msg, reinterpret_cast<HWND>(0x7777), 0, 0), -1);
}

TEST_F(Messages, GetMessageWaitsForAPostFromAnotherThread)
{
    HiddenWindow window;
    std::thread poster([&] { PostMessage(window.get(), WM_USER + 11, 5, 0); });
    MSG msg;
    // The filter skips what does not match, and the wait does not spin on it.
    PostMessage(window.get(), WM_USER + 12, 0, 0);
    // The poster may run before or after this call. Either way the older WM_USER + 12 is passed
    // over and stays queued for the PeekMessage below.
    ASSERT_EQ(GetMessage(&msg, nullptr, WM_USER + 11, WM_USER + 11), TRUE);
    EXPECT_EQ(msg.wParam, 5u);
    poster.join();
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 12);
}

TEST_F(Messages, MsgWaitEndsForInputOrForAnObject)
{
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    PostThreadMessage(GetCurrentThreadId(), WM_USER, 0, 0);
    // Input is reported as the index just past the handles: with one handle, WAIT_OBJECT_0 + 1.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    // The posted message is still queued, but a mask of timers alone does not count it.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_TIMER), WAIT_TIMEOUT);
    EXPECT_TRUE(WaitMessage());  // input already present ends the wait at once
    SetEvent(event);
    // Now both conditions hold, as the message was never taken; the object's index is the one
    // reported.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    CloseHandle(event);
}

// Posts, paints and sends go to one thread's queue: a thread waiting for something else sleeps through
// them (a program playing music otherwise woke every waiting thread at each of its display updates).
TEST_F(Messages, AQueueChangeWakesOnlyTheQueuesThreadAndTheSender)
{
    HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE bystander = CreateThread(
        nullptr, 0, [](LPVOID event) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(event), INFINITE); },
        never, 0, nullptr);
    // The bystander must already be asleep before the baseline is read, or its own start could
    // change the count.
    ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(bystander));
    const uint64_t before = platform::kernel::ThreadWakeUps(bystander);

    // Posted last as a marker. Posts arrive in order, so once it has been dispatched, the twenty
    // WM_USER + 5 before it have been too.
    constexpr UINT kLast = WM_USER + 20;
    HWND window = nullptr;
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE lastSeen = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread owner([&] {
        window = CreateWindowEx(0, RecordingClass(), nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        SetEvent(ready);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0) {
            DispatchMessage(&msg);
            if (msg.message == kLast)
                SetEvent(lastSeen);
        }
        DestroyWindow(window);
    });
    WaitForSingleObject(ready, INFINITE);
    for (int i = 0; i < 20; ++i) {
        PostMessage(window, WM_USER + 5, static_cast<WPARAM>(i), 0);
        InvalidateRect(window, nullptr, FALSE);
        EXPECT_EQ(SendMessage(window, kAdd, 40, static_cast<LPARAM>(i)), 40 + i);
    }
    PostMessage(window, kLast, 0, 0);
    WaitForSingleObject(lastSeen, INFINITE);
    // Has to be compared before never is set, because that wakes the bystander on purpose.
    EXPECT_EQ(platform::kernel::ThreadWakeUps(bystander), before);
    EXPECT_EQ(Recorder::Get().Of(WM_USER + 5).size(), 20u);

    PostThreadMessage(GetWindowThreadProcessId(window, nullptr), WM_QUIT, 0, 0);
    owner.join();
    SetEvent(never);
    EXPECT_EQ(WaitForSingleObject(bystander, INFINITE), WAIT_OBJECT_0);
    for (HANDLE handle : {never, bystander, ready, lastSeen})
        CloseHandle(handle);
}

TEST_F(Messages, RegisteredMessagesAreStableAndIgnoreCase)
{
    UINT a = RegisterWindowMessage("OrvellaTaskbarCreated");
    // Registered messages have the range 0xC000 to 0xFFFF to themselves, clear of WM_USER and
    // WM_APP numbers.
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessage("orvellataskbarcreated"), a);
    EXPECT_NE(RegisterWindowMessage("SomethingElse"), a);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST_F(Messages, TooManyPostsAreRefusedNotLost)
{
    HiddenWindow window;
    size_t accepted = 0;
    // Nothing reads the queue here, so the loop ends at the first refusal, and accepted holds the
    // number of posts that fitted.
    while (PostMessage(window.get(), WM_USER, accepted, 0))
        ++accepted;
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_EQ(accepted, 10000u);
    StartClean();
}

}  // namespace
