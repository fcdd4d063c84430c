// The settings dialog's readings of typed texts, as tables.
#include <gtest/gtest.h>

#include <string>

#include "app/windows/settings/settings_text.h"

namespace {

// The pair 81 40 is cut as one blank, but only where it is a whole character. In 81 81 40 the last
// two bytes look like that pair, yet the first 81 already claims the second, so the text has to be
// read from its front.
TEST(SettingsText, TrimCutsOnlyWholeTrailingBlanks)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"\x81\x40", ""},
        {"a \x81\x40 ", "a"},
        {"a b", "a b"},
        {"\x81\x81@", "\x81\x81@"},            // "＝@": the trail byte 0x81 starts no blank
        {"\x81\x81@ \x81\x40", "\x81\x81@"},
        {"\x82\xA0\x81\x40", "\x82\xA0"},
        {"a\x81", "a\x81"},                    // a lone lead byte at the end stays
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings_text::TrimTrailingSpaces(c.in), c.out) << c.in;
}

TEST(SettingsText, TheIntervalReadsNonDigitsAsZeroAndRefusesDoubleByteText)
{
    const struct {
        std::string in;
        bool ok;
        unsigned value;
    } cases[] = {
        {"", true, 0}, {"7", true, 7}, {"10", true, 10}, {"abc", true, 0}, {"1a", true, 10},
        {" 5", true, 5}, {"99999999999", true, 99999}, {"\x82\x50", false, 0}, {"1\x81\x40", false, 0},
    };
    for (const auto& c : cases) {
        // No row expects 12345, so a reading that succeeds without storing a value is caught. "1a"
        // gives 1 * 10 + 0 = 10.
        unsigned value = 12345;
        EXPECT_EQ(settings_text::ReadInterval(c.in, &value), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.in;
        }
    }
}

TEST(SettingsText, DriveNumbersTakeEitherCase)
{
    // Numbers count from A = 1, so G is 7; 0 means the path names no drive.
    EXPECT_EQ(settings_text::DriveNumberOf("A:\\"), 1);
    EXPECT_EQ(settings_text::DriveNumberOf("g:\\x"), 7);
    EXPECT_EQ(settings_text::DriveNumberOf("G:\\x"), 7);
    EXPECT_EQ(settings_text::DriveNumberOf("\\\\host"), 0);
    EXPECT_EQ(settings_text::DriveNumberOf(""), 0);
}

}  // namespace
