// Stream configuration, the frame-list contract and the per-block channel coupling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench/aac_decoder/adts_file.h"
#include "codecs/aac/encoder/aac_encoder.h"
#include "codecs/aac/encoder/encoder_stream.h"
#include "tests/codecs/aac_encoder/encode_helpers.h"

namespace aacenc_test {
namespace {

using aacenc::Stream;

// Drives the encoder through the state that Stream() returns: AacEncoderStart checks the settings
// and fills it, and DecideChannelCoupling and AacEncodeFrames then work on it. A start therefore
// has to come before the calls that read that state, which is why the FrameList fixture does it in
// SetUp. The refusal cases look at the return value alone, while the later cases inspect the
// chosen class, path, gain and mix factors. The last parts go through the byte-level frame list or
// through a whole encode and decode, so they see frame lengths, entry counts and delay.
struct StartCase {
    int flags, bitRate, sampleRate, channels;
    int accepted;
};

TEST(EncoderStart, RefusesSettingsOutsideTheSupportedRange)
{
    // The mean frame is bitRate * 1024 / sampleRate bits. At 48 kHz, 285000 mono gives 6080 bits
    // and leaves exactly 64, which is still accepted; 190000 at 32 kHz gives the same 6080. For
    // stereo the limit doubles to 12288 bits: 573024 gives about 12224.5 and leaves less than 64.
    const StartCase cases[] = {
        {0, 128000, 44100, 0, 0},
        {0, 128000, 44100, 3, 0},
        {0, 0, 44100, 2, 0},
        {0, -1, 44100, 2, 0},
        {0, 128000, 22050, 2, 0},
        // The mean frame must leave the reservoir at least 64 bits of the 6144-bit decoder
        // buffer per frame: 288000 per channel at 48 kHz would fill it exactly and is refused.
        {0, 576000, 48000, 2, 0},
        {0, 572000, 48000, 2, 1},
        {0, 573024, 48000, 2, 0},  // the first rate whose mean frame leaves less than 64 bits
        {0, 288000, 48000, 1, 0},
        {0, 285000, 48000, 1, 1},
        {0, 576000, 44100, 2, 0},
        {0, 260000, 44100, 1, 1},
        {0, 264600, 44100, 1, 0},
        {0, 190000, 32000, 1, 1},
        {0, 192000, 32000, 1, 0},
        {1, 64000, 32000, 2, 1},
    };
    for (const StartCase& c : cases)
        EXPECT_EQ(AacEncoderStart(c.flags, c.bitRate, c.sampleRate, c.channels), c.accepted)
            << c.bitRate << " bit/s, " << c.sampleRate << " Hz, " << c.channels << " channels";
}

TEST(EncoderStart, ChoosesRateClassPathAndInputGain)
{
    struct Case {
        int flags, bitRate, sampleRate, channels;
        int rateClass;
        int path;
        float gain;
    };
    // The pairs one bit per second apart pin the class limits, which are inclusive: 80000 is class
    // 1 and 80001 class 2. Class numbers do not follow the rate in order; a rising stereo rate at
    // 44.1 kHz passes through 1, 2, 0, -1, -2. Class 1 takes the threshold path even with flags 0,
    // while class 2 takes it only with flag 1.
    const Case cases[] = {
        {0, 80000, 44100, 2, 1, aacenc::kThresholdPath, 0.861f},
        {0, 80001, 44100, 2, 2, aacenc::kGainSearchPath, 0.9825f},
        {1, 80001, 44100, 2, 2, aacenc::kThresholdPath, 0.9825f},
        {0, 112000, 44100, 2, 2, aacenc::kGainSearchPath, 0.9825f},
        {0, 112001, 44100, 2, 0, aacenc::kGainSearchPath, 0.9825f},
        {0, 180000, 44100, 2, -1, aacenc::kGainSearchPath, 0.9825f},
        {0, 180001, 44100, 2, -2, aacenc::kGainSearchPath, 0.988f},
        {0, 48000, 44100, 1, 2, aacenc::kGainSearchPath, 0.955f},
        {0, 96000, 32000, 2, 2, aacenc::kGainSearchPath, 0.944f},
        {0, 48000, 32000, 1, 2, aacenc::kGainSearchPath, 0.944f},
        {1, 64000, 32000, 2, 1, aacenc::kThresholdPath, 0.922f},
        {0, 128000, 44100, 2, 0, aacenc::kGainSearchPath, 0.9825f},
    };
    for (const Case& c : cases) {
        // Fatal on purpose, because the checks below read the state this start fills and would say
        // nothing about the case after a refusal.
        ASSERT_EQ(AacEncoderStart(c.flags, c.bitRate, c.sampleRate, c.channels), 1);
        EXPECT_EQ(Stream().rateClass, c.rateClass) << c.bitRate;
        EXPECT_EQ(Stream().codingPath, c.path) << c.bitRate;
        EXPECT_FLOAT_EQ(Stream().inputGain, c.gain) << c.bitRate << " " << c.sampleRate << " " << c.channels;
    }
}

// Blocks of constant level per channel.
void Coupling(float left, float right)
{
    // With a constant level the energy ratio is simply 20 * log10(left / right), so 1000 against
    // 100 is 20 dB.
    std::vector<float> l(1024, left), r(1024, right);
    aacenc::DecideChannelCoupling(Stream(), l.data(), r.data());
}

TEST(ChannelCoupling, SeparatesSilentOrDistantChannelsAndCrossMixesTheLowestClass)
{
    ASSERT_EQ(AacEncoderStart(1, 64000, 44100, 2), 1);  // class 1
    // A silent side has no finite level ratio, so it needs its own case besides the 60 dB limit.
    Coupling(1000, 0);
    EXPECT_TRUE(Stream().separateChannels);
    Coupling(1000, 1);  // exactly 60 dB apart: joint coding stays possible
    EXPECT_FALSE(Stream().separateChannels);
    Coupling(1000, 0.9988f);  // 60.01 dB
    EXPECT_TRUE(Stream().separateChannels);
    Coupling(1000, 100);  // exactly 20 dB
    EXPECT_FALSE(Stream().separateChannels);
    EXPECT_FLOAT_EQ(Stream().mixA, 0.9756f);
    EXPECT_FLOAT_EQ(Stream().config.crossMix, 0.025f);
    Coupling(1000, 1000 * std::pow(10.0f, -20.5f / 20));  // 20.5 dB: idx 39
    EXPECT_NEAR(Stream().config.crossMix, 0.023041f, 1e-7);
    // The two factors stay tied, mixA * (1 + crossMix) being 1: here 1 / 1.023041 is about 0.9775.
    EXPECT_FLOAT_EQ(Stream().mixA, 1.0f / (1.0f + Stream().config.crossMix));
}

TEST(EncoderStart, HighestAcceptedRateKeepsFramesWithinTheDecoderBuffer)
{
    Pcm pcm;
    pcm.sampleRate = 48000;
    pcm.channels = 2;
    pcm.samples.resize(2 * 48000);
    uint32_t seed = 1;
    for (int16_t& v : pcm.samples) {
        // Unsigned arithmetic wraps, so each run gets the same noise. The upper half is used
        // because the low bits of such a generator repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<int16_t>(seed >> 16);  // full-scale white noise
    }
    const std::vector<uint8_t> aac = Encode(pcm, 572000, 0);
    ASSERT_FALSE(aac.empty());
    aacbench::AdtsStream stream;
    std::string error;
    ASSERT_TRUE(aacbench::SplitAdts(aac, &stream, &error)) << error;
    size_t largest = 0;
    for (const std::vector<uint8_t>& frame : stream.frames)
        largest = std::max(largest, frame.size());
    // 1536 bytes are 12288 bits, the 6144-bit buffer of two channels. The largest frame is tested
    // because a mean would hide a single frame that overruns.
    EXPECT_LE(largest, 1536u);
}

// The 4096-byte entries hold one block: 1024 samples for each of 2 channels at 2 bytes. A failed
// start in SetUp keeps the test body from running.
class FrameList : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(AacEncoderStart(0, 128000, 44100, 2), 1); }
    AspFrameListBuffer in{4, 4096};
    AspFrameListBuffer out{4, 4096};
    // Sets only lengths and the list count, not the sample bytes; count must not exceed the 4
    // entries built above.
    void Fill(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            in[i].length = 4096;
        in->count = count;
    }
};

