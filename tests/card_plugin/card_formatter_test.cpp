// The card formatter: the layout it chooses for each class of card size, its labels, and cards formatted
// through the card access library in a simulated reader that sfdisk, minfo and fsck.fat read with that
// layout, with a new serial number each time, and that its verify mode recognises.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "card/plugin/device/card_formatter.h"
#include "little_endian.h"
#include "platform/drives/drives.h"
#include "platform/fat/card_drive.h"
#include "platform/files/files.h"
#include "platform/scsi/scsi_devices.h"
#include "platform/scsi/sim_card_reader.h"
#include "tests/platform/fat/card_calls.h"
#include "tests/platform/fat/card_image.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace cardplug_test {
namespace {

using namespace cardplug;

// A row per size class, with every expected number written out, so a change in PlanFormat shows up
// here even where the card test below, which compares against PlanFormat itself, would still pass.
TEST(CardFormatter, LayoutsOfTheSizeClasses)
{
    struct Case {
        uint32_t sectors;
        uint16_t heads, sectorsPerTrack, sectorsPerCluster, boundaryUnit;
        bool fat12;
        uint16_t sectorsPerFat;
        uint32_t hidden, dataStart;
        uint8_t systemId;
    };
    // The columns hang together as hidden sectors, one boot sector, two FATs and a root directory
    // of 32 sectors. The first row gives 25 + 1 + 2 * 3 + 32 = 64 for the data start, so a change
    // to one column usually moves another.
    const Case cases[] = {
        {16000, 2, 32, 16, 16, true, 3, 25, 64, 0x01},
        {125440, 8, 32, 32, 32, true, 12, 39, 96, 0x06},
        {250880, 8, 32, 32, 64, false, 31, 97, 192, 0x06},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sectors);
        FormatPlan plan;
        ASSERT_EQ(PlanFormat(c.sectors, &plan), 0);
        EXPECT_EQ(plan.heads, c.heads);
        EXPECT_EQ(plan.sectorsPerTrack, c.sectorsPerTrack);
        EXPECT_EQ(plan.sectorsPerCluster, c.sectorsPerCluster);
        EXPECT_EQ(plan.boundaryUnit, c.boundaryUnit);
        EXPECT_EQ(plan.fat12, c.fat12);
        EXPECT_EQ(plan.sectorsPerFat, c.sectorsPerFat);
        EXPECT_EQ(plan.hiddenSectors, c.hidden);
        EXPECT_EQ(plan.DataStart(), c.dataStart);
        // The data area must begin on a boundary unit, and the odd-looking hidden counts make that
        // come out: in the third row 97 = 192 - (1 + 2 * 31 + 32), and 192 is three units of 64.
        EXPECT_EQ(plan.DataStart() % plan.boundaryUnit, 0u);
        const auto mbr = MasterBootRecord(plan);
        // The first partition entry of a master boot record starts at offset 446, so 450 is its
        // system id, 454 its first sector and 458 its length, the last two little-endian. The
        // second row has a FAT12 volume with id 0x06, so the id does not follow from the FAT width
        // alone.
        EXPECT_EQ(mbr[450], c.systemId);
        EXPECT_EQ(le::Load32(&mbr[454]), c.hidden);
        EXPECT_EQ(le::Load32(&mbr[458]), plan.areaSectors - c.hidden);
    }
    FormatPlan plan;
    // An area of no sectors gets the same error as one that is too large.
    EXPECT_EQ(PlanFormat(0, &plan), kFormatAreaTooLarge);
    // The product is 1048576000 and still fits 32 bits, so PlanFormat sees the real size and not a
    // wrapped one.
    EXPECT_EQ(PlanFormat(16000u * 65536u, &plan), kFormatAreaTooLarge);
}

