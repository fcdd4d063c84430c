// Track references: building, parsing and resolving pack, card and plain references.
#include <array>
#include <cstring>
#include <string>

#include "core/util/hex_ids.h"
#include "core/util/references.h"
#include "event_manager_fixture.h"
#include "package_registry.h"

namespace {

using Bytes = std::array<uint8_t, 32>;

// The 32 bytes are all different, so a swapped, shifted or dropped byte changes the result. The
// cast wraps past 0xFF, though the starts used here don't reach that: 0xE0 ends exactly at 0xFF.
Bytes Sequence(uint8_t start)
{
    Bytes b;
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(start + i);
    return b;
}

std::string Zeros(size_t digits) { return std::string(digits, '0'); }

TEST(PackReference, AllZeroIdsGiveThePrefixAndTwoRunsOf64Zeros)
{
    const Bytes zero{};
    std::string url;
    zov::BuildPackUrl32(url, zero.data(), zero.data());
    EXPECT_EQ(url, "pack://" + Zeros(64) + "," + Zeros(64));
    // Seven characters of prefix, 64 digits, a comma and 64 digits make 136.
    EXPECT_EQ(url.size(), 136u);
}

// The ids are two bytes long and the width is four bytes, or eight digits: 0a ff becomes 00000aff.
TEST(PackReference, ShortIdsAreZeroFilledOnTheLeftToTheWidth)
{
    const uint8_t package[] = {0x0a, 0xff}, block[] = {0x10, 0x00};
    std::string url;
    zov::BuildPackUrl(url, package, block, 2, 4);
    EXPECT_EQ(url, "pack://00000aff,00001000");
}

TEST(PackReference, BuildAndParseAgreeOnEveryByte)
{
    const Bytes package = Sequence(0xE0), block = Sequence(0x05);
    std::string url;
    zov::BuildPackUrl32(url, package.data(), block.data());
    Bytes readPackage{}, readBlock{};
    ASSERT_TRUE(zov::ParsePackUrl(url, readPackage.data(), 32, readBlock.data(), 32));
    EXPECT_EQ(readPackage, package);
    EXPECT_EQ(readBlock, block);
}

// Ids are read right-aligned, so the tail bytes are where short ids end up. For a row that is not
// accepted the fields after `accepted` are ignored.
struct PackParse {
    const char* name;
    std::string text;
    bool accepted;
    uint8_t packageTail[2];  // the last two bytes of the package id read
    bool blockRead;          // the block-id buffer was written
    uint8_t blockTail;       // its last byte
};

class PackParseTest : public ::testing::TestWithParam<PackParse> {};

TEST_P(PackParseTest, ReadsWhatTheTextHolds)
{
    const PackParse& c = GetParam();
    Bytes package;
    package.fill(0xEE);
    Bytes block;
    // No row expects 0xEE, so a byte that still holds it was not written by the parser.
    block.fill(0xEE);
    EXPECT_EQ(zov::ParsePackUrl(c.text, package.data(), 32, block.data(), 32), c.accepted);
    // After a refusal the test makes no claim about the buffers.
    if (!c.accepted)
        return;
    EXPECT_EQ(package[30], c.packageTail[0]);
    EXPECT_EQ(package[31], c.packageTail[1]);
    if (c.blockRead)
        EXPECT_EQ(block[31], c.blockTail);
    else
        EXPECT_EQ(block[31], 0xEE) << "without a comma the block id is left as it was";
}

// Digits are taken in pairs from the left and the bytes end up at the right end of the id. "abc"
// gives the one byte ab, and the c without a partner is dropped; in "123,4" the package reads 12
// and the block has no pair at all, so it is zero. Text that is not hexadecimal reads as zero and
// is still accepted, so acceptance says only that the prefix is right. That prefix must be in
// lower case.
INSTANTIATE_TEST_SUITE_P(
    References, PackParseTest,
    ::testing::Values(
        PackParse{"FourDigitsReadAsTrailingBytes", "pack://0a0b", true, {0x0a, 0x0b}, false, 0},
        PackParse{"UpperCaseDigits", "pack://" + Zeros(62) + "AB," + Zeros(62) + "Cd", true, {0, 0xab}, true, 0xcd},
        PackParse{"CapitalPrefixRefused", "PACK://" + Zeros(64) + "," + Zeros(64), false, {}, false, 0},
        PackParse{"CardReferenceRefused", "sdcard://00000001,00000002", false, {}, false, 0},
        PackParse{"PlainPathRefused", "C:\\music\\a.sdi", false, {}, false, 0},
        PackParse{"EmptyIdsStillAccepted", "pack://,", true, {0, 0}, true, 0},
        PackParse{"OddDigitAtTheEndIsNotRead", "pack://abc", true, {0, 0xab}, false, 0},
        PackParse{"OddDigitBeforeTheComma", "pack://123,4", true, {0, 0x12}, true, 0},
        PackParse{"GarbageIdsAccepted", "pack://zz,yy", true, {0, 0}, true, 0}),
    [](const ::testing::TestParamInfo<PackParse>& info) { return info.param.name; });

// The answer tells whether the text filled the buffer. Ten digits fill four bytes and the ff left
// over is ignored. Six digits give three bytes, moved to the right as 00 01 02 03, and the answer
// is false. A start past the end also clears what the earlier calls left.
TEST(HexIds, ParseAnswersTrueOnlyForAWholeBuffer)
{
    uint8_t buffer[4];
    EXPECT_TRUE(zov::ParseHex("01020304ff", 0, buffer, 4));
    EXPECT_EQ(buffer[3], 0x04);
    EXPECT_FALSE(zov::ParseHex("010203", 0, buffer, 4));
    EXPECT_EQ(buffer[0], 0x00);
    EXPECT_EQ(buffer[3], 0x03);
    EXPECT_FALSE(zov::ParseHex("01", 5, buffer, 4)) << "a start past the end reads nothing";
    EXPECT_EQ(buffer[3], 0x00);
}

TEST(HexIds, AnOddDigitAtTheVeryEndOfTheTextIsNeverReadPast)
{
    // The text ends exactly after its odd digit: no byte behind it may be looked at.
    const std::string text = "pack://abc";
    const std::string_view view(text.data(), text.size());
    uint8_t buffer[32];
    // Reading starts at index 7, after the prefix. The pair at 7 and 8 gives ab, and the c at
    // index 9 is the last character of the view, so a second pair would reach one character too
    // far.
    EXPECT_FALSE(zov::ParseHex(view, 7, buffer, 32));
    EXPECT_EQ(buffer[31], 0xab);
}

// `device` and `track` are compared only for accepted rows; the zeros in the refused ones are
// fillers.
struct CardParse {
    const char* name;
    std::string text;
    bool accepted;
    uint32_t device, track;
};

class CardParseTest : public ::testing::TestWithParam<CardParse> {};

TEST_P(CardParseTest, ReadsTwoNonZeroNumbers)
{
    const CardParse& c = GetParam();
    uint32_t device = 0, track = 0;
    EXPECT_EQ(zov::ParseCardUrl(c.text, &device, &track), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(device, c.device);
        EXPECT_EQ(track, c.track);
    }
}

// The numbers are hexadecimal: 2a is 42 and 1f is 31. Zero is refused for either number, and so is
// text where one is missing. A number too large for 32 bits becomes 0xFFFFFFFF and does not wrap
// around. Unlike pack references, card references may have their prefix in capitals.
INSTANTIATE_TEST_SUITE_P(References, CardParseTest,
                         ::testing::Values(CardParse{"Written", "sdcard://00000001,0000002a", true, 1, 42},
                                           CardParse{"ShortDigits", "sdcard://1f,2", true, 31, 2},
                                           CardParse{"CapitalPrefix", "SDCARD://1,2", true, 1, 2},
                                           CardParse{"DeviceZero", "sdcard://0,5", false, 0, 0},
                                           CardParse{"TrackZero", "sdcard://5,0", false, 0, 0},
                                           CardParse{"OneNumber", "sdcard://5", false, 0, 0},
                                           CardParse{"NoDigits", "sdcard://,", false, 0, 0},
                                           CardParse{"HugeNumberSaturates", "sdcard://123456789abc,1", true,
                                                     0xFFFFFFFFu, 1},
                                           CardParse{"PackReference", "pack://01,02", false, 0, 0},
                                           CardParse{"Empty", "", false, 0, 0}),
                         [](const ::testing::TestParamInfo<CardParse>& info) { return info.param.name; });

// A zero third number is accepted, while a zero first or fourth one is refused. With only three
// numbers in the text the fourth is missing, and that is refused as well.
TEST(CardReference, FourNumberFormTestsAllButTheThird)
{
    uint32_t values[4] = {};
    EXPECT_TRUE(zov::ParseCardUrl4("sdcard://1,2,0,4", values));
    EXPECT_EQ(values[3], 4u);
    EXPECT_FALSE(zov::ParseCardUrl4("sdcard://1,2,3,0", values));
    EXPECT_FALSE(zov::ParseCardUrl4("sdcard://1,2,3", values));
    EXPECT_FALSE(zov::ParseCardUrl4("sdcard://0,2,3,4", values));
}

TEST(CardReference, FormatWritesEightDigitsEach)
{
    char buffer[zov::kCardUrlBufferSize];
    EXPECT_STREQ(zov::FormatCardUrl(buffer, 1, 42), "sdcard://00000001,0000002a");
    EXPECT_STREQ(zov::FormatCardUrl(buffer, 0xFFFFFFFFu, 0xABCDEF12u), "sdcard://ffffffff,abcdef12");
    // The prefix alone passes this test, in any mix of cases, so a true answer does not mean that
    // ParseCardUrl will accept the text.
    EXPECT_TRUE(zov::IsCardUrl("sDcArD://"));
    EXPECT_FALSE(zov::IsCardUrl("sdcard:/"));
}

// Resolution through the registry of a real event manager.
class ResolveTest : public EventManagerTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the registry is fetched from `manager_` right after
        // it.
        EventManagerTest::SetUp();
        manager_->GetPackageRegistry(&registry_);
        registry_->AddPackage(package_.data(), 32, "C:\\music\\title.sdi", 0);
        registry_->AddEntry(package_.data(), 32, block_.data(), 32, 4096, 777);
        zov::BuildPackUrl32(known_, package_.data(), block_.data());
        // The unknown reference uses the registered block id under another package, so the package
        // alone makes the search fail.
        const Bytes other = Sequence(0x80);
        zov::BuildPackUrl32(unknown_, other.data(), block_.data());
    }
    IPackageRegistry* registry_ = nullptr;
    // The two ids cover 0x10 to 0x2F and 0x40 to 0x5F and share no byte, so mixing them up can't
    // go unnoticed.
    Bytes package_ = Sequence(0x10), block_ = Sequence(0x40);
    std::string known_, unknown_;
};

