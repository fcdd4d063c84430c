// The ID3 reader over tags written by ffmpeg (versions 2.3 and 2.4, with and without an ID3v1 block) and
// over byte-built tags: frame walks, text limits, blanks, and a table of damaged tags.
#include <gtest/gtest.h>

#include <cstring>

#include "app/cd/import_check/blank_text.h"
#include "app/cd/import_check/id3_reader.h"
#include "tests/cd_import/audio_fixtures.h"
#include "tests/support/outside_tool.h"

namespace cd_import_test {
namespace {

// The three texts as one value, so that a table row compares them in a single EXPECT_EQ.
struct Texts {
    std::string title, artist, album;
    bool operator==(const Texts&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup and prints readable texts when a
// comparison fails.
std::ostream& operator<<(std::ostream& out, const Texts& t)
{
    return out << "{" << t.title << " | " << t.artist << " | " << t.album << "}";
}

// Starts from a fresh ConvertFileInfo, so a text the reader does not find comes back empty.
// `result` gets the reader's own return value, which the tests check apart from the texts: a file
// can give 1 and still have no texts.
Texts Read(const std::string& path, int* result)
{
    ConvertFileInfo info;
    *result = cd_import::ReadTags(path.c_str(), &info);
    return {info.title, info.artist, info.album};
}

// Takes a string_view so that zero bytes inside the data are kept.
void Add(std::vector<uint8_t>& out, std::string_view bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A version 2.3 frame: four-character id, size as a plain 32-bit big-endian number, two zero flag
// bytes, then the data. The size leaves out the 10 header bytes: Text("Title") is 6 bytes, so the
// size is 0, 0, 0, 6 and the frame takes 16 bytes.
std::vector<uint8_t> V23Frame(const char* id, std::string_view data)
{
    std::vector<uint8_t> frame;
    Add(frame, id);
    const uint32_t size = static_cast<uint32_t>(data.size());
    frame.insert(frame.end(), {static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                               static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size), 0, 0});
    Add(frame, data);
    return frame;
}

// The version 2.2 form has a three-character id, a 24-bit size and no flags, which makes a header
// of 6 bytes instead of 10.
std::vector<uint8_t> V22Frame(const char* id, std::string_view data)
{
    std::vector<uint8_t> frame;
    Add(frame, id);
    const uint32_t size = static_cast<uint32_t>(data.size());
    frame.insert(frame.end(), {static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 8),
                               static_cast<uint8_t>(size)});
    Add(frame, data);
    return frame;
}

// Puts the encoding byte 0 (single-byte text) in front, so the frame data is one byte longer than
// the text.
std::string Text(std::string_view text)
{
    return std::string(1, '\0') + std::string(text);
}

// A file of a tag (header and body) followed by some audio-like bytes.
std::string TagFile(const std::string& name, uint8_t major, uint8_t flags, std::vector<uint8_t> body,
                    std::vector<uint8_t> tail = std::vector<uint8_t>(300, 0x55))
{
    // The size in the header covers the body alone. The tail lies outside the tag, so a walk that
    // ran over the end of the tag would meet 0x55 bytes there, not a frame.
    std::vector<uint8_t> bytes = Id3v2Header(major, flags, static_cast<uint32_t>(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return WriteFixture(name, bytes);
}

// An ID3v1 block is 128 bytes with fixed fields of 30 bytes: title at 3, artist at 33, album at
// 63. Longer texts are cut and shorter ones are padded with zeros. The block belongs at the very
// end of a file, so callers join it last.
std::vector<uint8_t> Id3v1Block(std::string_view title, std::string_view artist, std::string_view album)
{
    std::vector<uint8_t> block(128, 0);
    std::memcpy(block.data(), "TAG", 3);
    std::memcpy(block.data() + 3, title.data(), std::min<size_t>(title.size(), 30));
    std::memcpy(block.data() + 33, artist.data(), std::min<size_t>(artist.size(), 30));
    std::memcpy(block.data() + 63, album.data(), std::min<size_t>(album.size(), 30));
    return block;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Tags as ffmpeg writes them: version 2.3 is read, version 2.4 (its default) is not, not even its ID3v1
// block; texts outside ASCII arrive as UTF-16 and come out in code page 932.
TEST(Id3Reader, TagsWrittenByFfmpeg)
{
    // sox is needed as well because ToneWave() makes the source file with it.
    if (!test_support::HaveTool("ffmpeg") || !test_support::HaveTool("sox"))
        GTEST_SKIP() << "ffmpeg or sox is not installed";
    // The blanks behind the title are there to be trimmed: "Blue Train" is expected below.
    const std::string meta = "-metadata title='Blue Train   ' -metadata artist='The Quartet' -metadata album='Live'";
    const std::string source = "'" + ToneWave() + "'";
    ASSERT_TRUE(Make("ffmpeg -v error -y -i " + source + " -c:a libmp3lame -b:a 128k " + meta +
                     " -id3v2_version 3 v23.mp3"));
    ASSERT_TRUE(Make("ffmpeg -v error -y -i " + source + " -c:a libmp3lame -b:a 128k " + meta +
                     " -id3v2_version 4 -write_id3v1 1 v24.mp3"));
    // "日本語のタイトル" in UTF-8 on the command line.
    ASSERT_TRUE(Make("ffmpeg -v error -y -i " + source +
                     " -c:a libmp3lame -b:a 128k -metadata title='\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE"
                     "\xE3\x82\xBF\xE3\x82\xA4\xE3\x83\x88\xE3\x83\xAB' -id3v2_version 3 jp.mp3"));

    // The same file without its version 2.4 tag: its ID3v1 block is read then.
    const std::vector<uint8_t> v24 = ReadBytes(FixturePath("v24.mp3"));
    // The size bytes 6 to 9 are read next, so the file has to reach past the 10-byte header.
    ASSERT_GT(v24.size(), 10u);
    // Puts the four 7-bit size bytes together and adds the header. Size bytes 0, 0, 2, 0x10 would
    // mean 2 * 128 + 16 = 272, so the tag would end at 282.
    const size_t tagEnd = 10 + ((size_t{v24[6]} << 21) | (size_t{v24[7]} << 14) | (size_t{v24[8]} << 7) | v24[9]);
    ASSERT_LT(tagEnd, v24.size());
    WriteFixture("v1.mp3", std::vector<uint8_t>(v24.begin() + static_cast<std::ptrdiff_t>(tagEnd), v24.end()));

    int result = 0;
    EXPECT_EQ(Read(FixturePath("v23.mp3"), &result), (Texts{"Blue Train", "The Quartet", "Live"}));
    EXPECT_EQ(result, 1);
    // A version 2.4 tag hides the texts but is no failure: the result stays 1.
    EXPECT_EQ(Read(FixturePath("v24.mp3"), &result), Texts{});
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Read(FixturePath("v1.mp3"), &result), (Texts{"Blue Train", "The Quartet", "Live"}));
    EXPECT_EQ(result, 1);
    // Eight characters of two bytes each, so the 16 bytes stay under the 30-byte text limit.
    EXPECT_EQ(Read(FixturePath("jp.mp3"), &result).title,
              "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x5E\x83\x43\x83\x67\x83\x8B");
}

TEST(Id3Reader, Version23FrameWalk)
{
    // The size 20000 is 0x4E20. Read as 7-bit bytes, as in the tag header, it would come to 78 *
    // 128 + 32 = 10016 and the walk would land inside the picture, missing the title behind it.
    const std::string picture(20000, '\xFF');
    const std::string longText(45, 'x');
    // Each row is the body of a version 2.3 tag. "cut_inside_a_character" has 29 letters and a
    // two-byte character: the cut at 30 bytes would leave the lead byte 0x82 alone, so it is
    // dropped and 29 letters remain. In "trail_byte_5c_kept" 0x5C is the second half of a
    // character, not a backslash. "frame_past_the_tag_stops" claims 0x4000 bytes in a tiny tag and
    // ends the walk, but the artist found before it stays. The UTF-16 row uses encoding byte 2,
    // big-endian without a byte order mark. Strings with a zero inside carry an explicit length,
    // or they would end there.
    const struct {
        const char* name;
        std::vector<uint8_t> body;
        Texts expect;
    } table[] = {
        {"title_after_a_picture",
         Join({V23Frame("APIC", picture), V23Frame("TIT2", Text("Title")), V23Frame("TALB", Text("Album"))}),
         {"Title", "", "Album"}},
        {"text_of_45_bytes_keeps_30", V23Frame("TIT2", Text(longText)), {std::string(30, 'x'), "", ""}},
        {"ascii_blanks_trimmed", V23Frame("TIT2", Text("Word   ")), {"Word", "", ""}},
        {"full_width_blanks_trimmed", V23Frame("TPE1", Text("\x89\xCC\x81\x40\x81\x40")), {"", "\x89\xCC", ""}},
        {"second_artist_wins", Join({V23Frame("TPE1", Text("First")), V23Frame("TPE1", Text("Second"))}),
         {"", "Second", ""}},
        {"frame_of_size_0_then_more", Join({V23Frame("TIT2", ""), V23Frame("TALB", Text("After"))}), {"", "", "After"}},
        {"text_ends_at_zero", V23Frame("TIT2", Text(std::string("Cut\0Rest", 8))), {"Cut", "", ""}},
        {"trail_byte_5c_kept", V23Frame("TIT2", Text("\x83\x5C\x83\x5C")), {"\x83\x5C\x83\x5C", "", ""}},
        {"cut_inside_a_character", V23Frame("TIT2", Text(std::string(29, 'a') + "\x82\xA0")),
         {std::string(29, 'a'), "", ""}},
        {"padding_stops_the_walk", Join({V23Frame("TIT2", Text("T")), std::vector<uint8_t>(64, 0)}), {"T", "", ""}},
        {"frame_past_the_tag_stops", Join({V23Frame("TPE1", Text("A")), {'T', 'I', 'T', '2', 0, 0, 0x40, 0, 0, 0, 0}}),
         {"", "A", ""}},
        {"utf16_big_endian", V23Frame("TIT2", std::string("\x02\x30\x42\x30\x44", 5)), {"\x82\xA0\x82\xA2", "", ""}},
    };
    for (const auto& row : table) {
        int result = 0;
        // The row's name also names its file, so names must differ within the table and suit a
        // file name.
        EXPECT_EQ(Read(TagFile(std::string(row.name) + ".mp3", 3, 0, row.body), &result), row.expect) << row.name;
        EXPECT_EQ(result, 1) << row.name;
    }
}

TEST(Id3Reader, Version22Frames)
{
    // The year frame matches none of the three texts and has to be passed over without harm.
    const auto body = Join({V22Frame("TT2", Text("Old Title ")), V22Frame("TP1", Text("Old Artist")),
                            V22Frame("TAL", Text("Old Album")), V22Frame("TYE", Text("1999"))});
    int result = 0;
    EXPECT_EQ(Read(TagFile("v22.mp3", 2, 0, body), &result), (Texts{"Old Title", "Old Artist", "Old Album"}));
    EXPECT_EQ(result, 1);
}

// Unsynchronised tags have their 0xFF 0x00 pairs undone before the walk, and an extended header is passed
// over: the title behind a picture full of 0xFF bytes is still found.
TEST(Id3Reader, UnsynchronisedTagsAndExtendedHeaders)
{
    // Ends in 0xE0 0xFF to cover two more cases: 0xFF before a byte of 0xE0 or above, and 0xFF as
    // the last byte of a frame.
    const std::string picture = std::string(100, '\xFF') + "\xE0\xFF";
    // Applies unsynchronisation: a zero goes in after each 0xFF that is followed by 0xE0 or more,
    // by zero, or by nothing. The picture's 102 bytes grow to 202, since its last 0xFF stands
    // before the 'T' of the next frame id and needs no zero. The frame size still says 102, so the
    // walk only reaches the title once the zeros are taken out again.
    auto unsync = [](const std::vector<uint8_t>& body) {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < body.size(); ++i) {
            out.push_back(body[i]);
            // The end test comes first and keeps body[i + 1] inside the vector. Stuffing 0xFF 0x00
            // as well lets a genuine pair survive the undoing.
            if (body[i] == 0xFF && (i + 1 == body.size() || body[i + 1] >= 0xE0 || body[i + 1] == 0))
                out.push_back(0);
        }
        return out;
    };
    // Its size field says 6 and does not count its own four bytes, so 10 bytes in all have to be
    // passed over.
    const std::vector<uint8_t> extended = {0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
    const auto v23 = Join({V23Frame("APIC", picture), V23Frame("TIT2", Text("Synced"))});
    const auto v22 = Join({V22Frame("PIC", picture), V22Frame("TT2", Text("Synced"))});
    // Flag 0x80 marks an unsynchronised tag. 0x40 marks an extended header in versions 2.3 and
    // 2.4, but compression in 2.2, where the tag then gives no texts. The extended header that is
    // too long claims 0x4000 bytes, more than the whole tag, and nothing behind it is read.
    // Version 2.4 gives no texts whatever its flags.
    const struct {
        const char* name;
        uint8_t major, flags;
        std::vector<uint8_t> body;
        Texts expect;
    } table[] = {
        {"v23_unsynchronised", 3, 0x80, unsync(v23), {"Synced", "", ""}},
        {"v22_unsynchronised", 2, 0x80, unsync(v22), {"Synced", "", ""}},
        {"v23_extended_header", 3, 0x40, Join({extended, v23}), {"Synced", "", ""}},
        {"v23_both", 3, 0xC0, unsync(Join({extended, v23})), {"Synced", "", ""}},
        {"v23_extended_header_too_long", 3, 0x40, Join({{0, 0, 0x40, 0}, v23}), {}},
        {"v22_compressed", 2, 0x40, v22, {}},
        {"v24_unsynchronised", 4, 0x80, unsync(v23), {}},
        {"v24_extended_header", 4, 0x40, Join({{0, 0, 0, 6, 1, 0}, v23}), {}},
    };
    for (const auto& row : table) {
        int result = 0;
        EXPECT_EQ(Read(TagFile(std::string(row.name) + ".mp3", row.major, row.flags, row.body), &result), row.expect)
            << row.name;
        EXPECT_EQ(result, 1) << row.name;
    }
}

// Damaged or unusual files: each gives a clean answer and never reads past its data.
TEST(Id3Reader, DamagedAndEdgeFiles)
{
    // The title ends in plain blanks and the album in a full-width one, so the ID3v1 path has to
    // trim both kinds.
    const auto id3v1 = Id3v1Block("V1 Title   ", "V1 Artist", "V1 Album\x81\x40");
    // The result is 0 for the two short files without a complete tag and for a tag that claims
    // more than the file holds; 0x0FFFFFFF is the largest size four 7-bit bytes can carry. Damage
    // inside a tag still gives 1, only without texts: a header cut by the tag's end (6 of 10
    // bytes, or 4 of 6 in version 2.2), a frame size past the tag, or a frame with nothing but its
    // encoding byte. "tag_size_0" shows that even an empty version 2.3 tag keeps the ID3v1 block
    // behind it from being read.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
        Texts expect;
    } table[] = {
        {"file_of_100_bytes", std::vector<uint8_t>(100, 0x20), 0, {}},
        {"file_of_9_bytes", {'I', 'D', '3', 3, 0, 0, 0, 0, 1}, 0, {}},
        {"no_tag_at_all", std::vector<uint8_t>(1000, 0x11), 1, {}},
        {"id3v1_only", Join({std::vector<uint8_t>(500, 0x11), id3v1}), 1, {"V1 Title", "V1 Artist", "V1 Album"}},
        {"v24_with_id3v1", Join({Id3v2Header(4, 0, 20), V23Frame("TIT2", Text("Four0000")), id3v1}), 1, {}},
        {"tag_size_0", Join({Id3v2Header(3, 0, 0), id3v1}), 1, {}},
        {"tag_longer_than_file", Join({Id3v2Header(3, 0, 0x0FFFFFFF), V23Frame("TIT2", Text("X"))}), 0, {}},
        {"frame_size_past_tag", Join({Id3v2Header(3, 0, 20), {'T', 'I', 'T', '2', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0},
                                      std::vector<uint8_t>(10, 'a')}),
         1, {}},
        {"frame_header_cut_by_tag_end", Join({Id3v2Header(3, 0, 6), {'T', 'I', 'T', '2', 0, 0}}), 1, {}},
        {"v22_frame_header_cut", Join({Id3v2Header(2, 0, 4), {'T', 'T', '2', 0}}), 1, {}},
        {"v22_size_past_tag", Join({Id3v2Header(2, 0, 8), {'T', 'T', '2', 0xFF, 0xFF, 0xFF, 0, 'a'}}), 1, {}},
        {"major_version_5", Join({Id3v2Header(5, 0, 20), V23Frame("TIT2", Text("Five00000"))}), 1, {}},
        {"frame_size_1", Join({Id3v2Header(3, 0, 11), V23Frame("TIT2", std::string(1, '\0'))}), 1, {}},
    };
    for (const auto& row : table) {
        int result = -1;
        EXPECT_EQ(Read(WriteFixture(std::string(row.name) + ".bin", row.bytes), &result), row.expect) << row.name;
        EXPECT_EQ(result, row.result) << row.name;
    }
    int result = -1;
    // A file that does not exist gives 0, like one that is too short.
    Read(FixturePath("no-such-file.mp3"), &result);
    EXPECT_EQ(result, 0);
}

// The reader overwrites only what it finds.
TEST(Id3Reader, KeepsMembersItFindsNoValueFor)
{
    // Calls ReadTags directly, because Read() starts from a fresh ConvertFileInfo and could not
    // show that an earlier value survives.
    ConvertFileInfo info;
    info.album = "kept";
    const std::string path = TagFile("only-title.mp3", 3, 0, V23Frame("TIT2", Text("New")));
    ASSERT_EQ(cd_import::ReadTags(path.c_str(), &info), 1);
    EXPECT_EQ(info.title, "New");
    EXPECT_EQ(info.album, "kept");
}

TEST(BlankText, TrimAndBlankTests)
{
    // Blanks are the ASCII space and the full-width space 0x81 0x40, also mixed. Text is blank
    // when trimming would leave nothing, and blanks between words stay.
    const struct {
        std::string text;
        std::string trimmed;
        bool blank;
    } table[] = {
        {"", "", true},
        {"   ", "", true},
        {"\x81\x40\x81\x40", "", true},
        {" \x81\x40 ", "", true},
        {"word   ", "word", false},
        {"word\x81\x40\x81\x40", "word", false},
        {"\x82\xA0 ", "\x82\xA0", false},
        // 0x81 0x81 is one character; the 0x40 behind it is an '@', not the end of a full-width space.
        {"\x81\x81\x40", "\x81\x81\x40", false},
        {"a b", "a b", false},
    };
    for (const auto& row : table) {
        // Trimming works in place, so it gets a copy and IsBlankText still sees the untrimmed
        // text.
        std::string text = row.text;
        cd_import::TrimTrailingBlanks(text);
        EXPECT_EQ(text, row.trimmed) << row.text;
        EXPECT_EQ(cd_import::IsBlankText(row.text), row.blank) << row.text;
    }
}

}  // namespace
}  // namespace cd_import_test
