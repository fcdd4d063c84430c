// The quantiser shared by both rate-control paths: |x|^(3/4), steps of 2^(3/16), band rounding
// offsets from a ramp, and the integer conversion.
#pragma once

namespace aacenc {

struct RoundingRamp;

const RoundingRamp& SelectRamp(int codingPath, int sampleRate, int rateClass);

// Fills offsets[0 .. maxSfb-1] by interpolating the ramp's points; short selects the short ramp.
void RampOffsets(const RoundingRamp& ramp, bool isShort, int maxSfb, float* offsets);

// |x|^(3/4).
inline float PowThreeQuarters(float x)
{
    float r = __builtin_sqrtf(x);
    return __builtin_sqrtf(x * r);
}

// 2^(3n/16) for any integer n.
float ScaleStep(int n);

// floor(v + 0.4054 + offset), 0 below 1.
inline int QuantiseValue(float v, float offset)
{
    float s = v + 0.4054f + offset;
    return s < 1.0f ? 0 : static_cast<int>(s);
}

constexpr int kMaxQuantised = 8191;

struct EncoderChannel;
struct QuantisedLines;

// Quantises lines [from, to) of a: q = floor(a x scale + 0.4054 + offset), held at 8191.
void QuantiseLines(const float* a, int from, int to, float scale, float offset, QuantisedLines& out);

// Ramp offset of every coded band of the channel (grouped order), from the ramp's band values.
void BandRoundingOffsets(const EncoderChannel& ch, const RoundingRamp& ramp, float* offsets);

// Scale factors of bands that carry spectral data must lie within 60 of each other to be
// codable. Raises those more than 60 below the largest (coarser steps, fewer bits) and marks
// them in changed[]; returns the number changed.
int LimitScaleFactorSpread(EncoderChannel& ch, bool* changed);

// global_gain: the scale factor of the first band with spectral data, else of the first band
// that is not an intensity band.
void ChooseGlobalGain(EncoderChannel& ch);

}  // namespace aacenc
