// Analysis filter bank and the bandwidth limitation by rate class.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "codecs/aac/encoder/encoder_types.h"
#include "codecs/aac/encoder/filter_bank.h"

namespace aacenc {
namespace {

// Checks the transform against values that can be worked out by hand, then the cut of the upper
// lines that follows it. AnalysisFilterBank turns 2048 samples into 1024 lines under the given
// window sequence. LimitBandwidth changes such lines in place and reports how many bands remain
// and whether a high tone kept the full band.
TEST(AnalysisFilterBank, ZeroStaysZeroAndAnImpulseGivesOneCosineRow)
{
    // The output starts at 1 so that a line the transform failed to write would not pass as zero.
    std::vector<float> x(2048, 0.0f), spectrum(1024, 1.0f);
    AnalysisFilterBank(x.data(), kOnlyLong, spectrum.data());
    for (float v : spectrum)
        ASSERT_EQ(v, 0.0f);
    x[1023] = 1.0f;
    AnalysisFilterBank(x.data(), kOnlyLong, spectrum.data());
    const double w = std::sin(M_PI * (1023 + 0.5) / 2048);
    // The odd step visits both even and odd lines, 28 in all.
    for (int k = 0; k < 1024; k += 37) {
        const double expected = 2 * w * std::cos(2 * M_PI / 2048 * (1023 + (1024 + 1) / 2.0) * (k + 0.5));
        EXPECT_NEAR(spectrum[k], expected, 1e-4) << k;
    }
}

TEST(AnalysisFilterBank, StartAndStopWindowsIgnoreTheirZeroParts)
{
    std::vector<float> x(2048, 0.0f), spectrum(1024);
    // The second half of a start window is 448 flat samples, a 128-sample slope and then zeros, so
    // they begin at 1024 + 448 + 128 = 1600. The stop window mirrors this with 448 leading zeros.
    for (int n = 1600; n < 2048; ++n)
        x[n] = 1000.0f;  // only where the start window is zero
    AnalysisFilterBank(x.data(), kLongStart, spectrum.data());
    for (float v : spectrum)
        ASSERT_EQ(v, 0.0f);
    std::fill(x.begin(), x.end(), 0.0f);
    for (int n = 0; n < 448; ++n)
        x[n] = 1000.0f;  // only where the stop window is zero
    AnalysisFilterBank(x.data(), kLongStop, spectrum.data());
    for (float v : spectrum)
        ASSERT_EQ(v, 0.0f);
}

TEST(BandLimit, StereoClassZeroAt44kHzTapersAndClearsTheTop)
{
    std::vector<float> s(1024, 1.0f);
    const BandLimitResult r = LimitBandwidth(s.data(), kOnlyLong, 2, 0, 44100, 49);
    EXPECT_EQ(r.maxSfb, 43);
    EXPECT_EQ(r.highBand, 0);
    for (int k = 0; k < 720; ++k)
        ASSERT_EQ(s[k], 1.0f) << k;
    EXPECT_FLOAT_EQ(s[720], 1.0f);
    EXPECT_NEAR(s[767], std::cos(47 * M_PI / 96), 1e-6);
    for (int k = 721; k < 768; ++k)
        EXPECT_LT(s[k], s[k - 1]);
    for (int k = 768; k < 1024; ++k)
        ASSERT_EQ(s[k], 0.0f) << k;
}

TEST(BandLimit, TableRowsByRateClassAndLayout)
{
    struct Case {
        int channels, rateClass, sampleRate, sequence;
        int maxSfb, taperEnd;
    };
    const Case cases[] = {
        {1, 1, 48000, kOnlyLong, 28, 288},
        {2, 1, 32000, kEightShort, 13, 108},
        {1, 2, 44100, kEightShort, 10, 64},
        {2, -1, 32000, kOnlyLong, 51, 1024},  // nothing limited
        {1, -2, 32000, kEightShort, 14, 128},
    };
    for (const Case& c : cases) {
        std::vector<float> s(1024, 1.0f);
        const bool isShort = c.sequence == kEightShort;
        const int bands = isShort ? 14 : (c.sampleRate == 32000 ? 51 : 49);
        const BandLimitResult r = LimitBandwidth(s.data(), c.sequence, c.channels, c.rateClass, c.sampleRate, bands);
        EXPECT_EQ(r.maxSfb, c.maxSfb) << c.rateClass << " " << c.sampleRate;
        const int length = isShort ? 128 : 1024;
        for (int w = 0; w < (isShort ? 8 : 1); ++w) {
            // A taper end equal to the window length leaves no cleared line, and for the last
            // window the index would run past the vector.
            if (c.taperEnd < length) {
                EXPECT_EQ(s[w * length + c.taperEnd], 0.0f);
            }
            EXPECT_GT(s[w * length + c.taperEnd - 1], 0.0f);
        }
    }
}

TEST(BandLimit, AHighToneKeepsTheFullBandAndMarksTheChannel)
{
    std::vector<float> s(1024, 0.0f);
    s[882] = 1e5f;  // about 19 kHz at 44.1 kHz
    const BandLimitResult r = LimitBandwidth(s.data(), kOnlyLong, 2, 0, 44100, 49);
    EXPECT_EQ(r.maxSfb, 49);
    EXPECT_EQ(r.highBand, 1);
    EXPECT_EQ(s[882], 1e5f);
}

}  // namespace
}  // namespace aacenc
