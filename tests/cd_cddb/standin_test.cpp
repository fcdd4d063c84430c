// The stand-in control's own pieces: the CDDB1 disc id against libdiscid, the TOC text, and xmcd records.
#include <discid/discid.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "app/cd/cddb_standin/disc_id.h"
#include "app/cd/cddb_standin/xmcd.h"
#include "tests/cd_cddb/cddb_fixture.h"

namespace cddb_test {
namespace {

using cddb_standin::CddbDiscId;

// Gives the id libdiscid works out for the same disc, as the independent answer to compare with.
// The string stays empty when discid_put refuses the offsets, so a refusal shows up as a mismatch
// in the caller.
std::string LibdiscidId(const cddb::DiscToc& toc)
{
    DiscId* disc = discid_new();
    // libdiscid wants the lead-out at index 0 and the start of track n at index n, so the lead-out
    // goes in before the loop.
    std::vector<int> offsets{static_cast<int>(toc.leadOut)};
    for (const uint32_t start : toc.trackStarts)
        offsets.push_back(static_cast<int>(start));
    std::string id;
    if (discid_put(disc, 1, static_cast<int>(toc.trackStarts.size()), offsets.data()))
        id = discid_get_freedb_id(disc);
    discid_free(disc);
    return id;
}

TEST(DiscId, MatchesLibdiscid)
{
    for (const cddb::DiscToc* toc : {&kThreeTracks, &kTwelveTracks, &kOneTrack}) {
        // Eight hex digits and the terminator. The zero padding matters because the ids are
        // compared as text.
        char ours[9];
        std::snprintf(ours, sizeof ours, "%08x", CddbDiscId(*toc));
        EXPECT_EQ(ours, LibdiscidId(*toc)) << toc->trackStarts.size() << " tracks";
    }
}

TEST(DiscId, TocTextRoundTripAndRefusals)
{
    EXPECT_EQ(cddb_standin::TocText(kThreeTracks), u"150 18727 37457 55000");
    const auto parsed = cddb_standin::ParseTocText(cddb_standin::TocText(kTwelveTracks));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->trackStarts, kTwelveTracks.trackStarts);
    EXPECT_EQ(parsed->leadOut, kTwelveTracks.leadOut);
    // A lone number leaves no track before a lead-out, and the numbers must rise strictly, so 150
    // 150 fails as 150 100 does. 99999999999 does not fit in 32 bits; 450000000 does, so refusing
    // it takes a limit besides overflow.
    for (const char16_t* bad : {u"", u"150", u"150 100", u"150 150", u"150 x", u"150 -3", u"150  99999999999",
                                u"150 450000000"}) {
        EXPECT_FALSE(cddb_standin::ParseTocText(bad)) << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
    }
    // The loop writes 101 starts, 150 to 10150, and 99999 follows as the lead-out. The numbers
    // rise throughout, so only the count, above the 99 tracks a CD can have, is left to refuse.
    std::string tooMany;
    for (int i = 0; i <= 100; ++i)
        tooMany += std::to_string(150 + i * 100) + " ";
    tooMany += "99999";
    EXPECT_FALSE(cddb_standin::ParseTocText(std::u16string(tooMany.begin(), tooMany.end())));
}

TEST(Xmcd, ReadsRecordsInUtf8AndLatin1)
{
    const std::string utf8 = XmcdRecord(kThreeTracks, "\xE6\xA5\xBD\xE5\x9B\xA3 / Caf\xC3\xA9 Songs",
                                        {"One", "Guest \xC3\x89toile / Two", "Three\\nLine"},
                                        "EXTD=Recorded live\nEXTD= in one take\nDTITLE=\n");
    const auto disc = cddb_standin::ParseXmcd(utf8);
    ASSERT_TRUE(disc);
    EXPECT_EQ(disc->frameOffsets, kThreeTracks.trackStarts);
    // Whole seconds at 75 frames each: 55000 / 75 gives 733, the remainder dropped.
    EXPECT_EQ(disc->discLengthSeconds, 55000u / 75);
    ASSERT_EQ(disc->discIds.size(), 1u);
    EXPECT_EQ(disc->discIds[0], CddbDiscId(kThreeTracks));
    EXPECT_EQ(disc->artist, u"\u697D\u56E3");
    EXPECT_EQ(disc->title, u"Caf\u00E9 Songs");
    // Repeated EXTD lines are joined with nothing put between them; the space before "in" comes
    // from the second line itself.
    EXPECT_EQ(disc->extendedData, u"Recorded live in one take");
    ASSERT_EQ(disc->trackTitles.size(), 3u);
    EXPECT_EQ(disc->trackTitles[1], u"Two");
    // A track title splits at " / " as the disc title does. Without the separator the track artist
    // stays empty, as for track 0.
    EXPECT_EQ(disc->trackArtists[1], u"Guest \u00C9toile");
    EXPECT_EQ(disc->trackArtists[0], u"");
    // The record holds a backslash and an n, two characters, which the parser turns into one line
    // feed.
    EXPECT_EQ(disc->trackTitles[2], u"Three\nLine");

    // E9 before a space is not valid UTF-8, so the text has to be read as Latin-1, where the byte
    // E9 is U+00E9.
    const std::string latin1 = XmcdRecord(kOneTrack, "Caf\xE9 / Cr\xE8me", {"Na\xEFve"});
    const auto old = cddb_standin::ParseXmcd(latin1);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->artist, u"Caf\u00E9");
    EXPECT_EQ(old->trackTitles[0], u"Na\u00EFve");

    // A title without " / " names the artist too; missing track titles are empty.
    const auto plain = cddb_standin::ParseXmcd(XmcdRecord(kThreeTracks, "Alone", {"Only"}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->artist, u"Alone");
    EXPECT_EQ(plain->title, u"Alone");
    EXPECT_EQ(plain->trackTitles[2], u"");
}

TEST(Xmcd, RefusesWhatIsNotARecord)
{
    // In turn: empty text, no xmcd header, a header without frame offsets, an offset that is not a
    // number, and a header that does not start at the first byte.
    for (const std::string& bad : {std::string(), std::string("DTITLE=x\n"), std::string("# xmcd\nDTITLE=a / b\n"),
                                   std::string("# xmcd\n# Track frame offsets:\n#\tx\nDTITLE=a\n"),
                                   std::string("\xFF\xFE# xmcd")}) {
        EXPECT_FALSE(cddb_standin::ParseXmcd(bad)) << bad;
    }
}

}  // namespace
}  // namespace cddb_test
