/*
 * Gives both channels the same delays from a preset table, then runs each through its own filters,
 * whose contents persist from block to block. Blocks are processed in place. The work arrays are
 * shared by the two channels, so each call overwrites what the previous one left there.
 */
#include "codecs/effects/reverb_effect.h"

#include "codecs/effects/reverb_presets.h"

namespace codecs {

namespace {
constexpr double kCombMixScale = 0.33;
constexpr double kDryCutPerLevel = 0.4;
}  // namespace

ReverbEffect::ReverbEffect()
{
    SelectPreset(0);
}

void ReverbEffect::SetChannelDelays(Channel& channel, int preset)
{
    const ReverbPresetDelays& delays = kReverbPresets[preset];
    for (size_t k = 0; k < channel.combs.size(); ++k)
        channel.combs[k].SetDelay(delays.combMs[k]);
    channel.allPass.SetDelay(delays.allPassMs);
}

bool ReverbEffect::SelectPreset(int index)
{
    if (index < 0 || index >= kPresetCount)
        return false;
    preset_ = index;
    SetChannelDelays(left_, index);
    SetChannelDelays(right_, index);
    return true;
}

void ReverbEffect::SetLevel(int value)
{
    level_ = value * kLevelStep;
}

bool ReverbEffect::SetSampleRate(int rate)
{
    if (rate <= 0)
        return false;
    for (Channel* channel : {&left_, &right_}) {
        for (ReverbComb& comb : channel->combs)
            comb.SetSampleRate(rate);
        channel->allPass.SetSampleRate(rate);
    }
    // The filters have only stored the rate so far; setting their delays again turns the
    // milliseconds into new ring lengths.
    SelectPreset(preset_);
    return true;
}

void ReverbEffect::ApplyChannel(Channel& channel, EffectBlock& x)
{
    for (size_t k = 0; k < channel.combs.size(); ++k)
        channel.combs[k].Process(x, combOut_[k]);
    for (size_t n = 0; n < kEffectBlockLength; ++n)
        mix_[n] = (combOut_[2][n] + combOut_[1][n] + combOut_[0][n]) * kCombMixScale;
    channel.allPass.Process(mix_, wet_);
    // Level 0.5 mixes 0.8 of the dry signal with 0.5 of the wet. At level 0 the wet part vanishes,
    // but the filters have still taken in the input.
    double dry = 1.0 - kDryCutPerLevel * level_;
    for (size_t n = 0; n < kEffectBlockLength; ++n)
        x[n] = ClampToPcm16(dry * x[n] + level_ * wet_[n]);
}

void ReverbEffect::ApplyLeft(EffectBlock& x)
{
    ApplyChannel(left_, x);
}

void ReverbEffect::ApplyRight(EffectBlock& x)
{
    ApplyChannel(right_, x);
}

}  // namespace codecs
