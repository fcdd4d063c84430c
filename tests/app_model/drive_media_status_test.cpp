// The drive media status over a dynamic device configuration laid out in the registry as the system
// keeps it, and the answer where that configuration does not exist.
#include <filesystem>

#include "app/model/drive_media_status.h"
#include "tests/app_model/model_fixture.h"

namespace model_test {
namespace {

// Builds a small device registry and checks how the polled status answers as entries, drive letter
// and drive root change. Device writes a configuration entry whose HardWareKey names a key under
// Enum, and that key holds the drive letters, type and notification flag. A poll therefore has to
// go from the configuration entry to the hardware key to find the drive. The status remembers the
// last device type, so the order of the polls matters.
class DriveMediaStatus : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "DynData", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &dynamic_,
                                  nullptr),
                  ERROR_SUCCESS);
        Device("C29A3F10", "SCSI\\CDROM\\1", "D", 5, 0);
        Device("C29A3F11", "SCSI\\DISK\\2", "EF", 0, 1);
        Set("DynData\\Config Manager\\Enum\\C29A3F12", "Other", REG_SZ, {'x', 0});  // no hardware key
        Set("DynData\\Config Manager\\Enum\\C29A3F13", "HardWareKey", REG_SZ, {'N', 'O', 0});  // no such device
        std::filesystem::create_directories(temp_.File("disc"));
    }
    void TearDown() override
    {
        // The status objects live in the test bodies and are gone before the key handed to them is
        // closed here.
        RegCloseKey(dynamic_);
        ModelTest::TearDown();
    }

    // Creates the key when it is missing and otherwise opens it, so the same call lays out a
    // device and later changes one of its values.
    void Set(const std::string& path, const char* name, DWORD type, const std::vector<BYTE>& data)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void Device(const std::string& id, const std::string& hardware, const std::string& letters, BYTE type, BYTE notifies)
    {
        Set("DynData\\Config Manager\\Enum\\" + id, "HardWareKey", REG_SZ,
            std::vector<BYTE>(hardware.c_str(), hardware.c_str() + hardware.size() + 1));
        Set("Enum\\" + hardware, "CurrentDriveLetterAssignment", REG_SZ,
            std::vector<BYTE>(letters.c_str(), letters.c_str() + letters.size() + 1));
        Set("Enum\\" + hardware, "DeviceType", REG_BINARY, {type});
        Set("Enum\\" + hardware, "AutoInsertNotification", REG_BINARY, {notifies});
    }

    HKEY dynamic_ = nullptr;
};

TEST_F(DriveMediaStatus, PollsFollowTheDevicesEntriesAndTheDrivesRoot)
{
    CDriveMediaStatus status(dynamic_);
    EXPECT_EQ(status.Poll(), CDriveMediaStatus::kNoDrive);
    ASSERT_TRUE(status.SetDrive('d'));  // its own poll sees the device type change from 0
    EXPECT_EQ(status.Drive(), 'D');
    EXPECT_EQ(status.Poll(), CDriveMediaStatus::kNoMedium);
    // Nothing in the registry changes here: giving D: a root directory is enough to turn no medium
    // into medium.
    platform::drives::MapDirectoryDrive('D', temp_.File("disc"), DRIVE_CDROM);
    EXPECT_EQ(status.Poll(), CDriveMediaStatus::kMedium);

    // The value changes from 5 to 2 and also from one binary byte to a four-byte DWORD, so both
    // forms must be readable. A change costs one poll without an answer, and the next poll reports
    // the medium again.
    Set("Enum\\SCSI\\CDROM\\1", "DeviceType", REG_DWORD, {2, 0, 0, 0});
    EXPECT_EQ(status.Poll(), CDriveMediaStatus::kNoAnswer);  // the type changed
    EXPECT_EQ(status.Poll(), CDriveMediaStatus::kMedium);
    Set("Enum\\SCSI\\CDROM\\1", "AutoInsertNotification", REG_BINARY, {1});
    EXPECT_EQ(status.Poll(), CDriveMediaStatus::kDriveNotifies);

    ASSERT_TRUE(status.SetDrive('F'));  // the second letter of a device
    EXPECT_EQ(status.Poll(), CDriveMediaStatus::kDriveNotifies);
    ASSERT_TRUE(status.SetDrive('Q'));  // no device has it
    EXPECT_EQ(status.Poll(), CDriveMediaStatus::kNoAnswer);
    // Unlike a type change, a letter without a device does not settle after one poll.
    EXPECT_EQ(status.Poll(), CDriveMediaStatus::kNoAnswer);

    // '[' is the character right after 'Z'. A refused letter leaves the former drive in place,
    // whereas 0 is accepted and clears it.
    EXPECT_FALSE(status.SetDrive('1'));
    EXPECT_FALSE(status.SetDrive('['));
    EXPECT_EQ(status.Drive(), 'Q');
    ASSERT_TRUE(status.SetDrive(0));
    EXPECT_EQ(status.Poll(), CDriveMediaStatus::kNoDrive);
}

TEST_F(DriveMediaStatus, WithoutTheDynamicConfigurationEveryPollHasNoAnswer)
{
    platform::drives::MapDirectoryDrive('D', temp_.File("disc"), DRIVE_CDROM);
    // Built without the key: SetUp has laid out a device for D and the root is mapped, yet neither
    // poll may answer.
    CDriveMediaStatus status;
    ASSERT_TRUE(status.SetDrive('D'));
    EXPECT_EQ(status.Poll(), CDriveMediaStatus::kNoAnswer);
    EXPECT_EQ(status.Poll(), CDriveMediaStatus::kNoAnswer);
}

}  // namespace
}  // namespace model_test
