// The C entry points: block sizes, the converter's rate pairs, header reading and the list entry.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "codecs/mp3/mp3_dec_if.h"
#include "codecs/mp3/mp3_decoder_interface.h"
#include "tests/codecs/mp3/frames.h"
#include "tests/codecs/mp3/mp3_test_util.h"

namespace {

using mp3::Mp3DecoderInterface;

// The size is in bytes of 16-bit samples: 1152 samples * 2 channels * 2 bytes = 4608 for version
// 1, layer 3. Version 2 has 576 samples and so half of that, and mono halves it as well.
TEST(Mp3DecIf, BlockSizeFollowsVersionLayerAndChannels)
{
    struct Case {
        int version, layer, channels, bytes;
    };
    for (const Case& c : {Case{1, 3, 2, 4608}, Case{2, 3, 2, 2304}, Case{1, 2, 1, 1152}, Case{1, 3, 1, 2304}}) {
        Mp3DecoderInterface dec;
        ASSERT_EQ(dec.Open(), 1);
        EXPECT_EQ(dec.Start(c.version, c.layer, c.channels), 1);
        EXPECT_EQ(dec.BlockSize(), c.bytes) << c.version << "/" << c.layer << "/" << c.channels;
    }
}

// A refused pair leaves -1 as the converter code, while equal rates are accepted with code 0. The
// output has two channels in all four cases, even after a refusal.
TEST(Mp3DecIf, ResampledStartAcceptsOnlyTheConvertersPairs)
{
    struct Case {
        int in, out, result, code;
    };
    for (const Case& c : {Case{22050, 32000, 1, 12}, Case{44100, 44100, 1, 0}, Case{44100, 48000, -1, -1},
                          Case{16000, 32000, 1, 112}}) {
        Mp3DecoderInterface dec;
        ASSERT_EQ(dec.Open(), 1);
        EXPECT_EQ(dec.StartResampled(2, 3, 2, c.in, c.out), c.result) << c.in << "->" << c.out;
        EXPECT_EQ(dec.ConverterCode(), c.code);
        EXPECT_EQ(dec.OutputChannels(), 2);
    }
}

TEST(Mp3DecIf, StartWithoutOpenFails)
{
    Mp3DecoderInterface dec;
    EXPECT_LT(dec.Start(1, 3, 2), 0);
}

// Two bytes are enough for this call. Against 0xFB, 0xF3 clears the version bit and gives version
// 2, and 0xFD carries the bits of layer 2. 0xE3 lacks the last of the twelve sync bits, so no
// header is found.
TEST(Mp3DecIf, ParseHeaderReadsVersionAndLayerFromTheSyncWord)
{
    struct Case {
        uint8_t b1;
        int found, version, layer;
    };
    for (const Case& c : {Case{0xFB, 1, 1, 3}, Case{0xF3, 1, 2, 3}, Case{0xFD, 1, 1, 2}, Case{0xE3, 0, 0, 0}}) {
        const uint8_t bytes[2] = {0xFF, c.b1};
        int version = 0;
        int layer = 0;
        EXPECT_EQ(Mp3DecIfParseHeader(bytes, &version, &layer), c.found) << int(c.b1);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(layer, c.layer);
    }
}

// These functions take no handle, so the calls here depend on each other: open, start, decode,
// then end and close to leave nothing running for other tests.
TEST(Mp3DecIf, DecodeWritesTheBytesOfPcmAndRefusesWhatWouldNotFit)
{
    ASSERT_EQ(Mp3DecIfOpen(), 1);
    ASSERT_EQ(Mp3DecIfStart(1, 3, 2), 1);
    const std::vector<uint8_t> frames = mp3test::Repeat(mp3test::SilentMpeg1Frame(), 3);
    // Filled with 1 so that a zero in the first sample shows that silence was really written.
    std::vector<int16_t> pcm(3 * 2304, 1);
    int bytes = -1;
    EXPECT_EQ(Mp3DecIfDecode(frames.data(), static_cast<int>(frames.size()), pcm.data(), 3 * 4608, &bytes), 0);
    EXPECT_EQ(bytes, 3 * 4608);
    EXPECT_EQ(pcm[0], 0);
    // One 16-bit sample less than three blocks is refused as a whole, and the byte count goes back
    // to 0.
    EXPECT_EQ(Mp3DecIfDecode(frames.data(), static_cast<int>(frames.size()), pcm.data(), 3 * 4608 - 2, &bytes), -1);
    EXPECT_EQ(bytes, 0);
    // One byte less input cuts the third frame short, which refuses the buffer although two whole
    // frames come before it.
    EXPECT_EQ(Mp3DecIfDecode(frames.data(), static_cast<int>(frames.size()) - 1, pcm.data(), 3 * 4608, &bytes), -1);
    Mp3DecIfEnd();
    Mp3DecIfClose();
}

// A list of `slots` entries over one block, as the units keep them.
struct Lists {
    // Both lists get the same number of entries, and the capacities are bytes for each entry.
    Lists(uint32_t slots, uint32_t inCapacity, uint32_t outCapacity) : in(slots, inCapacity), out(slots, outCapacity) {}
    // Fills the next free entry without any check, so the list needs a free slot and the frames
    // must fit the entry's capacity.
    void Add(const std::vector<uint8_t>& frames)
    {
        AspFrameEntry& e = in[in->count++];
        std::memcpy(e.data, frames.data(), frames.size());
        e.length = static_cast<uint32_t>(frames.size());
    }
    AspFrameListBuffer in;
    AspFrameListBuffer out;
};

// Opens the decoder but does not start it, because each test picks the kind of start it needs.
class DecodeList : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(dec.Open(), 1);
        dec.Library().SetDiagnostics(mp3test::Quiet());
    }
    Mp3DecoderInterface dec;
};

