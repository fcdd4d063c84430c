// The MP3 decoder's sample-rate converter: 2x interpolation by a 64-tap low pass chosen for the
// rate pair, then a 32-phase, 8-tap polyphase interpolator stepped by a phase accumulator. Two
// channels with their own state; single-precision throughout.
#pragma once

#include <cstddef>

#include "codecs/mp3/resampler_filters.h"

namespace mp3 {

class Mp3Resampler {
public:
    static constexpr int kMaxInput = 1152;  // samples per channel and call
    static constexpr int kUnsupported = -1;
    static constexpr int kNoConversion = 0;

    Mp3Resampler();

    // Resets both channels (always) and returns 0 for equal rates, the pair's code for a supported
    // pair, -1 otherwise.
    int Create(int inputRate, int outputRate);

    // Converts n samples of one channel (0 or 1). Returns 1 with *m samples written to out, or 0
    // with *m = 0 for a negative code, a bad channel, n outside 0..1152, or an output buffer
    // (outCapacity samples) smaller than the samples due. Code 0 copies.
    int Resample(const float* in, float* out, size_t outCapacity, int code, int channel, int n, int* m);

    // Upper bound of the samples one call yields for n inputs.
    size_t MaxOutput(int n) const;

private:
    struct Channel {
        float accumulator = 1.0f;
        float history1[65] = {};
        float history2[8] = {};
    };

    float stage1_[kStage1Taps] = {};
    float stage2_[kStage2Phases][kStage2Taps] = {};
    float step_ = 1.0f;  // output rate / (2 x input rate)
    float stepPhase_ = 1.0f / 32.0f;  // r / 32
    float phasePerStep_ = 32.0f;      // 32 / r
    int inputRate_ = 0;
    int outputRate_ = 0;
    Channel channels_[2];
};

}  // namespace mp3
