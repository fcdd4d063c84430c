// The content file writer: both header-area layouts byte by byte, the audio attribute and the duration for
// a table of formats, names that never collide, and no file under the final name until it is complete.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "big_endian.h"
#include "core/caraf/caraf_reader.h"
#include "core/carf/carf_package.h"
#include "core/carf/carf_source.h"
#include "core/jobs/content_file.h"
#include "tests/core_jobs/layer_files.h"
#include "platform/win32.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_io.h"

namespace {

using zov::ContentAudioFormat;
using zov::CZovContentFile;

using jobs_test::Bytes;
using jobs_test::Exists;

// Binary mode keeps the bytes from being translated. A failed ASSERT returns from this helper
// only, so the calling test goes on with the failure recorded.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

std::string Tag(const caraf::TagValues& values, const std::string& tag)
{
    for (const auto& [name, value] : values) {
        if (name == tag)
            return value;
    }
    return "<none>";
}

struct Written {
    std::string path;
    std::vector<uint8_t> bytes;
};

// Runs each test on the manual clock, so that time stands still while names are made, and puts the
// real clock back afterwards. Write drives a CZovContentFile through its full life and hands back
// the finished bytes, which the tests compare with headers built by hand.
class ContentFileTest : public ::testing::Test {
protected:
    void SetUp() override { platform::clock::UseManualClock(); }
    void TearDown() override { platform::clock::UseRealClock(); }

    // One whole pass: Create, `audio` appended as the writer unit would, Finish.
    Written Write(const std::vector<std::string>& items, bool withDescription, const std::vector<uint8_t>& audio,
                  const ContentAudioFormat& format, const char* name = "Name", const char* artist = "Artist",
                  const uint8_t* reportedId = nullptr)
    {
        CZovContentFile writer;
        Written out;
        // The writer that makes the name is the one that uses it; Setup then receives the path
        // along with the texts and items.
        out.path = writer.MakeFileName(folder_.path().c_str());
        EXPECT_TRUE(writer.Setup(out.path.c_str(), name, "", artist, "", items, 0, withDescription));
        EXPECT_TRUE(writer.Create());
        // Until Finish, the data lives under TemporaryPath(), so nobody can pick up a half-written
        // file by its final name.
        EXPECT_FALSE(Exists(out.path)) << "nothing under the final name while the audio is written";
        // An empty vector may have a null data pointer, so the append is skipped for an empty
        // stream.
        if (!audio.empty()) {
            EXPECT_EQ(std::fwrite(audio.data(), 1, audio.size(), writer.File()), audio.size());
        }
        uint8_t contentId[32];
        // Without a reported id the bytes run from 0xA0 to 0xBF, a pattern that no other block in
        // these files uses and that is easy to spot in a dump.
        for (int i = 0; i < 32; ++i)
            contentId[i] = reportedId != nullptr ? reportedId[i] : static_cast<uint8_t>(0xA0 + i);
        EXPECT_TRUE(writer.Finish(withDescription, contentId, format));
        // After Finish the temporary name must be gone, and the bytes are then read from the final
        // path.
        EXPECT_FALSE(Exists(writer.TemporaryPath()));
        out.bytes = Bytes(out.path);
        return out;
    }

    test_support::TempFolder folder_;
};

// The expected block header, built from the layout's offsets rather than the container codec.
std::vector<uint8_t> BlockHeader(const uint8_t* id, uint16_t type, uint8_t flags, uint32_t dataOffset,
                                 uint32_t dataLength, uint32_t attributeOffset, uint32_t attributeLength)
{
    // Starts from zeros, so the bytes not stored below, 34 and 52 to 63, are expected to be zero.
    // The id fills bytes 0 to 31, and a null id leaves them zero, as the id list's header needs.
    // Numbers are big-endian.
    std::vector<uint8_t> header(64, 0);
    if (id != nullptr)
        std::memcpy(header.data(), id, 32);
    be::Store16(&header[32], type);
    header[35] = flags;
    be::Store32(&header[36], dataOffset);
    be::Store32(&header[40], dataLength);
    be::Store32(&header[44], attributeOffset);
    be::Store32(&header[48], attributeLength);
    return header;
}

// Does no range check: at + count must not exceed the size of the vector.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t at, size_t count)
{
    return {bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + count)};
}

