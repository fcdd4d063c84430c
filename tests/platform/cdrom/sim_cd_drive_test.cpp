// The simulated CD drive as the CD code reaches it: ASPI requests by adapter, target and LUN.
#include "platform/aspi/aspi.h"
#include "platform/cdrom/cd_drives.h"
#include "platform/debug/debug.h"
#include "platform/drives/drives.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/wait.h"
#include "platform/timers/timers.h"
#include "tests/support/cd/sim_disc.h"
#include "tests/support/temp_folder.h"

#include "big_endian.h"
#include "cd_address.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include "platform/files/files.h"
#include <fstream>
#include <vector>

namespace {

using test_support::SimTrackSpec;

// What one ASPI request gave back: the call's own result, the request block with its status and
// sense data, and the buffer.
struct Answer {
    DWORD status = 0;
    SRB_ExecSCSICmd srb{};
    std::vector<uint8_t> data;
};

class SimCdDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock();
        aspi::ResetForTests();
        platform::drives::ClearDrives();
        // Track 3 has pre-emphasis. Track 4 is a data track in session 2 behind a gap of 11500
        // sectors, so it starts at 300 + 450 + 225 + 11500 = 12475.
        settings_ = test_support::WriteSimDisc(dir(), {{300}, {450}, {225, false, true}, {100, true, false, 2, 11500}});
    }
    void TearDown() override { platform::drives::ClearDrives(); }

    // Hands settings_ to a new drive at D:, so faults and delays have to be set before the call.
    std::shared_ptr<cdrom::SimCdDrive> Map()
    {
        std::string error;
        auto drive = cdrom::MapSimCdDrive('D', settings_, &error);
        EXPECT_NE(drive, nullptr) << error;
        return drive;
    }

    // Sends one CDB and returns the finished answer. When out is given it is the data sent, and
    // its size replaces length.
    static Answer Send(std::vector<uint8_t> cdb, size_t length, BYTE flags = SRB_DIR_IN, int target = 0,
                       std::vector<uint8_t> out = {})
    {
        Answer a;
        // 0xFE is filler: where it is still there afterwards, the drive wrote nothing.
        a.data = out.empty() ? std::vector<uint8_t>(length, 0xFE) : out;
        a.srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
        a.srb.SRB_HaId = 0;
        a.srb.SRB_Target = BYTE(target);
        a.srb.SRB_Flags = flags;
        a.srb.SRB_BufLen = DWORD(a.data.size());
        a.srb.SRB_BufPointer = a.data.data();
        a.srb.SRB_SenseLen = SENSE_LEN;
        a.srb.SRB_CDBLen = BYTE(cdb.size());
        std::memcpy(a.srb.CDBByte, cdb.data(), cdb.size());
        a.status = SendASPI32Command(&a.srb);
        return a;
    }

    // READ CD with the address in bytes 2 to 5, high byte first. Only the low byte of the count is
    // filled in, so n must stay below 256.
    static std::vector<uint8_t> ReadCd(uint32_t lba, uint32_t n)
    {
        return {0xBE, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), 0, 0, uint8_t(n), 0x10, 0, 0};
    }

    std::filesystem::path dir() const { return temp_.path(); }
    test_support::TempFolder temp_{"simcd"};
    cdrom::SimCdSettings settings_;
};

TEST_F(SimCdDriveTest, AdaptersAndUnknownAddresses)
{
    // The status is in the second byte and the number of adapters in the lowest; mapping a drive
    // makes the first adapter appear.
    EXPECT_EQ(GetASPI32SupportInfo(), DWORD(SS_NO_ADAPTERS) << 8);
    auto drive = Map();
    EXPECT_EQ(GetASPI32SupportInfo(), (DWORD(SS_COMP) << 8) | 1);
    EXPECT_EQ(Send({0x12, 0, 0, 0, 36, 0}, 36, SRB_DIR_IN, 5).status, SS_NO_DEVICE);
    Answer a = Send({0x12, 0, 0, 0, 36, 0}, 36, SRB_DIR_IN, 0);
    EXPECT_EQ(a.status, SS_COMP);
    EXPECT_EQ(a.data[0], 5);
    // INQUIRY gives the vendor in 8 characters and the product in 16, both padded with spaces,
    // hence 24 from byte 8.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&a.data[8]), 24), "ORVELLA SIM CD-ROM      ");
    EXPECT_EQ(GetDriveTypeA("D:\\"), DRIVE_CDROM);
}