TEST_F(FrameList, ACountAboveEitherCapacityIsRefusedUntouched)
{
    Fill(4);
    out->capacity = 3;
    // A marker value, so that a refused call which still wrote the count would be noticed.
    out->count = 9;
    EXPECT_EQ(AacEncodeFrames(in.get(), out.get()), kAspFrameListTooSmall);
    EXPECT_EQ(out->count, 9u);
    EXPECT_EQ(out->capacity, 3u);
}

TEST_F(FrameList, EncodesEveryBlockIntoAWholeFrame)
{
    Fill(4);
    out->capacity = 4;  // equal to the count: accepted
    ASSERT_EQ(AacEncodeFrames(in.get(), out.get()), kAspFrameListDone);
    ASSERT_EQ(out->count, 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].flags, kAspFrameWholeFrame);
        // 7 bytes is the size of an ADTS header without a checksum.
        ASSERT_GE(out[i].length, 7u);
        EXPECT_EQ(out[i].data[0], 0xFF);
        // The 13-bit ADTS frame length is spread over three bytes: 2 bits, 8 bits and 3 bits. A
        // length of 371 is stored as 0, 46 and 3, and 46 * 8 + 3 gives 371 again.
        EXPECT_EQ((out[i].data[3] & 3) << 11 | out[i].data[4] << 3 | out[i].data[5] >> 5, static_cast<int>(out[i].length));
    }
    // An empty list is a success, and it must replace the count of 4 left by the call before.
    in->count = 0;
    EXPECT_EQ(AacEncodeFrames(in.get(), out.get()), kAspFrameListDone);
    EXPECT_EQ(out->count, 0u);
}

