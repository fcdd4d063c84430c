// The CD player unit on a simulated drive, on the manual clock.
#include "platform/aspi/aspi.h"
#include "platform/cdrom/cd_drives.h"
#include "platform/drives/drives.h"
#include "platform/kernel/clock.h"
#include "platform/win32.h"
#include "stream/units/cd_player.h"
#include "tests/support/cd/clock_driver.h"
#include "tests/support/cd/sim_disc.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <vector>

namespace {

// One status callback as the tests compare it. A callback that carries no value is kept as -1, so
// a finish without a value compares equal to {kAspuStatusFinished, -1}.
struct Report {
    int code;
    int value;
    bool operator==(const Report&) const = default;
};

class CdPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manual clock comes before the drive and the opening of the player, so that playback
        // moves only when a test advances it.
        platform::clock::UseManualClock();
        aspi::ResetForTests();
        platform::drives::ClearDrives();
        // Fourteen tracks of 3 s each.
        std::vector<test_support::SimTrackSpec> tracks(14, test_support::SimTrackSpec{225});
        auto settings = test_support::WriteSimDisc(std::filesystem::path(temp_.path()), tracks);
        drive_ = cdrom::MapSimCdDrive('D', settings);
        ASSERT_NE(drive_, nullptr);
        // The callback can run on the player's thread while the test reads the list, so both sides
        // take lock_.
        player_.SetStatusCallback(
            [](int code, const void* value, intptr_t user) {
                auto* self = reinterpret_cast<CdPlayerTest*>(user);
                std::lock_guard guard(self->lock_);
                self->reports_.push_back({code, value ? *static_cast<const int*>(value) : -1});
            },
            intptr_t(this));
    }
    void TearDown() override
    {
        // The player is closed here, before the members go: lock_ and reports_ are declared after
        // player_ and so are destroyed before it, while its callback still points at them.
        player_.End();
        player_.Close();
        platform::drives::ClearDrives();
    }

    void Set(int id, int value)
    {
        void* p = &value;
        player_.SetParam(1, &id, &p);
    }
    // Parameter 6006 takes the text pointer itself, where Set passes the address of an int. A
    // failed assertion here leaves only this helper, not the test that called it.
    void OpenOn(const char* text)
    {
        const int id = 6006;
        void* p = const_cast<char*>(text);
        player_.SetParam(1, &id, &p);
        ASSERT_EQ(player_.Open(), 0);
    }
    // Moves the clock on in 100 ms steps, letting the player's thread take in each tick.
    void Advance(int ms)
    {
        // Rounds up to whole steps: 250 ms moves the clock by 300.
        for (int done = 0; done < ms; done += 100) {
            platform::test::AdvanceClock(100);
            platform::kernel::WaitUntilThreadBlocked(player_.Thread());
        }
    }
    // Returns the reports with this code in order of arrival but drops all the others too, so a
    // test that needs two codes from one stretch copies reports_ instead. Take(0) with its result
    // ignored serves to empty the list.
    std::vector<Report> Take(int code)
    {
        std::lock_guard guard(lock_);
        std::vector<Report> out;
        for (const Report& r : reports_)
            if (r.code == code)
                out.push_back(r);
        reports_.clear();
        return out;
    }
    // Searches from the newest report back and leaves the list as it is; -1 means that no position
    // has been reported.
    int LastPosition()
    {
        std::lock_guard guard(lock_);
        for (auto it = reports_.rbegin(); it != reports_.rend(); ++it)
            if (it->code == kAspuStatusPosition)
                return it->value;
        return -1;
    }

    test_support::TempFolder temp_{"cdplayer"};
    std::shared_ptr<cdrom::SimCdDrive> drive_;
    CAspuCDPlayer player_;
    std::mutex lock_;
    std::vector<Report> reports_;
};

TEST_F(CdPlayerTest, PlaysTrackThreeToTwelveWithOneReportPerTrackChange)
{
    OpenOn("D:\\TRACK03.CDA");
    Set(6000, 3);
    Set(6001, 12);
    ASSERT_EQ(player_.Start(), 0);
    EXPECT_EQ(player_.State(), CAspuCDPlayer::kPlaying);
    // Tracks 3 to 11 are nine tracks of 3 s, 27 s in all; the extra second shows that nothing
    // plays on into track 12.
    Advance(9 * 3000 + 1000);
    std::vector<Report> all;
    {
        std::lock_guard guard(lock_);
        all = reports_;
    }
    std::vector<int> changes;
    for (const Report& r : all)
        if (r.code == kAspuStatusTrackChanged)
            changes.push_back(r.value);
    // The start on track 3 gives no change report, nor does reaching track 12, where playback
    // stops: eight changes for nine tracks.
    EXPECT_EQ(changes, (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11}));
    // It stops by itself at the start of track 12: position 0, finished, and no more ticks.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], (Report{kAspuStatusPosition, 0}));
    EXPECT_EQ(all.back(), (Report{kAspuStatusFinished, -1}));
    EXPECT_EQ(player_.State(), CAspuCDPlayer::kStopped);
    EXPECT_EQ(drive_->Position(), 11 * 225u);
    Take(0);
    Advance(1000);
    EXPECT_TRUE(Take(kAspuStatusPosition).empty());
}