// The smallest layout has two blocks, the id list and the audio. The header area is 64 bytes of
// package header, two block headers of 64 and the 8-byte audio attribute, 200 in all; the 40-byte
// id list and 1000 bytes of audio follow, which makes 1240.
TEST_F(ContentFileTest, HeaderAreaWithoutDescriptionOrItems)
{
    const std::vector<uint8_t> audio(1000, 0x55);
    const Written file = Write({}, false, audio, {44100, 128000, 2, 0, 1000, 0});
    const auto& b = file.bytes;
    ASSERT_EQ(b.size(), 200u + 40u + 1000u);

    std::vector<uint8_t> header(64, 0);
    std::memcpy(header.data(), "CARF", 4);
    header[4] = 1;
    be::Store16(&header[6], 64);
    // The package id can't be predicted, so it is copied from the file to let the whole header be
    // compared at once; the check after that comparison makes sure it isn't all zeros.
    std::memcpy(&header[8], &b[8], 16);  // the package id
    be::Store32(&header[40], 1240);
    be::Store16(&header[44], 2);
    be::Store16(&header[46], 64);
    EXPECT_EQ(Slice(b, 0, 64), header);
    EXPECT_NE(Slice(b, 8, 16), std::vector<uint8_t>(16, 0));

    EXPECT_EQ(Slice(b, 64, 64), BlockHeader(nullptr, 6, 0, 200, 40, 0, 0));
    uint8_t contentId[32];
    for (int i = 0; i < 32; ++i)
        contentId[i] = static_cast<uint8_t>(0xA0 + i);
    // The audio data starts right behind the id list, at 200 + 40 = 240, and its attribute sits
    // behind the two block headers, at 64 + 2 * 64 = 192.
    EXPECT_EQ(Slice(b, 128, 64), BlockHeader(contentId, 0, 1, 240, 1000, 192, 8));
    // The first two pairs repeat the block type 0 and the attribute length 8. The rest is codec 0,
    // channel code 1, rate index 1 and 128000 / 2 / 1000 = 64 kbit/s per channel.
    EXPECT_EQ(Slice(b, 192, 8), (std::vector<uint8_t>{0, 0, 0, 8, 0, 1, 1, 64}));
    EXPECT_EQ(Slice(b, 200, 40), (std::vector<uint8_t>{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Slice(b, 240, 1000), audio);
}

// The full layout has five blocks, in the order description, id list, two items, audio. The
// attributes start at 64 + 5 * 64 = 384 and take 10 + 10 + 8 bytes, so the data begins at 412.
TEST_F(ContentFileTest, HeaderAreaWithDescriptionAndTwoItemsAndTheReadersAcceptIt)
{
    const std::string first = folder_.File("a.jpg");
    const std::string second = folder_.File("b.png");
    WriteBytes(first, {1, 2, 3});
    WriteBytes(second, {4, 5, 6, 7, 8});
    const std::vector<uint8_t> audio(300, 0x11);
    // Markup, a control byte and a Shift-JIS name ("ongaku") that the description must carry safely.
    const Written file = Write({first, second}, true, audio, {48000, 96000, 2, 0, 1000, 0},
                               "A&B \x01<\x89\xb9\x8a\x79>", "\"Q\"");
    const auto& b = file.bytes;
    const uint32_t area = 412;
    // The length of the description depends on its text, so it is taken from its block header, and
    // each later offset is worked out from it.
    const uint32_t description = be::Load32(&b[64 + 40]);
    ASSERT_GT(description, 0u);
    ASSERT_EQ(b.size(), area + description + 40 + 8 + 300);
    EXPECT_EQ(be::Load16(&b[44]), 5);
    EXPECT_EQ(be::Load32(&b[40]), b.size());

    // The bytes not listed are zero. Items are told apart by their second byte, which counts from
    // 0.
    uint8_t descriptionId[32] = {0xF1};
    uint8_t item0[32] = {0xF3, 0};
    uint8_t item1[32] = {0xF3, 1};
    EXPECT_EQ(Slice(b, 64, 64), BlockHeader(descriptionId, 5, 0, area, description, 0, 0));
    EXPECT_EQ(Slice(b, 128, 64), BlockHeader(nullptr, 6, 0, area + description, 40, 0, 0));
    // Data blocks follow each other without padding: the 3-byte item starts behind the 40-byte id
    // list, the next one at 43, and the audio at 43 + 5 = 48.
    EXPECT_EQ(Slice(b, 192, 64), BlockHeader(item0, 1, 0, area + description + 40, 3, 384, 10));
    EXPECT_EQ(Slice(b, 256, 64), BlockHeader(item1, 1, 0, area + description + 43, 5, 394, 10));
    EXPECT_EQ(be::Load32(&b[320 + 36]), area + description + 48);
    EXPECT_EQ(be::Load32(&b[320 + 44]), 404u);
    // Both items get the same attribute. Their contents are arbitrary bytes, so it can't have been
    // read from a picture.
    const std::vector<uint8_t> picture{0, 1, 0, 10, 0, 0, 2, 128, 1, 224};
    EXPECT_EQ(Slice(b, 384, 10), picture);
    EXPECT_EQ(Slice(b, 394, 10), picture);
    EXPECT_EQ(Slice(b, 404, 8), (std::vector<uint8_t>{0, 0, 0, 8, 0, 1, 0, 48}));
    EXPECT_EQ(Slice(b, area + description + 40, 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    // The container reader and the description reader take the file as it stands.
    HANDLE handle = CreateFileA(file.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    carf::FileSource source(handle);
    carf::Package package;
    EXPECT_EQ(carf::ReadPackage(source, package), carf::kCarfOk);
    const carf::Block* audioBlock = package.FindAudio();
    ASSERT_NE(audioBlock, nullptr);
    ASSERT_TRUE(audioBlock->attributes.audio.has_value());
    EXPECT_EQ(audioBlock->attributes.audio->bitRate, 48);
    std::vector<uint8_t> text;
    // The source reads through the handle, which therefore stays open until this last block has
    // been fetched.
    ASSERT_EQ(carf::ReadBlockData(source, *package.FindFirst(carf::BlockType::kDescriptor), text), carf::kCarfOk);
    CloseHandle(handle);
    caraf::Title title;
    ASSERT_EQ(caraf::ReadTitleDescription(text.data(), text.size(), title), caraf::kReadOk);
    ASSERT_EQ(title.tracks.size(), 1u);
    // 1000 frames of 1024 samples at 48000 Hz last 21333.3 ms, and the fraction is dropped.
    EXPECT_EQ(title.tracks[0].duration, 21333);
    // Write passes kind 0 to Setup, and "CDA" is the type code of that kind.
    EXPECT_EQ(title.tracks[0].isrc.substr(0, 5), "ZVCDA");
    EXPECT_EQ(title.tracks[0].isrc.size(), 12u);
    // The control byte 0x01 is dropped, since XML 1.0 can't hold it even escaped; the markup
    // characters and the Shift-JIS bytes come back unchanged.
    EXPECT_EQ(Tag(title.tracks[0].metadata.metadata, "NAME"), "A&B <\x89\xb9\x8a\x79>");
    EXPECT_EQ(Tag(title.tracks[0].metadata.metadata, "ARTIST"), "\"Q\"");

    // This extra check runs only where both tools are installed. After iconv has converted the
    // bytes, sed changes the declared encoding to match, or xmllint would decode them wrongly.
    if (test_support::HaveTool("xmllint") && test_support::HaveTool("iconv")) {
        const std::string xml = folder_.File("description.xml");
        WriteBytes(xml, text);
        EXPECT_TRUE(test_support::RunQuietly("iconv -f CP932 -t UTF-8 " + xml + " | sed 's/shift_jis/UTF-8/' | "
                                             "xmllint --noout -"));
    }
}

TEST_F(ContentFileTest, AContentIdThatNamesAnotherBlockLeavesTheAudioItsOwnId)
{
    // An operation that reports no content id leaves 32 zero bytes, the id list's id; a reader registers
    // blocks by id, so the audio under that id would be found at the id list's data and not play.
    const std::string item = folder_.File("a.jpg");
    WriteBytes(item, {1, 2, 3});
    struct Case {
        const char* what;
        std::vector<uint8_t> id;
    } const cases[] = {
        {"none reported (the id list's)", std::vector<uint8_t>(32, 0)},
        {"the description's", [] { std::vector<uint8_t> id(32, 0); id[0] = 0xF1; return id; }()},
        {"the first item's", [] { std::vector<uint8_t> id(32, 0); id[0] = 0xF3; return id; }()},
    };
    // With one item the blocks are description, id list, item and audio, so the audio header is
    // the fourth, at 64 + 3 * 64 = 256.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Written file = Write({item}, true, std::vector<uint8_t>(100, 0x55), {44100, 128000, 2, 0, 10, 0},
                                   "Name", "Artist", c.id.data());
        const auto& b = file.bytes;
        ASSERT_EQ(be::Load16(&b[44]), 4);
        const std::vector<uint8_t> audioId = Slice(b, 64 + 64 * 3, 32);
        EXPECT_EQ(be::Load16(&b[64 + 64 * 3 + 32]), 0) << "the last block is the audio";
        // Whichever id was reported, the audio's must differ from those of the three blocks before
        // it.
        for (size_t block = 0; block < 3; ++block)
            EXPECT_NE(Slice(b, 64 + 64 * block, 32), audioId) << "block " << block;
        EXPECT_NE(Slice(audioId, 0, 16), std::vector<uint8_t>(16, 0));
        EXPECT_EQ(Slice(audioId, 16, 16), std::vector<uint8_t>(16, 0)) << "a new GUID and 16 zero bytes";

        // The description's track names the audio block under the id it carries.
        const uint32_t descriptionAt = be::Load32(&b[64 + 36]);
        const uint32_t descriptionLength = be::Load32(&b[64 + 40]);
        caraf::Title title;
        ASSERT_EQ(caraf::ReadTitleDescription(&b[descriptionAt], descriptionLength, title), caraf::kReadOk);
        ASSERT_EQ(title.tracks.size(), 1u);
        // Two lowercase digits for each of the 32 id bytes give 64 characters, which the track's
        // audioCel must end with.
        std::string hex;
        for (uint8_t byte : audioId) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", byte);
            hex += digits;
        }
        const std::string& cel = title.tracks[0].audioCel;
        // Must hold before the substr below: with a shorter string the unsigned subtraction would
        // wrap and substr would throw.
        ASSERT_GE(cel.size(), hex.size()) << cel;
        EXPECT_EQ(cel.substr(cel.size() - hex.size()), hex);
    }
}

TEST_F(ContentFileTest, AudioAttributeAndDurationForEachFormat)
{
    const uint8_t mpeg1[4] = {0xFF, 0xFB, 0x90, 0x64};  // layer III, 128 kbit/s, 44100 Hz
    const uint8_t mpeg2[4] = {0xFF, 0xF3, 0x80, 0x64};  // layer III, 64 kbit/s, 22050 Hz
    struct Case {
        const char* what;
        ContentAudioFormat format;
        const uint8_t* frameHeader;
        size_t audioBytes;
        std::vector<uint8_t> attribute;  // codec, channel code, rate index, kbit/s per channel
        int32_t durationMs;
    };
    // AAC lasts frames * 1024 / rate, rounded down: 100 frames at 22050 Hz give 4643 ms. MPEG
    // frames hold 1152 samples in the first header and 576 in the second, so 200 * 576 / 22050
    // gives 5224 ms. Variable streams turn codec 5 into 10 and get their bit rate from size and
    // duration: 40000 * 8 / 2612 is 122 kbit/s, or 61 per channel. Rates per channel stop at 255,
    // and an unlisted sample rate gets index 0.
    const Case cases[] = {
        {"1000 AAC frames", {44100, 128000, 2, 0, 1000, 0}, nullptr, 400, {0, 1, 1, 64}, 23219},
        {"5 minutes of AAC", {44100, 128000, 2, 0, 12920, 0}, nullptr, 400, {0, 1, 1, 64}, 300001},
        {"mono 48 kHz", {48000, 64000, 1, 0, 1000, 0}, nullptr, 400, {0, 0, 0, 64}, 21333},
        {"six channels 22050 Hz", {22050, 320000, 6, 0, 100, 0}, nullptr, 400, {0, 6, 4, 53}, 4643},
        {"a rate outside the table", {96000, 128000, 2, 0, 100, 0}, nullptr, 400, {0, 1, 0, 64}, 1066},
        {"no channel count", {44100, 128000, 0, 0, 100, 0}, nullptr, 400, {0, 0, 1, 64}, 2321},
        {"a rate above 255 kbit/s per channel", {44100, 320000, 1, 0, 100, 0}, nullptr, 400, {0, 0, 1, 255}, 2321},
        {"MPEG-1 frames", {44100, 128000, 2, 5, 100, 0}, mpeg1, 41800, {5, 1, 1, 64}, 2612},
        {"MPEG-1 variable", {44100, 0, 2, 5, 100, 1}, mpeg1, 40000, {10, 1, 1, 61}, 2612},
        {"MPEG-2 variable", {22050, 0, 2, 5, 200, 1}, mpeg2, 41600, {10, 1, 4, 31}, 5224},
        {"MP3 without a frame header", {44100, 128000, 2, 5, 100, 0}, nullptr, 400, {5, 1, 1, 64}, 0},
        {"an empty stream", {0, 0, 0, 0, 0, 0}, nullptr, 0, {0, 0, 0, 0}, 0},
        {"an empty variable stream", {0, 0, 2, 5, 0, 1}, nullptr, 0, {10, 1, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> audio(c.audioBytes, 0);
        if (c.frameHeader != nullptr)
            std::memcpy(audio.data(), c.frameHeader, 4);
        const Written file = Write({}, true, audio, c.format);
        const auto& b = file.bytes;
        // Three block headers and one audio attribute come before the description. The attribute's
        // last four bytes, which the table lists, thus end exactly at this offset.
        const uint32_t area = 64 + 64 * 3 + 8;
        ASSERT_GE(b.size(), area);
        EXPECT_EQ(Slice(b, area - 4, 4), c.attribute);
        const uint32_t length = be::Load32(&b[64 + 40]);
        caraf::Title title;
        ASSERT_EQ(caraf::ReadTitleDescription(&b[area], length, title), caraf::kReadOk);
        ASSERT_EQ(title.tracks.size(), 1u);
        EXPECT_EQ(title.tracks[0].duration, c.durationMs);
        char digits[32];
        // The reader returns a plain number, so the zero padding is checked in the raw text: 23219
        // must appear as "00023219".
        std::snprintf(digits, sizeof digits, "DURATION=\"%08d\"", c.durationMs);
        EXPECT_NE(std::string(b.begin() + area, b.begin() + area + length).find(digits), std::string::npos);
        DeleteFileA(file.path.c_str());
    }
}

// None of these writers calls Create, so the names have to differ before any content has been
// written. The first gets the plain name, later ones a two-digit suffix counted from 00.
TEST_F(ContentFileTest, NamesInOneSecondNeverCollide)
{
    // The manual clock stands still: every name is made in the same second.
    CZovContentFile first, second, third;
    const std::string a = first.MakeFileName(folder_.path().c_str());
    const std::string b = second.MakeFileName(folder_.path().c_str());
    // A trailing backslash must not be doubled; the name continues the same series as the two
    // before it.
    const std::string c = third.MakeFileName((folder_.path() + "\\").c_str());
    const std::string base = a.substr(0, a.size() - 4);
    // Folder, one separator, a 12-character stem and the 4 characters of ".sdi".
    EXPECT_EQ(a.size(), folder_.path().size() + 1 + 12 + 4);
    EXPECT_EQ(a.substr(a.size() - 4), ".sdi");
    EXPECT_EQ(b, base + "_00.sdi");
    EXPECT_EQ(c, base + "_01.sdi");

    // With an empty folder the result is a bare file name, without a leading separator.
    CZovContentFile bare;
    const std::string name = bare.MakeFileName("");
    EXPECT_EQ(name.find('\\'), std::string::npos);
    EXPECT_EQ(name.find('/'), std::string::npos);
}

// Create takes in the items, so a missing one makes it fail, and neither the temporary nor the
// final file may remain. Finish still returns true after that, so its result alone doesn't tell
// whether a file exists.
TEST_F(ContentFileTest, AnItemThatCannotBeReadLeavesNoFile)
{
    CZovContentFile writer;
    const std::string path = writer.MakeFileName(folder_.path().c_str());
    // Null is passed for all four texts here, where Write passes strings.
    writer.Setup(path.c_str(), nullptr, nullptr, nullptr, nullptr, {folder_.File("missing.jpg")}, 2, true);
    EXPECT_FALSE(writer.Create());
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(Exists(writer.TemporaryPath()));
    EXPECT_TRUE(writer.Finish(true, nullptr, {}));  // changes no file
    EXPECT_FALSE(Exists(path));
}

// Kinds 0 to 3 have codes of their own; 4 and -1 stand for values outside that range and give
// "UNK". A new id is "ZV", the three-letter code and seven more characters, 12 in all.
TEST(ContentIds, TypeCodesOfTheKinds)
{
    const std::pair<int32_t, const char*> cases[] = {{0, "CDA"}, {1, "AAC"}, {2, "MP3"}, {3, "SDA"}, {4, "UNK"}, {-1, "UNK"}};
    for (const auto& [kind, code] : cases) {
        EXPECT_STREQ(zov::ContentTypeCode(kind), code);
        const std::string id = zov::NewContentId(kind);
        EXPECT_EQ(id.size(), 12u);
        EXPECT_EQ(id.substr(0, 5), std::string("ZV") + code);
    }
}

}  // namespace
