// The names the file conversion dialog makes: row names shortened and numbered, album names as playlist
// names, and the playing times of the rows.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/transfer/convert_names.h"

namespace {

// Code page 932: "あ" and the full-width minus, zero, one and nine.
const std::string kA = "\x82\xA0";
const std::string kMinus = "\x81\x7C";
const std::string kZero = "\x82\x4F", kOne = "\x82\x50";

std::string Repeat(const std::string& unit, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

TEST(ConvertNames, LongRowNamesAreShortenedToSixBytesOnCharacterBoundaries)
{
    struct Case {
        std::string name;
        std::string listed;
        bool shortened;
    } table[] = {
        {Repeat("a", 60), Repeat("a", 60), false},
        {Repeat("a", 61), "aaaaaa~0", true},
        {Repeat("b", 70), "bbbbbb~0", true},
        {Repeat(kA, 20), Repeat(kA, 20), false},
        {Repeat(kA, 30), Repeat(kA, 30), false},
        {Repeat(kA, 31), Repeat(kA, 3) + "~0", true},
        // A double-byte character that would end past byte 6 is left out.
        {"a" + Repeat(kA, 30), "a" + Repeat(kA, 2) + "~0", true},
    };
    for (const Case& c : table) {
        bool shortened = false;
        EXPECT_EQ(convert_names::LimitRowName(c.name, &shortened), c.listed) << c.name;
        EXPECT_EQ(shortened, c.shortened) << c.name;
    }
}

TEST(ConvertNames, ACollidingShortNameTakesTheNextNumber)
{
    struct Case {
        std::string candidate;
        int taken;  // how many numbers from ~0 on are in use
        std::string unique;
    } table[] = {
        {"aaaaaa~0", 0, "aaaaaa~0"},
        {"aaaaaa~0", 1, "aaaaaa~1"},
        {"aaaaaa~0", 9, "aaaaaa~9"},
        // The tenth collision keeps five bytes of the stem.
        {"aaaaaa~0", 10, "aaaaa~10"},
        {"aaaaaa~0", 11, "aaaaa~11"},
        {Repeat(kA, 3) + "~0", 1, Repeat(kA, 3) + "~1"},
        // Five bytes would split the third character: two characters are kept.
        {Repeat(kA, 3) + "~0", 10, Repeat(kA, 2) + "~10"},
    };
    for (const Case& c : table) {
        std::set<std::string> names;
        std::string name = c.candidate;
        for (int n = 0; n < c.taken; ++n) {
            name = convert_names::MakeUniqueRowName(c.candidate, [&](const std::string& s) { return names.count(s) > 0; });
            names.insert(name);
        }
        EXPECT_EQ(convert_names::MakeUniqueRowName(c.candidate, [&](const std::string& s) { return names.count(s) > 0; }),
                  c.unique)
            << c.candidate << " with " << c.taken << " taken";
    }
}

TEST(ConvertNames, AnAlbumNamesAPlaylistWithinThirtyCharacters)
{
    struct Case {
        std::string album;
        std::set<std::string> taken;
        std::string name;
    } table[] = {
        {"Night Songs", {}, "Night Songs"},
        {"Night Songs", {"Night Songs"}, "Night Songs" + kMinus + kZero},
        {"Night Songs", {"Night Songs", "Night Songs" + kMinus + kZero}, "Night Songs" + kMinus + kOne},
        // Longer than 30 characters and free: cut to 30.
        {Repeat("x", 35), {}, Repeat("x", 30)},
        {Repeat(kA, 31), {}, Repeat(kA, 30)},
        // The suffix takes the place of the album's end.
        {Repeat("x", 30), {Repeat("x", 30)}, Repeat("x", 28) + kMinus + kZero},
        {Repeat(kA, 30), {Repeat(kA, 30)}, Repeat(kA, 28) + kMinus + kZero},
    };
    for (const Case& c : table) {
        const std::string name =
            convert_names::AlbumPlaylistName(c.album, [&](const std::string& s) { return c.taken.count(s) > 0; });
        EXPECT_EQ(name, c.name) << c.album;
    }
    // Characters a file name cannot hold become spaces; a trail byte that looks like one stays.
    EXPECT_EQ(convert_names::ReplaceFileNameChars("a:b?c\"d*e/f<g>h\\i|j~k"), "a b c d e f g h i j k");
    EXPECT_EQ(convert_names::ReplaceFileNameChars("\x83\x5C:"), "\x83\x5C ");
}

TEST(ConvertNames, PlayingTimesOfWaveAndMp3Rows)
{
    struct Case {
        int kind;
        uint32_t bytes;
        int bits;
        int channels;
        int rate;
        int64_t ms;
    } table[] = {
        {6, 44100 * 4 * 3, 16, 2, 44100, 3000},
        // WAVE times count whole seconds.
        {6, 44100 * 4 * 3 + 44100, 16, 2, 44100, 3000},
        {6, 48000 * 4 * 2, 16, 2, 48000, 2000},
        {5, 48000, 128, 2, 44100, 3000},
        {4, 24000, 64, 2, 22050, 3000},
        {5, 1000, 0, 2, 44100, 0},
    };
    for (const Case& c : table)
        EXPECT_EQ(convert_names::PlayingTimeMs(c.kind, c.bytes, c.bits, c.channels, c.rate), c.ms)
            << c.kind << " " << c.bytes;
}

}  // namespace
