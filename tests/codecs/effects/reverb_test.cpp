// Reverb: comb and all-pass impulse responses against their difference equations, every preset, the
// level blend and the clamp, preset changes in mid-stream, the stream rate and refused settings.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

#include "codecs/effects/reverb_effect.h"
#include "codecs/effects/reverb_filters.h"
#include "codecs/effects/reverb_presets.h"
#include "effect_test_support.h"

namespace {

using namespace effects_test;
using codecs::kReverbPresets;
using codecs::ReverbAllPass;
using codecs::ReverbComb;
using codecs::ReverbEffect;

// Compares the reverb's comb and all-pass filters, and the complete effect, with whole-signal
// forms of their equations. ReferenceReverb runs three combs side by side on the input, mixes
// them, passes the mix through one all-pass and blends the result with the dry signal. The classes
// under test get the same signal in blocks and keep their delay lines between calls, so presets,
// levels and rates can change in mid-stream. Delays are truncated to whole samples: 15 ms at 44100
// Hz is 661.5 and becomes 661.
int DelaySamples(int rate, double ms)
{
    return static_cast<int>(rate * ms / 1000.0);
}

// c[n] = g c[n-D] + x[n-D]
Signal ReferenceComb(const Signal& x, int rate, double ms)
{
    int d = DelaySamples(rate, ms);
    // The gain brings the echoes down by 60 dB in 500 ms whatever the delay: at 50 ms it is 0.001
    // ^ 0.1, about 0.5, and ten passes multiply to 0.001.
    double g = std::pow(0.001, ms / 500.0);
    Signal c(x.size(), 0.0);
    // Starting at d keeps n - d from going below zero; the samples before it stay zero because no
    // echo has arrived yet.
    for (size_t n = d; n < x.size(); ++n)
        c[n] = g * c[n - d] + x[n - d];
    return c;
}

// w[n] = m[n] + b c w[n-D]; y[n] = b w[n-D] + a m[n], with g = 0.001 ^ (ms / 65), a = -g, b = 1 - g^2, c = g.
Signal ReferenceAllPass(const Signal& m, int rate, double ms)
{
    int d = DelaySamples(rate, ms);
    // The same decay rule as in the comb, but with 60 dB reached in 65 ms.
    double g = std::pow(0.001, ms / 65.0);
    double a = -g, b = 1 - g * g, c = g;
    Signal w(m.size()), y(m.size());
    for (size_t n = 0; n < m.size(); ++n) {
        double delayed = n >= static_cast<size_t>(d) ? w[n - d] : 0.0;
        // An impulse therefore gives a = -g at once, b = 1 - g^2 after one delay and b * b * c
        // after two.
        w[n] = m[n] + b * c * delayed;
        y[n] = b * delayed + a * m[n];
    }
    return y;
}

// One channel of the reverb at a fixed preset; levelValue[i] applies to block i.
Signal ReferenceReverb(const Signal& x, int rate, int preset, const std::vector<int>& levelValue)
{
    const auto& delays = kReverbPresets[preset];
    // All three combs take the dry input directly, so neither the level nor the clamp below can
    // affect what they hold.
    Signal c1 = ReferenceComb(x, rate, delays.combMs[0]);
    Signal c2 = ReferenceComb(x, rate, delays.combMs[1]);
    Signal c3 = ReferenceComb(x, rate, delays.combMs[2]);
    Signal mix(x.size());
    for (size_t n = 0; n < x.size(); ++n)
        mix[n] = (c3[n] + c2[n] + c1[n]) * 0.33;
    Signal wet = ReferenceAllPass(mix, rate, delays.allPassMs);
    Signal y(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
        // One level step is 0.05, so 20 means a wet part of 1 and a dry part of 0.6. The integer
        // division picks the block, and levelValue needs an entry for each block that x touches.
        double level = levelValue[n / kEffectBlockLength] * 0.05;
        y[n] = Clamp16((1 - 0.4 * level) * x[n] + level * wet[n]);
    }
    return y;
}

// A failed ASSERT leaves only this helper; the calling test carries on.
void ExpectSignalsNear(const Signal& actual, const Signal& expected, double tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t n = 0; n < actual.size(); ++n)
        ASSERT_NEAR(actual[n], expected[n], tolerance) << "sample " << n;
}

