/*
 * Runs the drive manager against simulated drives and checks what it records about each: the read
 * command chosen from the inquiry strings, the audio tracks of the table of contents and the
 * letter a drive answers to. Constructing a manager does the scan, so each test maps its drives
 * first and then reads the records. Two tests need no drive: one feeds a hand-made answer to the
 * descriptor parser, the other calls the static comparison of MCI lengths with a table of
 * contents.
 */
#include "app/cd/drive/cd_drive_manager.h"
#include "app/cd/drive/read_command_table.h"
#include "cd_drive_fixture.h"
#include "tests/support/cd/clock_driver.h"

#include "cd_address.h"

namespace {

using test_support::SimTrackSpec;

class CdDriveManagerTest : public CdDriveFixture {};

// The type is the SCSI peripheral device type: 5 is a CD-ROM drive, 7 an optical memory device and
// 0 a disk. The disc paths stay unset here because MapDrive fills them in.
cdrom::SimCdSettings Identity(const char* vendor, const char* product, int version, int type = 5)
{
    cdrom::SimCdSettings s;
    s.vendor = vendor;
    s.product = product;
    s.version = uint8_t(version);
    s.peripheralType = uint8_t(type);
    return s;
}

TEST_F(CdDriveManagerTest, ReadCommandTableFromInquiryStrings)
{
    // The inputs are the inquiry fields, the outputs the four values of the drive record.
    // Neighbouring rows differ in one input to show what decides: TOLBRIKS gives 0xBE as type 5
    // but 0xD8 as type 7, and HITACHI gives 0xBE for GF-2050 but 0xD8 for GF-2000. Only the rows
    // with command 0x28 need another density and block length, 0x82 and 2352.
    struct Case {
        const char* vendor;
        const char* product;
        int version;
        int type;
        int command;
        int flag;
        int density;
        int block;
    } cases[] = {
        {"PLEXTOR", "CD-R   PX-W1210A", 0, 5, 0xBE, 0, 0, 2048},   // version 0 beats the vendor
        {"PLEXTOR", "CD-R   PX-W1210A", 2, 5, 0xD8, 1, 0, 2048},
        {"TEAC", "CD-W552E", 2, 5, 0xD8, 1, 0, 2048},
        {"PIONEER", "DVD-ROM DVD-116", 2, 5, 0xD8, 1, 0, 2048},
        {"YAMAHA", "CRW2100E", 2, 5, 0xD8, 1, 0, 2048},
        {"TOLBRIKS", "CDR-8", 2, 5, 0xBE, 1, 0, 2048},
        {"TOLBRIKS", "MO-640", 2, 7, 0xD8, 1, 0, 2048},
        {"TOSHIBA", "DVD-ROM SD-C2102", 2, 5, 0x28, 1, 0x82, 2352},
        {"TOSHIBA", "DVD-ROM SD-C2102", 0, 5, 0xBE, 0, 0, 2048},
        {"DEC", "RRD47", 1, 5, 0x28, 1, 0x82, 2352},
        {"", "CD-R/RW RW7063A", 2, 5, 0xBE, 1, 0, 2048},
        {"ACME", "CD-R/RW RW7063A", 2, 5, 0xBE, 1, 0, 2048},
        {"HITACHI", "DVD-RAM GF-2050", 2, 5, 0xBE, 1, 0, 2048},
        {"HITACHI", "DVD-RAM GF-2000", 2, 5, 0xD8, 1, 0, 2048},
        {"ACME", "CD-ROM 52X", 2, 5, 0xD8, 1, 0, 2048},
        {"ACME", "MO DRIVE", 2, 7, 0xD8, 1, 0, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vendor) + " " + c.product + " v" + std::to_string(c.version));
        // Every case maps its drive at D, so the one before must go from both tables, or the count
        // of one drive below would not hold.
        aspi::ResetForTests();
        platform::drives::ClearDrives();
        MapDrive('D', {{150}}, Identity(c.vendor, c.product, c.version, c.type));
        CCDDriveManager manager;
        ASSERT_EQ(manager.DriveCount(), 1u);
        const CDDriveInfo* d = manager.Drive(0);
        EXPECT_EQ(d->readCommand, c.command);
        EXPECT_EQ(d->readFlag, c.flag);
        EXPECT_EQ(d->densityCode, c.density);
        EXPECT_EQ(d->blockLength, c.block);
    }
}

