// Ten-band graphic equaliser: ten band-pass sections in parallel on a fifth of the input, each scaled
// by its band gain, summed onto a tenth of the input. With every gain at unity it is not an identity.
#pragma once

#include <array>

#include "codecs/effects/effect_block.h"

namespace codecs {

class GraphicEqualizer {
public:
    static constexpr int kBandCount = 10;
    static constexpr int kGainIndexCount = 25;

    // Past inputs and outputs of one band of one channel, in a ring of three.
    struct BandHistory {
        std::array<double, 3> in{};
        std::array<double, 3> out{};
        int position = 0;
    };

    GraphicEqualizer();

    // Band k gets the gain table's entry at index[k]; an index outside 0..24 is clamped to the nearer
    // end of the table (+12 or -12 dB). False when any index had to be clamped.
    bool SetBandGains(const int index[kBandCount]);
    double BandGain(int band) const { return gains_[band]; }

    void ApplyLeft(EffectBlock& x);
    void ApplyRight(EffectBlock& x);
    // Adds band `band`'s response to u, times gain, onto acc.
    static void RunBand(const EffectBlock& u, EffectBlock& acc, int band, BandHistory& history, double gain);

private:
    using ChannelHistory = std::array<BandHistory, kBandCount>;

    void ApplyChannel(ChannelHistory& history, EffectBlock& x);

    std::array<double, kBandCount> gains_{};
    ChannelHistory left_{};
    ChannelHistory right_{};
    EffectBlock bandInput_{};
};

}  // namespace codecs
