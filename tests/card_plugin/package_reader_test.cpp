// The transfer's package reader over packages in memory and in files: tracks, audio attributes, texts,
// block data (read, and seen in place in memory), refusals, cel references and the encoding check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "card/plugin/package/package_reader.h"
#include "platform/drives/drives.h"
#include "platform/files/files.h"
#include "tests/card_plugin/card_image_fixture.h"
#include "tests/card_plugin/test_package.h"
#include "tests/support/temp_folder.h"

namespace cardplug_test {
namespace {

using namespace cardplug;

// Two tracks chosen to differ where the reader has to decide. The first ISRC has 12 characters
// once its dashes and space are dropped, the second only 11; the first ID is longer than the
// second; and only the second track sets a codec.
TestPackage TwoTracks()
{
    TestPackage p;
    p.packageId[31] = 0x42;
    TestTrack a;
    a.id = "10";
    a.name = "First";
    a.artist = "Someone";
    a.isrc = "JP-ABC-12 34567";
    a.audio = AdtsFrames(20, 200, 1);
    a.durationMs = 465;
    // Genre is written in mixed case and must still be found as the genre. NAMES merely begins
    // like a name attribute and must not replace the track's name.
    a.extraMetadata = "Genre=\"Folk\" NAMES=\"ignored\"";
    TestTrack b;
    b.id = "2";
    b.name = "Second";
    b.isrc = "JPABC123456";
    b.audio = AdtsFrames(10, 150, 2);
    b.codec = 10;
    p.tracks = {a, b};
    return p;
}

// Closes both halves of a package when a test leaves its scope, also after a failed ASSERT. The
// blocks go first because they were opened with the description. Either pointer may still be null
// then, as in the tests that open only a description.
struct Opened {
    CarfPackage* description = nullptr;
    CarfPackage* blocks = nullptr;
    ~Opened()
    {
        PKG_CloseBlocks(blocks);
        PKG_CloseDescription(description);
    }
};

// The checks shared by the memory and the file test. A failed ASSERT leaves only this function,
// not the test that called it.
void ExpectTwoTracks(CarfPackage* description, CarfPackage* blocks, const TestPackage& p)
{
    PkgCounts counts;
    ASSERT_EQ(PKG_GetCounts(description, &counts), kPkgOk);
    EXPECT_EQ(counts.trackIds, 2u);
    uint32_t length = 0;
    ASSERT_EQ(PKG_GetTrackIdLength(description, 0, &length), kPkgOk);
    EXPECT_EQ(length, 2u);
    // Positions count from 0, so with two tracks 2 is the first one past the end.
    EXPECT_EQ(PKG_GetTrackIdLength(description, 2, &length), kPkgBadPosition);
    PkgEntryId first, second;
    ASSERT_EQ(PKG_FindTrackById(description, 1, "1", &first), kPkgOk); // "1" agrees with "10"
    ASSERT_EQ(PKG_FindTrackById(description, 1, "2", &second), kPkgOk);
    EXPECT_EQ(PKG_FindTrackById(description, 1, "3", &second), kPkgNoSuchId);
    // Looked up again because the failed search above was handed the same variable.
    ASSERT_EQ(PKG_FindTrackById(description, 1, "2", &second), kPkgOk);
    PkgTrackAudioInfo info;
    ASSERT_EQ(PKG_GetTrackAudioInfo(blocks, first, &info), kPkgOk);
    EXPECT_EQ(info.codec, 0u);
    EXPECT_EQ(info.samplingFrequency, 44100u);
    EXPECT_EQ(info.channels, 2u);
    EXPECT_EQ(info.bitsPerSample, 16u);
    EXPECT_EQ(info.duration, 465);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info.isrc), 12), "JPABC1234567");
    EXPECT_EQ(info.dataOffset, p.AudioOffset(0));
    EXPECT_EQ(info.dataLength, p.tracks[0].audio.size());
    ASSERT_EQ(PKG_GetTrackAudioInfo(blocks, second, &info), kPkgOk);
    EXPECT_EQ(info.codec, 10u);
    // info still held the first track's ISRC before this call, so the zeros also show that an ISRC
    // of the wrong length clears the field and does not leave the old one.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info.isrc), 12), std::string(12, '\0')); // 11 characters

    ASSERT_EQ(PKG_OpenBlockData(blocks, first), kPkgOk);
    std::vector<uint8_t> data;
    // The end of the data is not an error: the call still returns kPkgOk, with a count of 0, and
    // the loop relies on that.
    for (;;) {
        uint8_t piece[333];
        uint32_t got = 0;
        ASSERT_EQ(PKG_ReadBlockData(blocks, first, sizeof piece, piece, &got), kPkgOk);
        if (got == 0)
            break;
        data.insert(data.end(), piece, piece + got);
    }
    EXPECT_EQ(data, p.tracks[0].audio);
    EXPECT_EQ(PKG_CloseBlockData(blocks), kPkgOk);

    // The data of a package in memory is also seen where it lies; a file's is only read.
    ASSERT_EQ(PKG_OpenBlockData(blocks, first), kPkgOk);
    const uint8_t* view = nullptr;
    uint32_t viewed = 0;
    if (blocks->source == CarfPackage::Source::Memory) {
        std::vector<uint8_t> seen;
        for (;;) {
            ASSERT_EQ(PKG_ViewBlockData(blocks, 333, &view, &viewed), kPkgOk);
            if (viewed == 0)
                break;
            EXPECT_LE(viewed, 333u);
            seen.insert(seen.end(), view, view + viewed);
        }
        // At the end the view pointer is null as well as the count 0, so no stale pointer into the
        // package remains.
        EXPECT_EQ(view, nullptr);
        EXPECT_EQ(seen, p.tracks[0].audio);
    } else {
        EXPECT_EQ(PKG_ViewBlockData(blocks, 333, &view, &viewed), kPkgNoSource);
        // These four bytes must be the first of the track, which shows that the refused view did
        // not move the read position.
        uint8_t head[4];
        uint32_t got = 0;
        ASSERT_EQ(PKG_ReadBlockData(blocks, first, sizeof head, head, &got), kPkgOk);
        EXPECT_TRUE(got == 4 && std::equal(head, head + 4, p.tracks[0].audio.begin())); // nothing was taken
    }
    EXPECT_EQ(PKG_CloseBlockData(blocks), kPkgOk);

    PkgTrackTextRequest request;
    // The name buffer is deliberately too small for "First", so that the text is cut.
    char name[3], genre[10];
    request.slots[0] = {name, sizeof name, 0};
    request.slots[2 * 11] = {genre, sizeof genre, 0};
    ASSERT_EQ(PKG_GetTrackTextSizes(blocks, first, &request), kPkgOk);
    // The same field has two meanings: after PKG_GetTrackTextSizes it is the full length, here 5,
    // and after PKG_GetTrackTexts the number of bytes delivered, here 3. The buffer has no room
    // for a terminator, so the texts are compared by length.
    EXPECT_EQ(request.slots[0].length, 5u);
    ASSERT_EQ(PKG_GetTrackTexts(blocks, first, &request), kPkgOk);
    EXPECT_EQ(request.slots[0].length, 3u);
    EXPECT_EQ(std::string(name, 3), "Fir");
    EXPECT_EQ(std::string(genre, request.slots[22].length), "Folk");
    // The same number that DeclaredEncodings expects for Shift_JIS.
    EXPECT_EQ(request.charset, 2);

    // Only the package part of the ID is changed, so the refusal must come from there and not from
    // an unknown block.
    PkgEntryId foreign = first;
    foreign.packageId[0] = 1;
    EXPECT_EQ(PKG_GetTrackAudioInfo(blocks, foreign, &info), kPkgBadReference);
}