TEST_F(FrameList, AShortBlockEndsTheCallAfterTheFramesBeforeIt)
{
    Fill(3);
    in[2].length = 4095;
    out->capacity = 4;
    EXPECT_EQ(AacEncodeFrames(in.get(), out.get()), kAspFrameListError);
    EXPECT_EQ(out->count, 2u);
    EXPECT_EQ(out->capacity, 3u);  // overwritten with the input count
}

TEST_F(FrameList, AnOutputEntryTooSmallForItsFrameIsAnError)
{
    Fill(1);
    // Smaller than the 7-byte header, so no frame can fit. The list capacity stays large enough,
    // which leaves the entry as the only cause of the error.
    out[0].capacity = 6;
    out->capacity = 4;
    EXPECT_EQ(AacEncodeFrames(in.get(), out.get()), kAspFrameListError);
    EXPECT_EQ(out->count, 0u);
}

// The peak of a decoded impulse, in samples of one channel.
size_t DecodedPeak(int flags)
{
    Pcm pcm;
    pcm.sampleRate = 32000;
    pcm.channels = 1;
    pcm.samples.assign(8192, 0);
    pcm.samples[3000] = 30000;
    const Decoded d = DecodeWithOurs(Encode(pcm, 48000, flags), 32000, 1);
    // The strict comparison below keeps the first of equal peaks. An empty decode returns 0
    // without touching the samples.
    size_t at = 0;
    for (size_t i = 0; i < d.samples.size(); ++i)
        if (std::abs(d.samples[i]) > std::abs(d.samples[at]))
            at = i;
    return at;
}

TEST(LookAhead, DelaysTheCodedSignalBy160SamplesAt32kHz)
{
    const size_t plain = DecodedPeak(0);
    EXPECT_NEAR(static_cast<double>(plain), 3000.0 + 2048.0, 2.0);
    // 160 samples are 5 ms at 32 kHz. Comparing with the plain peak takes the coder's own delay,
    // checked above with a tolerance, out of the result.
    EXPECT_EQ(DecodedPeak(2), plain + 160);
}

}  // namespace
}  // namespace aacenc_test
