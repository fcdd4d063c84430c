/*
 * Builds CD-TEXT packs from small block descriptions, puts them behind a mapped drive and compares
 * what CCDDriveManager reads back. Each expected entry lists title, romanized title, performer and
 * romanized performer; entry 0 is the disc and the tracks follow. Results reach both the caller's
 * list and the shared TheDiscTextCache, so tests about stale texts seed both first. Packs without
 * a start empty list and cache, while a failed command leaves both alone.
 */
#include "app/cd/drive/cd_drive_manager.h"
#include "cd_drive_fixture.h"
#include "tests/support/cd/clock_driver.h"

namespace {

using test_support::BuildCdTextPacks;
using test_support::CdTextBlock;

// Code page 932 texts.
const std::string kTesuto = "\x83\x65\x83\x58\x83\x67";   // three katakana
const std::string kKashu = "\x89\xcc\x8e\xe8";            // two kanji
const std::string kKyoku = "\x8b\xc8";                     // one kanji

class CdTextTest : public CdDriveFixture {
protected:
    // The texts a drive with these packs gives, and whether CD-TEXT was found.
    bool Read(const std::vector<CdTextBlock>& blocks, std::vector<CDDBTrackText>* texts)
    {
        // The drive is mapped before the manager is constructed, so the count of 1 expected below
        // includes it.
        MapDrive('D', {{150}, {150}, {150}}, {}, BuildCdTextPacks(blocks));
        CCDDriveManager manager;
        EXPECT_EQ(manager.DriveCount(), 1u);
        return manager.ReadCdText(*manager.Drive(0), texts);
    }
};

// A single-byte block fills only the romanized members. Tracks 1 and 3 have no performer and take
// the disc's "Band", track 2 keeps "Solo", and its empty title stays empty because titles are not
// inherited.
TEST_F(CdTextTest, SingleByteBlockWithEmptyItemsAndInheritedPerformers)
{
    std::vector<CDDBTrackText> texts;
    ASSERT_TRUE(Read({{0, false, {"Album", "Song A", "", "Song C"}, {"Band", "", "Solo", ""}}}, &texts));
    const std::vector<CDDBTrackText> expect = {
        {"", "Album", "", "Band"},
        {"", "Song A", "", "Band"},
        {"", "", "", "Solo"},
        {"", "Song C", "", "Band"},
    };
    EXPECT_EQ(texts, expect);
    EXPECT_EQ(TheDiscTextCache().texts, expect);
}

// Double-byte text goes to the plain members only, but "ABC", being plain ASCII, lands in both
// title forms. The block names one performer, so both tracks inherit it.
TEST_F(CdTextTest, DoubleByteBlockFillsBothFormsOfPlainText)
{
    std::vector<CDDBTrackText> texts;
    ASSERT_TRUE(Read({{0, true, {kTesuto, "ABC", kKyoku}, {kKashu}}}, &texts));
    const std::vector<CDDBTrackText> expect = {
        {kTesuto, "", kKashu, ""},
        {"ABC", "ABC", kKashu, ""},
        {kKyoku, "", kKashu, ""},
    };
    EXPECT_EQ(texts, expect);
}

// Track 1 inherits kKashu from the first block and still gets "Other" from the second: the two
// forms of a performer are filled independently.
TEST_F(CdTextTest, SecondBlockUpdatesRomanizedTextsOnly)
{
    std::vector<CDDBTrackText> texts;
    ASSERT_TRUE(Read({{0, true, {kTesuto, kKyoku}, {kKashu, ""}}, {1, false, {"Test", "Song"}, {"Singer", "Other"}}},
                     &texts));
    const std::vector<CDDBTrackText> expect = {
        {kTesuto, "Test", kKashu, "Singer"},
        {kKyoku, "Song", kKashu, "Other"},
    };
    EXPECT_EQ(texts, expect);
}

// 70 single-byte characters shrink to 60 in the romanized title but to 30 in the title. 35 kanji
// are 70 bytes and keep 60, again 30 characters.
TEST_F(CdTextTest, LongTextsAreCutInCharacters)
{
    std::string longSingle(70, 'x');
    std::string longDouble;
    for (int i = 0; i < 35; ++i)
        longDouble += kKyoku;
    std::vector<CDDBTrackText> texts;
    ASSERT_TRUE(Read({{0, true, {longSingle, longDouble}, {}}}, &texts));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].romanizedTitle, std::string(60, 'x'));
    EXPECT_EQ(texts[0].title, std::string(30, 'x'));
    EXPECT_EQ(texts[1].title, longDouble.substr(0, 60));
    EXPECT_EQ(texts[1].romanizedTitle, "");
}

TEST_F(CdTextTest, NoDiscTitlePackMeansNoCdText)
{
    // Old texts in the cache and the list make the clearing visible.
    TheDiscTextCache().texts = {{"old", "", "", ""}};
    std::vector<CDDBTrackText> texts = {{"kept?", "", "", ""}};
    // Only performer packs: no start.
    EXPECT_FALSE(Read({{0, false, {}, {"Band"}}}, &texts));
    EXPECT_TRUE(texts.empty());
    EXPECT_TRUE(TheDiscTextCache().texts.empty());
}

TEST_F(CdTextTest, FailedCommandLeavesListAndCache)
{
    auto drive = MapDrive('D', {{150}});
    CCDDriveManager manager;
    ASSERT_EQ(manager.DriveCount(), 1u);
    drive->SetDiscPresent(false);
    TheDiscTextCache().texts = {{"cached", "", "", ""}};
    std::vector<CDDBTrackText> texts = {{"mine", "", "", ""}};
    // Starts as true, so the false expected below has to come from the call.
    bool found = true;
    test_support::RunAdvancingClock([&] { found = manager.ReadCdText(*manager.Drive(0), &texts); });
    EXPECT_FALSE(found);
    EXPECT_EQ(texts.size(), 1u);
    EXPECT_EQ(TheDiscTextCache().texts[0].title, "cached");
}

}  // namespace