TEST(PackageReader, TracksFromMemory)
{
    const TestPackage p = TwoTracks();
    const std::vector<uint8_t> bytes = p.Bytes();
    // Declared after the bytes and therefore closed before they are freed, since the views point
    // straight into them.
    Opened o;
    ASSERT_EQ(PKG_OpenDescriptionMemory(uint32_t(bytes.size()), bytes.data(), &o.description), kPkgOk);
    ASSERT_EQ(PKG_OpenBlocksMemory(uint32_t(bytes.size()), bytes.data(), o.description, &o.blocks), kPkgOk);
    ExpectTwoTracks(o.description, o.blocks, p);
}

TEST(PackageReader, TracksFromAFileAndRefusals)
{
    test_support::TempFolder folder("card-package");
    platform::drives::MapDirectoryDrive('P', folder.path());
    const TestPackage p = TwoTracks();
    const std::vector<uint8_t> packageBytes = p.Bytes();
    fat_test::WriteWholeFile(folder.File("title.sdi"), std::string(packageBytes.begin(), packageBytes.end()));
    {
        Opened o;
        ASSERT_EQ(PKG_OpenDescriptionFile("P:\\title.sdi", &o.description), kPkgOk);
        ASSERT_EQ(PKG_OpenBlocksFile("P:\\title.sdi", o.description, &o.blocks), kPkgOk);
        ExpectTwoTracks(o.description, o.blocks, p);
    }
    {
        // A missing file still hands out its object; texts through it are refused.
        Opened o;
        EXPECT_EQ(PKG_OpenDescriptionFile("P:\\missing.sdi", &o.description), kPkgCannotOpen);
        ASSERT_NE(o.description, nullptr);
        EXPECT_EQ(o.description->opened, 0u);
        const std::vector<uint8_t> bytes = p.Bytes();
        ASSERT_EQ(PKG_OpenBlocksMemory(uint32_t(bytes.size()), bytes.data(), o.description, &o.blocks), kPkgOk);
        PkgTrackTextRequest request;
        EXPECT_EQ(PKG_GetTrackTexts(o.blocks, PkgEntryId{}, &request), kPkgNoDescription);
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t description;
    };
    std::vector<uint8_t> notCarf = p.Bytes();
    notCarf[0] = 'c';
    std::vector<uint8_t> cut = p.Bytes();
    cut.resize(cut.size() - 1);
    TestPackage utf8 = TwoTracks();
    utf8.encoding = "UTF-8";
    TestPackage marked = TwoTracks();
    // The marked reference is put on the second track, so the first has already been accepted when
    // the refusal comes; the counts at the end of this test depend on that.
    marked.tracks[1].audioCelOverride = "?ab";
    const Case cases[] = {
        {"lower-case magic", notCarf, kPkgDamaged},
        {"description one byte short", cut, kPkgDamaged},
        {"UTF-8 declared", utf8.Bytes(), kPkgBadDescription},
        {"a reference that begins with ?", marked.Bytes(), kPkgBadReference},
    };
    for (const Case& c : cases) {
        Opened o;
        EXPECT_EQ(PKG_OpenDescriptionMemory(uint32_t(c.bytes.size()), c.bytes.data(), &o.description), c.description)
            << c.what;
        // Even a refused description hands out an object, which the caller has to close; Opened
        // does so here.
        ASSERT_NE(o.description, nullptr);
    }
    Opened o;
    const std::vector<uint8_t> markedBytes = marked.Bytes();
    ASSERT_EQ(PKG_OpenDescriptionMemory(uint32_t(markedBytes.size()), markedBytes.data(), &o.description),
              kPkgBadReference);
    EXPECT_EQ(o.description->trackIds.size(), 2u); // the refused track's ID is listed
    EXPECT_EQ(o.description->tracks.size(), 1u);   // but not the track
    platform::drives::UnmapDrive('P');
}

