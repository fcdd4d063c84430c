// Volume locks, dismounts after raw writes, and what a removed, changed, protected or full card answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "card_calls.h"
#include "card_image.h"
#include "platform/fat/fat_layout.h"
#include "platform/scsi/scsi_devices.h"
#include "platform/win32.h"

namespace {

using fat_test::CardImage;
using fat_test::FindNames;
using fat_test::ReadCardFile;
using fat_test::WriteCardFile;

class CardStateTest : public ::testing::Test {
protected:
    void SetUp() override { fat_test::ResetDrives(); }
    void TearDown() override { fat_test::ResetDrives(); }
};

// The caller closes the handle; after a failure GetLastError still holds the reason.
HANDLE OpenForRead(const char* path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

DWORD ReadError(HANDLE h) {
    char byte;
    DWORD got = 0;
    // The read moves the file pointer by one byte. At the end of the file ReadFile succeeds with
    // zero bytes, so that also counts as success.
    return ReadFile(h, &byte, 1, &got, nullptr) ? ERROR_SUCCESS : GetLastError();
}

// Works on the caller's open handle, unlike SendVolumeControl, which opens and closes its own. A
// volume lock belongs to the handle that took it, so lock and unlock must go through the same one.
DWORD Control(HANDLE volume, DWORD code) {
    DWORD returned = 0;
    return DeviceIoControl(volume, code, nullptr, 0, nullptr, 0, &returned, nullptr) ? ERROR_SUCCESS : GetLastError();
}

TEST_F(CardStateTest, RawWritesUnderAVolumeLockShowAfterTheDismount) {
    CardImage card(16, 1024 * 8);
    card.PutFile("/OLD.TXT", "old card");
    CardImage fresh(12, 1024, "", 63);  // another file system, smaller, laid out in a partition
    fresh.PutFile("/NEW.TXT", "new card");
    auto reader = card.MapAs('E');
    // Listing the card first makes the drive read the old file system, so the later listing shows
    // that the dismount dropped it.
    ASSERT_EQ(FindNames("E:\\*"), (std::vector<std::string>{"OLD.TXT"}));

    HANDLE volume = CreateFileA("\\\\.\\E:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(volume, INVALID_HANDLE_VALUE);
    HANDLE file = OpenForRead("E:\\OLD.TXT");
    EXPECT_EQ(Control(volume, FSCTL_LOCK_VOLUME), ERROR_ACCESS_DENIED);  // a file is open
    CloseHandle(file);
    ASSERT_EQ(Control(volume, FSCTL_LOCK_VOLUME), ERROR_SUCCESS);
    // While the volume is locked, even a read-only open of a file that exists is refused.
    EXPECT_EQ(OpenForRead("E:\\OLD.TXT"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // The card gets the other file system by raw sector writes, as a formatter writes it.
    const std::string image = fat_test::ReadWholeFile(fresh.Path());
    // The new image is smaller: 1024 KB are 2048 sectors on a card of 16384. The old card's data
    // stays behind them.
    const uint64_t sectors = std::min<uint64_t>(reader->SectorCount(), image.size() / 512);
    for (uint64_t s = 0; s < sectors; s += 64) {
        // The last run is cut to what is left, so the span does not reach past the image; 2048
        // sectors make 32 full runs.
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(64, sectors - s));
        ASSERT_EQ(reader->WriteSectors(s, n, std::span<const uint8_t>(
                                                  reinterpret_cast<const uint8_t*>(image.data()) + s * 512, n * 512)),
                  scsi::CardIo::Ok);
    }
    ASSERT_EQ(Control(volume, FSCTL_DISMOUNT_VOLUME), ERROR_SUCCESS);
    ASSERT_EQ(Control(volume, FSCTL_UNLOCK_VOLUME), ERROR_SUCCESS);
    // The lock is already gone, so a second unlock has its own error.
    EXPECT_EQ(Control(volume, FSCTL_UNLOCK_VOLUME), ERROR_NOT_LOCKED);
    CloseHandle(volume);

    // Finding the new file means that the drive now goes through the partition table, which the
    // old card did not have.
    EXPECT_EQ(FindNames("E:\\*"), (std::vector<std::string>{"NEW.TXT"}));
    std::string content;
    EXPECT_EQ(ReadCardFile("E:\\NEW.TXT", &content), ERROR_SUCCESS);
    EXPECT_EQ(content, "new card");
}

// The system area the card formatter lays on a card of 16000 user sectors: a partition from sector 25,
// 16-sector clusters, FAT12 with 3 sectors per FAT, a 512-entry root, data from sector 64.
std::vector<uint8_t> FormatterSystemArea() {
    // The zeros matter too: an empty root directory is zeros, so the sectors up to 64 also wipe
    // the old card's entries there.
    std::vector<uint8_t> area(64 * 512, 0);
    uint8_t* mbr = area.data();
    const uint8_t entry[16] = {0, 0, 26, 0, 0x01, 1, 0xE0, 0xF9, 25, 0, 0, 0, 0x67, 0x3E, 0, 0};
    std::copy(entry, entry + 16, mbr + 446);
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    uint8_t* boot = area.data() + 25 * 512;
    const uint8_t head[] = {0xEB, 0x00, 0x90, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0x00, 0x02, 16, 1, 0, 2,
                            0x00, 0x02, 0x67, 0x3E, 0xF8, 3, 0, 32, 0, 2, 0, 25, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0x29,
                            0x78, 0x56, 0x34, 0x12};
    std::copy(std::begin(head), std::end(head), boot);
    std::memcpy(boot + 43, "NO NAME    FAT12   ", 19);
    boot[510] = 0x55;
    boot[511] = 0xAA;
    // The partition's boot sector is 25, so the two FAT copies start at 26 and, three sectors on,
    // at 29. The root's 512 entries of 32 bytes fill sectors 32 to 63.
    for (int fat : {26, 29}) {
        area[fat * 512] = 0xF8;
        area[fat * 512 + 1] = 0xFF;
        area[fat * 512 + 2] = 0xFF;
    }
    return area;
}

TEST_F(CardStateTest, CardFormattedByRawWritesIsReadAndWrittenAfterTheDismount) {
    CardImage card(16, 8000);  // 16000 sectors holding another file system first
    card.PutFile("/OLD.TXT", "old card");
    auto reader = card.MapAs('E');
    ASSERT_EQ(FindNames("E:\\*"), (std::vector<std::string>{"OLD.TXT"}));
    const auto area = FormatterSystemArea();
    // Four runs of 16 sectors cover the system area; the data area keeps the old card's bytes.
    for (uint32_t s = 0; s < 64; s += 16) {
        ASSERT_EQ(reader->WriteSectors(s, 16, std::span<const uint8_t>(area.data() + s * 512, 16 * 512)),
                  scsi::CardIo::Ok);
    }
    // This dismount is sent without a lock, through a handle of its own, and still makes the drive
    // read the card anew.
    ASSERT_EQ(fat_test::SendVolumeControl('E', FSCTL_DISMOUNT_VOLUME), ERROR_SUCCESS);

    EXPECT_TRUE(FindNames("E:\\*").empty());
    ASSERT_TRUE(CreateDirectoryA("E:\\SD_AUDIO", nullptr));
    ASSERT_EQ(WriteCardFile("E:\\SD_AUDIO\\SD_AUDIO.PLM", std::string(2560, 'p')), ERROR_SUCCESS);
    DWORD perCluster = 0, perSector = 0, free = 0, total = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("E:\\", &perCluster, &perSector, &free, &total));
    EXPECT_EQ(perCluster * perSector, 16u * 512);
    // The partition has 16000 - 25 = 15975 sectors, and 64 - 25 = 39 of them come before the data.
    // That leaves 15936 / 16 = 996 clusters.
    EXPECT_EQ(total, (15975u - 39) / 16);
    // One cluster holds the folder and one the file, as 2560 bytes fit in 8192; 994 stay free.
    EXPECT_EQ(free, total - 2);

    // mtools reads the partition the formatter made.
    const std::string partition = card.Folder() + "/formatted.img";
    // Cuts the partition out at byte 12800, so mtype needs no offset.
    fat_test::WriteWholeFile(partition, fat_test::ReadWholeFile(card.Path()).substr(25 * 512, 15975 * 512));
    const auto copied = fat_test::RunTool({"mtype", "-i", partition, "::/SD_AUDIO/SD_AUDIO.PLM"});
    EXPECT_EQ(copied.exitCode, 0) << copied.output;
    // The output includes error text, so equality also shows that mtype had nothing to complain
    // about.
    EXPECT_EQ(copied.output, std::string(2560, 'p'));
}

TEST_F(CardStateTest, HandlesFailOnceTheCardIsRemovedChangedOrDismounted) {
    CardImage card(12, 1024);
    card.PutFile("/A.TXT", "a");
    auto reader = card.MapAs('E');

    HANDLE before = OpenForRead("E:\\A.TXT");
    ASSERT_NE(before, INVALID_HANDLE_VALUE);
    reader->SetPresent(false);
    EXPECT_EQ(ReadError(before), ERROR_NOT_READY);
    EXPECT_EQ(OpenForRead("E:\\A.TXT"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
    reader->SetPresent(true);  // a card again: the old handle belongs to the card that went
    EXPECT_EQ(ReadError(before), platform::fat::kErrorFileInvalid);
    CloseHandle(before);

    // A fresh open works after the card returns; what failed above was the old handle, not the
    // drive.
    HANDLE again = OpenForRead("E:\\A.TXT");
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadError(again), ERROR_SUCCESS);
    ASSERT_EQ(fat_test::SendVolumeControl('E', FSCTL_DISMOUNT_VOLUME), ERROR_SUCCESS);
    // The one byte of the file is already read, so a live handle would report success at the end
    // of the file. The error therefore comes from the dismount.
    EXPECT_EQ(ReadError(again), platform::fat::kErrorFileInvalid);
    CloseHandle(again);
}

TEST_F(CardStateTest, WriteProtectedCardRefusesEveryChange) {
    CardImage card(12, 1024);
    card.PutFile("/A.TXT", "a");
    auto reader = card.MapAs('E', true);
    std::string content;
    EXPECT_EQ(ReadCardFile("E:\\A.TXT", &content), ERROR_SUCCESS);

    struct Case {
        const char* what;
        std::function<BOOL()> call;
    };
    // Each call must fail and leave its reason in GetLastError. As none of them changes the card,
    // they can share A.TXT.
    const Case cases[] = {
        {"open for writing", [] { return CreateFileA("E:\\A.TXT", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                                     nullptr) != INVALID_HANDLE_VALUE; }},
        {"create", [] { return CreateFileA("E:\\B.TXT", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                                           nullptr) != INVALID_HANDLE_VALUE; }},
        {"delete", [] { return DeleteFileA("E:\\A.TXT"); }},
        {"rename", [] { return MoveFileA("E:\\A.TXT", "E:\\C.TXT"); }},
        {"make folder", [] { return CreateDirectoryA("E:\\D", nullptr); }},
        {"attributes", [] { return SetFileAttributesA("E:\\A.TXT", FILE_ATTRIBUTE_HIDDEN); }},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_WRITE_PROTECT) << c.what;
    }

    // The switch moved while a file is open for writing.
    reader->SetWriteProtected(false);
    HANDLE h = CreateFileA("E:\\A.TXT", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The handle was opened while writing was allowed, so the refusal has to come from the write
    // itself.
    reader->SetWriteProtected(true);
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(h, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_WRITE_PROTECT);
    CloseHandle(h);
    // mtools reads the image from outside: the refused write would have turned the "a" into "x".
    EXPECT_EQ(card.GetFile("/A.TXT"), "a");
}

TEST_F(CardStateTest, FullCardRefusesTheWriteThatDoesNotFitAndStaysConsistent) {
    CardImage card(12, 256);
    auto reader = card.MapAs('E');
    ULARGE_INTEGER toCaller{}, total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceExA("E:\\", &toCaller, &total, &free));
    // One byte more than the free space is the smallest file that cannot fit.
    const std::string tooBig(free.QuadPart + 1, 'x');
    EXPECT_EQ(WriteCardFile("E:\\BIG.BIN", tooBig), ERROR_DISK_FULL);

    // Filling the whole free space shows that the refused write gave its clusters back, although
    // its empty file remains.
    const std::string fits(free.QuadPart, 'y');
    EXPECT_EQ(WriteCardFile("E:\\FITS.BIN", fits), ERROR_SUCCESS);
    ASSERT_TRUE(GetDiskFreeSpaceExA("E:\\", &toCaller, &total, &free));
    EXPECT_EQ(free.QuadPart, 0u);
    // Free space is counted in whole clusters, so the file ends exactly at a cluster's end and a
    // single byte more needs a new one.
    EXPECT_EQ(fat_test::AppendCardFile("E:\\FITS.BIN", "z"), ERROR_DISK_FULL);
    // A folder needs a cluster for its own entries, so it is refused as well.
    EXPECT_FALSE(CreateDirectoryA("E:\\NOROOM", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);

    const auto fsck = card.Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
    EXPECT_EQ(card.GetFile("/FITS.BIN"), fits);
    EXPECT_EQ(card.Tree(), (std::vector<std::string>{"::/BIG.BIN", "::/FITS.BIN"}));  // BIG.BIN stays empty
}

TEST_F(CardStateTest, SettingsLineServesTheCardAndAttachesItsReaderAtTheFirstVolumeOpen) {
    CardImage card(12, 1024);
    card.PutFile("/A.TXT", "from settings");
    const std::string settings = card.Folder() + "/drives.conf";
    // The line names the letter, the kind and the image path; no reader is opened or mapped by the
    // test itself.
    fat_test::WriteWholeFile(settings, "E: card " + card.Path() + "\n");
    ASSERT_TRUE(platform::drives::LoadDriveTable(settings));
    std::string content;
    EXPECT_EQ(ReadCardFile("E:\\A.TXT", &content), ERROR_SUCCESS);
    EXPECT_EQ(content, "from settings");
    // Reading a file served the card without attaching a reader; opening the volume below does
    // that.
    EXPECT_EQ(scsi::AttachedTarget('E'), nullptr);

    HANDLE volume = CreateFileA("\\\\.\\E:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(volume, INVALID_HANDLE_VALUE);
    // Must hold before the next line dereferences the target.
    ASSERT_NE(scsi::AttachedTarget('E'), nullptr);
    EXPECT_TRUE(scsi::IsCardReader(*scsi::AttachedTarget('E')));
    EXPECT_EQ(Control(volume, FSCTL_LOCK_VOLUME), ERROR_SUCCESS);  // control codes still reach the volume
    // The refused open shows that the lock took hold on the drive's files, not just that the code
    // was accepted.
    EXPECT_EQ(OpenForRead("E:\\A.TXT"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Control(volume, FSCTL_UNLOCK_VOLUME), ERROR_SUCCESS);
    CloseHandle(volume);
}

TEST_F(CardStateTest, UnformattedCardIsAnUnrecognisedVolume) {
    CardImage card(12, 256);
    // Zeros replace the fresh file system at the same size, 256 KB. This comes before mapping, so
    // the drive never sees the formatted card.
    fat_test::WriteWholeFile(card.Path(), std::string(256 * 1024, '\0'));
    auto reader = card.MapAs('E');
    EXPECT_EQ(OpenForRead("E:\\A.TXT"), INVALID_HANDLE_VALUE);
    // The card is present and readable, so the answer is a volume error and not ERROR_NOT_READY.
    EXPECT_EQ(GetLastError(), platform::fat::kErrorUnrecognizedVolume);
}

}  // namespace