TEST_F(CdDriveManagerTest, ScanFindsCdAndOpticalDrivesOnly)
{
    MapDrive('D', {{150}});
    MapDrive('E', {{150}}, Identity("ACME", "DISK", 2, 0));
    MapDrive('F', {{150}}, Identity("ACME", "MO", 2, 7));
    CCDDriveManager manager;
    ASSERT_EQ(manager.DriveCount(), 2u);
    // The disk at E is left out of the list but still occupies target 1, so the optical drive has
    // index 1 and target 2. An index in the manager is therefore not a SCSI target.
    EXPECT_EQ(manager.Drive(0)->target, 0);
    EXPECT_EQ(manager.Drive(1)->target, 2);
    aspi::ResetForTests();
    CCDDriveManager none;
    EXPECT_EQ(none.DriveCount(), 0u);
    EXPECT_EQ(CCDDriveManager::GetAdapterCount(), -1);
}

TEST_F(CdDriveManagerTest, BlockLengthWithTenAndSixByteModeCommands)
{
    // With the same product, the vendor string alone decides the form of the mode commands: ten
    // bytes for ACME, six bytes for an empty vendor.
    for (const char* vendor : {"ACME", ""}) {
        SCOPED_TRACE(vendor);
        aspi::ResetForTests();
        platform::drives::ClearDrives();
        auto drive = MapDrive('D', {{150}}, Identity(vendor, "CD-R/RW RW7063A", 2));
        CCDDriveManager manager;
        ASSERT_EQ(manager.DriveCount(), 1u);
        // Drops the commands of the scan, so that the log read below holds just those of the three
        // calls that follow.
        drive->TakeCommandLog();
        int density = -1, block = -1;
        ASSERT_TRUE(manager.GetBlockLength(*manager.Drive(0), &density, &block));
        EXPECT_EQ(density, 0);
        EXPECT_EQ(block, 2048);
        ASSERT_TRUE(manager.SetBlockLength(*manager.Drive(0), 0x82, 2352));
        EXPECT_EQ(drive->Density(), 0x82);
        EXPECT_EQ(drive->BlockLength(), 2352u);
        ASSERT_TRUE(manager.GetBlockLength(*manager.Drive(0), &density, &block));
        EXPECT_EQ(density, 0x82);
        EXPECT_EQ(block, 2352);
        const bool six = vendor[0] == 0;
        int modeCommands = 0;
        for (const auto& cdb : drive->TakeCommandLog()) {
            // 0x1A and 0x15 are the six-byte MODE SENSE and MODE SELECT, 0x5A and 0x55 the
            // ten-byte ones. One get, one set and one get make three, with no second attempt in
            // the other form.
            if (cdb[0] == 0x1A || cdb[0] == 0x15 || cdb[0] == 0x5A || cdb[0] == 0x55) {
                ++modeCommands;
                EXPECT_EQ(cdb[0] == 0x1A || cdb[0] == 0x15, six) << int(cdb[0]);
            }
        }
        EXPECT_EQ(modeCommands, 3);
        // A length the drive refuses is reported and changes nothing.
        EXPECT_FALSE(manager.SetBlockLength(*manager.Drive(0), 0, 1000));
        EXPECT_EQ(drive->BlockLength(), 2352u);
    }
}

TEST_F(CdDriveManagerTest, TableOfContentsOfAMultiSessionDisc)
{
    // Three audio tracks (one with pre-emphasis), then a data session.
    MapDrive('D', {{300}, {450, false, true}, {225}, {100, true, false, 2, 11500}});
    CCDDriveManager manager;
    ASSERT_EQ(manager.DriveCount(), 1u);
    const CDDriveInfo* d = manager.Drive(0);
    // The length counts the two bytes of first and last track number and five descriptors of 8
    // bytes, four tracks and the lead-out, which makes 42. The data track is in trackCount but
    // gets no entry in tocEntries.
    EXPECT_EQ(d->tocDataLength, 2 + 5 * 8);
    EXPECT_EQ(d->trackCount, 4);
    ASSERT_EQ(d->tocEntries.size(), 3u);
    // The data track starts at 975 + 11500 = 12475. The last audio track must end before the gap
    // between the sessions, not at the sector before the data track, or reading it would run into
    // the gap.
    const int firstLeadOut = 975 + 11500 - int(cdrom::kSessionGap);
    const int starts[] = {0, 300, 750};
    const int ends[] = {299, 749, firstLeadOut - 1};
    for (int i = 0; i < 3; ++i) {
        const TocEntry& e = d->tocEntries[size_t(i)];
        EXPECT_EQ(e.trackNumber, i + 1);
        EXPECT_EQ(e.startLba, starts[i]);
        EXPECT_EQ(e.endLba, ends[i]);
        cd::Msf s = cd::LbaToMsf(uint32_t(starts[i])), en = cd::LbaToMsf(uint32_t(ends[i]));
        EXPECT_EQ(std::make_tuple(e.startM, e.startS, e.startF), std::make_tuple(int(s.m), int(s.s), int(s.f)));
        EXPECT_EQ(std::make_tuple(e.endM, e.endS, e.endF), std::make_tuple(int(en.m), int(en.s), int(en.f)));
        EXPECT_EQ(e.preEmphasis, i == 1 ? 1 : 0);
    }
}

