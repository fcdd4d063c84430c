// The entry points and the frame loop: accepted rates, the frame-list contract, sticky errors,
// frames with and without ADTS headers, the length check, channel layouts and output layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "aac_test_streams.h"
#include "tests/support/outside_tool.h"
#include "codecs/aac/decoder/aac_decoder.h"
#include "codecs/aac/decoder/aac_decoder_api.h"

namespace {

using codecs::aac::AacDecoder;
using Frames = std::vector<std::vector<uint8_t>>;

// Short streams made once for the whole suite: 0.3 s of tones in the layouts under test.
class AacInterfaceTest : public ::testing::Test {
protected:
    // Runs once before the first test. Without ffmpeg, or if an encode fails, the frame vectors
    // stay empty, and SetUp uses that as its signal.
    static void SetUpTestSuite()
    {
        if (!test_support::HaveTool("ffmpeg"))
            return;
        dir_ = new aactest::TempDir;
        auto make = [](const std::string& name, const std::string& layout, Frames* frames) {
            // The encoded files stay in the directory until the suite ends;
            // ThreeChannelStreamYieldsItsFrontPair reads three.aac again.
            const std::string path = dir_->File(name + ".aac");
            const std::string src = "sine=frequency=440:sample_rate=44100:duration=0.3," +
                                    std::string("aformat=channel_layouts=") + layout;
            if (aactest::EncodeAdts(src, 44100, "-b:a 128k", path))
                *frames = aactest::ReadAdtsFrames(path);
        };
        make("mono", "mono", &mono_);
        make("stereo", "stereo", &stereo_);
        make("three", "3.0", &three_);
        make("surround", "5.1", &surround_);
    }
    static void TearDownTestSuite()
    {
        // dir_ is still null when ffmpeg was not found, and deleting null does nothing.
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override
    {
        // The tests index stereo_ directly, so they must not run when it is empty.
        if (stereo_.empty())
            GTEST_SKIP() << "ffmpeg not installed";
    }
    // The free functions share one decoder, so it is closed after each test to keep state from
    // leaking into the next. This also runs when a test never called AacDecoderInit or has already
    // ended the decoder.
    void TearDown() override { AacDecoderEnd(); }

    // Fills an input list with frames (ADTS as made) and sizes an output list for them.
    static void Fill(AspFrameListBuffer& in, const Frames& frames, size_t first, uint32_t count)
    {
        // The caller must keep count within the list and the frames within the entry capacity, as
        // the copy checks neither.
        for (uint32_t i = 0; i < count; ++i) {
            const auto& f = frames[first + i];
            std::memcpy(in[i].data, f.data(), f.size());
            in[i].length = static_cast<uint32_t>(f.size());
        }
        in->count = count;
    }

    // A pointer, so that the directory is created only once ffmpeg is known to be there.
    static aactest::TempDir* dir_;
    static Frames mono_, stereo_, three_, surround_;
};

aactest::TempDir* AacInterfaceTest::dir_ = nullptr;
Frames AacInterfaceTest::mono_, AacInterfaceTest::stereo_, AacInterfaceTest::three_, AacInterfaceTest::surround_;

TEST_F(AacInterfaceTest, InitAcceptsTheSixRatesOfIndices3To8Only)
{
    // The refused rates lie on both sides of the accepted range, along with 0, which is no rate at
    // all.
    const struct {
        uint32_t rate;
        int expected;
    } cases[] = {{48000, 1}, {44100, 1}, {32000, 1}, {24000, 1}, {22050, 1}, {16000, 1},
                 {96000, 0}, {64000, 0}, {12000, 0}, {11025, 0}, {8000, 0},  {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(AacDecoderInit(c.rate, 16, 2), c.expected) << c.rate;
    EXPECT_EQ(AacLibInit(), 1);
}

TEST_F(AacInterfaceTest, RefusedRateLeavesTheRunningDecoderAsItWas)
{
    AacDecoder d;
    ASSERT_EQ(d.Init(44100, 16, 2), 1);
    std::vector<uint8_t> pcm(4096);
    uint32_t n = 0;
    ASSERT_TRUE(d.DecodeFrame(stereo_[0].data(), uint32_t(stereo_[0].size()), pcm.data(), 4096, &n));
    // 11025 Hz is a real AAC rate outside the accepted six. Init has to reject it before touching
    // any state.
    EXPECT_EQ(d.Init(11025, 16, 2), 0);
    EXPECT_TRUE(d.DecodeFrame(stereo_[1].data(), uint32_t(stereo_[1].size()), pcm.data(), 4096, &n));
    // One frame before the refused Init and one after it; had the refusal reset the decoder, the
    // count would be 1.
    EXPECT_EQ(d.FramesDecoded(), 2u);
}

TEST_F(AacInterfaceTest, FrameListContract)
{
    ASSERT_EQ(AacDecoderInit(44100, 16, 2), 1);
    AspFrameListBuffer in(4, 1536);
    // 4096 bytes is one full stereo frame: 1024 samples * 2 channels * 2 bytes.
    AspFrameListBuffer out(4, 4096);

    // Counts equal to both capacities are accepted.
    Fill(in, stereo_, 0, 4);
    EXPECT_EQ(AacDecodeFrames(in.get(), out.get()), 0);
    EXPECT_EQ(out->count, 4u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(out[i].length, 4096u);

    // One more than a capacity: 2, out.count untouched.
    in->count = 5;
    // An arbitrary marker: finding it again after the call proves that count was not written.
    out->count = 77;
    EXPECT_EQ(AacDecodeFrames(in.get(), out.get()), 2);
    EXPECT_EQ(out->count, 77u);
    // Here the input count fits its own list, and the output list with 3 entries is the one
    // exceeded.
    AspFrameListBuffer smallOut(3, 4096);
    in->count = 4;
    EXPECT_EQ(AacDecodeFrames(in.get(), smallOut.get()), 2);

    // An empty list.
    in->count = 0;
    EXPECT_EQ(AacDecodeFrames(in.get(), out.get()), 0);
    // out still held 77 from the refused call, so the 0 shows that an empty list does write the
    // count.
    EXPECT_EQ(out->count, 0u);
}

TEST_F(AacInterfaceTest, UnfitEntryStopsTheBatchAfterTheFramesBeforeIt)
{
    // Each case spoils entry 1 of three, leaving good entries on both sides: the one before must
    // be decoded and the one after must not be reached.
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*spoil)(AspFrameListBuffer& in, AspFrameListBuffer& out);
    } cases[] = {
        {"length above capacity", [](AspFrameListBuffer& in, AspFrameListBuffer&) { in[1].length = in[1].capacity + 1; }},
        {"length below 4", [](AspFrameListBuffer& in, AspFrameListBuffer&) { in[1].length = 3; }},
        {"input without data", [](AspFrameListBuffer& in, AspFrameListBuffer&) { in[1].data = nullptr; }},
        {"output without data", [](AspFrameListBuffer&, AspFrameListBuffer& out) { out[1].data = nullptr; }},
        {"output too small", [](AspFrameListBuffer&, AspFrameListBuffer& out) { out[1].capacity = 4095; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Init per case, since an error in one batch would otherwise carry over into the
        // next.
        ASSERT_EQ(AacDecoderInit(44100, 16, 2), 1);
        AspFrameListBuffer in(3, 1536);
        AspFrameListBuffer out(3, 4096);
        Fill(in, stereo_, 0, 3);
        // Has to come after Fill, which sets the lengths and copies through the data pointers.
        c.spoil(in, out);
        // 1 means the batch stopped at an entry, unlike 2, which refuses the whole list; out.count
        // then tells how many frames were finished.
        EXPECT_EQ(AacDecodeFrames(in.get(), out.get()), 1);
        EXPECT_EQ(out->count, 1u);
        EXPECT_EQ(out[0].length, 4096u);
    }
}

TEST_F(AacInterfaceTest, SingleFrameEntryDecodesIntoAFullFrameBuffer)
{
    ASSERT_EQ(AacDecoderInit(44100, 16, 2), 1);
    std::vector<uint8_t> pcm(4096);
    uint32_t n = 0;
    // This entry takes no output capacity, so the caller must supply room for a whole frame, 4096
    // bytes here.
    EXPECT_EQ(AacDecodeFrame(stereo_[0].data(), uint32_t(stereo_[0].size()), pcm.data(), &n), 1);
    EXPECT_EQ(n, 4096u);
    EXPECT_EQ(AacDecodeFrame(stereo_[1].data(), uint32_t(stereo_[1].size()), nullptr, &n), 0);
    EXPECT_EQ(AacDecodeFrame(nullptr, 100, pcm.data(), &n), 0);
    // n was 4096 after the good call, so 0 shows that a refused call does not leave the old size
    // behind.
    EXPECT_EQ(n, 0u);
}

TEST_F(AacInterfaceTest, AfterEndEveryFrameFails)
{
    ASSERT_EQ(AacDecoderInit(44100, 16, 2), 1);
    EXPECT_EQ(AacDecoderEnd(), 1);
    AspFrameListBuffer in(1, 1536);
    AspFrameListBuffer out(1, 4096);
    Fill(in, stereo_, 0, 1);
    // The list itself is well formed, so the result is 1 with no frames done, as for a bad first
    // entry, and not 2.
    EXPECT_EQ(AacDecodeFrames(in.get(), out.get()), 1);
    EXPECT_EQ(out->count, 0u);
}

TEST_F(AacInterfaceTest, FrameMustEndInItsLastByteAndErrorsStayUntilInit)
{
    AacDecoder d;
    std::vector<uint8_t> pcm(4096);
    uint32_t n = 0;
    ASSERT_EQ(d.Init(44100, 16, 2), 1);
    std::vector<uint8_t> longer = stereo_[0];
    // The header and payload stay intact, so the spare byte at the end is the one thing wrong with
    // this frame.
    longer.push_back(0);
    EXPECT_FALSE(d.DecodeFrame(longer.data(), uint32_t(longer.size()), pcm.data(), 4096, &n));
    EXPECT_EQ(d.ErrorCode(), codecs::aac::kAacErrorFrameLength);
    EXPECT_EQ(n, 0u);
    // A good frame now fails too, until the next Init.
    EXPECT_FALSE(d.DecodeFrame(stereo_[1].data(), uint32_t(stereo_[1].size()), pcm.data(), 4096, &n));
    // Init is what clears the error; the frame that opened the stream then decodes again.
    ASSERT_EQ(d.Init(44100, 16, 2), 1);
    EXPECT_TRUE(d.DecodeFrame(stereo_[0].data(), uint32_t(stereo_[0].size()), pcm.data(), 4096, &n));

    // A frame cut short reads past its end.
    ASSERT_EQ(d.Init(44100, 16, 2), 1);
    EXPECT_FALSE(d.DecodeFrame(stereo_[0].data(), uint32_t(stereo_[0].size() - 1), pcm.data(), 4096, &n));
    // Which error comes up depends on where the missing byte is noticed, so just its presence is
    // checked.
    EXPECT_NE(d.ErrorCode(), 0);
}

// The same raw data block as a bare block and behind a header with a CRC word.
std::vector<uint8_t> Reframe(const std::vector<uint8_t>& adts, bool withCrc)
{
    // 7 bytes is the size of an ADTS header without CRC. The input must have that form, which the
    // test asserts before calling.
    if (!withCrc)
        return std::vector<uint8_t>(adts.begin() + 7, adts.end());
    std::vector<uint8_t> f(adts.begin(), adts.begin() + 7);
    f[1] &= 0xFE;  // protection_absent = 0
    // The length field counts the header and the CRC word too, hence the 2 extra bytes.
    const uint32_t length = static_cast<uint32_t>(adts.size() + 2);
    // The 13-bit length spans three bytes: 2 bits in byte 3, 8 in byte 4 and 3 at the top of byte
    // 5. Length 374 gives 0, 46 and 6, the 6 stored as 0xC0. The masks keep the neighbouring
    // header fields.
    f[3] = static_cast<uint8_t>((f[3] & 0xFC) | (length >> 11));
    f[4] = static_cast<uint8_t>(length >> 3);
    f[5] = static_cast<uint8_t>((f[5] & 0x1F) | ((length & 7) << 5));
    f.push_back(0x12);  // crc_check, not verified
    f.push_back(0x34);
    f.insert(f.end(), adts.begin() + 7, adts.end());
    return f;
}

TEST_F(AacInterfaceTest, RawDataBlockDecodesLikeItsAdtsFrame)
{
    for (bool withCrc : {false, true}) {
        SCOPED_TRACE(withCrc ? "header with CRC" : "no header");
        // Two decoders, because each frame overlaps with the one before it and one decoder cannot
        // follow both streams.
        AacDecoder original, other;
        ASSERT_EQ(original.Init(44100, 16, 2), 1);
        ASSERT_EQ(other.Init(44100, 16, 2), 1);
        std::vector<uint8_t> a(4096), b(4096);
        // Several frames in a row, so that a difference in the state carried between frames shows
        // up as well.
        for (size_t i = 0; i < 5; ++i) {
            const auto& f = stereo_[i];
            ASSERT_EQ(f[1] & 1, 1) << "expected frames without CRC";
            const std::vector<uint8_t> g = Reframe(f, withCrc);
            uint32_t na = 0, nb = 0;
            ASSERT_TRUE(original.DecodeFrame(f.data(), uint32_t(f.size()), a.data(), 4096, &na));
            ASSERT_TRUE(other.DecodeFrame(g.data(), uint32_t(g.size()), b.data(), 4096, &nb));
            EXPECT_EQ(a, b) << "frame " << i;
        }
    }
}

TEST_F(AacInterfaceTest, OutputLayoutFollowsTheConfiguredChannels)
{
    // bytes is the PCM expected per frame: 1024 samples * channels * 2 bytes, or 0 where the
    // stream and the configured output do not match.
    const struct {
        const char* what;
        const Frames* frames;
        uint32_t channels;
        uint32_t bits;
        uint32_t bytes;
    } cases[] = {
        {"mono stream, one channel", &mono_, 1, 16, 2048},
        {"mono stream, two channels", &mono_, 2, 16, 0},
        {"stereo stream, one channel", &stereo_, 1, 16, 0},
        {"stereo stream, two channels", &stereo_, 2, 16, 4096},
        {"stereo stream, two channels of 8 bits", &stereo_, 2, 8, 0},
        {"centre and pair, two channels", &three_, 2, 16, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AacDecoder d;
        ASSERT_EQ(d.Init(44100, c.bits, c.channels), 1);
        const aactest::Decoded out = aactest::DecodeFrames(d, *c.frames);
        // This holds for the 0-byte cases too: a mismatched output layout yields no PCM but is not
        // a decoding error.
        ASSERT_EQ(out.failedFrame, -1) << "error " << out.error;
        // pcm holds 16-bit samples, so its size is doubled to compare bytes.
        EXPECT_EQ(out.pcm.size() * 2, c.bytes * c.frames->size());
    }
}

TEST_F(AacInterfaceTest, ThreeChannelStreamYieldsItsFrontPair)
{
    AacDecoder d;
    ASSERT_EQ(d.Init(44100, 16, 2), 1);
    const aactest::Decoded ours = aactest::DecodeFrames(d, three_);
    ASSERT_EQ(ours.failedFrame, -1);
    const std::string raw = dir_->File("three.raw");
    // The reference decodes the same file and picks front left and right without mixing in the
    // centre, so a downmix in our decoder would show up as a difference.
    ASSERT_TRUE(test_support::RunQuietly("ffmpeg -nostdin -y -i " + dir_->File("three.aac") + " -af pan='stereo|c0=FL|c1=FR' -f s16le " + raw));
    const std::vector<int16_t> reference = aactest::ReadPcm(raw);
    EXPECT_EQ(reference.size(), ours.pcm.size());
    const aactest::Difference diff = aactest::Compare(ours.pcm, 0, reference, 0);
    // One step of 16-bit output is allowed for rounding differences between the two decoders.
    EXPECT_LE(diff.maxAbs, 1);
}

TEST_F(AacInterfaceTest, SurroundStreamFailsWithTooManyChannels)
{
    AacDecoder d;
    ASSERT_EQ(d.Init(44100, 16, 2), 1);
    const aactest::Decoded out = aactest::DecodeFrames(d, surround_);
    // The six-channel layout is refused at the very first frame, before any PCM is produced.
    EXPECT_EQ(out.failedFrame, 0);
    EXPECT_EQ(out.error, codecs::aac::kAacErrorTooManyChannels);
}

TEST_F(AacInterfaceTest, LayoutChangeAfterTheFirstFrameFails)
{
    AacDecoder d;
    std::vector<uint8_t> pcm(4096);
    uint32_t n = 0;
    ASSERT_EQ(d.Init(44100, 16, 2), 1);
    const char* seen = nullptr;
    // The hook stores the pointer and not the text, through the context argument, so the lambda
    // needs no capture.
    d.SetWarningHook([](void* ctx, const char* what) { *static_cast<const char**>(ctx) = what; }, &seen);
    ASSERT_TRUE(d.DecodeFrame(stereo_[0].data(), uint32_t(stereo_[0].size()), pcm.data(), 4096, &n));
    // A valid frame by itself; it fails because the running stream began as stereo.
    EXPECT_FALSE(d.DecodeFrame(mono_[1].data(), uint32_t(mono_[1].size()), pcm.data(), 4096, &n));
    EXPECT_EQ(d.ErrorCode(), codecs::aac::kAacErrorGeneral);
    ASSERT_NE(seen, nullptr);
    // The error code is the general one, so the warning text is what identifies the layout check
    // as the cause.
    EXPECT_STREQ(seen, "check_mc_info");
}

}  // namespace
