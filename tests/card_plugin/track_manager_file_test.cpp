// The track manager: new-card entries, unit and time formulas, picture references, chain order and
// the position-to-offset mapping.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "big_endian.h"
#include "card/plugin/sdaudio/playlist_manager_file.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"
#include "card/plugin/sdaudio/track_manager_file.h"
#include "tests/card_plugin/card_builder.h"

namespace sdaudio {
namespace {

// Checks the functions that build, lay out and walk a track manager, on images held in memory and
// against expected values written beside the calls. The formula tests need no image. The tests on
// part chains share ChainFixture, where the playlist manager's index names the parts and marks
// which one starts a track, while the next links in the track manager's entries give the order of
// a track's parts. CheckTrackManager joins the two: it follows the links, refuses damage, and
// rewrites the index in place. Position lookup and part listing then start from an index position,
// not from a part number.
TEST(TrackManagerFile, NewCardEntriesHoldOnlyTheirConstants)
{
    std::vector<uint8_t> image(kTkmImageSize);
    InitNewTrackManager(image.data());
    for (unsigned n : {1u, 2u, 999u}) {
        // The vector starts as zeros, so the comparison over the whole entry also proves that
        // every byte outside the constants set below is zero.
        std::vector<uint8_t> expected(kTkmEntrySize);
        std::memcpy(&expected[0], "A4", 2);
        be::Store16(&expected[2], uint16_t(n));
        be::Store16(&expected[4], 5);
        be::Store32(&expected[8], 1024);
        be::Store32(&expected[40], 512);
        be::Store16(&expected[54], 1);
        std::memcpy(&expected[512], "A5", 2);
        EXPECT_EQ(0, std::memcmp(TrackEntry(image.data(), n), expected.data(), kTkmEntrySize)) << "entry " << n;
    }
    // 0 means that no entry is written, which works as an answer because part numbers start at 1.
    // The constants of a new entry don't count as writing it.
    EXPECT_EQ(HighestWrittenEntry(image.data()), 0u);
    be::Store16(TrackEntry(image.data(), 7) + tkm::kKind, kDeletedPart);
    EXPECT_EQ(HighestWrittenEntry(image.data()), 7u) << "a deleted part is still written";
}

TEST(TrackManagerFile, FramesPerSecondAndUnitSizeFollowTheCodingTable)
{
    struct Row {
        unsigned coding;
        uint32_t hz;
        unsigned fps;
        unsigned unitFrames2000;
    };
    // The AAC figures fit no single rounding of hz / 1024: to the nearest would give 23 for 24,000
    // Hz (23.44) and 31 for 32,000 Hz (31.25), while rounding up would give 44 for 44,100 Hz
    // (43.07). An unsupported rate, or a coding that is neither of the two, gives 0, and a unit of
    // 0 frames follows from it.
    const Row rows[] = {
        {kCodingAac, 16000, 16, 32}, {kCodingAac, 22050, 22, 44}, {kCodingAac, 24000, 24, 48},
        {kCodingAac, 32000, 32, 64}, {kCodingAac, 44100, 43, 86}, {kCodingAac, 48000, 47, 94},
        {kCodingMpeg, 16000, 28, 56}, {kCodingMpeg, 22050, 38, 76}, {kCodingMpeg, 24000, 42, 84},
        {kCodingMpeg, 32000, 28, 56}, {kCodingMpeg, 44100, 38, 76}, {kCodingMpeg, 48000, 42, 84},
        {kCodingAac, 11025, 0, 0},   {2, 44100, 0, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(FramesPerSecond(r.coding, r.hz), r.fps) << r.coding << " " << r.hz;
        EXPECT_EQ(FramesPerUnit(2000, r.fps), r.unitFrames2000) << r.coding << " " << r.hz;
    }
    // 1,500 ms at 43 frames per second is 64.5 frames; the half frame is dropped.
    EXPECT_EQ(FramesPerUnit(1500, 43), 64u);
    EXPECT_EQ(UnitDurationFor(255), 1500u);
    EXPECT_EQ(UnitDurationFor(128), 2000u);
    EXPECT_EQ(SamplesPerFrame(1), 1152u);
    EXPECT_EQ(SamplesPerFrame(2), 576u);
    EXPECT_EQ(SamplesPerFrame(0), 1024u);
    EXPECT_EQ(SamplingFrequencyCode(22050), 4);
    EXPECT_EQ(SamplingFrequencyOfCode(5), 16000u);
}

TEST(TrackManagerFile, PartLayoutSplitsEvery252UnitsAndTimesTheParts)
{
    struct Case {
        const char* what;
        uint64_t frames;
        unsigned f;
        unsigned samples;
        uint32_t hz;
        std::vector<PartLayout> parts; // units, time, first-unit frames, last-unit frames
    };
    // A full part of 252 units of 86 frames is 21,672 frames. The 64-bit type matters in the time
    // formula below: 21,768 * 1024 * 1000 is about 22 billion, far over 32 bits.
    const uint64_t fullPart = 252 * 86;
    // The first part carries the time of the whole track, later parts only their own: 300 units
    // give 599,074 ms in the first and 95,851 ms for the 48 units of the second. A part of a
    // single unit puts its frames in the first-unit count and leaves the last-unit count 0, even
    // when the unit is full. With 86 + 10 frames left over, the last part has 2 units, of 86 and
    // 10 frames. The fifth value of a row is not compared.
    const Case cases[] = {
        {"300 units of 86 frames, AAC 44.1 kHz", 300 * 86, 86, 1024, 44100,
         {{252, uint32_t(300 * 86 * 1024 * 1000ull / 44100), 86, 86, 0},
          {48, uint32_t(48 * 86 * 1024 * 1000ull / 44100), 86, 86, 0}}},
        {"final unit part-filled", fullPart + 86 + 10, 86, 1024, 44100,
         {{252, uint32_t((fullPart + 96) * 1024 * 1000 / 44100), 86, 86, 0},
          {2, uint32_t(96 * 1024 * 1000ull / 44100), 86, 10, 0}}},
        {"one unit in the last part", 10, 86, 1024, 44100, {{1, uint32_t(10 * 1024 * 1000ull / 44100), 10, 0, 0}}},
        {"exact multiple of f in one unit", 86, 86, 1024, 44100, {{1, uint32_t(86 * 1024 * 1000ull / 44100), 86, 0, 0}}},
        {"MPEG-1 at 48 kHz", 84 * 3, 84, 1152, 48000, {{3, 84 * 3 * 1152 * 1000 / 48000, 84, 84, 0}}},
    };
    for (const Case& c : cases) {
        PartLayout out[4];
        // The count has to match before the loop reads the results, or it would compare layouts
        // that were not filled in.
        ASSERT_EQ(LayoutParts(c.frames, c.f, c.samples, c.hz, out, 4), c.parts.size()) << c.what;
        for (size_t i = 0; i < c.parts.size(); ++i) {
            EXPECT_EQ(out[i].units, c.parts[i].units) << c.what << " part " << i;
            EXPECT_EQ(out[i].timeMs, c.parts[i].timeMs) << c.what << " part " << i;
            EXPECT_EQ(out[i].firstUnitFrames, c.parts[i].firstUnitFrames) << c.what << " part " << i;
            EXPECT_EQ(out[i].lastUnitFrames, c.parts[i].lastUnitFrames) << c.what << " part " << i;
        }
    }
    PartLayout out[1];
    // 0 stands for both refusals: a track without frames, and one whose parts don't fit the array.
    // Here 300 units need two parts and there is room for one.
    EXPECT_EQ(LayoutParts(0, 86, 1024, 44100, out, 1), 0u) << "no frames";
    EXPECT_EQ(LayoutParts(300 * 86, 86, 1024, 44100, out, 1), 0u) << "more parts than room";
}

TEST(TrackManagerFile, PictureReferenceWords)
{
    struct Case {
        uint32_t word;
        bool filled;
        PictureReference ref;
    };
    // The picture number is the upper half of the word and must lie in 1 to 999: 0x03E7 is 999 and
    // filled, while 0x03E8 (1000) and 0 are not, whatever the lower half holds. The lower half
    // packs the display values: 0x0F3F splits into 15 (bits 8 to 11), 0 (bits 6 and 7), 3 (bits 4
    // and 5) and 15 (bits 0 to 3).
    const Case cases[] = {
        {0x00010100, true, {1, 1, 0, 0, 0}},
        {0x03E70F3F, true, {999, 15, 0, 3, 15}},
        {0x000200C0, true, {2, 0, 3, 0, 0}},
        {0x03E80000, false, {}},
        {0x00000100, false, {}},
    };
    for (const Case& c : cases) {
        PictureReference ref;
        ASSERT_EQ(DecodePictureReference(c.word, &ref), c.filled) << std::hex << c.word;
        // An unfilled word has no reference to compare, and its row holds only defaults.
        if (!c.filled)
            continue;
        EXPECT_EQ(ref.number, c.ref.number);
        EXPECT_EQ(ref.display1, c.ref.display1);
        EXPECT_EQ(ref.display2, c.ref.display2);
        EXPECT_EQ(ref.display3, c.ref.display3);
        EXPECT_EQ(ref.display4, c.ref.display4);
        // Encoding has to give back the same word, so no bit used in these rows is lost or moved.
        EXPECT_EQ(EncodePictureReference(ref), c.word);
    }
}

// A card whose index lists the parts of a three-part track out of chain order.
struct ChainFixture {
    // Tests change card.plm and card.tkm directly to bring about the state they need.
    CardBuilder card;
    ChainFixture()
    {
        card.AddTrack({5}, 1000);
        // The chain 2, 9, 4 is deliberately not in ascending order, so code that sorted by part
        // number instead of following the links would be found out. The 6,000 is the track time
        // that bounds the position lookups.
        card.AddTrack({2, 9, 4}, 6000);
        card.PlmFile();
    }
    // Returns the first n index entries as raw words, part number and kind together, so they
    // compare directly with MakeIndexEntry values.
    std::vector<uint16_t> Index(int n) const
    {
        std::vector<uint16_t> v;
        for (int i = 0; i < n; ++i)
            v.push_back(IndexEntry(card.plm.data(), i));
        return v;
    }
};

TEST(TrackManagerFile, ChainOrderPutsEveryTracksPartsBehindItsFirstPart)
{
    ChainFixture fx;
    // Index: 5, 2, 9, 4 -> scramble to 2, 4, 5, 9.
    SetIndexEntry(fx.card.plm.data(), 0, MakeIndexEntry(2, kFirstPart));
    SetIndexEntry(fx.card.plm.data(), 1, MakeIndexEntry(4, kLastPart));
    SetIndexEntry(fx.card.plm.data(), 2, MakeIndexEntry(5, kOnlyPart));
    SetIndexEntry(fx.card.plm.data(), 3, MakeIndexEntry(9, kMiddlePart));
    // The check also repairs the order. Part 2 links to 9 and 9 to 4, so 9 moves up behind 2, 4
    // follows, and 5, a track of its own, comes last. Nine entries of 1,024 bytes are passed as
    // read because 9 is the highest part number in use.
    ASSERT_EQ(CheckTrackManager(fx.card.plm.data(), fx.card.tkm.data(), 9 * 1024), kSdOk);
    const std::vector<uint16_t> expected = {MakeIndexEntry(2, kFirstPart), MakeIndexEntry(9, kMiddlePart),
                                            MakeIndexEntry(4, kLastPart), MakeIndexEntry(5, kOnlyPart)};
    EXPECT_EQ(fx.Index(4), expected);
}

TEST(TrackManagerFile, ChecksRefuseDamagedTrackManagers)
{
    struct Case {
        const char* what;
        // Changes the built images just before the check.
        std::function<void(CardBuilder&)> damage;
        // Only this count shrinks in the short-file cases; the image in memory stays whole, so the
        // refusal must come from the count and not from the contents.
        size_t bytesRead;
        int expected;
    };
    // The intact row shows that the fixture passes by itself, so each refusal below it comes from
    // that row's own change.
    const Case cases[] = {
        {"intact", [](CardBuilder&) {}, 9 * 1024, kSdOk},
        {"empty file", [](CardBuilder&) {}, 0, kSdInvalidFile},
        {"shorter than the used entries", [](CardBuilder&) {}, 4 * 1024 - 1, kSdInvalidFile},
        {"next link to a free number", [](CardBuilder& c) { be::Store16(TrackEntry(c.tkm.data(), 9) + tkm::kNext, 7); },
         9 * 1024, kSdInvalidFile},
        {"next link of zero", [](CardBuilder& c) { be::Store16(TrackEntry(c.tkm.data(), 2) + tkm::kNext, 0); },
         9 * 1024, kSdInvalidFile},
        {"chain loops back", [](CardBuilder& c) { be::Store16(TrackEntry(c.tkm.data(), 9) + tkm::kNext, 9); },
         9 * 1024, kSdInvalidFile},
        {"chain takes another track's only part",
         [](CardBuilder& c) { be::Store16(TrackEntry(c.tkm.data(), 2) + tkm::kNext, 5); }, 9 * 1024, kSdInvalidFile},
        {"missing A4", [](CardBuilder& c) { TrackEntry(c.tkm.data(), 4)[0] = 0; }, 9 * 1024, kSdInvalidFile},
        {"missing A5", [](CardBuilder& c) { TrackEntry(c.tkm.data(), 5)[513] = 0; }, 9 * 1024, kSdInvalidFile},
        {"part number 0 in the index", [](CardBuilder& c) { SetIndexEntry(c.plm.data(), 0, MakeIndexEntry(0, kOnlyPart)); },
         9 * 1024, kSdInvalidFile},
    };
    for (const Case& c : cases) {
        // A new fixture per case keeps one row's damage, and any reordering by the check, out of
        // the next.
        ChainFixture fx;
        c.damage(fx.card);
        EXPECT_EQ(CheckTrackManager(fx.card.plm.data(), fx.card.tkm.data(), c.bytesRead), c.expected) << c.what;
    }
}

TEST(TrackManagerFile, PositionToOffsetWalksThePartsAndTheirTimeMaps)
{
    ChainFixture fx; // every part: 3 units of 1,000 bytes, 2,000 ms units, first unit at byte 0
    // Gives part 9 a start that differs from the other parts, so a lookup that ignored the first
    // unit's offset would answer 0 instead of 500 below.
    be::Store32(TrackEntry(fx.card.tkm.data(), 9) + tkm::kFirstUnitOffset, 500);
    struct Case {
        uint32_t time;
        bool found;
        unsigned part;
        uint32_t offset;
    };
    // The offset is that of the unit holding the time, not an interpolated byte: 5,999 / 2,000 is
    // unit 2, at byte 2,000. The track's end is exclusive, so 6,000 is not found.
    const Case cases[] = {
        {0, true, 2, 0},        {1999, true, 2, 0},     {2000, true, 2, 1000}, {5999, true, 2, 2000},
        {6000, false, 0, 0},    {5000, true, 2, 2000},
    };
    for (const Case& c : cases) {
        // Reset for every case, so that no answer is carried over from the previous one.
        unsigned part = 0;
        uint32_t offset = 0;
        ASSERT_EQ(PositionToOffset(fx.card.plm.data(), fx.card.tkm.data(), 1, c.time, &part, &offset), c.found)
            << c.time;
        if (c.found) {
            EXPECT_EQ(part, c.part) << c.time;
            EXPECT_EQ(offset, c.offset) << c.time;
        }
    }
    // A longer track time reaches into the later parts.
    be::Store32(TrackEntry(fx.card.tkm.data(), 2) + tkm::kTime, 18000);
    unsigned part = 0;
    uint32_t offset = 0;
    // The new time in entry 2 raises the track's limit without stretching part 2, whose three
    // units still end at 6,000 ms. So 6,000 is the first moment of part 9.
    ASSERT_TRUE(PositionToOffset(fx.card.plm.data(), fx.card.tkm.data(), 1, 6000, &part, &offset));
    EXPECT_EQ(part, 9u);
    EXPECT_EQ(offset, 500u);
    // Parts 2 and 9 take up 12,000 ms; the remaining 4,500 ms fall in unit 2 of part 4, at byte
    // 2,000.
    ASSERT_TRUE(PositionToOffset(fx.card.plm.data(), fx.card.tkm.data(), 1, 16500, &part, &offset));
    EXPECT_EQ(part, 4u);
    EXPECT_EQ(offset, 2000u);
    EXPECT_FALSE(PositionToOffset(fx.card.plm.data(), fx.card.tkm.data(), 1, 18000, &part, &offset));
}

TEST(TrackManagerFile, PartListAndCodingCheckFollowTheIndex)
{
    ChainFixture fx;
    uint16_t numbers[8];
    ASSERT_EQ(ListTrackParts(fx.card.plm.data(), 1, numbers, 8), 3);
    EXPECT_EQ(numbers[0], 2);
    EXPECT_EQ(numbers[1], 9);
    EXPECT_EQ(numbers[2], 4);
    // Index position 0 holds part 5, a track of one part. Positions 1 to 3 hold the second track,
    // so 4 is the first free one.
    EXPECT_EQ(ListTrackParts(fx.card.plm.data(), 0, numbers, 8), 1);
    EXPECT_EQ(ListTrackParts(fx.card.plm.data(), 4, numbers, 8), -1) << "a free entry is not a track";
    EXPECT_TRUE(CodingConsistent(fx.card.plm.data(), fx.card.tkm.data(), 1));
    // Only the last part of the chain is changed, so a check that looked at the first part or its
    // neighbour alone would miss it.
    TrackEntry(fx.card.tkm.data(), 4)[tkm::kCodingParameter] = 17;
    EXPECT_FALSE(CodingConsistent(fx.card.plm.data(), fx.card.tkm.data(), 1));
}

} // namespace
} // namespace sdaudio
