// The player window over a simulated CD drive D: holding an audio disc: the CD radio button takes the disc,
// and the volume notices of the disc going and coming back move the player off the CD and switch the
// recording button.
#include "tests/app_windows/player_fixture.h"

#include <filesystem>

#include "app/model/cd_drive_manager_lookup.h"
#include "app/model/cd_drives.h"
#include "app/shell/profile_settings.h"
#include "app/windows/player/player_ids.h"
#include "platform/aspi/aspi.h"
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
