// The Windows 98/Me path end to end with the real drivers: the library opens "\\.\marram", the
// pass-through driver hands each request to the I/O supervisor, the port driver carries it to the USB
// mass-storage driver and the simulated reader answers over its card image.
#include "card_reader_rig.h"
#include "tests/support/outside_tool.h"

#include "platform/scsi/scsi_devices.h"
#include "platform/vxd/driver_loader.h"
#include "platform/vxd/ios.h"
#include "platform/vxd/linear_memory.h"
#include "platform/vxd/usb_mass_storage.h"


namespace cardtest {
namespace {

// Runs the library against loaded drivers. The driver is loaded before its devices start, and the
// platform class is switched last, when the device can already be opened.
class Win98Drivers : public CardReaderRig {
protected:
    void SetUp() override
    {
        CardReaderRig::SetUp();
        ASSERT_EQ(vxd::LoadDriver("Fenwick"), 0u);
        vxd::StartDriverDevices();
        DDSetPlatformClass(DD_PLATFORM_WIN98);
    }
    void TearDown() override
    {
        // The platform class is set without a handle, so it would carry over into later tests.
        // Devices are stopped before the counts are read: a lock or request block still held after
        // that was leaked by a driver.
        DDSetPlatformClass(DD_PLATFORM_NT5);
        vxd::StopDriverDevices();
        EXPECT_EQ(vxd::test::OutstandingLocks(), 0);
        EXPECT_EQ(vxd::test::LiveIops(), 0);
        vxd::UnloadAllDrivers();
        vxd::test::UnplugAllUsbStorage();
        CardReaderRig::TearDown();
    }
    // A reader behind a USB storage device, its LUN 0 announced with the drive letter.
    Reader& AddUsbReader(char letter, uint64_t sectors)
    {
        // The rig owns the reader; the reference is good until TearDown.
        Reader& reader = AddReader(letter, sectors);
        scsi::DetachDisk(letter);   // reachable only through the drivers
        DWORD devnode = vxd::test::PlugUsbStorage({reader.recorder});
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(vxd::test::AnnounceAdapter("SDUSBPORT", {devnode, {letter}}), vxd::AEP_SUCCESS);
        reader.recorder->Take();   // the port driver's INQUIRY at start
        return reader;
    }
};

TEST_F(Win98Drivers, ChecksIdentifiesReadsWritesAndLocksACard)
{
    Reader& reader = AddUsbReader('E', 128);
    WORD state = 0;
    ASSERT_EQ(DDChkSDCard(Drive('E'), &state), DD_OK);
    EXPECT_EQ(state, DD_CARD_PRESENT);

    DD_Handle* handle = nullptr;
    ASSERT_EQ(DDInit(&handle, Drive('E')), DD_OK);
    DWORD sectors = 0, erase = 0;
    WORD cylinders = 0, heads = 0, bytes = 0, perTrack = 0, cSize = 0;
    BYTE readBlock = 0, mult = 0, r8[8], r40[40];
    ASSERT_EQ(DDIdentify(&sectors, &erase, &cylinders, &heads, &bytes, &perTrack, &readBlock, &cSize, &mult, r8, r40,
                         handle),
              DD_OK);
    EXPECT_EQ(bytes, 512);
    // The capacity is worked out from the card's own data, so the test asks only that it is above
    // zero and stays within the 128 sectors of the image.
    EXPECT_GT(sectors, 0u);
    EXPECT_LE(sectors, 128u);

    std::vector<uint8_t> out(3 * 512);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = uint8_t(i * 7 + 1);
    ASSERT_EQ(DDWritePT(out.data(), 3, 5, handle), DD_OK);
    std::vector<uint8_t> in(3 * 512);
    ASSERT_EQ(DDReadPT(in.data(), 3, 5, handle), DD_OK);
    EXPECT_EQ(in, out);
    // Looks at the image behind the drivers' backs: a wrong address used alike for writing and
    // reading would pass the comparison above. Sector 5 starts at byte 2560.
    EXPECT_TRUE(std::equal(out.begin(), out.end(), ReadImage(reader).begin() + 5 * 512));

    EXPECT_FALSE(vxd::test::TakeStartedRequests().empty()) << "requests went through the USB storage";

    ASSERT_EQ(DDLockDrive(handle), DD_OK);
    EXPECT_TRUE(reader.card->Locked());
    ASSERT_EQ(DDUnlockDrive(handle), DD_OK);
    EXPECT_FALSE(reader.card->Locked());
    EXPECT_EQ(DDFini(handle), DD_OK);
}

TEST_F(Win98Drivers, CardRemovedAndWriteProtectedAreReportedThroughSense)
{
    Reader& reader = AddUsbReader('E', 64);
    DD_Handle* handle = nullptr;
    ASSERT_EQ(DDInit(&handle, Drive('E')), DD_OK);
    reader.card->SetWriteProtected(true);
    uint8_t sector[512] = {1};
    // The card is still present here, so this failure comes from write protection alone.
    EXPECT_NE(DDWritePT(sector, 1, 0, handle), DD_OK);
    reader.card->SetPresent(false);
    WORD state = 0xFFFF;
    DDChkSDCard(Drive('E'), &state);
    EXPECT_NE(state, DD_CARD_PRESENT);
    // Each failed command was followed by the port driver's own REQUEST SENSE.
    int senses = 0;
    // The test for an empty CDB comes first, as element 0 of an empty vector must not be read.
    for (const auto& started : vxd::test::TakeStartedRequests())
        senses += !started.cdb.empty() && started.cdb[0] == 0x03;
    // One for the refused write and one for the missing card; more are allowed, since the card
    // check may send several commands.
    EXPECT_GE(senses, 2);
    for (const Command& c : reader.recorder->Take())
        EXPECT_NE(c.cdb.at(0), 0x03) << "REQUEST SENSE is answered by the USB storage, not sent to the card";
    EXPECT_EQ(DDFini(handle), DD_OK);
}

TEST_F(Win98Drivers, DriveWithoutADcbIsNotACardDrive)
{
    // With a working reader on E, the error for F cannot come from a driver that failed to start.
    AddUsbReader('E', 64);
    AddPlainDrive('F', 2 /* DRIVE_REMOVABLE */);
    WORD state = 0;
    EXPECT_EQ(DDChkSDCard(Drive('F'), &state), DD_E_NOT_CARD_DRIVE);
}

TEST_F(Win98Drivers, MkfsImageWrittenThroughBothDriversIsIdenticalAndClean)
{
    constexpr uint64_t kSectors = 4096;   // 2 MB, FAT12
    std::vector<uint8_t> fs = MakeFatImage(kSectors);
    ASSERT_EQ(fs.size(), kSectors * 512);

    Reader& reader = AddUsbReader('E', kSectors);
    DD_Handle* handle = nullptr;
    ASSERT_EQ(DDInit(&handle, Drive('E')), DD_OK);
    // A fatal failure inside the helper returns only from the helper; this wrapper makes it end
    // the test as well.
    ASSERT_NO_FATAL_FAILURE(WriteInChunks(fs, handle));
    std::vector<uint8_t> back(kSectors * 512);
    // 4096 is a multiple of 64, so the last of the 64 reads starts at 4032 and ends exactly at the
    // end of the card.
    for (uint64_t first = 0; first < kSectors; first += 64)
        ASSERT_EQ(DDReadPT(back.data() + first * 512, 64, DWORD(first), handle), DD_OK) << "sector " << first;
    EXPECT_EQ(DDFini(handle), DD_OK);

    EXPECT_TRUE(back == fs) << "what was read back differs from what was written";
    EXPECT_TRUE(ReadImage(reader) == fs) << "the card image differs from what was written";
    // With -n the tool only checks and changes nothing; exit status 0 means it found no errors. It
    // runs after DDFini, once the library has let go of the drive.
    EXPECT_EQ(test_support::RunTool("fsck.fat -n " + reader.image + " >/dev/null 2>&1"), 0);
}

}  // namespace
}  // namespace cardtest
