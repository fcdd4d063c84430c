/*
 * Each rip test describes a simulated drive and its faults in a SimCdSettings, maps it, rips a
 * track through a new ripper unit and compares the PCM byte by byte with the disc image, or checks
 * the errors that ended the rip. The ids and values given to Rip are laid over the fixture's
 * defaults. The ripper's tuning is shared by its units and outlives them, so loops over cases set
 * it back to RipTuning{} before they rip, and some tests read it afterwards to see what the unit
 * settled on. The last test needs no drive and calls AdaptReadFrame on a tuning of its own.
 */
#include "rip_fixture.h"

#include <algorithm>

#include "platform/registry/profile.h"

namespace {

class DigCdRipperTest : public RipFixture {};

TEST_F(DigCdRipperTest, EveryReadCommandAndJitterModeIsByteExact)
{
    cdrom::SimCdSettings s;
    s.density = 0x82;
    s.blockLength = 2352;   // READ(10) reads audio once the raw block length is selected
    MapDrive(s);
    // These are SCSI opcodes in decimal: 190 is 0xBE (READ CD), 185 is 0xB9 (READ CD MSF), 216 is
    // 0xD8 (a vendor's read) and 40 is 0x28 (READ(10)).
    for (int command : {190, 185, 216, 40}) {
        for (int jitter : {0, 1, 2}) {
            SCOPED_TRACE("command " + std::to_string(command) + " jitter " + std::to_string(jitter));
            CAspuDigCDRipper::Tuning() = RipTuning{};
            RipResult r = Rip(kTrackStart[1], kTrackEnd[1], {{5005, command}, {5015, jitter}});
            EXPECT_TRUE(r.errors.empty());
            EXPECT_TRUE(SamePcm(r.pcm, Image(kTrackStart[1], kTrackEnd[1])));
            // Progress runs to 1000, not to 100, so a complete rip must end on exactly this value.
            EXPECT_EQ(r.lastProgress, 1000);
        }
    }
}

TEST_F(DigCdRipperTest, JitterChecksJoinReadsThatStartEarlyOrLate)
{
    // Reads of 20 frames from sector 300: reads start at 300, 320, 340, ...
    cdrom::SimCdSettings s;
    // The keys sit on the starts of 20-frame reads from 300 (340 = 300 + 2 * 20, 500 = 300 + 10 *
    // 20); another read size or first sector needs other keys.
    s.shiftAt[340] = {-3, 1};
    s.shiftAt[380] = {+2, 1};
    s.shiftAt[420] = {-7, 1};
    s.shiftAt[500] = {+5, 1};
    for (int jitter : {1, 2}) {
        SCOPED_TRACE("jitter " + std::to_string(jitter));
        // The second mode must meet the same shifts as the first, so it gets a newly mapped drive.
        // MapDrive takes s by value, so the settings are unchanged for it.
        aspi::ResetForTests();
        platform::drives::ClearDrives();
        MapDrive(s);
        CAspuDigCDRipper::Tuning() = RipTuning{};
        RipResult r = Rip(kTrackStart[1], kTrackEnd[1], {{5015, jitter}});
        EXPECT_TRUE(r.errors.empty());
        EXPECT_TRUE(SamePcm(r.pcm, Image(kTrackStart[1], kTrackEnd[1])));
    }
    // Without the check a shifted read goes into the rip as it came.
    aspi::ResetForTests();
    platform::drives::ClearDrives();
    MapDrive(s);
    RipResult plain = Rip(kTrackStart[1], kTrackEnd[1], {{5015, 0}});
    // This must differ: it shows that the shifts do reach the PCM, and that the loop above passed
    // because of the jitter check.
    EXPECT_FALSE(SamePcm(plain.pcm, Image(kTrackStart[1], kTrackEnd[1])));
}

TEST_F(DigCdRipperTest, RetriesOfShortReadsAndWhatFollowsThem)
{
    // Reads of 20 frames from sector 300: the read at 400 covers 400-419 and brings only 3 of them each
    // time it is short. Seven retries follow a short read; sectors still missing then are silence.
    struct Case {
        unsigned shortTimes;   // reads at sector 400 that transfer only 3 of their sectors
        bool filled;           // sectors 403-419 are silence in the rip
    } cases[] = {{1, false}, {6, false}, {7, false}, {8, true}, {50, true}};
    // One read and seven retries make eight tries. With 7 short reads the eighth try brings the
    // whole block; with 8 they are used up and the last 17 sectors become silence. In both cases
    // the rip runs to its end without an error.
    for (const Case& c : cases) {
        SCOPED_TRACE("short reads " + std::to_string(c.shortTimes));
        aspi::ResetForTests();
        platform::drives::ClearDrives();
        cdrom::SimCdSettings s;
        s.shortAt[400] = {3, c.shortTimes};
        MapDrive(s);
        CAspuDigCDRipper::Tuning() = RipTuning{};
        // Empties the debug output, so that a message found after the rip belongs to this case and
        // not to an earlier one.
        platform::debug::TakeOutput();
        RipResult r = Rip(kTrackStart[1], kTrackEnd[1]);
        EXPECT_TRUE(r.errors.empty());
        EXPECT_EQ(r.lastProgress, 1000);
        std::vector<uint8_t> want = Image(kTrackStart[1], kTrackEnd[1]);
        // Sector 403 is the 104th of the rip: (403 - 300) * 2352 = byte 242256. The silence covers
        // the 20 - 3 = 17 missing sectors.
        const auto filledFrom = want.begin() + std::ptrdiff_t(403 - kTrackStart[1]) * 2352;
        if (c.filled)
            std::fill(filledFrom, filledFrom + 17 * 2352, uint8_t(0));
        EXPECT_TRUE(SamePcm(r.pcm, want));
        const std::vector<std::string> lines = platform::debug::TakeOutput();
        const bool told = std::find(lines.begin(), lines.end(),
                                    "CD ripper: 17 unreadable sectors from 403 filled with silence\n") != lines.end();
        // Checked both ways: the message must also be absent when a retry brought the sectors.
        EXPECT_EQ(told, c.filled) << ::testing::PrintToString(lines);
    }
}

TEST_F(DigCdRipperTest, ReadsThatKeepFailingEndTheRipWithAReadFailure)
{
    // Every read at sector 400 ends with a medium error: after seven retries the rip stops with error 30.
    cdrom::SimCdSettings s;
    // The count of 1000 is far above the eight tries, so no retry can succeed.
    s.failAt[400] = {0, 1000};
    MapDrive(s);
    RipResult r = Rip(kTrackStart[1], kTrackEnd[1]);
    EXPECT_EQ(r.errors, (std::vector<int>{kAspuErrorStreamStop, 30}));
    // Sectors before 400 may already be in the output, so the size is just required to fall short
    // of the track.
    EXPECT_LT(r.pcm.size(), Image(kTrackStart[1], kTrackEnd[1]).size());
}

TEST_F(DigCdRipperTest, AFirstReadRefusedSwitchesToReadCd)
{
    cdrom::SimCdSettings s;
    s.failFirstReads = 1;
    auto drive = MapDrive(s);
    // Drops the commands logged so far, so that the counts below cover the rip alone.
    drive->TakeCommandLog();
    RipResult r = Rip(kTrackStart[0], kTrackEnd[0], {{5005, 216}});
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(SamePcm(r.pcm, Image(kTrackStart[0], kTrackEnd[0])));
    int vendorReads = 0, readCd = 0;
    for (const auto& cdb : drive->TakeCommandLog()) {
        vendorReads += cdb[0] == 0xD8;
        readCd += cdb[0] == 0xBE;
    }
    EXPECT_EQ(vendorReads, 1);   // the refused warm-up read
    // The track has 300 sectors, which takes 15 reads of 20 frames, so more than 10 shows that the
    // rip went on with READ CD.
    EXPECT_GT(readCd, 10);
}

TEST_F(DigCdRipperTest, BufferTooBigShrinksTheReads)
{
    struct Case {
        int frames;
        size_t maxTransfer;
        int settled;   // frames per read after the warm-up, 0 when the rip fails
    } cases[] = {
        {30, (20 + 8) * 2352, 20},   // 30, 28, 26, 25, 24, ..., 20
        {20, (19 + 8) * 2352, 19},
        {20, (2 + 8) * 2352 - 1, 0},   // not even 2 frames fit: read failure
    };
    // The limits leave room for 8 sectors beyond the frames of a read: 20 frames need 28 * 2352 =
    // 65856 bytes and just fit, while 21 would need 68208. The last limit is one byte below the
    // 23520 that 2 frames need.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames");
        aspi::ResetForTests();
        platform::drives::ClearDrives();
        cdrom::SimCdSettings s;
        s.maxTransfer = c.maxTransfer;
        MapDrive(s);
        CAspuDigCDRipper::Tuning() = RipTuning{};
        RipResult r = Rip(kTrackStart[1], kTrackEnd[1], {{5011, c.frames}});
        if (c.settled) {
            EXPECT_TRUE(r.errors.empty());
            EXPECT_EQ(CAspuDigCDRipper::Tuning().framesPerRead, c.settled);
            EXPECT_TRUE(SamePcm(r.pcm, Image(kTrackStart[1], kTrackEnd[1])));
        } else {
            EXPECT_EQ(r.errors, (std::vector<int>{kAspuErrorStreamStop, 30}));
        }
    }
}

