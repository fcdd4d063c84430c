/*
 * Checks the cue sheet parser from both sides: a good sheet must give the expected layout, and
 * faulty sheets must be refused with an error text. The good sheet has two sessions, track flags
 * and a data track. Times are minutes, seconds and frames at 75 frames a second, and the parser
 * turns them into sector numbers.
 */
#include "platform/cdrom/disc_layout.h"

#include <gtest/gtest.h>

namespace {

using cdrom::DiscLayout;

TEST(CueSheet, ReadsTracksSessionsAndFlags)
{
    const char* sheet = "FILE \"my disc.bin\" BINARY\n"
                        "  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n"
                        "  TRACK 02 AUDIO\n    FLAGS PRE DCP\n    INDEX 01 01:00:00\n"
                        "REM SESSION 02\n"
                        "  TRACK 03 MODE1/2352\n    INDEX 01 05:00:00\n";
    DiscLayout layout;
    std::string file, error;
    ASSERT_TRUE(cdrom::ParseCueSheet(sheet, 30000, &layout, &file, &error)) << error;
    EXPECT_EQ(file, "my disc.bin");
    ASSERT_EQ(layout.tracks.size(), 3u);
    // INDEX 01 sets the start, not INDEX 00: 2 s x 75 = 150. Track 2 at one minute gives 60 x 75 =
    // 4500.
    EXPECT_EQ(layout.tracks[0].start, 150u);
    EXPECT_EQ(layout.tracks[1].start, 4500u);
    EXPECT_EQ(layout.tracks[1].control, cdrom::kControlPreEmphasis | cdrom::kControlCopyPermitted);
    EXPECT_EQ(layout.tracks[2].control, cdrom::kControlData);
    EXPECT_EQ(layout.tracks[2].session, 2);
    EXPECT_EQ(layout.leadOut, 30000u);
    EXPECT_EQ(layout.SessionCount(), 2);
    // The first session's lead-out lies a session gap before the data track.
    EXPECT_EQ(layout.SessionLeadOut(1), 22500u - cdrom::kSessionGap);
    // The argument is an index from 0, so 1 is track 02. As the last of its session it ends at
    // that session's lead-out, not at the next track's start.
    EXPECT_EQ(layout.TrackEnd(1), 22500u - cdrom::kSessionGap);
    EXPECT_EQ(layout.TrackEnd(2), 30000u);
}

TEST(CueSheet, RefusesUnusableSheets)
{
    struct Case {
        const char* what;
        const char* sheet;
    } cases[] = {
        {"no tracks", "FILE a.bin BINARY\n"},
        {"track before file", "TRACK 01 AUDIO\nINDEX 01 00:00:00\n"},
        {"two files", "FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE b BINARY\n"},
        {"cooked mode", "FILE a BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"},
        {"missing index", "FILE a BINARY\nTRACK 01 AUDIO\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n"},
        {"bad seconds", "FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n"},
        {"bad frames", "FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n"},
        {"tracks skip", "FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\nINDEX 01 00:01:00\n"},
        {"start goes back", "FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:05:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n"},
        {"past the image", "FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 10:00:00\n"},
        {"session goes back", "FILE a BINARY\nREM SESSION 02\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nREM SESSION 01\n"},
    };
    for (const Case& c : cases) {
        DiscLayout layout;
        std::string error;
        // The image has 1000 sectors, so the start at 10:00:00, sector 45000, lies past it. The
        // file name output may be null.
        EXPECT_FALSE(cdrom::ParseCueSheet(c.sheet, 1000, &layout, nullptr, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace
