// The chain as the rate converter uses it: bypass, order and requantisation of the three steps,
// short blocks and settings records.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

#include "codecs/effects/equalizer_tables.h"
#include "codecs/effects/sound_effect_chain.h"
#include "effect_test_support.h"

namespace {

using namespace effects_test;
using codecs::GraphicEqualizer;
using codecs::ReverbEffect;
using codecs::SoundEffectChain;
using codecs::SurroundEffect;

using Pcm = std::vector<int16_t>;
using Gains = std::array<int, GraphicEqualizer::kBandCount>;

// Gives 2 * frames values, because the samples are interleaved: 1024 frames make 2048 entries. The
// seed tells the tests' signals apart.
Pcm StereoNoise(size_t frames, uint32_t seed)
{
    Signal s = Noise(2 * frames, 32767, seed);
    return Pcm(s.begin(), s.end());
}

// Builds a chain that is switched on, which a new chain is not. The settings must all be in range,
// since Configure returns false if one is refused. EXPECT is used because ASSERT cannot return
// from a function that gives back a value.
std::unique_ptr<SoundEffectChain> EnabledChain(const Gains& gains, int preset, int level, int filter)
{
    auto chain = std::make_unique<SoundEffectChain>();
    EXPECT_TRUE(chain->Configure(gains.data(), preset, level, filter));
    chain->SetEnabled(1);
    return chain;
}

// The settings are far from neutral, so unchanged samples can only come from the bypass. The
// second half repeats the check on a chain that has already run and so holds history from earlier
// sound.
TEST(SoundEffectChain, LeavesSamplesBitExactWhileDisabled)
{
    Pcm in = StereoNoise(3 * 1024, 1);
    auto chain = std::make_unique<SoundEffectChain>();
    chain->Configure(Gains{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}.data(), 10, 20, 2);
    Pcm out = in;
    chain->ProcessBlock(out.data(), 3 * 1024);  // off at construction
    EXPECT_EQ(out, in);

    // One enabled block must alter the samples, otherwise the two equalities around it would prove
    // nothing.
    chain->SetEnabled(1);
    chain->ProcessBlock(out.data(), 1024);
    EXPECT_NE(out, in);
    chain->SetEnabled(0);
    // The enabled block changed out, so the input is restored before the bypass is tested again.
    out = in;
    chain->ProcessBlock(out.data(), 3 * 1024);
    EXPECT_EQ(out, in);
}

// Runs reverb, surround and equaliser as separate objects, truncating to 16 bits after each.
Pcm StepByStep(const Pcm& in, const Gains& gains, int preset, int level, int filter)
{
    auto reverb = std::make_unique<ReverbEffect>();
    auto surround = std::make_unique<SurroundEffect>();
    auto eq = std::make_unique<GraphicEqualizer>();
    reverb->SelectPreset(preset);
    reverb->SetLevel(level);
    surround->SelectFilter(filter);
    eq->SetBandGains(gains.data());
    Pcm out = in;
    // Whole blocks per step, so that each effect sees the previous one's requantised output.
    for (size_t f0 = 0; f0 < in.size() / 2; f0 += 1024) {
        // Frame positions are doubled to index interleaved samples. The input must be a multiple
        // of 1024 frames, or the last block would reach past its end.
        Pcm block(out.begin() + 2 * f0, out.begin() + 2 * (f0 + 1024));
        InStereoBlocks(block, [&](EffectBlock& l, EffectBlock& r) {
            reverb->ApplyLeft(l);
            reverb->ApplyRight(r);
        });
        // Surround takes both channels in one call because it works on their difference, while the
        // other two effects handle left and right separately.
        InStereoBlocks(block, [&](EffectBlock& l, EffectBlock& r) { surround->Apply(l, r); });
        InStereoBlocks(block, [&](EffectBlock& l, EffectBlock& r) {
            eq->ApplyLeft(l);
            eq->ApplyRight(r);
        });
        std::copy(block.begin(), block.end(), out.begin() + 2 * f0);
    }
    return out;
}

// The expected samples must match bit for bit, so a changed order of effects or a missing
// truncation between two of them would show up here.
TEST(SoundEffectChain, RunsReverbSurroundAndEqualiserInTurnRequantisingBetweenThem)
{
    struct Case {
        Gains gains;
        int preset, level, filter;
    };
    const Case cases[] = {
        {{12, 12, 12, 12, 12, 12, 12, 12, 12, 12}, 0, 0, 0},
        {{0, 2, 4, 6, 8, 10, 14, 18, 22, 24}, 5, 20, 2},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, 13, 1},
        {{24, 24, 24, 24, 24, 24, 24, 24, 24, 24}, 3, 7, 3},
    };
    Pcm in = StereoNoise(4 * 1024, 2);
    for (const Case& c : cases) {
        auto chain = EnabledChain(c.gains, c.preset, c.level, c.filter);
        Pcm out = in;
        // Four blocks go through in two calls, while StepByStep keeps one set of effects for all
        // four. They agree only if the chain carries its history from one call to the next.
        chain->ProcessBlock(out.data(), 2 * 1024);
        // Two blocks of 1024 frames with two channels put the second call at sample 4096.
        chain->ProcessBlock(out.data() + 2 * 2 * 1024, 2 * 1024);
        EXPECT_EQ(out, StepByStep(in, c.gains, c.preset, c.level, c.filter))
            << "preset " << c.preset << " level " << c.level << " filter " << c.filter;
    }
}