TEST(ReverbComb, ImpulseComesBackEveryDelayDecayingByTheGainOfEachPreset)
{
    for (int preset = 0; preset < ReverbEffect::kPresetCount; ++preset) {
        for (int k = 0; k < 3; ++k) {
            double ms = kReverbPresets[preset].combMs[k];
            auto comb = std::make_unique<ReverbComb>();
            comb->SetDelay(ms);
            // The same block serves as input and output, so the filter must have read a sample
            // before it overwrites it.
            Signal y = InBlocks(Impulse(10 * kEffectBlockLength, 1.0), [&](EffectBlock& b) { comb->Process(b, b); });

            int d = DelaySamples(44100, ms);
            double g = std::pow(0.001, ms / 500.0);
            SCOPED_TRACE(testing::Message() << "preset " << preset << " comb " << k << " delay " << d);
            EXPECT_EQ(comb->DelaySamples(), d);
            EXPECT_DOUBLE_EQ(comb->Gain(), g);
            for (size_t n = 0; n < y.size(); ++n) {
                // The first echo, at d, is not yet damped; each later one has passed the feedback
                // once more. So the value is 1 at d, g at 2d and g^2 at 3d.
                double expected = (n > 0 && n % d == 0) ? std::pow(g, static_cast<double>(n / d - 1)) : 0.0;
                ASSERT_NEAR(y[n], expected, 1e-12) << "sample " << n;
            }
        }
    }
}

TEST(ReverbAllPass, ImpulseResponseFollowsItsDifferenceEquationForEachPreset)
{
    for (int preset = 0; preset < ReverbEffect::kPresetCount; ++preset) {
        double ms = kReverbPresets[preset].allPassMs;
        auto allPass = std::make_unique<ReverbAllPass>();
        allPass->SetDelay(ms);
        Signal x = Impulse(2 * kEffectBlockLength, 1.0);
        Signal y = InBlocks(x, [&](EffectBlock& b) { allPass->Process(b, b); });

        SCOPED_TRACE(testing::Message() << "preset " << preset);
        double g = std::pow(0.001, ms / 65.0);
        int d = DelaySamples(44100, ms);
        EXPECT_DOUBLE_EQ(y[0], -g);
        EXPECT_DOUBLE_EQ(y[d], 1 - g * g);
        ExpectSignalsNear(y, ReferenceAllPass(x, 44100, ms), 1e-12);
    }
}

TEST(ReverbAllPass, StartsWithItsFixedCoefficientsBeforeAnyDelay)
{
    auto owned = std::make_unique<ReverbAllPass>();
    ReverbAllPass& allPass = *owned;
    EXPECT_DOUBLE_EQ(allPass.A(), -0.7);
    // The three values belong together as a = -g, b = 1 - g^2 and c = g with g = 0.7: 1 - 0.49 =
    // 0.51.
    EXPECT_DOUBLE_EQ(allPass.B(), 0.51);
    EXPECT_DOUBLE_EQ(allPass.C(), 0.7);
    // Without a delay the ring is the bare 512-sample lead.
    Signal y = InBlocks(Impulse(kEffectBlockLength, 1.0), [&](EffectBlock& b) { allPass.Process(b, b); });
    EXPECT_DOUBLE_EQ(y[0], -0.7);
    EXPECT_DOUBLE_EQ(y[512], 0.51);
    // The second echo is due at sample 1024, so the sample just before it must still be zero.
    EXPECT_DOUBLE_EQ(y[1024 - 1], 0.0);
}

// Noise with full-scale stretches of both signs that drive the combs into the clamp.
Signal ReverbTestInput()
{
    Signal x = Noise(10 * kEffectBlockLength, 12000, 7);
    // A constant input builds up in a comb towards 1 / (1 - g) times its value. At 15 ms g is
    // about 0.813, which makes that about 5.3 times.
    for (size_t n = 1 * kEffectBlockLength; n < 4 * kEffectBlockLength; ++n)
        x[n] = 32767;
    for (size_t n = 6 * kEffectBlockLength; n < 10 * kEffectBlockLength; ++n)
        x[n] = -32768;
    return x;
}

TEST(ReverbEffect, EveryPresetMatchesCombsAllPassAndLevelBlendIncludingTheClamp)
{
    Signal x = ReverbTestInput();
    // One level for each of the ten blocks. The changes fall at blocks 4, 6 and 8, so the blend is
    // tested with filters that are already full.
    std::vector<int> levels = {20, 20, 20, 20, 7, 7, 20, 20, 40, 40};
    for (int preset = 0; preset < ReverbEffect::kPresetCount; ++preset) {
        auto reverb = std::make_unique<ReverbEffect>();
        ASSERT_TRUE(reverb->SelectPreset(preset));
        size_t block = 0;
        Signal y = InBlocks(x, [&](EffectBlock& b) {
            // The level is set before its block is processed, matching the reference, which uses
            // entry i for the whole of block i.
            reverb->SetLevel(levels[block++]);
            reverb->ApplyLeft(b);
        });
        SCOPED_TRACE(testing::Message() << "preset " << preset);
        Signal expected = ReferenceReverb(x, 44100, preset, levels);
        ExpectSignalsNear(y, expected, 1e-7);
    }
}

