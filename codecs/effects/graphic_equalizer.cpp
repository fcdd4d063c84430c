#include "codecs/effects/graphic_equalizer.h"

#include <algorithm>

#include "codecs/effects/equalizer_tables.h"

namespace codecs {

namespace {
constexpr double kDirectScale = 0.1;
constexpr double kBandInputScale = 0.2;
}  // namespace

GraphicEqualizer::GraphicEqualizer()
{
    gains_.fill(kEqualizerGains[kEqualizerUnityGainIndex]);
}

bool GraphicEqualizer::SetBandGains(const int index[kBandCount])
{
    bool allInRange = true;
    for (int k = 0; k < kBandCount; ++k) {
        int i = std::clamp(index[k], 0, kGainIndexCount - 1);
        allInRange = allInRange && i == index[k];
        gains_[k] = kEqualizerGains[i];
    }
    return allInRange;
}

void GraphicEqualizer::RunBand(const EffectBlock& u, EffectBlock& acc, int band, BandHistory& h, double gain)
{
    const EqualizerBandCoefficients& c = kEqualizerBands[band];
    int p = h.position;
    for (size_t n = 0; n < kEffectBlockLength; ++n) {
        // In a ring of three, the slot after p holds the values of two samples ago, the one before p
        // those of the previous sample.
        int twoBack = p == 2 ? 0 : p + 1;
        int oneBack = p == 0 ? 2 : p - 1;
        h.in[p] = u[n];
        double y = 2.0 * (c.alpha * (u[n] - h.in[twoBack]) + c.gamma * h.out[oneBack] - c.beta * h.out[twoBack]);
        h.out[p] = y;
        acc[n] += gain * y;
        p = twoBack;
    }
    h.position = p;
}

void GraphicEqualizer::ApplyChannel(ChannelHistory& history, EffectBlock& x)
{
    for (size_t n = 0; n < kEffectBlockLength; ++n) {
        bandInput_[n] = kBandInputScale * x[n];
        x[n] = kDirectScale * x[n];
    }
    for (int k = 0; k < kBandCount; ++k)
        RunBand(bandInput_, x, k, history[k], gains_[k]);
    for (double& v : x)
        v = ClampToPcm16(v);
}

void GraphicEqualizer::ApplyLeft(EffectBlock& x)
{
    ApplyChannel(left_, x);
}

void GraphicEqualizer::ApplyRight(EffectBlock& x)
{
    ApplyChannel(right_, x);
}

}  // namespace codecs