TEST_F(DigCdRipperTest, CalibrationOnACleanDiscSettlesAndWritesTheProfile)
{
    cdrom::SimCdSettings s;
    s.vendor = "TOSHIBA";
    s.product = "DVD-ROM SD-C2102";
    MapDrive(s);
    RipResult r = Rip(kTrackStart[1], kTrackEnd[1], {{5017, 1}, {5012, 0}});
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(SamePcm(r.pcm, Image(kTrackStart[1], kTrackEnd[1])));
    const RipTuning& t = CAspuDigCDRipper::Tuning();
    // State 0 means that calibration is over. It matches the row {0, 1, 20, 0, 20, 0, 0, 0} of the
    // table below: no jitter at 20 frames keeps the size and turns the check off.
    EXPECT_EQ(t.calibrationState, 0);
    EXPECT_EQ(t.jitterMode, 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tavo\\OrvellaV2\\CDSettings", 0, KEY_READ, &key), ERROR_SUCCESS);
    auto dword = [&](const char* name) {
        // A value missing from the key leaves 0xFFFFFFFF here, so it cannot pass for the 0
        // expected of JitterChk and RipAuto.
        DWORD value = 0xFFFFFFFF, size = sizeof value, type = 0;
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        return value;
    };
    EXPECT_EQ(dword("ReadFrame"), 20u);
    EXPECT_EQ(dword("JitterChk"), 0u);
    EXPECT_EQ(dword("RecSpeed"), 6u);   // this drive's own speed
    EXPECT_EQ(dword("RipAuto"), 0u);
    EXPECT_EQ(dword("Interval"), 30u);
    char name[32] = {};
    DWORD size = sizeof name, type = 0;
    RegQueryValueExA(key, "DriveName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    EXPECT_STREQ(name, "TOSHIBA DVD-ROM SD-C2102");
    RegCloseKey(key);
}

TEST(AdaptReadFrame, CalibrationSteps)
{
    struct Case {
        // A row holds the input and then the tuning after one call. {9999, 1, 2, 0, 45, 8, 2, 4}
        // goes from 2 frames in state 1 to 45 frames at speed 8, mode 2, state 4; the rows that
        // start in state 4 show both ways on from there, back to 20 frames at speed 0 or staying
        // at 45, each ending in state 0.
        int jitter, state, frames, speed;
        int wantFrames, wantSpeed, wantMode, wantState;
    } cases[] = {
        {9999, 1, 4, 0, 3, 0, 1, 1},
        {9999, 1, 2, 0, 45, 8, 2, 4},
        {9999, 1, 6, 0, 6, 8, 1, 1},
        {9999, 1, 5, 2, 5, 1, 1, 1},
        {9999, 1, 5, 8, 5, 2, 1, 1},
        {9999, 1, 5, 4, 4, 4, 1, 1},
        {9999, 1, 20, 0, 19, 0, 1, 1},
        {9999, 4, 45, 8, 20, 0, 0, 0},
        {9999, 2, 12, 8, 11, 8, 1, 0},
        {0, 1, 20, 0, 20, 0, 0, 0},
        {0, 4, 45, 8, 45, 8, 0, 0},
        {0, 1, 9, 4, 10, 4, 1, 2},
        {0, 1, 12, 4, 12, 4, 0, 0},     // 8 + 12 + 2 above 20
        {3, 2, 10, 4, 9, 4, 0, 0},
        {3, 1, 10, 0, 10, 0, 1, 0},
        {3, 1, 9, 4, 10, 4, 1, 3},
        {3, 1, 11, 4, 11, 4, 1, 0},
    };
    for (const Case& c : cases) {
        RipTuning t;
        t.calibrationState = c.state;
        t.framesPerRead = c.frames;
        t.speed = c.speed;
        // Starting from mode 1 makes the rows that expect 0 or 2 prove a change.
        t.jitterMode = 1;
        AdaptReadFrame(t, c.jitter);
        EXPECT_EQ(std::make_tuple(t.framesPerRead, t.speed, t.jitterMode, t.calibrationState),
                  std::make_tuple(c.wantFrames, c.wantSpeed, c.wantMode, c.wantState))
            << "J " << c.jitter << " S " << c.state << " F " << c.frames << " R " << c.speed;
    }
}

}  // namespace