TEST_F(SimCdDriveTest, TablesOfContentsOfATwoSessionDisc)
{
    auto drive = Map();
    // Format 0 in MSF: four tracks and the final lead-out.
    Answer toc = Send({0x43, 0x02, 0, 0, 0, 0, 1, 0x04, 0, 0}, 1024);
    ASSERT_EQ(toc.status, SS_COMP);
    // The length field does not count itself: 2 bytes for the first and last track numbers plus
    // five 8-byte entries make 42.
    EXPECT_EQ(be::Load16(&toc.data[0]), 2 + 5 * 8);
    EXPECT_EQ(toc.data[2], 1);
    EXPECT_EQ(toc.data[3], 4);
    const uint32_t starts[] = {0, 300, 750, 975 + 11500, 975 + 11500 + 100};
    for (int i = 0; i < 5; ++i) {
        const uint8_t* d = &toc.data[4 + 8 * i];
        // Disc addresses run 150 frames ahead of sector numbers: sector 300 is frame 450, or
        // 0:06:00. The fifth entry is the lead-out, numbered 0xAA.
        cd::Msf m = cd::LbaToMsf(starts[i]);
        EXPECT_EQ(d[2], i == 4 ? 0xAA : i + 1);
        EXPECT_EQ(d[5], m.m);
        EXPECT_EQ(d[6], m.s);
        EXPECT_EQ(d[7], m.f);
    }
    // The low four bits are the control flags, 1 for pre-emphasis and 4 for data; the high four
    // are the ADR value 1.
    EXPECT_EQ(toc.data[4 + 8 * 2 + 1], 0x11);   // pre-emphasis
    EXPECT_EQ(toc.data[4 + 8 * 3 + 1], 0x14);   // data
    // Format 2: the first session's lead-out (A2) a session gap before the data track.
    Answer full = Send({0x43, 0, 2, 0, 0, 0, 0, 0x0F, 0, 0}, 3840);
    ASSERT_EQ(full.status, SS_COMP);
    size_t count = (be::Load16(&full.data[0]) - 2) / 11;
    // Entries are 11 bytes each. Every session has three pointers, A0 to A2, besides its tracks: 3
    // + 3 for the first session and 1 + 3 for the second.
    EXPECT_EQ(count, 3u + 3u + 1u + 3u);
    const uint8_t* a2 = &full.data[4 + 11 * 2];
    EXPECT_EQ(a2[3], 0xA2);
    cd::Msf first = cd::LbaToMsf(975 + 11500 - cdrom::kSessionGap);
    EXPECT_EQ(a2[8], first.m);
    EXPECT_EQ(a2[9], first.s);
    EXPECT_EQ(a2[10], first.f);
    // The allocation length cuts the answer but not its length field.
    Answer cut = Send({0x43, 0x02, 0, 0, 0, 0, 1, 0, 12, 0}, 1024);
    ASSERT_EQ(cut.status, SS_COMP);
    EXPECT_EQ(be::Load16(&cut.data[0]), 2 + 5 * 8);
    // With an allocation length of 12 the drive fills bytes 0 to 11, so byte 12 still has the
    // filler.
    EXPECT_EQ(cut.data[12], 0xFE);
}

TEST_F(SimCdDriveTest, EveryReadCommandGivesTheImageBytes)
{
    auto drive = Map();
    const std::vector<uint8_t> expect = drive->ReadImage(310, 4);
    // All three ask for sectors 310 to 313. In MSF, 0:06:10 is frame 460, less 150 gives 310, and
    // the end 0:06:14 is not read. In the vendor command, bytes 1 and 54 give 256 + 54 = 310.
    struct Case {
        const char* what;
        std::vector<uint8_t> cdb;
    } cases[] = {
        {"READ CD", ReadCd(310, 4)},
        {"READ CD MSF (end exclusive)", {0xB9, 0, 0, 0, 6, 10, 0, 6, 14, 0x10, 0, 0}},
        {"vendor CD-DA read", {0xD8, 0, 0, 0, 1, 54, 0, 0, 0, 4, 0, 0}},
    };
    for (const Case& c : cases) {
        Answer a = Send(c.cdb, 4 * 2352);
        ASSERT_EQ(a.status, SS_COMP) << c.what;
        EXPECT_EQ(a.data, expect) << c.what;
    }
    // READ(10) needs the 2352-byte block length selected first.
    std::vector<uint8_t> read10 = {0x28, 0, 0, 0, 1, 54, 0, 0, 4, 0};
    Answer refused = Send(read10, 4 * 2352);
    EXPECT_EQ(refused.status, SS_ERR);
    // The low four bits of sense byte 2 are the sense key; 5 is an illegal request.
    EXPECT_EQ(refused.srb.SenseArea[2] & 0x0F, 0x05);
    // A 4-byte header announcing an 8-byte block descriptor, then the descriptor: density 0x82
    // first and the block length last, 0x0930 = 2352.
    std::vector<uint8_t> list = {0, 0, 0, 8, 0x82, 0, 0, 0, 0, 0, 0x09, 0x30};
    EXPECT_EQ(Send({0x15, 0x10, 0, 0, 12, 0}, 12, SRB_DIR_OUT, 0, list).status, SS_COMP);
    EXPECT_EQ(drive->Density(), 0x82);
    Answer sense = Send({0x1A, 0, 0x08, 0, 12, 0}, 12);
    EXPECT_EQ(sense.data[4], 0x82);
    EXPECT_EQ(be::Load16(&sense.data[10]), 2352);
    Answer ok = Send(read10, 4 * 2352);
    ASSERT_EQ(ok.status, SS_COMP);
    EXPECT_EQ(ok.data, expect);
    // MODE SENSE(10) sees the same descriptor at byte 8.
    Answer sense10 = Send({0x5A, 0, 0x08, 0, 0, 0, 0, 0, 16, 0}, 16);
    // The header is 8 bytes here instead of 4, so density and block length each lie 4 bytes
    // further on.
    EXPECT_EQ(sense10.data[8], 0x82);
    EXPECT_EQ(be::Load16(&sense10.data[14]), 2352);
}

