// The polyphase synthesis filter bank: matrixing into the circular V vector, windowing with D[i]
// and conversion to 16-bit samples with clipping.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "codecs/mp3/layer3_types.h"
#include "codecs/mp3/synthesis_window.h"

namespace mp3 {

// The 16 V vectors of 64 values that a time slot reads, and room for the V of the up to 7 slots
// that the same transform serves after it.
constexpr int kSynthesisHistory = 2048;

// The matrixing coefficients c[i] = 1 / (2 cos(i pi / 64)), rounded to nine decimal places.
double MatrixingCoefficient(int i);

// One channel's history: the circular V vector and its write offset.
struct SynthesisHistory {
    // Aligned to a cache line like the window, so that no vector load of a row straddles two lines.
    alignas(64) std::array<double, kSynthesisHistory> v{};
    int offset = 64;
};

// Converts a window sum to a 16-bit sample: x 32768, rounded to the nearest integer (halves away
// from zero), clipped to the 16-bit range; *clipped counts the clipped samples. Rounding, not
// truncation toward zero: truncation biases every sample toward zero by half a step.
inline int16_t ToPcm16(double sum, int* clipped)
{
    const double scaled = sum * 32768.0;
    // Only what rounds outside the 16-bit range counts (-32768.5 rounds to -32769).
    *clipped += static_cast<int>(scaled >= 32767.5) | static_cast<int>(scaled <= -32768.5);
    // Halves away from zero: add a half of the value's sign, clamp and truncate. No branch on the
    // data, which the processor could not predict, and a form the compiler vectorises.
    double rounded = scaled + std::copysign(0.5, scaled);
    rounded = std::min(rounded, 32767.0);
    rounded = std::max(rounded, -32768.0);
    return static_cast<int16_t>(static_cast<int>(rounded));
}

class PolyphaseSynthesis {
public:
    PolyphaseSynthesis();

    // Runs the 18 time slots of one granule and channel: samples[sb * 18 + s] is time sample s of
    // subband sb. Writes 576 samples to pcm[0], pcm[stride], ... and returns the clipped count.
    int Synthesize(const GranuleLines& samples, SynthesisHistory& history, int16_t* pcm, int stride) const;

    // The 32-point matrixing of one time slot into 64 values V[0..63] (direct form equivalent).
    void Matrix(const double s[32], double v[64]) const;

private:
    int Window(const SynthesisHistory& h, const int* offsets, int count, int16_t* out, int stride) const;

    alignas(64) double window_[kSynthesisWindowSize];
    double scale_[5][16] = {};  // the c[i] that each size of the fast transform uses, in order
    int lanes_ = 2;  // the widest vectors the processor runs
};

}  // namespace mp3
