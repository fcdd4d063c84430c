// The MCI cdaudio device over the simulated drive, on the layer's manual clock.
#include "platform/aspi/aspi.h"
#include "platform/cdrom/cd_drives.h"
#include "platform/drives/drives.h"
#include "platform/kernel/clock.h"
#include "platform/mci/mci.h"
#include "platform/timers/timers.h"
#include "tests/support/cd/sim_disc.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// Each test gets a fresh three-track disc on disk but no mapped drive: Open maps it from
// settings_, so a test that wants quirks must set them first.
class MciCdAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock();
        aspi::ResetForTests();
        platform::drives::ClearDrives();
        // 4 s, 6 s and 3 s of audio.
        settings_ = test_support::WriteSimDisc(std::filesystem::path(temp_.path()), {{300}, {450}, {225}});
    }
    void TearDown() override { platform::drives::ClearDrives(); }

    MCIDEVICEID Open(DWORD flags = 0x3702)
    {
        EXPECT_NE(cdrom::MapSimCdDrive('D', settings_), nullptr);
        MCI_OPEN_PARMSA open{};
        // With MCI_OPEN_TYPE_ID the device type is a number carried in the pointer field;
        // otherwise it is the name.
        open.lpstrDeviceType = (flags & MCI_OPEN_TYPE_ID) ? reinterpret_cast<LPCSTR>(uintptr_t(MCI_DEVTYPE_CD_AUDIO)) : "cdaudio";
        open.lpstrElementName = "D:";
        open.lpstrAlias = "CD1:";
        EXPECT_EQ(mciSendCommand(0, MCI_OPEN, flags, DWORD_PTR(&open)), 0u);
        return open.wDeviceID;
    }
    // The track counts only when the caller also passes MCI_TRACK. A failed command is reported,
    // but the test goes on with whatever dwReturn holds.
    static DWORD_PTR Status(MCIDEVICEID id, DWORD item, DWORD track = 0, DWORD flags = 0)
    {
        MCI_STATUS_PARMS p{};
        p.dwItem = item;
        p.dwTrack = track;
        EXPECT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT | flags, DWORD_PTR(&p)), 0u);
        return p.dwReturn;
    }
    // Returns void because ASSERT_EQ leaves the function it stands in; a failure ends this helper,
    // not the test.
    static void SetFormat(MCIDEVICEID id, DWORD format)
    {
        MCI_SET_PARMS set{};
        set.dwTimeFormat = format;
        ASSERT_EQ(mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, DWORD_PTR(&set)), 0u);
    }

    test_support::TempFolder temp_{"mcicd"};
    cdrom::SimCdSettings settings_;
};

TEST_F(MciCdAudioTest, TableOfContentsInEveryTimeFormat)
{
    MCIDEVICEID id = Open();
    SetFormat(id, MCI_FORMAT_MILLISECONDS);
    EXPECT_EQ(Status(id, MCI_STATUS_NUMBER_OF_TRACKS), 3u);
    EXPECT_EQ(Status(id, MCI_STATUS_LENGTH), 13000u);
    EXPECT_EQ(Status(id, MCI_STATUS_LENGTH, 1, MCI_TRACK), 4000u);
    EXPECT_EQ(Status(id, MCI_STATUS_LENGTH, 2, MCI_TRACK), 6000u);
    // Positions in milliseconds include the 2 s that come before track 1 on a disc, so track 2 is
    // at 2000 + 4000.
    EXPECT_EQ(Status(id, MCI_STATUS_POSITION, 2, MCI_TRACK), 2000u + 4000u);
    SetFormat(id, MCI_FORMAT_TMSF);
    // In TMSF format a track's length is still minutes, seconds and frames, while its position is
    // the track number with a zero offset.
    EXPECT_EQ(Status(id, MCI_STATUS_LENGTH, 3, MCI_TRACK), MCI_MAKE_MSF(0, 3, 0));
    EXPECT_EQ(Status(id, MCI_STATUS_POSITION, 3, MCI_TRACK), MCI_MAKE_TMSF(3, 0, 0, 0));
    EXPECT_EQ(Status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    MCI_STATUS_PARMS bad{};
    bad.dwItem = MCI_STATUS_LENGTH;
    bad.dwTrack = 4;
    EXPECT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK, DWORD_PTR(&bad)), MCIERR_OUTOFRANGE);
    // The alias is taken while the device is open.
    MCI_OPEN_PARMSA again{};
    again.lpstrElementName = "D:";
    // Differs from the open alias only in case, so aliases must be compared without regard to it.
    again.lpstrAlias = "cd1:";
    EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_OPEN_ALIAS, DWORD_PTR(&again)), MCIERR_DUPLICATE_ALIAS);
    EXPECT_EQ(mciSendCommand(id, MCI_CLOSE, MCI_WAIT, 0), 0u);
    EXPECT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM, DWORD_PTR(&bad)), MCIERR_INVALID_DEVICE_ID);
}