TEST_F(SimCdDriveTest, InjectedFaults)
{
    // Shifts and short reads are keyed by the sector where a read starts. The first number is the
    // shift, or the count of sectors delivered; the second is how many reads it affects.
    settings_.failFirstReads = 2;
    settings_.shiftAt[40] = {-3, 1};
    settings_.shiftAt[80] = {2, 1};
    settings_.shortAt[120] = {3, 2};
    settings_.maxTransfer = 10 * 2352;
    auto drive = Map();
    for (int i = 0; i < 2; ++i) {
        Answer a = Send(ReadCd(0, 1), 2352);
        EXPECT_EQ(a.status, SS_ERR);
        EXPECT_EQ(a.srb.SRB_TargStat, STATUS_CHKCOND);
        // Sense key 3 is a medium error. Both failures are used up here, before the reads below
        // rely on good answers.
        EXPECT_EQ(a.srb.SenseArea[2] & 0x0F, 0x03);
    }
    EXPECT_EQ(Send(ReadCd(0, 1), 2352).status, SS_COMP);
    EXPECT_EQ(Send(ReadCd(40, 2), 2 * 2352).data, drive->ReadImage(37, 2));
    EXPECT_EQ(Send(ReadCd(40, 2), 2 * 2352).data, drive->ReadImage(40, 2));   // once only
    EXPECT_EQ(Send(ReadCd(80, 2), 2 * 2352).data, drive->ReadImage(82, 2));
    for (int i = 0; i < 3; ++i) {
        Answer a = Send(ReadCd(120, 5), 5 * 2352);
        ASSERT_EQ(a.status, SS_COMP);
        // The first two reads deliver 3 of 5 sectors yet report success, so only the untouched
        // filler shows the shortage; the third is whole.
        size_t delivered = i < 2 ? 3 : 5;
        std::vector<uint8_t> expect = drive->ReadImage(120, uint32_t(delivered));
        expect.resize(5 * 2352, 0xFE);
        EXPECT_EQ(a.data, expect) << "read " << i;
    }
    // The limit is 10 sectors: 11 are refused with a status of their own, and exactly 10 pass.
    EXPECT_EQ(Send(ReadCd(0, 11), 11 * 2352).status, SS_BUFFER_TO_BIG);
    EXPECT_EQ(Send(ReadCd(0, 10), 10 * 2352).status, SS_COMP);
    // Beyond the lead-out.
    EXPECT_EQ(Send(ReadCd(drive->Layout().leadOut - 1, 2), 2 * 2352).status, SS_ERR);
}

