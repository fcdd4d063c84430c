// Graphic equaliser: the gain table, impulse responses and magnitudes at the band centres against the
// band equations, gains at both ends, the clamp and clamped gain indices.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "codecs/effects/equalizer_tables.h"
#include "codecs/effects/graphic_equalizer.h"
#include "effect_test_support.h"

namespace {

using namespace effects_test;
using codecs::GraphicEqualizer;
using codecs::kEqualizerBands;
using codecs::kEqualizerGains;

using Gains = std::array<int, GraphicEqualizer::kBandCount>;

// Compares the block-wise GraphicEqualizer with two independent forms of the same filters:
// ReferenceEqualizer, which runs the difference equations over the whole signal, and
// EqualizerMagnitude, which evaluates the response at one frequency. AllBands and OneBand build
// the ten gain indices, SetBandGains installs them, and RunLeft feeds the signal through one block
// at a time. The reference knows no blocks, so history lost at a block boundary shows up as a
// difference. Index 0 is +12 dB, 12 is unity and 24 is -12 dB.
Gains AllBands(int index)
{
    Gains g;
    g.fill(index);
    return g;
}

// The other nine bands stay at unity rather than off, so they still contribute to the output. The
// index is stored unchecked, which lets the clamping test pass values outside the table.
Gains OneBand(int band, int index)
{
    Gains g = AllBands(12);
    g[band] = index;
    return g;
}

// The band's centre: its resonance lies where cos(theta) = gamma / (1/2 + beta).
double BandCentre(int band)
{
    const auto& c = kEqualizerBands[band];
    // Here the real part of the denominator, divided by z^-1, vanishes: (1 + 2 beta) cos(theta) -
    // 2 gamma = 0. What remains of the band's response is the real value 2 alpha / (0.5 - beta).
    return std::acos(c.gamma / (0.5 + c.beta));
}

// acc = 0.1 x + sum over bands of g_k y_k, y_k[n] = 2 (alpha (u[n] - u[n-2]) + gamma y_k[n-1] - beta y_k[n-2]), u = 0.2 x.
Signal ReferenceEqualizer(const Signal& x, const Gains& gains)
{
    Signal acc(x.size());
    for (size_t n = 0; n < x.size(); ++n)
        acc[n] = 0.1 * x[n];
    for (int k = 0; k < GraphicEqualizer::kBandCount; ++k) {
        const auto& c = kEqualizerBands[k];
        Signal y(x.size());
        // Samples before the start count as zero. The test on n comes first because n - back is
        // unsigned and would wrap.
        auto u = [&](size_t n, size_t back) { return n >= back ? 0.2 * x[n - back] : 0.0; };
        for (size_t n = 0; n < x.size(); ++n) {
            double y1 = n >= 1 ? y[n - 1] : 0.0, y2 = n >= 2 ? y[n - 2] : 0.0;
            y[n] = 2.0 * (c.alpha * (u(n, 0) - u(n, 2)) + c.gamma * y1 - c.beta * y2);
            // The gain scales only what the band adds to the sum. The recursion runs on y without
            // it, so the filter history does not depend on the gain.
            acc[n] += kEqualizerGains[gains[k]] * y[n];
        }
    }
    // Clamping waits until all bands are summed, and it never feeds back, since the recursion does
    // not read acc.
    for (double& v : acc)
        v = Clamp16(v);
    return acc;
}

// The history stays in eq, so a second call continues where the first one ended. Samples beyond
// the last whole block come back as zero.
Signal RunLeft(GraphicEqualizer& eq, const Signal& x)
{
    return InBlocks(x, [&](EffectBlock& b) { eq.ApplyLeft(b); });
}

TEST(EqualizerGainTable, StepsOneDecibelFromPlusToMinusTwelveRoundedToFiveDecimals)
{
    for (int i = 0; i < GraphicEqualizer::kGainIndexCount; ++i) {
        // For example, index 0 gives 10 ^ 0.6 = 3.98107 and index 24 gives 10 ^ -0.6 = 0.25119.
        double expected = std::round(std::pow(10.0, (12 - i) / 20.0) * 1e5) / 1e5;
        EXPECT_DOUBLE_EQ(kEqualizerGains[i], expected) << "index " << i;
    }
    EXPECT_EQ(kEqualizerGains[12], 1.0);
}

TEST(GraphicEqualizer, StartsAtUnityGainInEveryBand)
{
    auto eq = std::make_unique<GraphicEqualizer>();
    for (int k = 0; k < GraphicEqualizer::kBandCount; ++k)
        EXPECT_EQ(eq->BandGain(k), 1.0);
}

TEST(GraphicEqualizer, ImpulseResponseIsATenthDirectPlusTheBandsOfAFifth)
{
    const Gains settings[] = {AllBands(12), AllBands(0), AllBands(24), {0, 3, 6, 9, 12, 15, 18, 21, 24, 5}};
    for (const Gains& gains : settings) {
        // A new equaliser for each setting keeps the tail of the previous impulse out of the
        // comparison.
        auto eq = std::make_unique<GraphicEqualizer>();
        ASSERT_TRUE(eq->SetBandGains(gains.data()));
        Signal x = Impulse(4 * kEffectBlockLength, 1000.0);
        Signal y = RunLeft(*eq, x);
        Signal expected = ReferenceEqualizer(x, gains);
        for (size_t n = 0; n < y.size(); ++n)
            ASSERT_NEAR(y[n], expected[n], 1e-9) << "gain index " << gains[0] << " sample " << n;
    }
    // At unity the equaliser is not an identity: the impulse leaves a tail.
    auto eq = std::make_unique<GraphicEqualizer>();
    Signal y = RunLeft(*eq, Impulse(kEffectBlockLength, 1000.0));
    EXPECT_NE(y[1], 0.0);
}

TEST(GraphicEqualizer, MagnitudeAtEachBandCentreFollowsTheBandFormulas)
{
    for (int band = 0; band < GraphicEqualizer::kBandCount; ++band) {
        for (int index : {0, 6, 12, 18, 24}) {
            Gains gains = OneBand(band, index);
            auto eq = std::make_unique<GraphicEqualizer>();
            eq->SetBandGains(gains.data());
            double omega = BandCentre(band);
            // The narrowest band settles within a few thousand samples; measure the last block.
            Signal y = RunLeft(*eq, Sine(16 * kEffectBlockLength, 1000.0, omega));
            // Dividing by the input amplitude turns the fitted amplitude into a gain. The fit
            // needs a pure tone, which holds only once the transient has died away and while
            // nothing is clamped.
            double measured = SineAmplitude(y, y.size() - kEffectBlockLength, y.size(), omega) / 1000.0;
            EXPECT_NEAR(measured, EqualizerMagnitude(gains, omega), 1e-6) << "band " << band << " index " << index;
        }
    }
}

TEST(GraphicEqualizer, OutputBeyondFullScaleIsClamped)
{
    double omega = BandCentre(6);
    Signal x = Sine(4 * kEffectBlockLength, 30000.0, omega);
    for (double& v : x)
        v = std::round(v);
    Gains gains = AllBands(0);
    auto eq = std::make_unique<GraphicEqualizer>();
    eq->SetBandGains(gains.data());
    Signal y = RunLeft(*eq, x);
    Signal expected = ReferenceEqualizer(x, gains);
    for (size_t n = 0; n < y.size(); ++n)
        ASSERT_NEAR(y[n], expected[n], 1e-7) << n;
    // The comparison above would also pass if nothing reached full scale; these two checks prove
    // that both limits were hit.
    EXPECT_EQ(*std::max_element(y.begin(), y.end()), 32767.0);
    EXPECT_EQ(*std::min_element(y.begin(), y.end()), -32768.0);
}

TEST(GraphicEqualizer, ChannelsKeepTheirOwnHistory)
{
    auto eq = std::make_unique<GraphicEqualizer>();
    Signal x = Noise(2 * kEffectBlockLength, 8000, 9);
    Signal left = RunLeft(*eq, x);
    // Silence goes through the right channel after noise through the left, so any shared history
    // would leak a tail into it.
    Signal silence = InBlocks(Signal(x.size(), 0.0), [&](EffectBlock& b) { eq->ApplyRight(b); });
    EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](double v) { return v == 0.0; }));
    // The right channel is still at rest after the silence, so the same noise must give exactly
    // the left output.
    Signal right = InBlocks(x, [&](EffectBlock& b) { eq->ApplyRight(b); });
    EXPECT_EQ(right, left);
}

TEST(GraphicEqualizer, GainIndicesOutsideTheTableAreClampedToItsEnds)
{
    struct Case {
        int index;
        double gain;
        bool inRange;
    };
    const Case cases[] = {{0, 3.98107, true},      {24, 0.25119, true},      {-1, 3.98107, false},
                          {25, 0.25119, false},    {INT_MIN, 3.98107, false}, {INT_MAX, 0.25119, false}};
    for (const Case& c : cases) {
        auto eq = std::make_unique<GraphicEqualizer>();
        Gains gains = OneBand(3, c.index);
        // A false result is no refusal: the clamped gains are in force all the same, as the next
        // check shows.
        EXPECT_EQ(eq->SetBandGains(gains.data()), c.inRange) << c.index;
        EXPECT_EQ(eq->BandGain(3), c.gain) << c.index;
        EXPECT_EQ(eq->BandGain(4), 1.0) << c.index;
    }
}

}  // namespace