// The plug-in keeps one parser for its descriptions: a refused description between two good ones, and
// the release at the device layer's close, leave each later one read as itself.
TEST(PackageReader, EachDescriptionReadsAsItselfThroughTheKeptParser)
{
    // Builds the usual two tracks with a name and raw attribute text of the caller's choice. The
    // text goes in as given, so "UNQUOTED=1 <" is enough to make the description ill-formed.
    auto named = [](const char* name, const char* extraMetadata) {
        TestPackage p = TwoTracks();
        p.tracks[0].name = name;
        p.tracks[0].extraMetadata = extraMetadata;
        return p.Bytes();
    };
    const struct Step {
        const char* what;
        std::vector<uint8_t> bytes;
        bool shutDownFirst;
        uint32_t result;
        const char* firstName;
    } steps[] = {
        {"a good description", named("Alpha", ""), false, kPkgOk, "Alpha"},
        {"one that is not well-formed", named("Broken", "UNQUOTED=1 <"), false, kPkgBadDescription, nullptr},
        {"a good one after it", named("Gamma", "GENRE=\"Jazz\""), false, kPkgOk, "Gamma"},
        {"a good one after the parser was let go", named("Delta", ""), true, kPkgOk, "Delta"},
    };
    // The order of the steps is part of the test: each one meets the parser in the state the step
    // before left it in.
    for (const Step& step : steps) {
        if (step.shutDownFirst) {
            // No call sets the parser up again afterwards, so the next open must manage that by
            // itself.
            EXPECT_EQ(PKG_ShutdownParser(), kPkgOk) << step.what;
        }
        Opened o;
        ASSERT_EQ(PKG_OpenDescriptionMemory(uint32_t(step.bytes.size()), step.bytes.data(), &o.description),
                  step.result)
            << step.what;
        if (step.firstName == nullptr)
            continue;
        ASSERT_EQ(o.description->tracks.size(), 2u) << step.what;
        EXPECT_EQ(o.description->tracks[0].texts[0], step.firstName) << step.what;
        // The second track is the same in every step, so this shows that the description was read
        // through to its last track.
        EXPECT_EQ(o.description->tracks[1].texts[0], "Second") << step.what;
    }
}

