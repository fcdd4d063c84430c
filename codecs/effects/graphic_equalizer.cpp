/*
 * Filters one 1024-sample block of one channel at a time, in place. ApplyChannel first copies the
 * scaled input to a scratch block, because x itself becomes the sum onto which RunBand adds each
 * band. Left and right have separate filter histories that carry over between blocks, but share
 * the gains and the scratch block.
 */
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
        // An index of 30 becomes 24, so the band gets 0.25119 and the result is false; the other
        // bands are still set.
        int i = std::clamp(index[k], 0, kGainIndexCount - 1);
        allInRange = allInRange && i == index[k];
        gains_[k] = kEqualizerGains[i];
    }
    return allInRange;
}

void GraphicEqualizer::RunBand(const EffectBlock& u, EffectBlock& acc, int band, BandHistory& h, double gain)
{
    const EqualizerBandCoefficients& c = kEqualizerBands[band];
    // In the ring of three, the slot before the position holds the previous sample's values, the one
    // after it (the next to be overwritten) those of two samples ago. The loop keeps them in locals.
    auto back = [&h](int steps) { return (h.position + 3 - steps) % 3; };
    double u1 = h.in[back(1)], u2 = h.in[back(2)], u3 = h.in[back(3)];
    double y1 = h.out[back(1)], y2 = h.out[back(2)], y3 = h.out[back(3)];
    for (size_t n = 0; n < kEffectBlockLength; ++n) {
        double y = 2.0 * (c.alpha * (u[n] - u2) + c.gamma * y1 - c.beta * y2);
        acc[n] += gain * y;
        u3 = u2;
        u2 = u1;
        u1 = u[n];
        y3 = y2;
        y2 = y1;
        y1 = y;
    }
    // 1024 = 3 * 341 + 1, so each block moves the position on by one slot, and back() below counts
    // from the new position.
    h.position = static_cast<int>((h.position + kEffectBlockLength) % 3);
    h.in[back(1)] = u1;
    h.in[back(2)] = u2;
    h.in[back(3)] = u3;
    h.out[back(1)] = y1;
    h.out[back(2)] = y2;
    h.out[back(3)] = y3;
}

void GraphicEqualizer::ApplyChannel(ChannelHistory& history, EffectBlock& x)
{
    for (size_t n = 0; n < kEffectBlockLength; ++n) {
        bandInput_[n] = kBandInputScale * x[n];
        x[n] = kDirectScale * x[n];
    }
    for (int k = 0; k < kBandCount; ++k)
        RunBand(bandInput_, x, k, history[k], gains_[k]);
    // Clamped only after the last band, so sums in between may leave the 16-bit range without
    // loss.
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
