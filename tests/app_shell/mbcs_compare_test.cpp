// The case-blind comparison of code page 932 texts that sorts the track pane's titles and artists.
#include <gtest/gtest.h>

#include "app/text/mbcs_compare.h"

namespace {

int Sign(int v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

TEST(MbcsCompare, FoldsLettersButNeverTrailBytes)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"abc", "ABC", 0},
        {"Apple", "apricot", -1},
        {"", "", 0},
        {"", "a", -1},
        {"ab", "a", 1},
        // Full-width ａ (82 81) equals full-width Ａ (82 60); full-width ｚ equals Ｚ.
        {"\x82\x81\x82\x9A", "\x82\x60\x82\x79", 0},
        // A full-width letter is not its single-byte twin.
        {"\x82\x60", "A", 1},
        // ア (83 41) and ャ (83 61): the trail bytes 'A' and 'a' are no letters, so they differ.
        {"\x83\x41", "\x83\x61", -1},
        // ソ (83 5C) against the single-byte backslash: the double-byte character orders after it.
        {"\x83\x5C", "\\", 1},
        // A double-byte character orders after single-byte katakana (B1), by its two-byte code.
        {"\x81\x40", "\xB1", 1},
        // Case differences further on decide nothing; the first differing character does.
        {"title b", "TITLE A", 1},
        // A lead byte at the end stands alone.
        {"a\x83", "A\x83", 0},
        {"a\x83", "a\x83\x41", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(apptext::CompareNoCase(c.a, c.b)), c.order) << c.a << " / " << c.b;
        EXPECT_EQ(Sign(apptext::CompareNoCase(c.b, c.a)), -c.order) << c.b << " / " << c.a;
    }
}

}  // namespace
