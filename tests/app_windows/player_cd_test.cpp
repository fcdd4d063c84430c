// The player window over a simulated CD drive D: holding an audio disc: the CD radio button takes the disc,
// and the volume notices of the disc going and coming back move the player off the CD and switch the
// recording button.
#include "tests/app_windows/player_fixture.h"

#include <filesystem>

#include "app/model/cd_drive_manager_lookup.h"
#include "app/model/cd_drives.h"
#include "app/shell/profile_settings.h"
#include "app/windows/player/player_ids.h"
#include "app/windows/playlist/playlist_dialog.h"
#include "platform/aspi/aspi.h"
#include "platform/controls/common_controls.h"
#include "platform/cdrom/cd_drives.h"
#include "platform/drives/drives.h"
#include "platform/user/volume_notices.h"
#include "tests/support/cd/sim_disc.h"

namespace player_test {
namespace {

class PlayerCdTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        aspi::ResetForTests();
        const std::string folder = temp_.File("disc");
        std::filesystem::create_directories(folder);
        std::string error;
        drive_ = cdrom::MapSimCdDrive('D', test_support::WriteSimDisc(folder, std::vector<test_support::SimTrackSpec>(3), {}), &error);
        ASSERT_NE(drive_, nullptr) << error;
        UseCdDriveManager();
        settings::WriteText(settings::kCdMediaPath, "D");
    }
    void TearDown() override
    {
        PlayerTest::TearDown();
        SetCdDriveLookupFactory(nullptr);
        platform::drives::ClearDrives();
        aspi::ResetForTests();
    }
    // Another disc in D: (the drive as the layer sees it after a disc change).
    void PutInDisc(int tracks)
    {
        const std::string folder = temp_.File("disc" + std::to_string(tracks));
        std::filesystem::create_directories(folder);
        std::string error;
        drive_ = cdrom::MapSimCdDrive('D', test_support::WriteSimDisc(folder, std::vector<test_support::SimTrackSpec>(tracks), {}), &error);
        ASSERT_NE(drive_, nullptr) << error;
    }
    void DiscNotice(bool arrived)
    {
        drive_->SetDiscPresent(arrived);
        platform::user::NotifyVolumeChange(player_->m_hWnd, arrived ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE,
                                           platform::user::MediumRecord('D'));
        Pump();
    }
    std::shared_ptr<cdrom::SimCdDrive> drive_;
};

TEST_F(PlayerCdTest, TheCdRadioTakesTheDiscAndTheDiscGoingAndComingBackIsSeen)
{
    StartPlayer();
    Advance(5000);
    EXPECT_TRUE(Enabled(player::kRecord));
    EXPECT_EQ(player_->LocationShown(), CLibraryController::kPcLocation);
    Click(player::kSourceCdRadio);
    EXPECT_EQ(Controller().Location(), CLibraryController::kCdLocation);
    EXPECT_EQ(player_->LocationShown(), CLibraryController::kCdLocation);
    EXPECT_EQ(Controller().Model().Queue().EntryCount(), 3);

    DiscNotice(false);
    EXPECT_EQ(Controller().Location(), CLibraryController::kPcLocation);
    EXPECT_EQ(player_->LocationShown(), CLibraryController::kPcLocation);
    EXPECT_FALSE(Enabled(player::kRecord));

    DiscNotice(true);
    EXPECT_TRUE(Enabled(player::kRecord));
    EXPECT_EQ(Controller().Location(), CLibraryController::kPcLocation);
    Click(player::kSourceCdRadio);
    EXPECT_EQ(Controller().Location(), CLibraryController::kCdLocation);
}

// A disc swapped for another while the player runs: the arrival notice has the drives looked at afresh,
// so that the new disc is available at once and one click on the CD radio shows its five tracks.
TEST_F(PlayerCdTest, AnotherDiscPutInIsTakenAtItsArrivalNotice)
{
    StartPlayer();
    Advance(5000);
    Click(player::kSourceCdRadio);
    ASSERT_EQ(Controller().Model().Queue().EntryCount(), 3);
    DiscNotice(false);
    ASSERT_EQ(Controller().Location(), CLibraryController::kPcLocation);
    ASSERT_NO_FATAL_FAILURE(PutInDisc(5));
    platform::user::NotifyVolumeChange(player_->m_hWnd, DBT_DEVICEARRIVAL, platform::user::MediumRecord('D'));
    Pump();
    EXPECT_TRUE(Enabled(player::kRecord));
    EXPECT_NE(Controller().AvailabilityFlags() & CLibraryController::kCdAvailable, 0u);
    services_.Take();
    Click(player::kSourceCdRadio);
    EXPECT_EQ(services_.Take(), std::vector<std::string>());
    EXPECT_EQ(Controller().Location(), CLibraryController::kCdLocation);
    EXPECT_EQ(Controller().Model().Queue().EntryCount(), 5);
}

// While the CD radio reads the disc the playlist window takes no input: it is disabled when the CD list
// is put in its panes, and enabled again after.
TEST_F(PlayerCdTest, TheCdRadioKeepsThePlaylistWindowDisabledWhileItReadsTheDisc)
{
    StartPlayer();
    Click(player::kList);
    CPlaylistDlg& list = player_->PlaylistWindow();
    ASSERT_NE(list.m_hWnd, nullptr);
    static HWND s_list = nullptr;
    static WNDPROC s_inner = nullptr;
    static std::vector<int> s_enabledAtInsert;
    s_list = list.m_hWnd;
    s_enabledAtInsert.clear();
    const HWND rows = list.TrackPane().List().m_hWnd;
    s_inner = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(rows, GWLP_WNDPROC));
    SetWindowLongPtrA(rows, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == LVM_INSERTITEMA)
            s_enabledAtInsert.push_back(IsWindowEnabled(s_list) ? 1 : 0);
        return CallWindowProcA(s_inner, w, m, wp, lp);
    }));
    Click(player::kSourceCdRadio);
    SetWindowLongPtrA(rows, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_inner));
    ASSERT_EQ(Controller().Location(), CLibraryController::kCdLocation);
    EXPECT_EQ(s_enabledAtInsert, std::vector<int>(3, 0));
    EXPECT_TRUE(list.IsWindowEnabled());
}

// A notice of another drive, or of no medium, changes nothing.
TEST_F(PlayerCdTest, NoticesOfOtherDrivesAreLeftAlone)
{
    StartPlayer();
    Click(player::kSourceCdRadio);
    ASSERT_EQ(Controller().Location(), CLibraryController::kCdLocation);
    DEV_BROADCAST_VOLUME other = platform::user::MediumRecord('E');
    platform::user::NotifyVolumeChange(player_->m_hWnd, DBT_DEVICEREMOVECOMPLETE, other);
    DEV_BROADCAST_VOLUME noMedium = platform::user::MediumRecord('D');
    noMedium.dbcv_flags = 0;
    platform::user::NotifyVolumeChange(player_->m_hWnd, DBT_DEVICEREMOVECOMPLETE, noMedium);
    Pump();
    EXPECT_EQ(Controller().Location(), CLibraryController::kCdLocation);
}

}  // namespace
}  // namespace player_test
