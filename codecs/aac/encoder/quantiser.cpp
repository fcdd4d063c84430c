/*
 * Turns scaled spectral values into integers and settles the scale factors that go with them. A
 * rounding ramp is picked by rate, path and class, expanded to one offset per band, and added
 * during quantisation before truncation. Afterwards the scale factors are pulled into a codable
 * range and the global gain is taken from them, in that order, since the limiting can change the
 * band the gain is read from.
 */
#include "codecs/aac/encoder/quantiser.h"

#include <array>
#include <algorithm>
#include <cmath>

#include "codecs/aac/encoder/encoder_types.h"
#include "codecs/aac/encoder/noiseless_coding.h"
#include "codecs/aac/encoder/rounding_ramps.h"

namespace aacenc {
namespace {

int ClassIndex(int rateClass)
{
    // Classes 1, 2, 0, -1, -2 in table order.
    switch (rateClass) {
    case 1: return 0;
    case 2: return 1;
    case 0: return 2;
    case -1: return 3;
    default: return 4;
    }
}

const std::array<float, 16> kSixteenths = [] {
    std::array<float, 16> t{};
    for (int j = 0; j < 16; ++j)
        t[j] = static_cast<float>(std::pow(2.0, j / 16.0));
    return t;
}();

}  // namespace

// The 32 kHz test comes first, so at that rate the coding path has no influence.
const RoundingRamp& SelectRamp(int codingPath, int sampleRate, int rateClass)
{
    if (sampleRate == 32000)
        return kThresholdRamps32[ClassIndex(rateClass)];
    if (codingPath == kThresholdPath)
        return kThresholdRamps44[ClassIndex(rateClass)];
    if (rateClass == 2)
        return sampleRate == 48000 ? kGainSearchRamp48Class2 : kGainSearchRamp44Class2;
    return kGainSearchRampHigh;
}

void RampOffsets(const RoundingRamp& ramp, bool isShort, int maxSfb, float* offsets)
{
    float values[6];
    int points[6];
    int count;
    if (isShort) {
        count = 5;
        points[0] = 0;
        for (int i = 0; i < 3; ++i)
            points[i + 1] = ramp.shortPoints[i];
        points[4] = maxSfb;
        for (int i = 0; i < 5; ++i)
            values[i] = ramp.shortOffsets[i];
    } else {
        count = 6;
        points[0] = 0;
        for (int i = 0; i < 4; ++i)
            points[i + 1] = ramp.longPoints[i];
        points[5] = maxSfb;
        for (int i = 0; i < 6; ++i)
            values[i] = ramp.longOffsets[i];
    }
    // Walk the segments band by band; a maxSfb below a breakpoint still follows the ramp.
    float offset = values[0];
    int segment = 0;
    for (int j = 0; j < maxSfb; ++j) {
        // Steps over empty segments and stops at the last one. Reloading the value at a breakpoint
        // drops the rounding error summed up so far.
        while (segment + 1 < count - 1 && j >= points[segment + 1]) {
            ++segment;
            offset = values[segment];
        }
        offsets[j] = offset;
        int span = points[segment + 1] - points[segment];
        // Linear interpolation: going from 0 to 0.2 over four bands yields 0, 0.05, 0.1 and 0.15.
        if (span > 0)
            offset += (values[segment + 1] - values[segment]) / static_cast<float>(span);
    }
}

// Returns 2^(3n/16): a scale-factor step of 2^(1/4) in amplitude, carried into the power-3/4
// domain.
float ScaleStep(int n)
{
    int e = 3 * n;
    // Rounds towards minus infinity so that frac stays in 0..15: n = -1 gives e = -3, whole = -1
    // and frac = 13.
    int whole = e >= 0 ? e / 16 : -((-e + 15) / 16);
    int frac = e - 16 * whole;
    return std::ldexp(kSixteenths[frac], whole);
}

// a holds non-negative values already in the power-3/4 domain. Only q is written; the signs have
// to be set elsewhere.
void QuantiseLines(const float* a, int from, int to, float scale, float offset, QuantisedLines& out)
{
    const float add = 0.4054f + offset;
    for (int i = from; i < to; ++i) {
        // With offset 0, a scaled 2.7 becomes 3.1054 and truncates to 3, while 2.5 gives 2.
        // Clamping before the cast keeps huge values from overflowing int.
        float s = a[i] * scale + add;
        out.q[i] = s < 1.0f ? 0 : s >= static_cast<float>(kMaxQuantised) ? kMaxQuantised : static_cast<int>(s);
    }
}

void BandRoundingOffsets(const EncoderChannel& ch, const RoundingRamp& ramp, float* offsets)
{
    float perBand[64];
    RampOffsets(ramp, ch.windowSequence == kEightShort, ch.maxSfb, perBand);
    // Window groups share the same offsets, stored group after group like the scale factors.
    for (int g = 0; g < ch.groupCount; ++g)
        for (int b = 0; b < ch.maxSfb; ++b)
            offsets[g * ch.maxSfb + b] = perBand[b];
}

namespace {

bool CarriesSpectrum(int book) { return book != kZeroBook && book != kIntensityBook && book != kIntensityBook2; }

}  // namespace

// Raises scale factors more than 60 below the largest, so that differences between spectral bands
// fit the AAC codebook range of -60..60: with a largest of 150, 80 becomes 90. Bands marked in
// changed need requantising, as their lines were made with the old step.
int LimitScaleFactorSpread(EncoderChannel& ch, bool* changed)
{
    int largest = -1000;
    for (int b = 0; b < ch.bandCount; ++b)
        if (CarriesSpectrum(ch.sectionBooks[b]))
            largest = std::max(largest, ch.scaleFactors[b]);
    int count = 0;
    for (int b = 0; b < ch.bandCount; ++b) {
        changed[b] = false;
        if (CarriesSpectrum(ch.sectionBooks[b]) && ch.scaleFactors[b] < largest - 60) {
            ch.scaleFactors[b] = largest - 60;
            changed[b] = true;
            ++count;
        }
    }
    return count;
}

// Uses the first spectral band's scale factor, which makes its transmitted difference 0. Without
// such a band, the first zero band supplies the value; with intensity bands alone it is 0.
void ChooseGlobalGain(EncoderChannel& ch)
{
    int fallback = -1;
    for (int b = 0; b < ch.bandCount; ++b) {
        int book = ch.sectionBooks[b];
        if (book == kIntensityBook || book == kIntensityBook2)
            continue;
        if (fallback < 0)
            fallback = ch.scaleFactors[b];
        if (book != kZeroBook) {
            ch.globalGain = ch.scaleFactors[b];
            return;
        }
    }
    ch.globalGain = fallback < 0 ? 0 : fallback;
}

}  // namespace aacenc
