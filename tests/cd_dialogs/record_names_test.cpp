// The recording dialog's rules without windows: default names and readings from a disc's texts, the
// bytes a recorded track is expected to take, and the rip options.
#include <gtest/gtest.h>

#include <string>

#include "app/cd/dialogs/record_names.h"

namespace {

// Appends whole strings, so a double-byte character is never split: Repeat(kA, 31) is 31
// characters in 62 bytes.
std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

const std::string kA = "\x82\xA0";   // "あ"
const std::string kSo = "\x83\x5C";  // "ソ": its trail byte is a backslash
// The trail byte 0x7C is also ASCII '|', one of the characters blanked in names, so a byte-by-byte
// replacement would break this dash as well.
const std::string kDash = "\x81\x7C";  // "－"
// Full-width digits, two bytes but one character each, as the name limit counts them.
const std::string kZero = "\x82\x4F", kOne = "\x82\x50";

// The first candidate is the bare name; from the second on, a dash and k - 2 follow, so k = 12
// ends in 10. The limit of 30 characters includes the suffix: k = 2 leaves 28 for the title, k =
// 12 leaves 27.
TEST(RecordNames, DefaultNameCandidates)
{
    struct Case {
        const char* what;
        std::string title, romanized;
        int k;
        std::string expected;
    } cases[] = {
        {"the title itself", "Disc", "DISC", 1, "Disc"},
        {"second candidate", "Disc", "", 2, "Disc" + kDash + kZero},
        {"two-digit number", "Disc", "", 12, "Disc" + kDash + kOne + kZero},
        {"romanized when the title is empty", "", "Disc", 2, "Disc" + kDash + kZero},
        {"31 double-byte characters", Repeat(kA, 31), "", 1, Repeat(kA, 30)},
        {"a cut never splits a character", "a" + Repeat(kA, 30), "", 1, "a" + Repeat(kA, 29)},
        {"30 characters, however many bytes", Repeat("a", 29) + kA + "b", "", 1, Repeat("a", 29) + kA},
        {"room for the suffix", Repeat(kA, 30), "", 2, Repeat(kA, 28) + kDash + kZero},
        {"room for a longer suffix", Repeat("x", 30), "", 12, Repeat("x", 27) + kDash + kOne + kZero},
        {"romanized cut to 30", "", Repeat("R", 35), 1, Repeat("R", 30)},
        {"file-name characters blanked", "A/B:C*D?E\"F<G>H|I~J\\K", "", 1, "A B C D E F G H I J K"},
        {"a trail byte that looks like a backslash stays", kSo + "?", "", 1, kSo + " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(record::DefaultNameCandidate(c.title, c.romanized, c.k), c.expected);
    }
}

// Readings number like the names but with single-byte suffixes, and are limited to 60 with the
// suffix included: 60 letters at k = 3 keep 58 before "-1". An empty reading stays empty for any
// k, with no bare suffix.
TEST(RecordNames, DefaultNameReadings)
{
    struct Case {
        std::string romanized;
        int k;
        std::string expected;
    } cases[] = {
        {"", 1, ""},
        {"", 3, ""},
        {"Disc", 1, "Disc"},
        {"Disc", 2, "Disc-0"},
        {"Disc", 13, "Disc-11"},
        {Repeat("r", 70), 1, Repeat("r", 60)},
        {Repeat("r", 60), 3, Repeat("r", 58) + "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.romanized + " " + std::to_string(c.k));
        EXPECT_EQ(record::DefaultNameReading(c.romanized, c.k), c.expected);
    }
}

TEST(RecordNames, ByteCutsKeepWholeCharacters)
{
    EXPECT_EQ(record::CutToBytes("abc", 2), "ab");
    // Byte 2 is the lead byte of the double-byte character, so the cut falls back to 1 byte; a
    // limit of 3 takes the character whole.
    EXPECT_EQ(record::CutToBytes("a" + kA + "b", 2), "a");
    EXPECT_EQ(record::CutToBytes("a" + kA + "b", 3), "a" + kA);
    EXPECT_EQ(record::CutToBytes(Repeat(kA, 31), 60), Repeat(kA, 30));
    // A lead byte at the end with no trail byte counts as one byte.
    EXPECT_EQ(record::CutToBytes("ab\x82", 3), "ab\x82");
}

// The size is the bit rate in bytes per millisecond times the length, plus 3000 per file even at
// zero length. 128 kbit/s is 16 bytes a millisecond, so one second gives 19000.
TEST(RecordNames, ExpectedBytesPerBitRate)
{
    struct Case {
        int choice, lengthMs;
        int64_t bytes;
    } cases[] = {
        {0, 1000, 16 * 1000 + 3000}, {1, 1000, 12 * 1000 + 3000}, {2, 1000, 8 * 1000 + 3000},
        {7, 1000, 12 * 1000 + 3000},  // an unknown choice records at 96 kbit/s
        {0, 0, 3000},
        // 74 minutes at 128 kbit/s: beyond 32 bits once summed over a few discs, so counted in 64.
        {0, 74 * 60 * 1000, 16LL * 74 * 60 * 1000 + 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        EXPECT_EQ(record::ExpectedBytes(c.choice, c.lengthMs), c.bytes);
    }
}

TEST(RecordNames, RipOptionsInTheirOrder)
{
    record::CdReadSettings s;
    s.readFrame = 26;
    s.interval = 5;
    s.jitterCheck = 1;
    s.recordSpeed = 4;
    s.ripAuto = 1;
    // Choice 2 becomes 64000 bits a second, the same rate as the 8 bytes a millisecond expected
    // for it above.
    const CdRipSettings rip = record::MakeRipSettings(2, s);
    // The values are compared by position, so reordering the options breaks this even when each
    // setting is still passed on.
    const int32_t expected[CdRipSettings::kCount] = {64000, 26, 5, 1, 1, 4, 1, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < CdRipSettings::kCount; ++i)
        EXPECT_EQ(rip.values[i], expected[i]) << i;
}

}  // namespace
