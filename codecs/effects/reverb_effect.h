// Reverb: per channel three combs in parallel, their mix through an all-pass, blended with the dry
// signal by the level.
#pragma once

#include <array>

#include "codecs/effects/effect_block.h"
#include "codecs/effects/reverb_filters.h"

namespace codecs {

class ReverbEffect {
public:
    static constexpr int kPresetCount = 11;
    static constexpr double kLevelStep = 0.05;  // level = value * 0.05; value 20 is full level

    // Preset 0 at 44100 Hz.
    ReverbEffect();

    // Gives the eight filters the delays of preset 0..10; another index is refused and the current
    // preset stays.
    bool SelectPreset(int index);
    void SetLevel(int value);
    // Lays the current preset out again for the stream's rate; a rate of 0 or less is refused.
    bool SetSampleRate(int rate);

    void ApplyLeft(EffectBlock& x);
    void ApplyRight(EffectBlock& x);

    int Preset() const { return preset_; }
    double Level() const { return level_; }
    const ReverbComb& LeftComb(int k) const { return left_.combs[k]; }
    const ReverbAllPass& LeftAllPass() const { return left_.allPass; }

private:
    struct Channel {
        std::array<ReverbComb, 3> combs;
        ReverbAllPass allPass;
    };

    void SetChannelDelays(Channel& channel, int preset);
    void ApplyChannel(Channel& channel, EffectBlock& x);

    Channel left_;
    Channel right_;
    double level_ = 0.0;
    int preset_ = 0;
    // Work arrays of one channel, kept here so that nothing is allocated while processing.
    std::array<EffectBlock, 3> combOut_{};
    EffectBlock mix_{};
    EffectBlock wet_{};
};

}  // namespace codecs