TEST_F(CdDriveManagerTest, DataTrackFirstInOneSessionKeepsEveryAudioTrack)
{
    MapDrive('D', {{200, true}, {300}, {450}});
    CCDDriveManager manager;
    ASSERT_EQ(manager.DriveCount(), 1u);
    const auto& toc = manager.Drive(0)->tocEntries;
    ASSERT_EQ(toc.size(), 2u);
    EXPECT_EQ(toc[0].trackNumber, 2);
    // The data track fills sectors 0 to 199 and track 2 the sectors 200 to 499. Ends are
    // inclusive, so track 3 with its 450 sectors runs from 500 to 949.
    EXPECT_EQ(toc[1].startLba, 500);
    EXPECT_EQ(toc[1].endLba, 949);
}

TEST_F(CdDriveManagerTest, LengthFieldsBeyondTheBufferAreClamped)
{
    // A drive answer whose length field claims more descriptors than the buffer holds.
    std::vector<uint8_t> answer(4 + 3 * 8, 0);
    // The header claims 65535 bytes, but the buffer has room for three descriptors after its 4
    // bytes. The parser must go by the buffer size it is given.
    answer[0] = 0xFF;
    answer[1] = 0xFF;
    const uint8_t tracks[3][3] = {{0, 2, 0}, {0, 6, 0}, {0, 9, 0}};
    for (int i = 0; i < 3; ++i) {
        uint8_t* d = &answer[size_t(4 + 8 * i)];
        d[1] = 0x10;
        // 0xAA is the track number of the lead-out, which closes the last track and gets no entry
        // of its own.
        d[2] = uint8_t(i == 2 ? 0xAA : i + 1);
        d[5] = tracks[i][0];
        d[6] = tracks[i][1];
        d[7] = tracks[i][2];
    }
    CCDDriveManager manager;
    CDDriveInfo drive;
    EXPECT_EQ(manager.ParseTocDescriptors(answer.data(), answer.size(), drive), 3);
    ASSERT_EQ(drive.tocEntries.size(), 2u);
    // Address 0:02:00 is sector 0, so the lead-out at 0:09:00 is 9 * 75 - 150 = 525 and the last
    // track ends one sector before it, at 524.
    EXPECT_EQ(drive.tocEntries[1].endLba, 9 * 75 - 151);
}

TEST_F(CdDriveManagerTest, PendingRequestsAndRetries)
{
    // Every answer comes 250 ms late: within the 3000 ms wait, so the scan goes as usual.
    cdrom::SimCdSettings slow;
    slow.answerDelayMs = 250;
    MapDrive('D', {{300}, {300}}, slow);
    std::unique_ptr<CCDDriveManager> manager;
    // The scan waits inside the constructor and the clock is manual, so something has to advance
    // it meanwhile.
    test_support::RunAdvancingClock([&] { manager = std::make_unique<CCDDriveManager>(); });
    ASSERT_EQ(manager->DriveCount(), 1u);
    EXPECT_EQ(manager->Drive(0)->tocEntries.size(), 2u);

    // Answers later than the wait: five tries of 3000 ms with 500 ms pauses, then the drive is not found.
    aspi::ResetForTests();
    platform::drives::ClearDrives();
    slow.answerDelayMs = 4000;
    MapDrive('D', {{300}}, slow);
    uint64_t waited = test_support::RunAdvancingClock([&] { manager = std::make_unique<CCDDriveManager>(); });
    EXPECT_EQ(manager->DriveCount(), 0u);
    // Five waits and the four pauses between them are 17000 ms. The upper bound leaves less than a
    // second more, so a sixth try or a longer pause would fail.
    EXPECT_GE(waited, 5u * 3000u + 4u * 500u);
    EXPECT_LT(waited, 5u * 3000u + 4u * 500u + 1000u);
}

