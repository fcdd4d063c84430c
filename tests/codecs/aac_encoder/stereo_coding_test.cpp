// Mid/side and intensity decisions of the channel pair.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "codecs/aac/encoder/band_layout.h"
#include "codecs/aac/encoder/stereo_coding.h"
#include "tests/codecs/aac_encoder/bands_44k.h"

namespace aacenc {
namespace {

// Checks when a channel pair is coded as mid/side, as intensity stereo or apart. SetUp gives both
// channels the same noise in one long-block group, and a test then changes the spectra or windows
// it needs to differ. The calls run in the order DecideMidSide, DecideIntensity, LayoutBands,
// ProcessIntensity, and each leaves its outcome in the two EncoderChannels that the next one
// receives. Input supplies the settings, with rate class 0 for the mid/side cases and 1 for the
// intensity cases.
class Pair : public testing::Test {
protected:
    void SetUp() override
    {
        for (int c = 0; c < 2; ++c) {
            ch[c].windowSequence = kOnlyLong;
            ch[c].maxSfb = 43;
            ch[c].groupCount = 1;
            ch[c].groupLengths[0] = 8;
        }
        ch[0].elementKind = kPairFirst;
        ch[1].elementKind = kPairSecond;
        std::mt19937 rng(3);
        std::normal_distribution<float> g(0, 1000);
        // One draw serves both channels, so they are equal sample for sample and their difference
        // is exactly zero.
        for (int i = 0; i < 1024; ++i)
            left[i] = right[i] = g(rng);
    }
    StereoInput Input(int rateClass, float bitRate, int sampleRate = 44100)
    {
        return StereoInput{rateClass, kThresholdPath, rateClass >= 1, false, 0, sampleRate, bitRate, kLong44, kShort44};
    }
    std::unique_ptr<EncoderChannel[]> owner = std::make_unique<EncoderChannel[]>(2);
    // Members are initialised in order of declaration, so owner has to stay above ch, which only
    // borrows the array.
    EncoderChannel* ch = owner.get();
    std::vector<float> left = std::vector<float>(1024), right = std::vector<float>(1024);
    std::vector<float> mid = std::vector<float>(1024), side = std::vector<float>(1024);
    StereoMemory memory;
};

TEST_F(Pair, IdenticalChannelsUseMidSideInEveryBand)
{
    ASSERT_TRUE(DecideMidSide(ch, left.data(), right.data(), mid.data(), side.data(), Input(0, 128000), memory));
    // A mask value of 2 stands for mid/side in all bands, 1 for a flag per band and 0 for none.
    EXPECT_EQ(ch[0].msMaskPresent, 2);
    EXPECT_EQ(ch[1].msMaskPresent, 2);
    EXPECT_EQ(ch[0].commonWindow, 1);
    for (int b = 0; b < 43; ++b)
        EXPECT_EQ(ch[0].msUsed[b], 1);
    for (float s : side)
        ASSERT_EQ(s, 0.0f);
}

TEST_F(Pair, SeparateOrDifferentlyWindowedChannelsAreCodedApart)
{
    StereoInput in = Input(0, 128000);
    in.separateChannels = true;
    EXPECT_FALSE(DecideMidSide(ch, left.data(), right.data(), mid.data(), side.data(), in, memory));
    EXPECT_EQ(ch[0].msMaskPresent, 0);
    EXPECT_EQ(ch[0].commonWindow, 0);
    ch[1].windowSequence = kLongStart;
    // This fresh Input has separateChannels off again, so the differing window sequences alone
    // must lead to the refusal.
    EXPECT_FALSE(DecideMidSide(ch, left.data(), right.data(), mid.data(), side.data(), Input(0, 128000), memory));
    EXPECT_EQ(ch[0].commonWindow, 0);
    EXPECT_EQ(ch[1].commonWindow, 0);
}

TEST_F(Pair, IndependentChannelsKeepLeftRight)
{
    std::mt19937 rng(5);
    std::normal_distribution<float> g(0, 1000);
    for (float& r : right)
        r = g(rng);
    // The result is true although no band uses mid/side: it goes with the common window, not with
    // the mask.
    ASSERT_TRUE(DecideMidSide(ch, left.data(), right.data(), mid.data(), side.data(), Input(0, 128000), memory));
    EXPECT_EQ(ch[0].msMaskPresent, 0);
    EXPECT_EQ(ch[0].commonWindow, 1);
}

TEST_F(Pair, IdenticalLowRateChannelsGetInPhaseIntensityBandsWithPositionZero)
{
    const StereoInput in = Input(1, 64000);
    DecideMidSide(ch, left.data(), right.data(), mid.data(), side.data(), in, memory);
    const int highBand[2] = {0, 0};
    DecideIntensity(ch, left.data(), right.data(), in, highBand);
    ASSERT_EQ(ch[1].intensityOn, 1);
    EXPECT_EQ(ch[1].intensityStart, 28);
    // Bands from 28 up have mid/side switched off, so the mask can no longer be the all-bands
    // value 2 and needs flags per band.
    EXPECT_EQ(ch[0].msMaskPresent, 1);
    for (int b = 28; b < 43; ++b)
        EXPECT_EQ(ch[0].msUsed[b], 0);
    for (int c = 0; c < 2; ++c)
        LayoutBands(ch[c], c == 0 ? left.data() : right.data(), kLong44);
    ProcessIntensity(ch, left.data(), right.data(), nullptr, nullptr);
    for (int b = 28; b < 43; ++b) {
        EXPECT_EQ(ch[1].intensityBand[b], 1);
        EXPECT_EQ(ch[1].intensityPhase[b], 0);
        // Position 0 means equal level: the decoder scales the left lines by 0.5 ^ (0 / 4) = 1 to
        // rebuild the right ones.
        EXPECT_EQ(ch[1].scaleFactors[b], 0);
        EXPECT_EQ(ch[0].msUsed[b], 0);
    }
    // The right channel's own lines are cleared in the intensity bands, as only the left spectrum
    // is coded there.
    for (int i = kLong44[28]; i < kLong44[43]; ++i)
        ASSERT_EQ(right[i], 0.0f);
}

TEST_F(Pair, HighBandFlagOrOneSidedEnergyRulesIntensityOut)
{
    const StereoInput in = Input(1, 64000);
    DecideMidSide(ch, left.data(), right.data(), mid.data(), side.data(), in, memory);
    // One flagged channel is enough to rule intensity out for the pair.
    const int flagged[2] = {0, 1};
    DecideIntensity(ch, left.data(), right.data(), in, flagged);
    EXPECT_EQ(ch[1].intensityOn, 0);
    // The start equals maxSfb, one past the last band, so a loop from it to maxSfb covers nothing.
    EXPECT_EQ(ch[1].intensityStart, 43);
    std::fill(right.begin(), right.end(), 0.0f);
    const int clear[2] = {0, 0};
    DecideIntensity(ch, left.data(), right.data(), in, clear);
    EXPECT_EQ(ch[1].intensityOn, 0);
}

TEST(IntensityStart, ByRateBlockAndBitRate)
{
    EXPECT_EQ(IntensityStartBand(44100, false, 64000), 28);
    EXPECT_EQ(IntensityStartBand(48000, true, 89999), 7);
    // At 44100 Hz with long blocks the start moves from 28 at 64000 to 32 at 90000, while 89999
    // above still gets a lower-rate value.
    EXPECT_EQ(IntensityStartBand(44100, false, 90000), 32);
    EXPECT_EQ(IntensityStartBand(32000, false, 64000), 31);
    EXPECT_EQ(IntensityStartBand(32000, true, 96000), 11);
}

}  // namespace
}  // namespace aacenc