TEST(PackageReader, CelReferences)
{
    // A reference is hex digits for the package, "?", then digits for the block; without "?" all
    // of it is the block. The digits are aligned to the right, so "abc" ends in the bytes 0A BC. A
    // "?" at the very start is refused. 65 digits are one more than the 64 that fill bytes 0 to
    // 31: the result is still kPkgOk, but the bytes checked stay zero, even those of the block
    // after the "?".
    struct Case {
        std::string text;
        uint32_t result;
        uint8_t package31, block30, block31;
    } cases[] = {
        {"?", kPkgBadReference, 0, 0, 0},
        {"?ab", kPkgBadReference, 0, 0, 0},
        {"", kPkgOk, 0, 0, 0},
        {"abc", kPkgOk, 0, 0x0A, 0xBC},
        {"12?ab", kPkgOk, 0x12, 0, 0xAB},
        {std::string(65, '1') + "?ab", kPkgOk, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PkgEntryId id;
        // A leftover value that every case, the refused ones included, must have cleared.
        id.blockId[0] = 9;
        EXPECT_EQ(PKG_ParseCelReference(c.text.c_str(), uint32_t(c.text.size()), &id), c.result) << c.text;
        EXPECT_EQ(id.packageId[31], c.package31) << c.text;
        EXPECT_EQ(id.blockId[30], c.block30) << c.text;
        EXPECT_EQ(id.blockId[31], c.block31) << c.text;
        EXPECT_EQ(id.blockId[0], 0) << c.text;
    }
}

TEST(PackageReader, DeclaredEncodings)
{
    // The result 0 means the declaration is not accepted. Single quotes, spaces around "=" and
    // lower-case names are all allowed, and a declaration without an encoding counts like
    // ISO646-US. A missing "=" or an unclosed quote gives 0, even when the name itself is a known
    // one.
    struct Case {
        const char* declaration;
        uint32_t charset;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding = 'Shift_JIS'?>", 2},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 3},
        {"<?xml version=\"1.0\" encoding=\"iso646-us\"?>", 1},
        {"<?xml version=\"1.0\"?>", 1},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0},
        {"<?xml version=\"1.0\" encoding \"UTF-8\"?>", 0},
        {"<?xml version=\"1.0\" encoding=\"shift_jis", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescriptionCharset(reinterpret_cast<const uint8_t*>(c.declaration), std::strlen(c.declaration)),
                  c.charset)
            << c.declaration;
}

} // namespace
} // namespace cardplug_test