TEST(SoundEffectChain, ShortLastBlockIsProcessedAndNothingBeyondItIsTouched)
{
    const Gains gains = {0, 3, 6, 9, 12, 15, 18, 21, 24, 12};
    Pcm in = StereoNoise(1024 + 1024, 4);
    // The shortest remainder, one in between and the longest that is still no whole block.
    for (size_t frames : {size_t(1), size_t(300), size_t(1023)}) {
        auto chain = EnabledChain(gains, 2, 15, 2);
        Pcm out = in;
        chain->ProcessBlock(out.data(), 1024 + frames);
        // The same audio padded with silence to whole blocks gives the same leading frames.
        Pcm padded(in.begin(), in.begin() + 2 * (1024 + frames));
        // StepByStep takes whole blocks only, so the 1024 + frames used frames are filled up to
        // 2048, which is 4096 samples.
        padded.resize(2 * 2048, 0);
        Pcm expected = StepByStep(padded, gains, 2, 15, 2);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + 2 * (1024 + frames), expected.begin())) << frames;
        // With frames = 1 the chain may write 2050 samples, and the remaining 2046 must still
        // equal the input.
        EXPECT_TRUE(std::equal(out.begin() + 2 * (1024 + frames), out.end(), in.begin() + 2 * (1024 + frames)))
            << frames;
    }
}

TEST(SoundEffectChain, SettingsOutOfRangeAreRefusedOrClampedAndTheRestTakenOver)
{
    auto chain = std::make_unique<SoundEffectChain>();
    ASSERT_TRUE(chain->Configure(Gains{12, 12, 12, 12, 12, 12, 12, 12, 12, 12}.data(), 6, 10, 3));

    // Preset 11 is refused and 6 stays, yet filter 1 of the same call is taken over. A false
    // result therefore does not mean that nothing changed.
    EXPECT_FALSE(chain->Configure(Gains{12, 12, 12, 12, 12, 12, 12, 12, 12, 12}.data(), 11, 4, 1));
    EXPECT_EQ(chain->Reverb().Preset(), 6);
    EXPECT_DOUBLE_EQ(chain->Reverb().Level(), 0.2);
    EXPECT_EQ(chain->Surround().Filter(), 1);

    // An excessive gain index is clamped, so 99 acts as 24, whereas a filter out of range is
    // refused and leaves 1 in place. Preset 2 is valid and is applied.
    EXPECT_FALSE(chain->Configure(Gains{12, 12, 12, 12, 12, 12, 12, 12, 12, 99}.data(), 2, 0, INT_MIN));
    EXPECT_EQ(chain->Reverb().Preset(), 2);
    EXPECT_EQ(chain->Surround().Filter(), 1);
    EXPECT_EQ(chain->Equalizer().BandGain(9), codecs::kEqualizerGains[24]);

    // Without gains the equaliser keeps its earlier bands, so band 9 still has the clamped gain,
    // and preset and filter are set all the same.
    EXPECT_FALSE(chain->Configure(nullptr, 8, 0, 2));
    EXPECT_EQ(chain->Reverb().Preset(), 8);
    EXPECT_EQ(chain->Surround().Filter(), 2);
    EXPECT_EQ(chain->Equalizer().BandGain(9), codecs::kEqualizerGains[24]);
}

}  // namespace