TEST_F(SimCdDriveTest, PendingAnswersCompleteOnTheClockAndCanBeAborted)
{
    settings_.answerDelayMs = 250;
    auto drive = Map();
    // Auto-reset, so the successful wait below also clears it for the second request.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    Answer a;
    a.data.assign(2352, 0);
    // Fills a block the test owns. Send will not do here: it returns its Answer by value, while a
    // pending request needs its block and buffer to stay in place until it completes.
    auto prepare = [&](SRB_ExecSCSICmd& srb, std::vector<uint8_t>& data) {
        srb = {};
        srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
        srb.SRB_Flags = SRB_DIR_IN | SRB_EVENT_NOTIFY;
        srb.SRB_BufLen = 2352;
        srb.SRB_BufPointer = data.data();
        srb.SRB_SenseLen = SENSE_LEN;
        srb.SRB_CDBLen = 12;
        auto cdb = ReadCd(5, 1);
        std::memcpy(srb.CDBByte, cdb.data(), 12);
        srb.SRB_PostProc = event;
    };
    prepare(a.srb, a.data);
    EXPECT_EQ(SendASPI32Command(&a.srb), SS_PENDING);
    EXPECT_EQ(a.srb.SRB_Status, SS_PENDING);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    // The delay is 250 ms, so the request is still pending at 249 and completes with the next
    // millisecond.
    platform::test::AdvanceClock(249);
    EXPECT_EQ(a.srb.SRB_Status, SS_PENDING);
    platform::test::AdvanceClock(1);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(a.srb.SRB_Status, SS_COMP);
    EXPECT_EQ(a.data, drive->ReadImage(5, 1));

    Answer b;
    b.data.assign(2352, 0);
    prepare(b.srb, b.data);
    EXPECT_EQ(SendASPI32Command(&b.srb), SS_PENDING);
    SRB_Abort abort{};
    abort.SRB_Cmd = SC_ABORT_SRB;
    abort.SRB_ToAbort = &b.srb;
    // The abort has its own block and completes at once; the aborted request gets its status in
    // its own block.
    EXPECT_EQ(SendASPI32Command(&abort), SS_COMP);
    EXPECT_EQ(b.srb.SRB_Status, SS_ABORTED);
    // Goes past the moment the answer was due, to show that it does not overwrite the aborted
    // status.
    platform::test::AdvanceClock(500);
    EXPECT_EQ(b.srb.SRB_Status, SS_ABORTED);
    CloseHandle(event);
}

TEST_F(SimCdDriveTest, NoDiscAndTheDriveTableLine)
{
    // Spaces inside the quoted product name are kept, which the INQUIRY check below needs: the
    // name fills all 16 characters, and the 7-letter vendor is padded to 8.
    std::ofstream(dir() / "drive.conf") << "# a drive of the read-command table\n"
                                                  "cue = disc.cue\nvendor = PLEXTOR\nproduct = \"CD-R   PX-W1210A\"\n"
                                                  "version = 0\nshift = 10:-2, 20:+3:2\n";
    std::ofstream(dir() / "drives.conf") << "E: cd " << (dir() / "drive.conf").string() << "\n";
    ASSERT_TRUE(platform::drives::LoadDriveTable((dir() / "drives.conf").string()));
    EXPECT_EQ(GetDriveTypeA("E:\\"), DRIVE_CDROM);
    ASSERT_NE(cdrom::AudioDriveForLetter('E'), nullptr);
    Answer a = Send({0x12, 0, 0, 0, 36, 0}, 36);
    EXPECT_EQ(a.data[2], 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&a.data[8]), 24), "PLEXTOR CD-R   PX-W1210A");

    // The letter gives only the general drive type; the cast reaches SetDiscPresent and fails if
    // the table line made another kind of drive.
    auto drive = std::dynamic_pointer_cast<cdrom::SimCdDrive>(cdrom::AudioDriveForLetter('E'));
    ASSERT_NE(drive, nullptr);
    drive->SetDiscPresent(false);
    Answer tur = Send({0, 0, 0, 0, 0, 0}, 0, 0);
    EXPECT_EQ(tur.status, SS_ERR);
    // Sense key 2 is not ready, and additional code 0x3A says that no medium is present.
    EXPECT_EQ(tur.srb.SenseArea[2] & 0x0F, 0x02);
    EXPECT_EQ(tur.srb.SenseArea[12], 0x3A);
    EXPECT_EQ(Send({0x43, 0x02, 0, 0, 0, 0, 1, 0x04, 0, 0}, 1024).status, SS_ERR);
    // The track files of the letter follow the disc: they go when it is taken out and come back
    // with it, without mapping the drive again.
    EXPECT_EQ(GetFileAttributesA("E:\\Track01.cda"), INVALID_FILE_ATTRIBUTES);
    drive->SetDiscPresent(true);
    EXPECT_NE(GetFileAttributesA("E:\\Track01.cda"), INVALID_FILE_ATTRIBUTES);

    // A settings file with an unknown key is refused with a debugger line.
    std::ofstream(dir() / "bad.conf") << "cue = disc.cue\nspeed = 9\n";
    std::ofstream(dir() / "drives2.conf") << "F: cd " << (dir() / "bad.conf").string() << "\n";
    platform::debug::TakeOutput();
    platform::drives::LoadDriveTable((dir() / "drives2.conf").string());
    // The refused file maps nothing, so F: is left without a root.
    EXPECT_EQ(GetDriveTypeA("F:\\"), DRIVE_NO_ROOT_DIR);
}

}  // namespace
