// The description: exact text written for a title, escaping of outside texts, and reading back with
// Xerces-C; xmllint and iconv judge what was written.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/caraf/caraf_reader.h"
#include "core/caraf/caraf_writer.h"
#include "core/caraf/package_form.h"
#include "core/caraf/tick_ids.h"
#include "tests/core_carf/caraf_test_text.h"

namespace {

using caraf_test::kJapaneseName;
using caraf_test::kTable;

// Pins the writer's output down to tabs and line ends, and checks that values survive the way
// through the writer and back through Read. The round-trip tests build a description, write it,
// let CheckWithOutsideTools judge the bytes and only then parse them into a fresh Title for
// comparison. Ids are made predictable where they matter by passing in their source: CountingIds
// for the exact text, lambdas standing in for the clock of the tick ids. The refusal tests hand
// literal texts to Read and look at the result code. Tests that need files on disk run on TempDir.
const std::string kPackageHex(64, 'a');
const std::string kBlockHex(64, 'b');

// The count sits behind a shared pointer, so copies of the returned lambda go on from one number;
// with a plain int inside, each copy would start again at "id1".
caraf::NewIdFunction CountingIds()
{
    auto next = std::make_shared<int>(0);
    return [next] { return "id" + std::to_string(++*next); };
}

// Passes pointer and size, so an empty text arrives as size 0 and a zero byte would not cut the
// text short.
caraf::ReadResult Read(const std::string& text, caraf::Title& out)
{
    return caraf::ReadTitleDescription(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out);
}

// Gives each test a directory named after the process id and the test, so test processes running
// side by side do not overwrite each other's description.xml.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("caraf_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    // Runs after a failed ASSERT too, since that only leaves the test body, so the directory goes
    // away in either case.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

// The first track has no markers or slideshows, the second has one of each. The expected text thus
// shows both that empty MARKERS and ROMANIZED_METADATA elements are still written and that a
// SLIDESHOW is left out when there is none.
TEST(CarafWriterTest, WritesTheTitleTreeLineByLine)
{
    caraf::Title title;
    title.upc = "0123456789abcdef0123456789abcdef";
    title.name = "Rock & Roll";
    title.creationDate = "20261216";
    // Given as NAME, ARTIST but expected as ARTIST, NAME: attributes come out in tag order, not in
    // the order of this list.
    title.metadata.metadata = {{"NAME", "Rock & Roll"}, {"ARTIST", "A"}};
    caraf::Track track;
    track.isrc = "JPX";
    track.audioCel = "pack://" + kPackageHex + "," + kBlockHex;
    track.tsmCel = "C:\\music\\a.tsm";
    track.duration = 1500;
    track.metadata.userData = {{"SDA_TKTXTI_TTL_1BYTE", "x<y"}};
    track.metadata.romanized = {{"NAME", "rokku"}};
    title.tracks = {track, track};
    // Changes only the second copy, the first keeps 1500. The playlist's DURATION is expected as
    // the sum, 1500 + 500 = 2000.
    title.tracks[1].duration = 500;
    // Both numbers probe signedness: the time is negative, and the address is above 2147483647, so
    // formatting it as a signed 32-bit number would give -294967296.
    title.tracks[1].markers = {{-5, 4000000000u, "m\"1"}};
    // The empty slideshow id asks for a new one and becomes id3, after id1 and id2 for the tracks;
    // the slide already has "s1" and keeps it.
    title.tracks[1].slideshows = {{"", 3000, {{"s1", "pic", "pack://" + kPackageHex + "," + kBlockHex}}}};

    const std::string trackHead =
        "\t\t\t<TRACK ID=\"@ID@\" ISRC=\"JPX\" AUDIO_CEL=\"" + kPackageHex + "?" + kBlockHex +
        "\" TSM_CEL=\"C:\\music\\a.tsm\" THUMBNAIL_CEL=\"\" DURATION=\"@DUR@\">\r\n"
        "\t\t\t\t<METADATA >\r\n"
        "\t\t\t\t\t<USERDATA TAG=\"SDA_TKTXTI_TTL_1BYTE\">x&lt;y</USERDATA>\r\n"
        "\t\t\t\t\t<ROMANIZED_METADATA NAME=\"rokku\" />\r\n"
        "\t\t\t\t</METADATA>\r\n"
        "\t\t\t\t<MARKERS>\r\n";
    // Both tracks share trackHead and differ only in id and duration. The lengths 4 and 5 are
    // those of "@ID@" and "@DUR@" and must change with them.
    auto head = [&](const char* id, const char* duration) {
        std::string s = trackHead;
        s.replace(s.find("@ID@"), 4, id);
        s.replace(s.find("@DUR@"), 5, duration);
        return s;
    };
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"shift_jis\"?>\r\n"
        "<!DOCTYPE CARAF SYSTEM \"caraf.dtd\">\r\n"
        "<CARAF>\r\n"
        "\t<TITLE VERSION=\"01.00\" UPC=\"0123456789abcdef0123456789abcdef\" "
        "SELECTION=\"0123456789abcdef0123456789abcdef\" NAME=\"Rock &amp; Roll\" CREATIONDATE=\"20261216\" "
        "LANGUAGE=\"jp\">\r\n"
        "\t\t<PLAYLIST ID=\"0123456789abcdef0123456789abcdef\" DURATION=\"2000\" ONSTART=\"TRACK\">\r\n"
        "\t\t\t\t<METADATA ARTIST=\"A\" NAME=\"Rock &amp; Roll\" >\r\n"
        "\t\t\t\t\t<ROMANIZED_METADATA />\r\n"
        "\t\t\t\t</METADATA>\r\n" +
        head("id1", "1500") +
        "\t\t\t\t</MARKERS>\r\n"
        "\t\t\t</TRACK>\r\n" +
        head("id2", "500") +
        "\t\t\t\t\t<MARKER TIME=\"-5\" ADDRESS=\"4000000000\" NAME=\"m&quot;1\"></MARKER>\r\n"
        "\t\t\t\t</MARKERS>\r\n"
        "\t\t\t\t<SLIDESHOW ID=\"id3\" INTERVAL=\"3000\">\r\n"
        "\t\t\t\t\t<SLIDE ID=\"s1\" NAME=\"pic\" IMAGE_CEL=\"" + kPackageHex + "?" + kBlockHex + "\"></SLIDE>\r\n"
        "\t\t\t\t</SLIDESHOW>\r\n"
        "\t\t\t</TRACK>\r\n"
        "\t\t</PLAYLIST>\r\n"
        "\t</TITLE>\r\n"
        "</CARAF>\r\n";
    EXPECT_EQ(caraf::WriteTitleDescription(title, CountingIds()), expected);
}

TEST(CarafWriterTest, CelReferencesTakeTheirPackageForm)
{
    struct Case {
        std::string reference, expected;
    };
    const Case cases[] = {
        {"pack://" + kPackageHex + "," + kBlockHex, kPackageHex + "?" + kBlockHex},
        {"C:\\music\\a.sdi", "C:\\music\\a.sdi"},
        {"sdcard://00000001,00000002", "sdcard://00000001,00000002"},
        {"PACK://a,b", "PACK://a,b"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(caraf::PackageFormOfReference(c.reference), c.expected) << c.reference;
}

// A title whose every text comes from outside: Japanese texts, markup characters, line ends, and tags
// that cannot be attribute names.
caraf::Title HostileTitle()
{
    caraf::Title title;
    title.upc = "u";
    title.name = kJapaneseName + " \"><INJECTED/>";
    title.creationDate = "2026'12";
    // Only NAME can be an XML attribute name. "BAD TAG" has a space, "9A" starts with a digit, and
    // the one with quotes would turn into two attributes if it were written as it stands.
    title.metadata.metadata = {{"NAME", kJapaneseName}, {"BAD TAG", "x"}, {"X=\"1\" Y", "y"}, {"9A", "z"}};
    caraf::Track track;
    track.isrc = "JP\"<&>";
    track.audioCel = "C:\\" + kTable + "\\a.sdi";
    track.duration = 10;
    // An XML parser turns a literal CR LF into LF, so this value can only come back unchanged if
    // the CR is written as a character reference.
    track.metadata.userData = {{"T\"G", "line1\r\nline2\ttab " + kTable}};
    track.metadata.romanized = {{"ARTIST", "a&b"}};
    track.urls = {{"http://x/?a=1&b=2", "L<"}};
    // Written unescaped, this text would close its own element and open a second TRACK; the test
    // later expects exactly one track.
    track.texts = {{"TY\"PE", "LA'BEL", "</TEXT><TRACK>" + kJapaneseName + "\r\n"}};
    track.files = {{"f\"id", "pack://" + kPackageHex + "," + kBlockHex, kTable + ".txt", "text/plain"}};
    track.markers = {{1, 2, "<m>"}};
    track.slideshows = {{"", 7, {{"s\"", kTable, "C:\\p.jpg"}}}};
    title.tracks = {track};
    return title;
}

TEST_F(TempDir, OutsideTextsAreEscapedAndKeptByteForByte)
{
    const caraf::Title title = HostileTitle();
    // No id function is passed here, so the generated ids are not known and the comparisons below
    // leave them out.
    const std::string text = caraf::WriteTitleDescription(title);

    const std::string utf8 = caraf_test::CheckWithOutsideTools(text, dir_);
    ASSERT_FALSE(utf8.empty()) << text;
    EXPECT_NE(utf8.find("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"), std::string::npos);  // the Japanese name
    // These searches look at the raw bytes, not at parsed values: the name's "<" must have become
    // a reference, and the unusable tags must be gone altogether.
    EXPECT_EQ(text.find("<INJECTED"), std::string::npos);
    EXPECT_EQ(text.find("BAD TAG"), std::string::npos);
    EXPECT_EQ(text.find("9A="), std::string::npos);

    caraf::Title back;
    ASSERT_EQ(Read(text, back), caraf::kReadOk);
    EXPECT_EQ(back.name, title.name);
    EXPECT_EQ(back.creationDate, title.creationDate);
    // The three unusable tags are dropped with their values, not renamed, which leaves NAME as the
    // single entry.
    EXPECT_EQ(back.metadata.metadata, (caraf::TagValues{{"NAME", kJapaneseName}}));
    ASSERT_EQ(back.tracks.size(), 1u);
    const caraf::Track& t = back.tracks[0];
    const caraf::Track& w = title.tracks[0];
    EXPECT_EQ(t.isrc, w.isrc);
    EXPECT_EQ(t.audioCel, w.audioCel);
    EXPECT_EQ(t.metadata.userData, w.metadata.userData);
    EXPECT_EQ(t.metadata.romanized, w.metadata.romanized);
    ASSERT_EQ(t.urls.size(), 1u);
    EXPECT_EQ(t.urls[0].href, w.urls[0].href);
    EXPECT_EQ(t.urls[0].label, w.urls[0].label);
    ASSERT_EQ(t.texts.size(), 1u);
    EXPECT_EQ(t.texts[0].type, w.texts[0].type);
    EXPECT_EQ(t.texts[0].label, w.texts[0].label);
    EXPECT_EQ(t.texts[0].text, w.texts[0].text);
    ASSERT_EQ(t.files.size(), 1u);
    EXPECT_EQ(t.files[0].id, w.files[0].id);
    EXPECT_EQ(t.files[0].cel, kPackageHex + "?" + kBlockHex);
    EXPECT_EQ(t.files[0].name, w.files[0].name);
    ASSERT_EQ(t.markers.size(), 1u);
    EXPECT_EQ(t.markers[0].name, "<m>");
    ASSERT_EQ(t.slideshows.size(), 1u);
    ASSERT_EQ(t.slideshows[0].slides.size(), 1u);
    EXPECT_EQ(t.slideshows[0].slides[0].id, "s\"");
    EXPECT_EQ(t.slideshows[0].slides[0].name, kTable);
}

TEST_F(TempDir, ContentFileSubsetHasDistinctTickIdsAndParses)
{
    caraf::ContentFileDescription file;
    file.creationDate = "20261216";
    file.name = kJapaneseName;
    file.artist = "A&B";
    file.romanizedName = "nihongo";
    file.isrc = "0123";
    file.audioCel = kPackageHex + "?" + kBlockHex;
    file.durationMs = 61234;
    file.slideCels = {kPackageHex + "?f3", kPackageHex + "?f301"};
    caraf::TickIdSource ids([] { return 0x00ABCDEFu; });  // every id taken in the same millisecond
    const std::string text = caraf::WriteContentFileDescription(file, ids);

    EXPECT_NE(text.find("\t<TITLE CREATIONDATE=\"20261216\" UPC=\""), std::string::npos);
    // The duration is padded with zeros to eight digits here, where the title writer puts out
    // plain "1500".
    EXPECT_NE(text.find("DURATION=\"00061234\""), std::string::npos);
    // This writer sets no tabs before the inner lines and writes the romanized artist, which was
    // never set, as an empty attribute.
    EXPECT_NE(text.find("<METADATA NAME=\"" + kJapaneseName + "\" ARTIST=\"A&amp;B\" >\r\n"
                        "<ROMANIZED_METADATA NAME=\"nihongo\" ARTIST=\"\"/>\r\n</METADATA>\r\n"),
              std::string::npos);
    ASSERT_FALSE(caraf_test::CheckWithOutsideTools(text, dir_).empty()) << text;

    caraf::Title back;
    ASSERT_EQ(Read(text, back), caraf::kReadOk);
    ASSERT_EQ(back.tracks.size(), 1u);
    ASSERT_EQ(back.tracks[0].slideshows.size(), 1u);
    const auto& slides = back.tracks[0].slideshows[0].slides;
    ASSERT_EQ(slides.size(), 2u);
    // Title and playlist share one id, so the set below counts it once: title, track, slideshow
    // and two slides make five.
    EXPECT_EQ(back.upc, back.playlistId);
    const std::set<std::string> distinct = {back.upc, back.tracks[0].id, back.tracks[0].slideshows[0].id,
                                            slides[0].id, slides[1].id};
    EXPECT_EQ(distinct.size(), 5u);
    for (const std::string& id : distinct)
        EXPECT_EQ(id.size(), 8u) << id;
    // The leading zeros must not make the number octal: 00061234 read that way would be 25244.
    EXPECT_EQ(back.tracks[0].duration, 61234);
    EXPECT_EQ(back.metadata.metadata.size(), 2u);
}

// Comparing the ids as strings gives their numeric order only because they are hex digits of one
// fixed width.
TEST(TickIdTest, IdsStayDistinctWhenTheClockStandsStillOrGoesBack)
{
    uint32_t now = 0x1000;
    // Captures the clock by reference, so the later assignments to now reach the source.
    caraf::TickIdSource ids([&] { return now; });
    const std::string first = ids.Next();
    const std::string second = ids.Next();
    // One step back: the third id must still be above the second, so the source has to go on from
    // its last id and not from the clock.
    now = 0x0FFF;
    const std::string third = ids.Next();
    now = 0x7F000000;  // far ahead of any id taken before
    const std::string fourth = ids.Next();
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_EQ(fourth, "7F000000");
    EXPECT_EQ(third.size(), 8u);
}

TEST(CarafReaderTest, RefusesTextsThatAreNotDescriptions)
{
    struct Case {
        const char* name;
        std::string text;
        caraf::ReadResult expected;
    };
    // A wrong root and a missing TITLE give the same code. The byte 0x81 needs a second half, and
    // the quote after it cannot be one. In the entity bomb each level is ten times the last, so
    // one &d; stands for 10000 characters.
    const Case cases[] = {
        {"not well-formed", "<CARAF><TITLE></CARAF>", caraf::kReadNotWellFormed},
        {"empty", "", caraf::kReadNotWellFormed},
        {"lone lead byte", "<CARAF NAME=\"\x81\"/>", caraf::kReadNotCp932},
        {"other root", "<TITLE/>", caraf::kReadNoTitle},
        {"no title", "<CARAF><PLAYLIST/></CARAF>", caraf::kReadNoTitle},
        {"entity bomb",
         "<!DOCTYPE CARAF [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
         "<CARAF><TITLE NAME=\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"/></CARAF>",
         caraf::kReadNotWellFormed},
    };
    for (const Case& c : cases) {
        caraf::Title title;
        EXPECT_EQ(Read(c.text, title), c.expected) << c.name;
    }
}

TEST_F(TempDir, OutsideEntitiesAndTheDtdAreNeverLoaded)
{
    // The file really exists and holds a known word, so a reader that followed the entity would
    // show it in the text.
    const auto secret = dir_ / "secret.txt";
    caraf_test::WriteFile(secret, "SECRET");
    const std::string text = "<?xml version=\"1.0\" encoding=\"shift_jis\"?>\r\n"
                             "<!DOCTYPE CARAF SYSTEM \"" + (dir_ / "missing.dtd").string() + "\" [\r\n"
                             "<!ENTITY s SYSTEM \"file://" + secret.string() + "\">]>\r\n"
                             "<CARAF><TITLE UPC=\"u\"><PLAYLIST><TRACK ID=\"t\">"
                             "<TEXT TYPE=\"a\">&s;</TEXT></TRACK></PLAYLIST></TITLE></CARAF>\r\n";
    caraf::Title title;
    const caraf::ReadResult result = Read(text, title);
    // Either outcome is accepted, refusing the text or reading it without the entity's content;
    // there is only something to search in the second case.
    if (result == caraf::kReadOk) {
        ASSERT_EQ(title.tracks.size(), 1u);
        ASSERT_EQ(title.tracks[0].texts.size(), 1u);
        EXPECT_EQ(title.tracks[0].texts[0].text.find("SECRET"), std::string::npos);
    }
}

}  // namespace