TEST_F(DecodeList, EmptyListGivesDoneAndNoOutput)
{
    dec.Start(1, 3, 2);
    Lists l(4, 512, 4608);
    EXPECT_EQ(dec.DecodeList(l.in.get(), l.out.get()), kAspFrameListDone);
    EXPECT_EQ(l.out->count, 0u);
}

// As many entries as both lists can take still works. With room for one output entry and two
// inputs the call gives up, and it sets the output list's capacity to 0 too, so a caller must
// restore that before using the list again.
TEST_F(DecodeList, CountAboveACapacityIsTooSmallAndClearsTheOutputList)
{
    dec.Start(1, 3, 2);
    Lists l(2, 512, 4608);
    l.Add(mp3test::SilentMpeg1Frame());
    l.Add(mp3test::SilentMpeg1Frame());
    EXPECT_EQ(dec.DecodeList(l.in.get(), l.out.get()), kAspFrameListDone);  // equal to both capacities
    EXPECT_EQ(l.out->count, 2u);
    l.out->capacity = 1;
    EXPECT_EQ(dec.DecodeList(l.in.get(), l.out.get()), kAspFrameListTooSmall);
    EXPECT_EQ(l.out->capacity, 0u);
    EXPECT_EQ(l.out->count, 0u);
}

// The cases spoil the second entry or what it needs, while the first stays valid. The output count
// must still be 0, so a block already decoded from the first entry is not reported.
TEST_F(DecodeList, UnfitEntriesEndTheCallWithError)
{
    struct Case {
        const char* what;
        std::function<void(Lists&)> spoil;
    };
    const std::vector<Case> cases = {
        {"length above capacity", [](Lists& l) { l.in[1].length = l.in[1].capacity + 1; }},
        {"null data", [](Lists& l) { l.in[1].data = nullptr; }},
        {"frame cut short", [](Lists& l) { l.in[1].length -= 1; }},
        {"output entry too small", [](Lists& l) { l.out[1].capacity = 4607; }},
        {"no output entry left", [](Lists& l) {
             // Two frames in the second entry need a third output entry.
             std::vector<uint8_t> two = mp3test::Repeat(mp3test::SilentMpeg1Frame(), 2);
             // Two frames are 834 bytes, which is why the input entries here hold 1024 bytes
             // instead of 512.
             std::memcpy(l.in[1].data, two.data(), two.size());
             l.in[1].length = static_cast<uint32_t>(two.size());
         }},
    };
    for (const Case& c : cases) {
        dec.Start(1, 3, 2);
        Lists l(2, 1024, 4608);
        l.Add(mp3test::SilentMpeg1Frame());
        l.Add(mp3test::SilentMpeg1Frame());
        // Runs after both entries are filled, since Add would overwrite a changed length.
        c.spoil(l);
        EXPECT_EQ(dec.DecodeList(l.in.get(), l.out.get()), kAspFrameListError) << c.what;
        EXPECT_EQ(l.out->count, 0u) << c.what;
        EXPECT_EQ(l.out->capacity, 0u) << c.what;
        // Ends the stream so that the next case starts afresh on the same open decoder.
        dec.End();
    }
}

