// The two filters of the reverb: a feedback comb and a diffusing all-pass, each over a ring in a
// fixed 5000-sample line. The read index runs 512 places ahead of the write index, so a sample comes
// back (ring length - 512) samples after it was written.
#pragma once

#include <array>

#include "codecs/effects/effect_block.h"

namespace codecs {

class ReverbDelayLine {
public:
    static constexpr int kLineLength = 5000;
    static constexpr int kReadLead = 512;
    static constexpr int kDefaultSampleRate = 44100;

    // Rate used by the next delay setting; a rate of 0 or less is refused.
    bool SetSampleRate(int rate);
    int SampleRate() const { return sampleRate_; }
    double DelayMs() const { return delayMs_; }
    double DecayTimeMs() const { return decayTimeMs_; }
    int RingLength() const { return ringLength_; }
    // Samples between writing a value and reading it back.
    int DelaySamples() const { return ringLength_ > kReadLead ? ringLength_ - kReadLead : ringLength_; }

protected:
    explicit ReverbDelayLine(double decayTimeMs) : decayTimeMs_(decayTimeMs) {}

    // Ring length 512 + rate * ms / 1000, kept inside the line. The read index is placed 512 ahead of
    // the write index in the new ring, so that the new delay holds from the next sample on.
    void LayOutRing(double ms);
    // 0.001 ^ (delay / decay time): the feedback that decays by 60 dB over the decay time.
    double DecayGain() const;

    double Take() const { return line_[read_]; }
    void PutAndAdvance(double v)
    {
        line_[write_] = v;
        // Both indexes stay below the ring length, except the read index of a filter whose delay was
        // never set (512 in a ring of 512); subtracting wraps both like a modulo.
        if (++read_ >= ringLength_)
            read_ -= ringLength_;
        if (++write_ >= ringLength_)
            write_ -= ringLength_;
    }

private:
    std::array<double, kLineLength> line_{};
    double delayMs_ = 0.0;
    double decayTimeMs_;
    int ringLength_ = kReadLead;
    int write_ = 0;
    int read_ = kReadLead;
    int sampleRate_ = kDefaultSampleRate;
};

class ReverbComb : public ReverbDelayLine {
public:
    ReverbComb() : ReverbDelayLine(500.0) {}

    void SetDelay(double ms);
    void Process(const EffectBlock& in, EffectBlock& out);
    double Gain() const { return gain_; }

private:
    void UpdateGain();

    double gain_ = 0.0;
};

class ReverbAllPass : public ReverbDelayLine {
public:
    ReverbAllPass() : ReverbDelayLine(65.0) {}

    void SetDelay(double ms);
    void Process(const EffectBlock& in, EffectBlock& out);
    double A() const { return a_; }
    double B() const { return b_; }
    double C() const { return c_; }

private:
    void UpdateGains();

    double a_ = -0.7;
    double b_ = 0.51;
    double c_ = 0.7;
};

}  // namespace codecs