TEST(CardFormatter, Labels)
{
    std::array<char, 11> field;
    EXPECT_EQ(LabelField("MY CARD", &field), kFormatBadLabelCharacter);
    // Twelve characters, one more than the field holds.
    EXPECT_EQ(LabelField("ABCDEFGHIJKL", &field), kFormatLabelTooLong);
    ASSERT_EQ(LabelField("mycard", &field), 0);
    // The field has no terminating zero, so the string is built with an explicit length. Six
    // letters are raised to upper case and five blanks fill the rest.
    EXPECT_EQ(std::string(field.data(), 11), "MYCARD     ");
    ASSERT_EQ(LabelField("", &field), 0);
    EXPECT_EQ(std::string(field.data(), 11), "NO NAME    ");
}

// A reader with a blank card of `sectors` on a drive letter, reached through the card access library.
class FormatOnCard : public testing::Test {
protected:
    void SetUp() override
    {
        platform::drives::ClearDrives();
        DDSetPlatformClass(DD_PLATFORM_NT5);
        ASSERT_EQ(DDSysInit(), DD_OK);
    }
    // GoogleTest runs this even after a failed ASSERT in the test body, so a card left mapped in
    // the middle of the loop still comes off the letter.
    void TearDown() override
    {
        DDSysFini();
        platform::drives::ClearDrives();
        scsi::DetachDisk(kLetter);
    }

    std::shared_ptr<scsi::SimCardReader> InsertBlankCard(uint64_t sectors)
    {
        image_ = folder_.File("card" + std::to_string(sectors) + ".img");
        // resize_file needs an existing file, so an empty one is made first. The added bytes read
        // as zeros, which makes the card blank; 16000 sectors give 8192000 bytes.
        std::ofstream(image_, std::ios::binary).close();
        std::filesystem::resize_file(image_, sectors * 512);
        scsi::SimCardReaderSettings settings;
        settings.imagePath = image_;
        auto reader = scsi::SimCardReader::Open(settings);
        // When the reader does not open, nothing is mapped and the caller gets null, which it has
        // to check.
        if (reader)
            platform::fat::MapCardDrive(kLetter, reader);
        return reader;
    }

    static std::string Run(const std::string& command) { return test_support::ToolOutput(command); }

    static constexpr char kLetter = 'H';
    test_support::TempFolder folder_{"card-format"};
    std::string image_;
};