TEST_F(CdPlayerTest, PauseSeekAndResume)
{
    OpenOn("D:\\TRACK02.CDA");
    Set(6000, 2);
    ASSERT_EQ(player_.Start(), 0);
    Advance(1000);
    // The tolerance is two clock steps of 100 ms.
    EXPECT_NEAR(LastPosition(), 1000, 200);
    ASSERT_EQ(player_.Pause(), 0);
    EXPECT_EQ(player_.State(), CAspuCDPlayer::kPaused);
    const uint32_t at = drive_->Position();
    Advance(5000);
    EXPECT_EQ(drive_->Position(), at);
    // Back 3 s from 0:01 of track 2: 0:01 of track 1 (its 3 s less the 2 s before track 2).
    ASSERT_EQ(player_.SeekBy(-3000), 0);
    ASSERT_EQ(player_.Resume(), 0);
    // Emptied after the resume, so the single change to track 1 has to come from the ticks that
    // follow.
    Take(0);
    Advance(500);
    auto changes = Take(kAspuStatusTrackChanged);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].value, 1);
    // At 75 sectors a second, 1 s into track 1 plus the 500 ms played is 75 + 37 = 112; the
    // tolerance of 8 is about one clock step.
    EXPECT_NEAR(int(drive_->Position()), 75 + 37, 8);
    // Forward 1 s while playing: from about 0:01.5 of track 1 to 0:02.5.
    ASSERT_EQ(player_.SeekBy(1000), 0);
    Advance(200);
    // From 112, the seek adds 75 and the 200 ms add 15, which makes 202.
    EXPECT_NEAR(int(drive_->Position()), 2 * 75 + 37 + 15, 10);
    ASSERT_EQ(player_.End(), 0);
    EXPECT_EQ(player_.State(), CAspuCDPlayer::kStopped);
}

TEST_F(CdPlayerTest, TheLastTrackPlaysToTheEndOfTheDisc)
{
    OpenOn("D:\\TRACK14.CDA");
    Set(6000, 14);
    Set(6001, 15);   // beyond the disc
    ASSERT_EQ(player_.Start(), 0);
    Advance(3500);
    EXPECT_EQ(player_.State(), CAspuCDPlayer::kStopped);
    // Fourteen tracks of 225 sectors end at 3150, although the range asked for went further.
    EXPECT_EQ(drive_->Position(), 14 * 225u);
    // Without a disc the device cannot be opened.
    CAspuCDPlayer other;
    const int id = 6006;
    void* p = const_cast<char*>("Q:\\TRACK01.CDA");
    other.SetParam(1, &id, &p);
    EXPECT_EQ(other.Open(), -1);
}

// A thread that stops answering: each operation waits only its limit on the clock, Retire gives the unit
// up with a report, and the thread, once back, ends on the close request left for it.
TEST_F(CdPlayerTest, AThreadThatStopsAnsweringIsWaitedForOnlyWithinLimits)
{
    std::vector<int> errors;
    player_.SetErrCallback([](int code, const char*, intptr_t user) { reinterpret_cast<std::vector<int>*>(user)->push_back(code); },
                           intptr_t(&errors));
    OpenOn("D:\\TRACK01.CDA");
    HANDLE thread = nullptr;
    // A handle of the test's own stays valid for waiting on the thread after the player has let go
    // of its own.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), player_.Thread(), GetCurrentProcess(), &thread, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    SuspendThread(thread);
    // SuspendThread may return before the thread has really stopped, so the test waits until it
    // has.
    ASSERT_TRUE(platform::kernel::WaitUntilThreadParked(thread));
    // Each starts at the opposite of what is expected, so a call that never ran would fail the
    // checks.
    int started = 0, closed = 0;
    bool retired = true;
    // The limits run on the manual clock, so the clock has to move while these calls block.
    test_support::RunAdvancingClock([&] {
        started = player_.Start();
        closed = player_.Close();
        retired = player_.Retire();
    }, 1000);
    EXPECT_EQ(started, -1);
    EXPECT_EQ(closed, -1);
    EXPECT_FALSE(retired);
    EXPECT_EQ(errors, (std::vector<int>{220, 190}));
    ResumeThread(thread);
    // The resumed thread may still wait on the manual clock, so the loop polls with no timeout and
    // moves the clock between polls; an endless wait here could hang.
    while (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) {
        platform::test::AdvanceClock(100);
        platform::kernel::WaitUntilThreadBlocked(thread);
    }
    EXPECT_TRUE(player_.Retire());
    EXPECT_EQ(player_.Thread(), nullptr);
    CloseHandle(thread);
}

}  // namespace
