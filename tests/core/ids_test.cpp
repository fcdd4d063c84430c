// New GUIDs and their text, tick ids and the date text.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/util/ids.h"
#include "platform/kernel/clock.h"

namespace {

int g_randomValue = 0;
int FixedRandom() { return g_randomValue; }

TEST(Guids, FallbackKeepsEveryFieldWithinItsWidth)
{
    struct Case {
        int random;
        uint32_t data1;
        uint16_t data2;
        uint8_t data4;
    } cases[] = {
        {0x7FFFFFFF, 0xFFFFFFFFu, 0xFFFF, 0xFF},  // RAND_MAX of glibc
        {0x7FFF, 0x7FFF7FFFu, 0x7FFF, 0xFF},      // RAND_MAX of a 15-bit generator
        {0x12345, 0x23452345u, 0x2345, 0x46},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        g_randomValue = c.random;
        GUID guid;
        zov::GuidFromRandom(&guid, &FixedRandom);
        EXPECT_EQ(guid.Data1, c.data1) << c.random;
        EXPECT_EQ(guid.Data2, c.data2);
        EXPECT_EQ(guid.Data3, c.data2);
        for (uint8_t b : guid.Data4)
            EXPECT_EQ(b, c.data4);
    }
}

TEST(Guids, TextIsTheFieldsAs32LowerCaseDigits)
{
    const GUID guid{0x0123abcd, 0x0e0f, 0xa0b0, {0, 1, 2, 3, 0xfc, 0xfd, 0xfe, 0xff}};
    std::string text;
    zov::FormatGuidString(guid, text);
    EXPECT_EQ(text, "0123abcd0e0fa0b000010203fcfdfeff");
    zov::NewGuidString(text);
    EXPECT_TRUE(std::regex_match(text, std::regex("[0-9a-f]{32}"))) << text;
    std::string other;
    zov::NewGuidString(other);
    EXPECT_NE(text, other);
}

TEST(TimeTexts, TickIdAndDateFollowTheLayersClock)
{
    platform::clock::UseManualClock(0x1ABCDEF);
    std::string tick;
    zov::TickCountHex(tick);
    EXPECT_EQ(tick, "01ABCDEF");
    std::string date;
    zov::LocalTimeString(date);
    // The manual clock's wall time is 2001-01-01 00:00 UTC; the local zone may put it a day earlier.
    EXPECT_TRUE(date == "20010101" || date == "20001231") << date;
    platform::clock::UseRealClock();
}

}  // namespace
