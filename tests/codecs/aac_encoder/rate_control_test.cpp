// The two rate-control paths on single channels: silence, budgets and codable scale factors.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "codecs/aac/encoder/gain_search_rate_control.h"
#include "codecs/aac/encoder/noiseless_coding.h"
#include "codecs/aac/encoder/quantiser.h"
#include "codecs/aac/encoder/threshold_rate_control.h"
#include "tests/codecs/aac_encoder/bands_44k.h"

namespace aacenc {
namespace {

// Codes one long-block channel through either rate-control path and checks the bits left over, the
// sections and the scale factors. A new Channel holds silence with every band in the zero book;
// Noise may then fill the spectrum and the band energies. Threshold and GainSearch code the
// channel in place and return what remains of the budget, so the tests read the other results from
// ch afterwards.
struct Channel {
    std::unique_ptr<EncoderChannel> ch = std::make_unique<EncoderChannel>();
    std::unique_ptr<QuantisedLines> lines = std::make_unique<QuantisedLines>();
    std::unique_ptr<ThresholdBands> bands = std::make_unique<ThresholdBands>();
    std::vector<float> x = std::vector<float>(1024, 0.0f);

    explicit Channel(int maxSfb = 43)
    {
        ch->windowSequence = kOnlyLong;
        ch->maxSfb = ch->bandCount = maxSfb;
        ch->groupCount = 1;
        // The bound is inclusive because band b ends at bandOffsets[b + 1]: 43 bands need 44
        // offsets.
        for (int b = 0; b <= maxSfb; ++b)
            ch->bandOffsets[b] = kLong44[b];
        for (int b = 0; b < maxSfb; ++b) {
            ch->sectionBooks[b] = kZeroBook;
            bands->ratio[b] = 0.01f;
            bands->quiet[b] = 1.0f;
            bands->quietAmplitude[b] = 1.0f;
        }
    }
    // Equal level and seed give equal spectra. The energies are summed from the same lines, and
    // only Threshold passes them on.
    void Noise(float level, unsigned seed)
    {
        std::mt19937 rng(seed);
        std::normal_distribution<float> g(0, level);
        for (int i = 0; i < kLong44[ch->maxSfb]; ++i)
            x[i] = g(rng) / (1.0f + static_cast<float>(i) / 64.0f);
        for (int b = 0; b < ch->maxSfb; ++b) {
            float e = 0;
            for (int i = kLong44[b]; i < kLong44[b + 1]; ++i)
                e += x[i] * x[i];
            bands->energy[b] = e;
        }
    }
    int Threshold(int budget, int rateClass)
    {
        const ChannelCoding c{0, rateClass, budget, 0.0f, 0.0f, &SelectRamp(kThresholdPath, 44100, rateClass)};
        return CodeChannelThreshold(*ch, x.data(), *bands, c, *lines);
    }
    int GainSearch(int budget)
    {
        return CodeChannelGainSearch(*ch, x.data(), budget, 0.0f, SelectRamp(kGainSearchPath, 44100, 0), *lines);
    }
    // Every coded scale factor lies within the codebook's reach of its predecessor.
    bool Codable() const
    {
        bool ok = ch->globalGain >= 0 && ch->globalGain <= 255;
        // A difference outside -60 to 60 has no codeword in the scale factor codebook. The &&
        // keeps an earlier failure, such as a global gain that does not fit in eight bits.
        ForEachScaleFactorDifference(*ch, [&ok](int d) { ok = ok && d >= -60 && d <= 60; });
        return ok;
    }
};

TEST(ThresholdPath, SilentChannelIsOneZeroSectionAndSaysSo)
{
    Channel c;
    testing::internal::CaptureStdout();
    const int left = c.Threshold(1000, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n aaa\n");
    EXPECT_EQ(c.ch->codewordCount, 0);
    EXPECT_EQ(c.ch->globalGain, 0);
    // The book number takes 4 bits and the length two 5-bit fields, since 43 is sent as the escape
    // 31 plus 12. That makes 14 bits and leaves 986.
    EXPECT_EQ(left, 1000 - (4 + 5 * 2));  // one section of 43 bands
}

TEST(ThresholdPath, SilentSecondChannelKeepsItsIntensityBands)
{
    Channel c;
    // Alternating the two intensity books keeps neighbouring bands out of a common section, and
    // the positions 0 to 11 all differ, so a moved band would show.
    for (int b = 31; b < 43; ++b) {
        c.ch->sectionBooks[b] = b % 2 ? kIntensityBook : kIntensityBook2;
        c.ch->scaleFactors[b] = b - 31;
    }
    testing::internal::CaptureStdout();
    c.Threshold(1000, 1);
    testing::internal::GetCapturedStdout();
    for (int b = 31; b < 43; ++b) {
        EXPECT_EQ(c.ch->sectionBooks[b], b % 2 ? kIntensityBook : kIntensityBook2);
        EXPECT_EQ(c.ch->scaleFactors[b], b - 31);
    }
    EXPECT_EQ(c.ch->sideBits, SectionDataBits(*c.ch) + ScaleFactorBits(*c.ch));
}

TEST(ThresholdPath, SplitFactorMovesTheStepCapBetweenChannels)
{
    // This call and the next differ only in the second argument: at a factor of 0.5, 0 keeps the
    // cap at 50 and 1 halves it to 25.
    EXPECT_EQ(StepOffsetCap(1, 0, 2, 0.5f), 50);
    EXPECT_EQ(StepOffsetCap(1, 1, 2, 0.5f), 25);
    EXPECT_EQ(StepOffsetCap(0, 0, 1, -0.25f), 50);
    EXPECT_EQ(StepOffsetCap(2, 1, 0, 0.0f), 50);
}

TEST(SplitFactor, GrowsWithTheLevelDifferenceBeyondSixDecibels)
{
    EXPECT_EQ(EnergySplitFactor(1000, 500, 0, 0), 0.0f);        // 3 dB
    // The ratio 1000 is 30 dB, 24 dB beyond the first six, and 24 * 0.0125 = 0.3.
    EXPECT_NEAR(EnergySplitFactor(1e6f, 1e3f, 0, 0), 24 * 0.0125f, 1e-5);  // 30 dB
    EXPECT_NEAR(EnergySplitFactor(1e6f, 1e3f, 1, 2), 24 * 0.015f, 1e-5);
    EXPECT_EQ(EnergySplitFactor(1e9f, 0, 0, 0), 0.5f);
    EXPECT_EQ(EnergySplitFactor(1e9f, 0, 2, 2), 0.65f);
    EXPECT_EQ(EnergySplitFactor(0.5f, 1e9f, 0, 0), 0.0f);  // first channel silent: no measure
}

TEST(GainSearchPath, SilentChannelIsOneZeroSectionWithoutOutput)
{
    Channel c;
    testing::internal::CaptureStdout();
    const int left = c.GainSearch(1000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(c.ch->codewordCount, 0);
    EXPECT_EQ(left, 1000 - 14);
}

TEST(GainSearchPath, GuideValuesFollowTheTable)
{
    EXPECT_EQ(GuideValue(0, 1), -2);
    EXPECT_EQ(GuideValue(0, 2), -7);
    // log2(63) is about 5.98, so the sum is about 39.2; the cast truncates before the negation and
    // gives -39.
    EXPECT_EQ(GuideValue(1, 63), -static_cast<int>((std::log2(63.0f) + 1) * 5.3333335f + 2));
}

TEST(RateControl, BothPathsFitTheirBudgetsWithCodableScaleFactors)
{
    for (int budget : {300, 1400, 4000}) {
        for (float level : {50.0f, 3000.0f, 200000.0f}) {
            Channel t, g;
            // Both channels get the same noise but stay separate objects, because coding changes
            // the channel.
            t.Noise(level, 11);
            g.Noise(level, 11);
            testing::internal::CaptureStdout();
            const int leftT = t.Threshold(budget, 0);
            const int leftG = g.GainSearch(budget);
            testing::internal::GetCapturedStdout();
            EXPECT_GE(leftT, 0) << budget << " " << level;
            EXPECT_GE(leftG, 0) << budget << " " << level;
            EXPECT_TRUE(t.Codable()) << budget << " " << level;
            EXPECT_TRUE(g.Codable()) << budget << " " << level;
            // The bits spent must be exactly the side information plus the codewords.
            EXPECT_EQ(t.ch->sideBits + CodewordBits(*t.ch), budget - leftT);
        }
    }
}

}  // namespace
}  // namespace aacenc
