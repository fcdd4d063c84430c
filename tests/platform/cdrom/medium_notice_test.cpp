// Disc changes of mapped CD drive letters reach the top-level windows as volume notices: a simulated
// drive's at once, a drive that does not report its changes at the next poll of the layer's clock.
#include "platform/aspi/aspi.h"
#include "platform/cdrom/cd_drives.h"
#include "platform/drives/drives.h"
#include "platform/kernel/clock.h"
#include "platform/timers/timers.h"
#include "platform/user/user.h"
#include "platform/user/volume_notices.h"
#include "tests/support/cd/sim_disc.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <vector>

namespace {

// One WM_DEVICECHANGE as a window heard it. The record is a copy, since the pointer in lParam is
// good only while the message is being handled.
struct HeardVolumeNotice {
    HWND window;
    WPARAM event;
    DEV_BROADCAST_VOLUME record;
    // Compares field by field and leaves out dbcv_reserved, which the record test checks by
    // itself.
    bool operator==(const HeardVolumeNotice& o) const
    {
        return window == o.window && event == o.event && record.dbcv_size == o.record.dbcv_size &&
               record.dbcv_devicetype == o.record.dbcv_devicetype && record.dbcv_unitmask == o.record.dbcv_unitmask &&
               record.dbcv_flags == o.record.dbcv_flags;
    }
};

// Global because a window procedure has no way to the fixture; SetUp empties it for each test.
std::vector<HeardVolumeNotice> g_heardVolumeNotices;

// Serves both the top-level window and its child, so a notice that wrongly went to the child would
// be recorded under the child's handle.
LRESULT VolumeListenerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DEVICECHANGE)
        g_heardVolumeNotices.push_back({hwnd, wParam, *reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lParam)});
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A drive whose disc state the test sets, and which the layer has to poll.
class PolledTestDrive final : public cdrom::AudioDrive {
public:
    // The return value alone tells whether a disc is in; the outputs are left untouched.
    bool ReadTracks(std::vector<cdrom::AudioTrack>*, uint32_t*) override { return present; }
    bool Play(uint32_t, uint32_t) override { return false; }
    bool Pause() override { return false; }
    bool Resume() override { return false; }
    bool Stop() override { return false; }
    cdrom::PlayState State() override { return cdrom::PlayState::Stopped; }
    uint32_t Position() override { return 0; }
    std::atomic<bool> present{true};
};

// Sets up a top-level window and a child that both listen, on the manual clock. Tests map their
// own drives, since a drive's kind decides whether its change is reported or polled.
class MediumNotices : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock();
        aspi::ResetForTests();
        platform::drives::ClearDrives();
        WNDCLASSA c{};
        c.lpfnWndProc = VolumeListenerProc;
        c.lpszClassName = "MediumNoticeListener";
        RegisterClassA(&c);
        top_ = CreateWindowExA(0, "MediumNoticeListener", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        child_ = CreateWindowExA(0, "MediumNoticeListener", "", WS_CHILD, 0, 0, 5, 5, top_, nullptr, nullptr, nullptr);
        // Handles the messages left from creating the windows before the record is cleared, so
        // that a test starts with an empty one.
        platform::test::PumpUntilIdle();
        g_heardVolumeNotices.clear();
        settings_ = test_support::WriteSimDisc(std::filesystem::path(temp_.path()), {{300}});
    }
    void TearDown() override
    {
        // Takes the child with it. The clock has to stay manual until the last poll below has run.
        DestroyWindow(top_);
        platform::drives::ClearDrives();
        platform::test::AdvanceClock(1000);  // the poll finds no drive left and stops
        platform::clock::UseRealClock();
    }

    // Expected notices name top_ only, so comparing the whole list also shows that the child heard
    // nothing.
    HeardVolumeNotice Notice(WPARAM event, char letter) const
    {
        return {top_, event, platform::user::MediumRecord(letter)};
    }

    test_support::TempFolder temp_{"orvella-medium"};
    cdrom::SimCdSettings settings_;
    HWND top_ = nullptr;
    HWND child_ = nullptr;
};

TEST_F(MediumNotices, TheRecordNamesTheVolumeAndTheMedium)
{
    const DEV_BROADCAST_VOLUME record = platform::user::MediumRecord('d');
    // Four 4-byte fields and a 2-byte one make 18, padded to 20.
    EXPECT_EQ(record.dbcv_size, 20u);
    EXPECT_EQ(record.dbcv_devicetype, DBT_DEVTYP_VOLUME);
    EXPECT_EQ(record.dbcv_reserved, 0u);
    // Bit 0 stands for A:, so D: is bit 3; the lower-case letter gives the same mask.
    EXPECT_EQ(record.dbcv_unitmask, 1u << 3);
    EXPECT_EQ(record.dbcv_flags, DBTF_MEDIA);
}

TEST_F(MediumNotices, ASimulatedDiscOutAndInIsHeardByTheTopLevelWindowsOnly)
{
    auto drive = cdrom::MapSimCdDrive('E', settings_);
    ASSERT_NE(drive, nullptr);
    drive->SetDiscPresent(false);
    drive->SetDiscPresent(false);  // no change, no notice
    EXPECT_TRUE(g_heardVolumeNotices.empty()) << "a notice runs when the window's thread looks at its queue";
    platform::test::PumpUntilIdle();
    drive->SetDiscPresent(true);
    platform::test::PumpUntilIdle();
    EXPECT_EQ(g_heardVolumeNotices, (std::vector<HeardVolumeNotice>{Notice(DBT_DEVICEREMOVECOMPLETE, 'E'),
                                                                   Notice(DBT_DEVICEARRIVAL, 'E')}));
}

TEST_F(MediumNotices, ADriveThatDoesNotReportIsPolledOnceASecond)
{
    auto drive = std::make_shared<PolledTestDrive>();
    cdrom::MapCdDrive('F', drive);
    // The first poll only sets the state to compare with, so it sends no notice.
    platform::test::AdvanceClock(1000);  // learns the disc is in
    drive->present = false;
    // One millisecond short of the next poll, the change is still unseen.
    platform::test::AdvanceClock(999);
    EXPECT_TRUE(g_heardVolumeNotices.empty());
    platform::test::AdvanceClock(1);
    EXPECT_EQ(g_heardVolumeNotices, (std::vector<HeardVolumeNotice>{Notice(DBT_DEVICEREMOVECOMPLETE, 'F')}));
    drive->present = true;
    platform::test::AdvanceClock(1000);
    // A further poll with the disc still in adds nothing: notices follow changes, not polls.
    platform::test::AdvanceClock(1000);
    EXPECT_EQ(g_heardVolumeNotices, (std::vector<HeardVolumeNotice>{Notice(DBT_DEVICEREMOVECOMPLETE, 'F'),
                                                                   Notice(DBT_DEVICEARRIVAL, 'F')}));
}

TEST_F(MediumNotices, ANoticeForAWindowGoneBeforeItsThreadLooksIsDropped)
{
    auto drive = cdrom::MapSimCdDrive('E', settings_);
    ASSERT_NE(drive, nullptr);
    drive->SetDiscPresent(false);
    // The notice is already waiting when the window goes, so the pump below finds it without a
    // receiver.
    DestroyWindow(top_);
    // Keeps TearDown from destroying a stale handle.
    top_ = nullptr;
    platform::test::PumpUntilIdle();
    EXPECT_TRUE(g_heardVolumeNotices.empty());
}

}  // namespace