// Before the first comb answers (661 samples at the shortest delay) the output is the dry part alone,
// so a level that scales it past full scale must come out at the limits.
TEST(ReverbEffect, DrySignalPushedBeyondFullScaleIsClampedToTheLimits)
{
    struct Case {
        int levelValue;
        double x, y;
    };
    // The dry factor is 1 - 0.4 * 0.05 * level value. It is 0.6 at 20, -1 at 100, -3 at 200 and
    // 1.2 at -10. Thus -32768 at 100 becomes 32768 and is cut to 32767, and 30000 at -10 becomes
    // 36000.
    const Case cases[] = {
        {0, 32767, 32767},      {0, -32768, -32768},  {20, 32767, 0.6 * 32767}, {100, -32768, 32767},
        {200, 20000, -32768},   {200, -20000, 32767}, {-10, 30000, 32767},      {-10, -30000, -32768},
    };
    for (const Case& c : cases) {
        auto reverb = std::make_unique<ReverbEffect>();
        reverb->SetLevel(c.levelValue);
        EffectBlock block;
        block.fill(c.x);
        reverb->ApplyLeft(block);
        for (size_t n = 0; n < 600; ++n)
            ASSERT_EQ(block[n], c.y) << "level value " << c.levelValue << " input " << c.x << " sample " << n;
    }
}

TEST(ReverbEffect, LevelZeroGivesTheInputExactlyWhileTheFiltersKeepRunning)
{
    Signal x = Noise(4 * kEffectBlockLength, 30000, 3);
    // No preset is selected, and the output is compared with preset 0, so the effect has to start
    // with that one.
    auto reverb = std::make_unique<ReverbEffect>();
    size_t block = 0;
    std::vector<int> levels = {0, 0, 20, 20};
    Signal y = InBlocks(x, [&](EffectBlock& b) {
        reverb->SetLevel(levels[block++]);
        reverb->ApplyLeft(b);
    });
    // At level 0 the dry factor is exactly 1 and the wet part exactly 0, which is why equality is
    // demanded without a tolerance.
    for (size_t n = 0; n < 2 * kEffectBlockLength; ++n)
        ASSERT_EQ(y[n], x[n]) << "sample " << n;
    // The tail after the switch carries echoes of the silent-level blocks.
    ExpectSignalsNear(y, ReferenceReverb(x, 44100, 0, levels), 1e-7);
}

TEST(ReverbEffect, ChannelsKeepSeparateFilters)
{
    auto reverb = std::make_unique<ReverbEffect>();
    reverb->SetLevel(20);
    EffectBlock left{}, right{};
    left[0] = 10000;
    // The left channel runs first, so a filter shared by both would already hold the impulse when
    // the right one is processed.
    reverb->ApplyLeft(left);
    reverb->ApplyRight(right);
    for (double v : right)
        ASSERT_EQ(v, 0.0);
    // The combs have not answered yet: the first sample is the dry part only.
    EXPECT_DOUBLE_EQ(left[0], 0.6 * 10000);
}

// A new preset's delays hold from the next sample on, wherever the rings stood when it was chosen.
TEST(ReverbComb, NewDelayTakesEffectAfterAChangeInMidStream)
{
    struct Case {
        double fromMs, toMs;
        int blocksBefore;
    };
    // The cases lengthen and shorten the delay after different numbers of blocks, so that the
    // change meets the ring at different positions.
    const Case cases[] = {
        {15, 69, 1}, {15, 69, 2}, {15, 69, 3}, {69, 15, 1}, {69, 15, 3}, {69, 15, 5}, {29.7, 37.1, 2}, {46, 21, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromMs << " ms to " << c.toMs << " ms after " << c.blocksBefore);
        // Two combs with the same history; only one gets the impulse after the change, so the difference of
        // their outputs is the impulse response of the new delay.
        auto plain = std::make_unique<ReverbComb>();
        auto probed = std::make_unique<ReverbComb>();
        Signal before = Noise(c.blocksBefore * kEffectBlockLength, 1000, 11);
        // Both combs get identical noise. What is left of it in their lines comes out of both
        // alike and cancels in the difference.
        for (ReverbComb* comb : {plain.get(), probed.get()}) {
            comb->SetDelay(c.fromMs);
            InBlocks(before, [&](EffectBlock& b) { comb->Process(b, b); });
            comb->SetDelay(c.toMs);
        }
        Signal silence(8 * kEffectBlockLength, 0.0);
        Signal a = InBlocks(silence, [&](EffectBlock& b) { plain->Process(b, b); });
        Signal b = InBlocks(Impulse(silence.size(), 1.0), [&](EffectBlock& blk) { probed->Process(blk, blk); });
        int d = DelaySamples(44100, c.toMs);
        double g = std::pow(0.001, c.toMs / 500.0);
        // The range ends at the second echo, 2d inclusive. For 69 ms d is 3042, so the difference
        // must be 1 at 3042, g at 6084 and zero elsewhere.
        for (size_t n = 0; n < 2 * static_cast<size_t>(d) + 1; ++n) {
            double expected = n == static_cast<size_t>(d) ? 1.0 : (n == 2 * static_cast<size_t>(d) ? g : 0.0);
            ASSERT_NEAR(b[n] - a[n], expected, 1e-9) << "sample " << n;
        }
    }
}

