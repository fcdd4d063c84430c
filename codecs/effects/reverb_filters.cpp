/*
 * Turns a delay in milliseconds into a ring length and a decay gain, then runs blocks through the
 * comb or the all-pass sample by sample. Both take the delayed value before storing the new one
 * and advancing the indexes. A new delay keeps the samples already in the line.
 */
#include "codecs/effects/reverb_filters.h"

#include <algorithm>
#include <cmath>

namespace codecs {

bool ReverbDelayLine::SetSampleRate(int rate)
{
    if (rate <= 0)
        return false;
    sampleRate_ = rate;
    return true;
}

void ReverbDelayLine::LayOutRing(double ms)
{
    delayMs_ = ms;
    // A delay the line cannot hold is cut to the line; a negative one gives the shortest ring.
    double samples = std::clamp(static_cast<double>(sampleRate_) * ms / 1000.0, 0.0,
                                static_cast<double>(kLineLength - kReadLead));
    // At 44100 Hz, 15 ms is 661.5 samples, cut to 661, which makes a ring of 1173. The write index
    // may lie beyond a shorter new ring, so it is wrapped before the read index is derived from
    // it.
    ringLength_ = kReadLead + static_cast<int>(samples);
    write_ %= ringLength_;
    read_ = (write_ + kReadLead) % ringLength_;
}

double ReverbDelayLine::DecayGain() const
{
    return std::pow(0.001, delayMs_ / decayTimeMs_);
}

void ReverbComb::SetDelay(double ms)
{
    LayOutRing(ms);
    // Must follow LayOutRing, which stores the delay that DecayGain reads.
    UpdateGain();
}

void ReverbComb::UpdateGain()
{
    gain_ = DecayGain();
}

void ReverbComb::Process(const EffectBlock& in, EffectBlock& out)
{
    for (size_t n = 0; n < kEffectBlockLength; ++n) {
        double delayed = Take();
        PutAndAdvance(delayed * gain_ + in[n]);
        out[n] = delayed;
    }
}

void ReverbAllPass::SetDelay(double ms)
{
    LayOutRing(ms);
    UpdateGains();
}

void ReverbAllPass::UpdateGains()
{
    double g = DecayGain();
    a_ = -g;
    b_ = 1.0 - g * g;
    c_ = g;
}

void ReverbAllPass::Process(const EffectBlock& in, EffectBlock& out)
{
    for (size_t n = 0; n < kEffectBlockLength; ++n) {
        double d = Take();
        double x = in[n];
        PutAndAdvance(x + b_ * c_ * d);
        out[n] = b_ * d + a_ * x;
    }
}

}  // namespace codecs