TEST(TocDiffers, ToleranceAndTheLastTrack)
{
    auto entry = [](int start, int end) {
        TocEntry e;
        e.startLba = start;
        e.endLba = end;
        return e;
    };
    // Lengths are taken as end minus start at 75 sectors a second: 750 sectors are 10000 ms and
    // 100 sectors 1333 ms.
    const std::vector<TocEntry> toc = {entry(0, 750), entry(750, 1500), entry(1500, 1600)};   // 10 s, 10 s, 1.3 s
    struct Case {
        std::vector<MciTrackLength> mci;
        int differs;
    } cases[] = {
        {{{1, 10000}, {2, 10000}, {3, 1333}}, 0},
        {{{1, 11000}, {2, 9000}, {3, 1333}}, 0},     // 1000 ms off is still the same
        {{{1, 11001}, {2, 10000}, {3, 1333}}, 1},
        {{{1, 10000}, {2, 8999}, {3, 1333}}, 1},
        {{{1, 10000}, {2, 10000}, {3, 99999}}, 0},   // the last track is not compared
        {{{1, 10000}, {2, 10000}}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCDDriveManager::TocDiffers(c.mci, toc), c.differs);
    // A single track is also the last one, so 5 ms against 1000 s still counts as the same disc.
    EXPECT_EQ(CCDDriveManager::TocDiffers({{1, 5}}, {entry(0, 75000)}), 0);
}

TEST_F(CdDriveManagerTest, DriveLetterTiedToItsDriveByTheMciTableOfContents)
{
    MapDrive('D', {{300}, {450}});
    MapDrive('E', {{300}, {600}, {300}});
    cdrom::SimCdSettings toEnd;
    toEnd.mciQuirks.lengthsToEnd = true;
    MapDrive('F', {{600}, {450}, {750}}, toEnd);
    cdrom::SimCdSettings shortLast;
    shortLast.mciQuirks.lastTrackShortMs = 4000;
    MapDrive('G', {{300}, {450}, {600}}, shortLast);
    CCDDriveManager manager;
    ASSERT_EQ(manager.DriveCount(), 4u);
    // The result points into the manager's own list, which is why addresses are compared. D, E and
    // G all begin with a track of 300 sectors, so the first length alone could not tell them
    // apart.
    EXPECT_EQ(manager.FindDriveByLetter("E:\\"), manager.Drive(1));
    EXPECT_EQ(manager.FindDriveByLetter("D"), manager.Drive(0));
    EXPECT_EQ(manager.FindDriveByLetter("H:\\"), nullptr);

    // Lengths to the end of the disc become differences.
    std::vector<MciTrackLength> mci;
    ASSERT_TRUE(CCDDriveManager::GetMciToc("F:\\", &mci));
    ASSERT_EQ(mci.size(), 3u);
    // The drive reports 24, 16 and 10 s, each track measured to the end of the disc. Subtracting
    // the next value gives 8 and 6 s, and the last stays at 10 s.
    EXPECT_EQ(mci[0].lengthMs, 8000);
    EXPECT_EQ(mci[1].lengthMs, 6000);
    EXPECT_EQ(mci[2].lengthMs, 10000);
    EXPECT_EQ(manager.FindDriveByLetter("F:\\"), manager.Drive(2));

    // The last track reported 4 s short: its end is cut to whole seconds of the MCI length.
    CDDriveInfo* g = manager.FindDriveByLetter("G:\\");
    ASSERT_EQ(g, manager.Drive(3));
    // The track has 600 sectors, 8 s, of which MCI reports 4000 ms. The integer division turns
    // 1999 ms into 1 s, or 75 sectors, so the end moves from 1349 to 825.
    EXPECT_EQ(g->tocEntries[2].endLba, 750 + 75 * ((4000 - 2001) / 1000));
    // The correction stays: the next look-up finds the same record unchanged.
    EXPECT_EQ(manager.FindDriveByLetter("G:\\"), g);
    EXPECT_EQ(g->tocEntries[2].endLba, 825);
}

}  // namespace