TEST(ReverbEffect, PresetChangeGivesEveryFilterTheNewDelays)
{
    auto reverb = std::make_unique<ReverbEffect>();
    reverb->SetLevel(10);
    EffectBlock block{};
    for (int preset : {10, 3, 0, 7}) {
        ASSERT_TRUE(reverb->SelectPreset(preset));
        // A block is processed after each change, so the next preset arrives at rings that have
        // moved on.
        reverb->ApplyLeft(block);
        EXPECT_EQ(reverb->Preset(), preset);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(reverb->LeftComb(k).DelaySamples(), DelaySamples(44100, kReverbPresets[preset].combMs[k]));
        EXPECT_EQ(reverb->LeftAllPass().DelaySamples(), DelaySamples(44100, kReverbPresets[preset].allPassMs));
    }
}

TEST(ReverbEffect, StreamRateLaysOutTheCurrentPresetAgain)
{
    auto reverb = std::make_unique<ReverbEffect>();
    ASSERT_TRUE(reverb->SelectPreset(10));
    ASSERT_TRUE(reverb->SetSampleRate(32000));
    // SelectPreset is not called again: setting the rate must itself recompute the delays of
    // preset 10.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(reverb->LeftComb(k).DelaySamples(), DelaySamples(32000, kReverbPresets[10].combMs[k]));
    EXPECT_EQ(reverb->LeftAllPass().DelaySamples(), DelaySamples(32000, kReverbPresets[10].allPassMs));

    // The impulse response at the new rate follows the same equations.
    reverb->SetLevel(20);
    Signal x = Impulse(6 * kEffectBlockLength, 10000);
    Signal y = InBlocks(x, [&](EffectBlock& b) { reverb->ApplyLeft(b); });
    // The gains depend on milliseconds alone, so the new rate changes only where the echoes fall,
    // not how strong they are.
    ExpectSignalsNear(y, ReferenceReverb(x, 32000, 10, std::vector<int>(6, 20)), 1e-7);
}

TEST(ReverbEffect, RefusesPresetsAndRatesOutsideItsTables)
{
    auto reverb = std::make_unique<ReverbEffect>();
    ASSERT_TRUE(reverb->SelectPreset(4));
    // Preset 10 is accepted elsewhere, so 11 is the first value past the end. After each refusal
    // preset 4 and its delays must still be in place.
    for (int bad : {-1, 11, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(reverb->SelectPreset(bad)) << bad;
        EXPECT_EQ(reverb->Preset(), 4);
        EXPECT_EQ(reverb->LeftComb(0).DelaySamples(), DelaySamples(44100, kReverbPresets[4].combMs[0]));
    }
    for (int bad : {0, -44100, INT_MIN}) {
        // A refused rate leaves the delays as laid out for 44100 Hz.
        EXPECT_FALSE(reverb->SetSampleRate(bad)) << bad;
        EXPECT_EQ(reverb->LeftComb(2).DelaySamples(), DelaySamples(44100, kReverbPresets[4].combMs[2]));
    }
}

TEST(ReverbComb, RingStaysInsideTheLineWhateverTheDelay)
{
    struct Case {
        int rate;
        double ms;
        int ringLength;
    };
    // The ring is the 512-sample lead plus the delay, kept between 512 and 5000. 101 ms gives 4454
    // samples and fits as 4966, while 102 ms gives 4498, and 5010 is cut to 5000. The delay of 1e9
    // ms would exceed an int if converted before limiting.
    const Case cases[] = {
        {44100, 101, 512 + 4454}, {44100, 102, 5000}, {44100, 1e9, 5000}, {44100, -3, 512},
        {44100, 0, 512},          {192000, 69, 5000},
    };
    for (const Case& c : cases) {
        auto comb = std::make_unique<ReverbComb>();
        ASSERT_TRUE(comb->SetSampleRate(c.rate));
        comb->SetDelay(c.ms);
        EXPECT_EQ(comb->RingLength(), c.ringLength) << c.rate << " Hz, " << c.ms << " ms";
        EffectBlock block;
        block.fill(1000);
        // Each pass feeds the previous output back in. The values are not compared; the loop only
        // moves the ring positions along.
        for (int i = 0; i < 6; ++i)
            comb->Process(block, block);
    }
}

}  // namespace
