// Gain-search rate control: fixed per-band step offsets from the band means, guide values with
// limited jumps, and a bisection of the global step until the channel fits its budget.
#pragma once

#include "codecs/aac/encoder/encoder_types.h"
#include "codecs/aac/encoder/noiseless_coding.h"

namespace aacenc {

struct RoundingRamp;

struct GainSearchFrame {
    int channels;
    int rateClass;
    float* spectrum[kMaxChannels];
    const float* mid;
    const float* side;
    const int* longOffsets;
    const int* shortOffsets;
};

// Per-frame preparation for all channels; returns the inter-channel split factor.
float PrepareGainSearchPath(EncoderChannel* ch, const GainSearchFrame& frame);

// Guide value T(k, n) = -trunc((log2(n) + k) x 5.3333335 + 2), k 0..31, n 1..63.
int GuideValue(int k, int n);

// Codes one channel; returns the budget minus the bits it used.
int CodeChannelGainSearch(EncoderChannel& ch, const float* spectrum, int budget, float predictionGain,
                          const RoundingRamp& ramp, QuantisedLines& lines);

}  // namespace aacenc