TEST_F(DecodeList, EntryOfMoreThan64FramesIsUnfit)
{
    dec.Start(2, 3, 1);
    Lists l(1, 208 * 65, 64 * 2304);
    // 65 frames of 208 bytes make 13520 bytes, exactly the capacity of the entry, so its length is
    // in order.
    l.Add(mp3test::Repeat(mp3test::SilentMpeg2Frame(true), 65));
    EXPECT_EQ(dec.DecodeList(l.in.get(), l.out.get()), kAspFrameListError);
}

// Data missing at the start of a stream is not an error: the list is done, but the frame takes up
// no output entry.
TEST_F(DecodeList, FrameWithoutItsMainDataYieldsNoBlock)
{
    dec.Start(1, 3, 2);
    Lists l(2, 512, 4608);
    l.Add(mp3test::SilentMpeg1Frame(100));
    EXPECT_EQ(dec.DecodeList(l.in.get(), l.out.get()), kAspFrameListDone);
    EXPECT_EQ(l.out->count, 0u);
}

TEST_F(DecodeList, MonoOutputIsWidenedToBothChannels)
{
    ASSERT_EQ(dec.StartResampled(2, 3, 1, 22050, 22050), 1);
    Lists l(1, 512, 4608);
    l.Add(mp3test::SilentMpeg2Frame(true));
    std::memset(l.out[0].data, 0x55, l.out[0].capacity);
    EXPECT_EQ(dec.DecodeList(l.in.get(), l.out.get()), kAspFrameListDone);
    ASSERT_EQ(l.out->count, 1u);
    // A mono frame of this kind has 576 samples or 1152 bytes, and writing them to both channels
    // doubles that to 2304.
    EXPECT_EQ(l.out[0].length, 2304u);
    // Four bytes are one stereo pair, so the two bytes at i are the left sample and those at i + 2
    // the right one.
    for (uint32_t i = 0; i < 2304; i += 4)
        EXPECT_EQ(std::memcmp(l.out[0].data + i, l.out[0].data + i + 2, 2), 0);
}

TEST_F(DecodeList, ConvertedBlocksFollowTheRateRatio)
{
    ASSERT_EQ(dec.StartResampled(2, 3, 2, 22050, 32000), 1);
    Lists l(8, 512, 4096);
    for (int i = 0; i < 8; ++i)
        l.Add(mp3test::SilentMpeg2Frame(false));
    EXPECT_EQ(dec.DecodeList(l.in.get(), l.out.get()), kAspFrameListDone);
    ASSERT_EQ(l.out->count, 8u);
    uint32_t total = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(l.out[i].length % 4, 0u);
        total += l.out[i].length / 4;
    }
    // One block becomes 576 * 32000 / 22050, about 835.9 frames, so block lengths need not be
    // equal and the sum is compared instead. Eight blocks give about 6687.3, with two frames
    // allowed for rounding.
    EXPECT_NEAR(double(total), 8 * 576 * 32000.0 / 22050.0, 2.0);
}

// The format is unknown until a frame arrives. An empty list before that must neither fail nor
// spoil the later start, after which the MPEG-2 stereo frame sets 576 * 2 * 2 = 2304 bytes.
TEST_F(DecodeList, AutomaticStartTakesTheBlockSizeFromTheFirstFrame)
{
    dec.StartAuto(2);
    Lists empty(1, 512, 4608);
    EXPECT_EQ(dec.DecodeList(empty.in.get(), empty.out.get()), kAspFrameListDone);  // nothing to read yet
    Lists l(1, 512, 4608);
    l.Add(mp3test::SilentMpeg2Frame(false));
    EXPECT_EQ(dec.DecodeList(l.in.get(), l.out.get()), kAspFrameListDone);
    EXPECT_EQ(dec.BlockSize(), 2304);
    EXPECT_EQ(l.out->count, 1u);
}

// Values are cut towards zero, so -0.7 gives 0 where rounding would give -1. Large values must be
// limited before the cast, as converting a float outside the target's range is undefined in C++.
TEST(ClampConverted, SaturatesAndTruncates)
{
    EXPECT_EQ(mp3::ClampConverted(32767.9f), 32767);
    EXPECT_EQ(mp3::ClampConverted(-32768.5f), -32768);
    EXPECT_EQ(mp3::ClampConverted(-0.7f), 0);
    EXPECT_EQ(mp3::ClampConverted(1e9f), 32767);
}

}  // namespace
