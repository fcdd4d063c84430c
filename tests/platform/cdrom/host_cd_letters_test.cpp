// Host optical drives the drive table does not name get letters of their own, as the system letters every
// drive it finds: the first free one from D:, in the order of the drives' numbers. A folder of plain files
// stands in for /dev.
#include "platform/cdrom/cd_drives.h"
#include "platform/debug/debug.h"
#include "platform/drives/drives.h"
#include "platform/kernel/clock.h"
#include "tests/support/environment_value.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

class HostCdLettersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock();
        platform::drives::ClearDrives();
        platform::debug::TakeOutput();
        std::filesystem::create_directories(devices_);
        cdrom::test::SetHostDeviceFolder(devices_);
    }
    void TearDown() override
    {
        platform::drives::ClearDrives();
        cdrom::test::SetHostDeviceFolder("/dev");
        platform::clock::UseRealClock();
    }
    void MakeNodes(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            std::ofstream(devices_ + "/" + name) << "";
    }
    // The drive table the user wrote, read as the layer reads its settings file.
    void LoadTable(const std::string& lines)
    {
        std::ofstream(temp_.File("drives.conf")) << lines;
        ASSERT_TRUE(platform::drives::LoadDriveTable(temp_.File("drives.conf")));
    }

    test_support::TempFolder temp_{"host-cd-letters"};
    const std::string devices_ = temp_.File("dev");
};

TEST_F(HostCdLettersTest, EachDriveTheTableLeavesOutGetsTheFirstFreeLetterFromD)
{
    MakeNodes({"sr0", "sr1", "sr2", "sr10", "sg0", "sda", "srx", "sr", "sr1a"});
    std::filesystem::create_symlink("sr2", devices_ + "/cdrom");
    std::filesystem::create_directories(temp_.File("music"));
    // D: is a folder, E: the drive sr1 and G: sr2 through the link the desktop keeps for it.
    LoadTable("D: dir " + temp_.File("music") + "\nE: cd " + devices_ + "/sr1\nG: cd " + devices_ + "/cdrom\n");

    EXPECT_EQ(cdrom::MapHostCdDrives(), (std::vector<char>{'F', 'H'}));
    EXPECT_EQ(cdrom::CdDriveLetters(), (std::vector<char>{'E', 'F', 'G', 'H'}));
    EXPECT_EQ(GetDriveTypeA("F:\\"), DRIVE_CDROM);
    EXPECT_EQ(GetDriveTypeA("H:\\"), DRIVE_CDROM);
    EXPECT_EQ(GetDriveTypeA("D:\\"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA("C:\\"), DRIVE_NO_ROOT_DIR);  // letters before D: stay free
    EXPECT_NE(cdrom::AudioDriveForLetter('F'), nullptr);
    // A drive with a letter keeps it: a second look gives none.
    EXPECT_EQ(cdrom::MapHostCdDrives(), std::vector<char>{});
    EXPECT_EQ(cdrom::CdDriveLetters(), (std::vector<char>{'E', 'F', 'G', 'H'}));
}

TEST_F(HostCdLettersTest, TheLayerLettersTheDrivesOnceItHasReadTheTable)
{
    MakeNodes({"sr0"});
    std::filesystem::create_directories(temp_.File("music"));
    std::ofstream(temp_.File("drives.conf")) << "D: dir " << temp_.File("music") << "\n";
    test_support::EnvironmentValue table("ORVELLA_DRIVES", temp_.File("drives.conf"));
    platform::drives::test::ReadTableAgain();
    EXPECT_EQ(GetDriveTypeA("E:\\"), DRIVE_CDROM);
    EXPECT_EQ(cdrom::CdDriveLetters(), std::vector<char>{'E'});
    EXPECT_EQ(GetDriveTypeA("D:\\"), DRIVE_FIXED);
}

TEST_F(HostCdLettersTest, WithoutOpticalDrivesNoLetterIsGivenAndNothingIsSaid)
{
    MakeNodes({"sda", "sg0", "null"});
    const DWORD before = GetLogicalDrives();
    for (const std::string& folder : {devices_, temp_.File("missing")}) {
        SCOPED_TRACE(folder);
        cdrom::test::SetHostDeviceFolder(folder);
        EXPECT_EQ(cdrom::MapHostCdDrives(), std::vector<char>{});
        EXPECT_EQ(GetLogicalDrives(), before);
        EXPECT_EQ(platform::debug::TakeOutput(), std::vector<std::string>{});
    }
}

TEST_F(HostCdLettersTest, TheLettersRunOutAtZ)
{
    MakeNodes({"sr0", "sr1"});
    for (char letter = 'D'; letter < 'Z'; ++letter)
        platform::drives::MapDirectoryDrive(letter, temp_.path());
    EXPECT_EQ(cdrom::MapHostCdDrives(), std::vector<char>{'Z'});
    EXPECT_EQ(platform::drives::FirstFreeLetter('D'), 0);
}

}  // namespace
