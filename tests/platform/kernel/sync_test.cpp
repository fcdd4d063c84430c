#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "platform/win32.h"

namespace {

using platform::kernel::WaitUntilThreadParked;

// Every test here runs on the manual clock: nothing times out unless the test moves time.
class SyncTest : public ::testing::Test {
protected:
    void SetUp() override { platform::clock::UseManualClock(1000); }
    void TearDown() override { platform::clock::UseRealClock(); }
};

struct Gate {
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> steps{0};
    ~Gate() {
        CloseHandle(go);
        CloseHandle(done);
    }
};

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
    EXPECT_EQ(SuspendThread(worker), 0u);
    EXPECT_EQ(SuspendThread(worker), 1u);
    ASSERT_TRUE(WaitUntilThreadParked(worker));
    SetEvent(gate.go);
    // Parked: the signalled event does not let it run on.
    EXPECT_EQ(WaitForSingleObject(gate.done, 0), WAIT_TIMEOUT);
    EXPECT_EQ(gate.steps.load(), 0);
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
    std::atomic<DWORD> result{0xDEAD};
    HANDLE waiter = CreateThread(
        nullptr, 0,
        [](LPVOID raw) -> DWORD {
            std::unique_ptr<std::pair<HANDLE, std::atomic<DWORD>*>> r(
                static_cast<std::pair<HANDLE, std::atomic<DWORD>*>*>(raw));
            *r->second = WaitForSingleObject(r->first, 500);
            return 0;
        },
        new std::pair<HANDLE, std::atomic<DWORD>*>(event, &result), 0, nullptr);
    ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(waiter));
    const DWORD before = GetTickCount();
    platform::clock::Advance(499);
    EXPECT_EQ(WaitForSingleObject(waiter, 0), WAIT_TIMEOUT);
    platform::clock::Advance(1);
    EXPECT_EQ(WaitForSingleObject(waiter, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount() - before, 500u);
    CloseHandle(waiter);
    CloseHandle(event);
}

}  // namespace