TEST_F(FormatOnCard, EachSizeClassGivesACardThatTheToolsReadWithItsLayout)
{
    for (const uint64_t size : {16000ull, 125440ull, 250880ull}) {
        SCOPED_TRACE(size);
        auto reader = InsertBlankCard(size);
        ASSERT_NE(reader, nullptr);
        DD_Handle* handle = nullptr;
        // Drives count from 1 for A, so H is 8.
        ASSERT_EQ(DDInit(&handle, WORD(kLetter - 'A' + 1)), DD_OK);
        EXPECT_NE(CardFormatter(handle, "", kFormatVerify), 0) << "a blank card has no partition entry";
        ASSERT_EQ(CardFormatter(handle, "", kFormatWrite), 0);
        EXPECT_EQ(CardFormatter(handle, "", kFormatVerify), 0);
        DWORD sectors = 0, erase = 0;
        WORD cyl = 0, heads = 0, bps = 0, spt = 0, cSize = 0;
        BYTE rbl = 0, mult = 0, r8[8], r40[40];
        ASSERT_EQ(DDIdentify(&sectors, &erase, &cyl, &heads, &bps, &spt, &rbl, &cSize, &mult, r8, r40, handle), DD_OK);
        // The plan is made from the size the card itself reports, and the outside tools are then
        // held to that plan.
        FormatPlan plan;
        ASSERT_EQ(PlanFormat(sectors, &plan), 0);

        // The system id byte changed behind the formatter's back: its verify tells.
        std::array<uint8_t, 512> mbr{};
        ASSERT_EQ(DDReadPT(mbr.data(), 1, 0, handle), DD_OK);
        uint8_t changed[512];
        std::memcpy(changed, mbr.data(), 512);
        // XOR with a non-zero mask is certain to change the byte: 0x01 becomes 0x0E and 0x06
        // becomes 0x09.
        changed[450] ^= 0x0F;
        ASSERT_EQ(DDWritePT(changed, 1, 0, handle), DD_OK);
        EXPECT_EQ(CardFormatter(handle, "", kFormatVerify), uint16_t(kFormatVerifyDiffers | 0x04));
        // The saved sector goes back before the tools run; otherwise sfdisk would read the altered
        // entry.
        ASSERT_EQ(DDWritePT(mbr.data(), 1, 0, handle), DD_OK);
        ASSERT_EQ(DDFini(handle), DD_OK);

        const std::string table = Run("sfdisk -d " + image_);
        std::ostringstream start, length;
        // sfdisk pads its numbers to twelve places, so the search text needs the same padding.
        // setw holds for one value only and is given for each.
        start << "start=" << std::setw(12) << plan.hiddenSectors;
        length << "size=" << std::setw(12) << plan.PartitionSectors();
        EXPECT_NE(table.find(start.str()), std::string::npos) << table;
        EXPECT_NE(table.find(length.str()), std::string::npos) << table;
        // mtools takes a byte offset after "@@" to find a volume inside an image: 25 hidden
        // sectors give 12800.
        const std::string offset = std::to_string(uint64_t(plan.hiddenSectors) * 512);
        const std::string info = Run("minfo -i " + image_ + "@@" + offset + " ::");
        for (const std::string& field :
             {"heads: " + std::to_string(plan.heads), "sectors per track: " + std::to_string(plan.sectorsPerTrack),
              "hidden sectors: " + std::to_string(plan.hiddenSectors),
              "cluster size: " + std::to_string(plan.sectorsPerCluster) + " sectors",
              "sectors per fat: " + std::to_string(plan.sectorsPerFat),
              std::string("disk type=\"") + (plan.fat12 ? "FAT12" : "FAT16")})
            EXPECT_NE(info.find(field), std::string::npos) << field << "\n" << info;
        // The volume is copied out from its first sector to the end of the card, which puts its
        // boot sector at offset 0, where fsck.fat looks for it.
        const std::string part = folder_.File("part.img");
        Run("dd if=" + image_ + " of=" + part + " bs=512 skip=" + std::to_string(plan.hiddenSectors) +
            " status=none");
        const auto fsck = fat_test::RunTool({"fsck.fat", "-n", part});
        EXPECT_EQ(fsck.exitCode, 0) << fsck.output;

        // Through the drive the card is an empty volume; a second format gives it a new serial.
        DWORD serial1 = 0, serial2 = 0;
        const char root[4] = {kLetter, ':', '\\', 0};
        ASSERT_TRUE(GetVolumeInformationA(root, nullptr, 0, &serial1, nullptr, nullptr, nullptr, 0));
        ASSERT_EQ(DDInit(&handle, WORD(kLetter - 'A' + 1)), DD_OK);
        ASSERT_EQ(CardFormatter(handle, "", kFormatWrite), 0);
        ASSERT_EQ(DDFini(handle), DD_OK);
        // Dismounting makes the next query mount the volume again and read its serial from the
        // card, rather than answer from the mount made for serial1.
        ASSERT_EQ(fat_test::SendVolumeControl(kLetter, FSCTL_DISMOUNT_VOLUME), DWORD(ERROR_SUCCESS));
        ASSERT_TRUE(GetVolumeInformationA(root, nullptr, 0, &serial2, nullptr, nullptr, nullptr, 0));
        EXPECT_NE(serial1, serial2);
        // The letter is freed at the end of each round because the next size maps its own card to
        // it, and TearDown runs only after the last.
        platform::drives::ClearDrives();
        scsi::DetachDisk(kLetter);
    }
}

} // namespace
} // namespace cardplug_test