// The result is S_OK for every kind, so a caller recognises an unknown package by the empty path.
// References that are not pack references come back unchanged. Starting from "stale" shows that
// the path is replaced even when the answer is empty.
TEST_F(ResolveTest, PathOfEachKindOfReference)
{
    struct Case {
        std::string reference;
        std::string path;
    } cases[] = {
        {known_, "C:\\music\\title.sdi"},
        {unknown_, ""},
        {"C:\\music\\plain.mp3", "C:\\music\\plain.mp3"},
        {"sdcard://00000001,00000002", "sdcard://00000001,00000002"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string path = "stale";
        EXPECT_EQ(zov::ResolvePackUrlPath(path, c.reference, manager_), S_OK);
        EXPECT_EQ(path, c.path) << c.reference;
    }
}

TEST_F(ResolveTest, PackReferenceGivesPathOffsetSizeAndIds)
{
    zov::ResolvedPackUrl resolved;
    ASSERT_TRUE(zov::ResolvePackUrl(known_, resolved, manager_));
    EXPECT_TRUE(resolved.found);
    EXPECT_EQ(resolved.path, "C:\\music\\title.sdi");
    EXPECT_EQ(resolved.offset, 4096u);
    EXPECT_EQ(resolved.size, 777u);
    EXPECT_EQ(std::memcmp(resolved.packageId, package_.data(), 32), 0);
    EXPECT_EQ(std::memcmp(resolved.blockId, block_.data(), 32), 0);
}

// `found` says that a registry was there to ask, not that it knew the package; the empty path
// tells the two cases apart.
TEST_F(ResolveTest, UnknownPackageIsAskedButGivesAnEmptyPath)
{
    zov::ResolvedPackUrl resolved;
    ASSERT_TRUE(zov::ResolvePackUrl(unknown_, resolved, manager_));
    EXPECT_TRUE(resolved.found);
    EXPECT_EQ(resolved.path, "");
    EXPECT_EQ(resolved.offset, 0u);
}

TEST_F(ResolveTest, WithoutARegistryEveryOutputIsWrittenNeutral)
{
    zov::ResolvedPackUrl resolved;
    // The fields are filled with old values first to show that the call resets them and does not
    // merely skip them.
    resolved.path = "stale";
    resolved.offset = 5;
    resolved.found = true;
    // The return value depends on the text: a pack reference gives true even without an event
    // manager, and the plain path further down gives false even with one.
    ASSERT_TRUE(zov::ResolvePackUrl(known_, resolved, nullptr));
    EXPECT_FALSE(resolved.found);
    EXPECT_EQ(resolved.path, "");
    EXPECT_EQ(resolved.offset, 0u);
    EXPECT_EQ(resolved.size, 0u);
    EXPECT_EQ(resolved.packageId[0], 0x10) << "the ids are still read from the text";

    EXPECT_FALSE(zov::ResolvePackUrl("C:\\music\\plain.mp3", resolved, manager_));
    std::string path = "stale";
    // The variant that takes raw ids also clears the path when there is no event manager.
    zov::ResolvePackIds(path, package_.data(), 32, nullptr);
    EXPECT_EQ(path, "");
}

}  // namespace
