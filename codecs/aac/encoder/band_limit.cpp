/*
 * Removes the spectrum above a limit looked up by sample rate, rate class, channel count and block
 * type. LimitBandwidth first compares the energy of upper and lower lines, and leaves the spectrum
 * whole if nearly all energy lies high up or if no table row fits.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "codecs/aac/encoder/band_limit_table.h"
#include "codecs/aac/encoder/encoder_types.h"
#include "codecs/aac/encoder/filter_bank.h"

namespace aacenc {
namespace {

// With pair set, a and b cut the spectrum into three regions; otherwise a cuts it in two. The
// short values count lines within one 128-line window.
struct SplitLines {
    bool pair;
    int a, b;  // long lines; a only for a single measure
    int shortA, shortB;
};

SplitLines SplitFor(int channels, int rateClass)
{
    if (channels == 1) {
        if (rateClass == 1)
            return {false, 416, 0, 52, 0};
        if (rateClass == 2)
            return {false, 400, 0, 50, 0};
        return {false, 512, 0, 64, 0};
    }
    if (rateClass == 1)
        return {true, 352, 640, 40, 80};
    if (rateClass == 2)
        return {true, 384, 496, 52, 62};
    return {false, 640, 0, 80, 0};
}

// Energy of lines [from, to) of every window.
float LineEnergy(const float* s, int windows, int length, int from, int to)
{
    float e = 0;
    for (int w = 0; w < windows; ++w)
        for (int i = from; i < to; ++i)
            e += s[w * length + i] * s[w * length + i];
    return e;
}

// A nearly empty lower part reports 100 dB, which passes the 60 dB tests. Callers therefore check
// first that the upper part has energy, or silence would count as high-band.
float RatioDb(float upper, float lower)
{
    if (lower <= 1.0f)
        return 100.0f;
    return std::max(0.0f, 10.0f * std::log10(upper / lower));
}

const BandLimitRow* RowFor(int sampleRate, int rateClass)
{
    for (const BandLimitRow& r : kBandLimits)
        if (r.sampleRate == sampleRate && r.rateClass == rateClass)
            return &r;
    return nullptr;
}

}  // namespace

BandLimitResult LimitBandwidth(float* spectrum, int windowSequence, int channels, int rateClass, int sampleRate,
                               int tableBands)
{
    const bool isShort = windowSequence == kEightShort;
    const int windows = isShort ? 8 : 1;
    const int length = isShort ? kShortLines : kFrameLines;
    const SplitLines split = SplitFor(channels, rateClass);

    float measure1 = 0, measure2 = 0;
    if (split.pair) {
        int a = isShort ? split.shortA : split.a;
        int b = isShort ? split.shortB : split.b;
        float e1 = LineEnergy(spectrum, windows, length, 0, a);
        float e2 = LineEnergy(spectrum, windows, length, a, b);
        float e3 = LineEnergy(spectrum, windows, length, b, length);
        measure1 = e2 + e3 <= 1.0f ? 0.0f : RatioDb(e2 + e3, e1);
        measure2 = e3 > 1.0f ? RatioDb(e3, e1 + e2) : 0.0f;
    } else {
        int s = isShort ? split.shortA : split.a;
        float low = LineEnergy(spectrum, windows, length, 0, s);
        float high = LineEnergy(spectrum, windows, length, s, length);
        measure2 = high > 1.0f ? RatioDb(high, low) : 0.0f;
    }

    BandLimitResult result{tableBands, measure1 > 60.0f ? 1 : 0};
    // Above 60 dB the upper lines hold a million times the lower energy, so a cut would remove
    // almost the whole signal.
    if (measure2 > 60.0f) {
        result.highBand = 1;
        return result;
    }
    const BandLimitRow* row = RowFor(sampleRate, rateClass);
    if (!row)
        return result;
    const BandLimit& lim = channels == 2 ? (isShort ? row->stereoShort : row->stereoLong)
                                         : (isShort ? row->monoShort : row->monoLong);
    result.maxSfb = lim.maxSfb;
    const int taper = lim.taperEnd - lim.taperStart;
    for (int w = 0; w < windows; ++w) {
        float* s = spectrum + w * length;
        // A quarter cosine leads into the zeros without a hard edge: a taper of 4 lines scales by
        // 1, 0.92, 0.71 and 0.38. With an empty taper the loop does not run, so nothing is divided
        // by zero.
        for (int k = 0; k < taper; ++k)
            s[lim.taperStart + k] *= std::cos(std::numbers::pi_v<float> * static_cast<float>(k) / (2.0f * static_cast<float>(taper)));
        std::fill(s + lim.taperEnd, s + length, 0.0f);
    }
    return result;
}

}  // namespace aacenc
