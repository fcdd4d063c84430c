// Comparison, escaping, path joining, big-endian stores and file sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/util/text_utils.h"

namespace {

// A `count` of -1 stands for the length of `b`; any other value is the largest number of
// characters to compare.
struct Comparison {
    const char* a;
    const char* b;
    int count;
    int result;
};

class CompareNoCaseTest : public ::testing::TestWithParam<Comparison> {};

TEST_P(CompareNoCaseTest, GivesTheSignOfTheFirstDifference)
{
    const Comparison& c = GetParam();
    EXPECT_EQ(zov::CompareNoCase(c.a, c.b, c.count), c.result) << c.a << " vs " << c.b << " over " << c.count;
}

// With -1 the order of the arguments matters: "abcd" against "ABC" is equal after three
// characters, but "ab" against "ABC" ends early and is less. Bytes from 0x80 compare as negative
// numbers, so 0x80 counts as -128 and sorts below 'A', which is 65.
INSTANTIATE_TEST_SUITE_P(
    Text, CompareNoCaseTest,
    ::testing::Values(Comparison{"abc", "ABD", -1, -1}, Comparison{"abd", "ABC", -1, 1},
                      Comparison{"abc", "ABC", -1, 0}, Comparison{"ab", "ABC", -1, -1},
                      Comparison{"abcd", "ABC", -1, 0},  // only the length of b is compared
                      Comparison{"ab", "ab", 5, 0},      // both end at the same place
                      Comparison{"abc", "ab", 5, 1},     // b ends first
                      Comparison{"abx", "aby", 2, 0}, Comparison{"x", "y", 0, 0},
                      Comparison{"\x80", "A", -1, -1},   // bytes from 0x80 sort before ASCII
                      Comparison{"A", "\xe0", -1, 1}));

TEST(EscapeXml, TurnsTheFiveCharactersIntoEntitiesAndLeavesShiftJisAlone)
{
    std::string out;
    zov::EscapeXml(out, "<a & \"b\" 'c'> \x83\x5c\x82\xa0");
    EXPECT_EQ(out, "&lt;a &amp; &quot;b&quot; &apos;c&apos;&gt; \x83\x5c\x82\xa0");
    // The output is replaced and not appended to, so an empty input leaves nothing of the first
    // result.
    zov::EscapeXml(out, "");
    EXPECT_EQ(out, "");
}

struct Join {
    const char* directory;
    const char* name;
    size_t size;
    bool joined;
    const char* path;
};

class JoinPathTest : public ::testing::TestWithParam<Join> {};

TEST_P(JoinPathTest, AddsASeparatorOnlyWhereNeeded)
{
    const Join& c = GetParam();
    char out[64];
    // The fill makes a stray write visible when the join is refused.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(zov::JoinPath(out, c.size, c.directory, c.name), c.joined);
    if (c.joined)
        EXPECT_STREQ(out, c.path);
    else
        EXPECT_EQ(out[0], 'x') << "nothing is written when the buffer is too small";
}

// "C:\\music" has 8 characters and "mc12" has 4; the separator and the closing null make 14, so 13
// is refused. An empty directory or one that already ends in a slash or backslash gets no
// separator.
INSTANTIATE_TEST_SUITE_P(
    Paths, JoinPathTest,
    ::testing::Values(Join{"C:\\music", "mc12", 64, true, "C:\\music/mc12"},
                      Join{"C:\\music\\", "mc12", 64, true, "C:\\music\\mc12"},
                      Join{"/tmp/", "a", 64, true, "/tmp/a"},
                      Join{"", "a", 64, true, "a"},
                      Join{"C:\\music", "mc12", 14, true, "C:\\music/mc12"},  // exactly the lengths + 2
                      Join{"C:\\music", "mc12", 13, false, ""}));

// 258 is 0x0102, so two bytes give 01 02 and a single byte keeps only 02. Six bytes are more than
// the value has, so zeros go in front: 00 00 11 22 33 44.
TEST(StoreBigEndian, WritesTheLowBytesMostSignificantFirst)
{
    uint8_t out[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    zov::StoreBigEndian(258, 2, out);
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[1], 0x02);
    EXPECT_EQ(out[2], 0xEE);
    zov::StoreBigEndian(258, 1, out);
    EXPECT_EQ(out[0], 0x02);
    zov::StoreBigEndian(0x11223344, 6, out);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0x00);
    EXPECT_EQ(out[2], 0x11);
    EXPECT_EQ(out[5], 0x44);
}

TEST(FileSize, LowWordOfTheSizeOrZero)
{
    const auto path =
        std::filesystem::temp_directory_path() / ("core_file_size_test_" + std::to_string(getpid()) + ".bin");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the size is asked for.
    std::ofstream(path, std::ios::binary) << std::string(1234, 'z');
    EXPECT_EQ(zov::GetFileSizeByName(path.c_str()), 1234u);
    std::filesystem::remove(path);
    // A missing file answers 0, the same as an empty one, so callers can't tell them apart by the
    // size.
    EXPECT_EQ(zov::GetFileSizeByName(path.c_str()), 0u);
}

}  // namespace