TEST_F(MciCdAudioTest, LengthQuirksOfOddDrivers)
{
    // With this quirk a track's length runs to the end of the disc: track 1 gives 4 + 6 + 3 = 13
    // s, track 2 gives 6 + 3 = 9 s.
    settings_.mciQuirks.lengthsToEnd = true;
    settings_.mciQuirks.lastTrackShortMs = 4000;
    MCIDEVICEID id = Open();
    SetFormat(id, MCI_FORMAT_MILLISECONDS);
    EXPECT_EQ(Status(id, MCI_STATUS_LENGTH, 1, MCI_TRACK), 13000u);
    EXPECT_EQ(Status(id, MCI_STATUS_LENGTH, 2, MCI_TRACK), 9000u);
    // 3000 - 4000 stops at 0 instead of wrapping round in the unsigned result.
    EXPECT_EQ(Status(id, MCI_STATUS_LENGTH, 3, MCI_TRACK), 0u);   // 3 s, reported 4 s short
    mciSendCommand(id, MCI_CLOSE, MCI_WAIT, 0);
}

TEST_F(MciCdAudioTest, PlayPauseSeekAndResumeOnTheClock)
{
    MCIDEVICEID id = Open(MCI_OPEN_TYPE | MCI_OPEN_ELEMENT);
    SetFormat(id, MCI_FORMAT_TMSF);
    MCI_PLAY_PARMS play{};
    play.dwFrom = MCI_MAKE_TMSF(2, 0, 1, 0);
    play.dwTo = MCI_MAKE_TMSF(3, 0, 0, 0);
    ASSERT_EQ(mciSendCommand(id, MCI_PLAY, MCI_FROM | MCI_TO, DWORD_PTR(&play)), 0u);
    EXPECT_EQ(Status(id, MCI_STATUS_MODE), MCI_MODE_PLAY);
    platform::test::AdvanceClock(2000);
    EXPECT_EQ(Status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(2, 0, 3, 0));
    ASSERT_EQ(mciSendCommand(id, MCI_PAUSE, MCI_WAIT, 0), 0u);
    platform::test::AdvanceClock(5000);
    EXPECT_EQ(Status(id, MCI_STATUS_MODE), MCI_MODE_PAUSE);
    // The 5 s spent paused do not count: the position stays at second 3, and resuming goes on from
    // there.
    EXPECT_EQ(Status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(2, 0, 3, 0));
    ASSERT_EQ(mciSendCommand(id, MCI_RESUME, MCI_WAIT, 0), 0u);
    platform::test::AdvanceClock(1000);
    EXPECT_EQ(Status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(2, 0, 4, 0));
    // Play ends at the start of track 3 by itself.
    platform::test::AdvanceClock(2000);
    // The head was at second 4 of track 2, which is 6 s long, so 2 s more reach the end given in
    // dwTo.
    EXPECT_EQ(Status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    EXPECT_EQ(Status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(3, 0, 0, 0));
    // A seek moves the head without playing; play without a start begins there.
    MCI_SEEK_PARMS seek{};
    seek.dwTo = MCI_MAKE_TMSF(1, 0, 2, 30);
    ASSERT_EQ(mciSendCommand(id, MCI_SEEK, MCI_TO | MCI_WAIT, DWORD_PTR(&seek)), 0u);
    EXPECT_EQ(Status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(1, 0, 2, 30));
    // Without MCI_FROM and MCI_TO the old values still in play are ignored.
    ASSERT_EQ(mciSendCommand(id, MCI_PLAY, 0, DWORD_PTR(&play)), 0u);
    platform::test::AdvanceClock(2000);
    // Track 1 lasts 4 s, so 2 s 30 frames plus 2 s falls 30 frames into track 2.
    EXPECT_EQ(Status(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(2, 0, 0, 30));
    EXPECT_EQ(Status(id, MCI_STATUS_CURRENT_TRACK), 2u);
    ASSERT_EQ(mciSendCommand(id, MCI_STOP, MCI_WAIT, 0), 0u);
    EXPECT_EQ(Status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    mciSendCommand(id, MCI_CLOSE, MCI_WAIT, 0);
}

TEST_F(MciCdAudioTest, AnalogueOutputIsWhatThePlayerPlays)
{
    auto drive = cdrom::MapSimCdDrive('D', settings_);
    ASSERT_NE(drive, nullptr);
    platform::clock::Advance(1000);   // play starts at 1 s: output sample 44100
    ASSERT_TRUE(drive->Play(310, 320));
    std::vector<int16_t> out(2 * 44100 * 2);
    // Start and count are in stereo frames, two values each. Rendering starts 100 frames before
    // the play, which gives the 200 silent values checked below.
    drive->RenderAnalogue(44100 - 100, 44100, out.data());
    // Silence before the play, then the disc's samples from sector 310 on, silence after 10 sectors.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(out[size_t(i)], 0);
    std::vector<uint8_t> disc = drive->ReadImage(310, 10);
    EXPECT_EQ(std::memcmp(out.data() + 200, disc.data(), disc.size()), 0);
    // The 10 sectors are 23520 bytes, or 11760 values, so silence is back from value 11960. The
    // size is halved because disc counts bytes and out 16-bit values.
    for (size_t i = 200 + disc.size() / 2; i < 2 * 44100; ++i)
        ASSERT_EQ(out[i], 0) << i;
}

}  // namespace
