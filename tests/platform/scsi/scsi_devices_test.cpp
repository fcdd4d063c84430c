/*
 * Reaches a simulated card reader through the Windows device calls a program would use. The
 * fixture maps a temporary folder as removable drive E, opens a reader on a small image and
 * attaches it to that letter, which yields the disk number. The tests then open the device by
 * drive or disk name, or adopt a descriptor received from the reader, and use an INQUIRY to prove
 * that the attached reader is the one answering.
 */
#include "platform/scsi/scsi_devices.h"

#include "platform/scsi/sim_card_reader.h"
#include "platform/win32.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

class ScsiDevices : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp_.path().empty());
        dir_ = temp_.path();
        std::filesystem::create_directories(dir_ / "e");
        platform::drives::ClearDrives();
        platform::drives::MapDirectoryDrive('E', (dir_ / "e").string(), DRIVE_REMOVABLE);
        scsi::SimCardReaderSettings settings;
        settings.imagePath = (dir_ / "card.img").string();
        std::ofstream(settings.imagePath).close();
        // The file is created empty and then grown to 8192 bytes, because the reader only opens an
        // image of whole 512-byte sectors.
        std::filesystem::resize_file(settings.imagePath, 16 * 512);
        reader_ = scsi::SimCardReader::Open(settings);
        ASSERT_NE(reader_, nullptr);
        number_ = scsi::AttachDisk('e', reader_);
    }
    // The attachment and the drive mapping are made through free functions and not held by the
    // fixture, so they are undone here before the reader is released.
    void TearDown() override
    {
        scsi::DetachDisk('E');
        platform::drives::UnmapDrive('E');
        reader_.reset();
    }

    static HANDLE Open(const std::string& name)
    {
        return CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }
    // INQUIRY through DeviceIoControl; true when it came back good with the signature.
    static bool Inquire(HANDLE device)
    {
        struct {
            SCSI_PASS_THROUGH_DIRECT header;
            uint8_t sense[24];
        } request{};
        uint8_t answer[58] = {};
        request.header.Length = sizeof request.header;
        request.header.CdbLength = 6;
        request.header.Cdb[0] = 0x12;
        // Byte 4 is the allocation length and matches the 58-byte answer buffer; the signature is
        // read from bytes 36 to 43.
        request.header.Cdb[4] = 58;
        request.header.DataIn = SCSI_IOCTL_DATA_IN;
        request.header.DataTransferLength = sizeof answer;
        request.header.DataBuffer = answer;
        request.header.SenseInfoLength = 24;
        request.header.SenseInfoOffset = offsetof(decltype(request), sense);
        DWORD returned = 0;
        // A true result only says that the request was carried out. A check condition also returns
        // true, so the SCSI status has to be tested separately before the answer counts.
        return DeviceIoControl(device, IOCTL_SCSI_PASS_THROUGH_DIRECT, &request, sizeof request, &request,
                               sizeof request, &returned, nullptr) &&
               request.header.ScsiStatus == 0 && std::memcmp(answer + 36, "SDSECAPI", 8) == 0;
    }

    test_support::TempFolder temp_{"scsidev"};
    std::filesystem::path dir_;
    std::shared_ptr<scsi::SimCardReader> reader_;
    DWORD number_ = 0;
};

TEST_F(ScsiDevices, DriveAndWholeDiskNamesReachTheAttachedTarget)
{
    const std::vector<std::string> names = {"\\\\.\\E:", "\\\\.\\e:", "\\\\.\\PhysicalDrive" + std::to_string(number_)};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        HANDLE h = Open(name);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(Inquire(h));
        STORAGE_DEVICE_NUMBER number{};
        DWORD returned = 0;
        ASSERT_TRUE(DeviceIoControl(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number, &returned,
                                    nullptr));
        EXPECT_EQ(number.DeviceNumber, number_);
        EXPECT_EQ(number.DeviceType, FILE_DEVICE_DISK);
        CloseHandle(h);
    }
    // These must fail to open: a disk name with no number, one with text after the number, a
    // number no disk was given, and a letter that SetUp never mapped.
    for (const char* name : {"\\\\.\\PhysicalDrive", "\\\\.\\PhysicalDrive1x", "\\\\.\\PhysicalDrive99999",
                             "\\\\.\\F:"}) {
        EXPECT_EQ(Open(name), INVALID_HANDLE_VALUE) << name;
    }
}

TEST_F(ScsiDevices, VolumeControlCodesGoToTheDrivesVolume)
{
    HANDLE h = Open("\\\\.\\E:");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(h, FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
    // The lock is sent through the device handle but looked up in the drive table, which shows
    // that both lead to the same volume.
    EXPECT_TRUE(platform::drives::VolumeForDrive('E')->IsLocked());
    ASSERT_TRUE(DeviceIoControl(h, FSCTL_UNLOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_FALSE(platform::drives::VolumeForDrive('E')->IsLocked());
    CloseHandle(h);

    HANDLE disk = Open("\\\\.\\PhysicalDrive" + std::to_string(number_));
    EXPECT_FALSE(DeviceIoControl(disk, FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr))
        << "the whole disk has no volume";
    // Read before CloseHandle, since a later call may replace the last error.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    CloseHandle(disk);
}

TEST_F(ScsiDevices, ReceivedDescriptorsBecomeDevicesOfWhatTheyStandFor)
{
    int image = reader_->OpenDescriptor();
    ASSERT_GE(image, 0);
    // The descriptor is handed over here, and the test does not close it afterwards.
    auto device = scsi::AdoptDiskDescriptor(image);
    ASSERT_NE(device, nullptr);
    // DeviceIoControl takes a HANDLE, so the adopted device needs an entry in the handle table
    // first.
    HANDLE h = platform::kernel::InsertHandle(device);
    EXPECT_TRUE(Inquire(h)) << "the attached reader answers";
    CloseHandle(h);

    EXPECT_EQ(scsi::AdoptDiskDescriptor(::open("/dev/null", O_RDWR | O_CLOEXEC)), nullptr)
        << "neither an attached disk nor a SCSI device";
}

}  // namespace
