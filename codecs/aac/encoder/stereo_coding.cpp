/*
 * Decides how a channel pair shares its spectrum and rewrites the lines to match. Mid/side is
 * judged first, per table band, from the energy of the side signal; that step also settles the
 * common window and the grouping, on which the intensity decision depends. The intensity decision
 * then claims the upper bands and clears their mid/side flags. On the grouped layout those bands
 * are folded into the left channel, and the split factor compares what the two channels have left
 * to code.
 */
#include "codecs/aac/encoder/stereo_coding.h"

#include <algorithm>
#include <cmath>

namespace aacenc {
namespace {

bool LongType(int sequence) { return sequence != kEightShort; }

}  // namespace

int IntensityStartBand(int sampleRate, bool isShort, float bitRate)
{
    // From 90000 up the start moves higher, for example from band 28 to 32 for long windows, so
    // more bands keep two separate channels.
    const bool high = bitRate >= 90000.0f;
    if (sampleRate == 32000)
        return isShort ? (high ? 11 : 8) : (high ? 37 : 31);
    return isShort ? (high ? 9 : 7) : (high ? 32 : 28);
}

bool DecideMidSide(EncoderChannel* ch, const float* L, const float* R, float* mid, float* side,
                   const StereoInput& in, StereoMemory& memory)
{
    EncoderChannel& c0 = ch[0];
    EncoderChannel& c1 = ch[1];
    std::fill(c0.msUsed, c0.msUsed + kMaxBands, 0);
    std::fill(c1.msUsed, c1.msUsed + kMaxBands, 0);
    // On this path mid and side stay unwritten, so the return value must be checked before they
    // are read. The stored mask is reset too, which removes the easier share for the next frame.
    if (in.separateChannels || c0.windowSequence != c1.windowSequence) {
        c0.msMaskPresent = c1.msMaskPresent = 0;
        c0.commonWindow = c1.commonWindow = 0;
        memory.prevMsMaskPresent = 0;
        return false;
    }
    for (int i = 0; i < kFrameLines; ++i) {
        mid[i] = (L[i] + R[i]) * 0.5f;
        side[i] = (L[i] - R[i]) * 0.5f;
    }
    const bool isShort = c0.windowSequence == kEightShort;
    c0.commonWindow = c1.commonWindow = isShort ? 0 : 1;
    const float base = in.rateClass == 1 ? 3.0f : in.rateClass == 2 ? 4.0f : 4.5f;
    const int* offsets = isShort ? in.shortOffsets : in.longOffsets;
    const int windows = isShort ? 8 : 1;
    const int length = isShort ? kShortLines : kFrameLines;
    const int maxSfb = c0.maxSfb;
    int n = 0;
    for (int b = 0; b < maxSfb; ++b) {
        float el = 0, er = 0, es = 0;
        for (int w = 0; w < windows; ++w)
            for (int i = offsets[b]; i < offsets[b + 1]; ++i) {
                int k = w * length + i;
                el += L[k] * L[k];
                er += R[k] * R[k];
                es += side[k] * side[k];
            }
        float measure = 0;
        if (el > 1.0f && er > 1.0f) {
            float w = es / std::max(el, er);
            // With R far weaker than L, w is about 0.25 and the measure about 0. Equal channels
            // give es = 0 and take the fixed 100, avoiding the log of zero. A threshold of 4 asks
            // for w below 0.1.
            measure = w <= 1e-10f ? 100.0f : -10.0f * std::log10(w) - 6.0f;
        }
        float threshold = base;
        if (in.rateClass == 1) {
            if (!isShort && b > 26)
                threshold -= 0.15f * static_cast<float>(b - 26);
            if (isShort && b > 6)
                threshold -= 0.45f * static_cast<float>(b - 6);
        }
        if (measure > threshold) {
            c0.msUsed[b] = c1.msUsed[b] = 1;
            ++n;
        }
    }
    int present;
    // With maxSfb 49, 45 chosen bands are enough to switch mid/side on for all. A maxSfb of 0 also
    // lands here, as n equals it.
    if (n == maxSfb || n > static_cast<int>(0.9f * static_cast<float>(maxSfb))) {
        present = 2;
    } else {
        float u;
        // A nonzero mask in the previous frame lowers the share needed from 0.5 to 0.4, which
        // keeps the choice from flipping on small changes.
        if (in.rateClass <= 0)
            u = memory.prevMsMaskPresent != 0 ? 0.4f : 0.5f;
        else
            u = in.codingPath == kThresholdPath ? 0.3f : 0.25f;
        present = n < static_cast<int>(u * static_cast<float>(maxSfb)) ? 0 : 1;
    }
    for (int b = 0; b < maxSfb; ++b)
        c0.msUsed[b] = c1.msUsed[b] = present == 2 ? 1 : present == 0 ? 0 : c0.msUsed[b];
    c0.msMaskPresent = c1.msMaskPresent = present;

    if (isShort) {
        // One channel's grouping is copied over the other's, with pairRise picking the source, so
        // the comparison below succeeds. Otherwise short windows get a common window only if their
        // groupings already match.
        if (present > 0 || in.lowRateGroup) {
            const EncoderChannel& from = in.pairRise ? c1 : c0;
            EncoderChannel& to = in.pairRise ? c0 : c1;
            to.groupCount = from.groupCount;
            std::copy(from.groupLengths, from.groupLengths + 8, to.groupLengths);
        }
        bool same = c0.groupCount == c1.groupCount;
        for (int g = 0; same && g < c0.groupCount; ++g)
            same = c0.groupLengths[g] == c1.groupLengths[g];
        c0.commonWindow = c1.commonWindow = same ? 1 : 0;
    }
    memory.prevMsMaskPresent = present;
    return true;
}

void DecideIntensity(EncoderChannel* ch, const float* L, const float* R, const StereoInput& in,
                     const int* highBand)
{
    EncoderChannel& c0 = ch[0];
    EncoderChannel& c1 = ch[1];
    c0.intensityOn = c1.intensityOn = 0;
    // Each early return below leaves the start at maxSfb, which makes the band loop of
    // ProcessIntensity empty.
    c1.intensityStart = c1.maxSfb;
    const bool bothShort = c0.windowSequence == kEightShort && c1.windowSequence == kEightShort;
    const bool bothLong = LongType(c0.windowSequence) && LongType(c1.windowSequence);
    // Out-of-phase intensity bands are flagged through ms_used, which only a common window carries.
    if (!(bothShort || bothLong) || highBand[0] || highBand[1] || !c0.commonWindow)
        return;
    if (c0.groupCount != c1.groupCount)
        return;
    for (int g = 0; g < c0.groupCount; ++g)
        if (c0.groupLengths[g] != c1.groupLengths[g])
            return;
    const int* offsets = bothShort ? in.shortOffsets : in.longOffsets;
    const int windows = bothShort ? 8 : 1;
    const int length = bothShort ? kShortLines : kFrameLines;
    float sl = 0, sr = 0;
    for (int w = 0; w < windows; ++w) {
        for (int i = 0; i < offsets[c0.maxSfb]; ++i)
            sl += std::fabs(L[w * length + i]);
        for (int i = 0; i < offsets[c1.maxSfb]; ++i)
            sr += std::fabs(R[w * length + i]);
    }
    // Rejects a silent pair, and a pair where one channel's summed magnitude is under a hundredth
    // of the other's.
    if (sl + sr == 0.0f || sl < 0.01f * sr || sr < 0.01f * sl)
        return;
    const int start = IntensityStartBand(in.sampleRate, bothShort, in.bitRate);
    c1.intensityStart = std::min(start, c1.maxSfb);
    for (int b = c1.intensityStart; b < c1.maxSfb; ++b)
        c0.msUsed[b] = c1.msUsed[b] = 0;
    // 2 stands for mid/side in all bands, which no longer holds once the upper flags are cleared.
    if (c0.msMaskPresent == 2)
        c0.msMaskPresent = c1.msMaskPresent = 1;
    c0.intensityOn = c1.intensityOn = 1;
}

// Walks the bands in grouped order, because each position is limited by the one before it. The
// first band's phase becomes the reference stored for all of them, and a band that departs from it
// is marked in c0.msUsed.
void ProcessIntensity(EncoderChannel* ch, float* L, float* R, float* ratio0, const float* ratio1)
{
    EncoderChannel& c0 = ch[0];
    EncoderChannel& c1 = ch[1];
    int reference = 0;
    bool first = true;
    int lastPosition = 0;
    for (int g = 0; g < c1.groupCount; ++g) {
        for (int b = c1.intensityStart; b < c1.maxSfb; ++b) {
            const int band = g * c1.maxSfb + b;
            const int from = c1.bandOffsets[band], to = c1.bandOffsets[band + 1];
            c0.msUsed[band] = c1.msUsed[band] = 0;
            c1.intensityBand[band] = 1;
            float d = 0, u = 0;
            for (int i = from; i < to; ++i) {
                d += (L[i] - R[i]) * (L[i] - R[i]);
                u += (L[i] + R[i]) * (L[i] + R[i]);
            }
            const int phase = d > u ? 1 : 0;  // 1: out of phase
            const float sign = phase ? -1.0f : 1.0f;
            if (first) {
                reference = phase;
                first = false;
            }
            if (phase != reference) {
                c0.msUsed[band] = 1;
                c0.msMaskPresent = c1.msMaskPresent = 1;
            }
            c1.intensityPhase[band] = reference;
            // Starting at 1 keeps the ratio finite and gives an empty band position 0. A left
            // energy four times the right's gives 2 x log2(4) = 4.
            float el = 1.0f, er = 1.0f;
            for (int i = from; i < to; ++i) {
                el += L[i] * L[i];
                er += (sign * R[i]) * (sign * R[i]);
            }
            int position = static_cast<int>(std::lround(2.0f * std::log2(el / er)));
            position = std::clamp(position, -60, 60);
            position = std::clamp(position, lastPosition - 60, lastPosition + 60);
            lastPosition = position;
            c1.scaleFactors[band] = position;
            const float v = phase ? d : u;
            // v is the energy of the combined lines, so this gain brings them back to about the
            // left channel's own energy.
            const float gain = std::sqrt(el / (v + 1.0f));
            for (int i = from; i < to; ++i) {
                L[i] = (L[i] + sign * R[i]) * gain;
                R[i] = 0;
            }
            if (ratio0 && ratio1) {
                const float p = el / (er + el);
                // Weights the two ratios by energy share and can only tighten: at p = 0.5, 0.2
                // with 0.1 gives 0.15, while 0.2 with 0.3 stays at 0.2.
                ratio0[band] = std::min(ratio0[band], (1.0f - p) * ratio1[band] + p * ratio0[band]);
            }
        }
    }
}

// Expects lines already folded by ProcessIntensity: above the split only the left channel is
// summed, as it carries both there.
float LowRateSplitFactor(const EncoderChannel* ch, const float* L, const float* R, int rateClass)
{
    const EncoderChannel& c0 = ch[0];
    const EncoderChannel& c1 = ch[1];
    float d = 1e-8f, f = 1e-8f, e = 1e-8f;
    for (int g = 0; g < c0.groupCount; ++g) {
        const int startBand = g * c0.maxSfb + std::min(c1.intensityStart, c0.maxSfb);
        const int split = c0.bandOffsets[startBand];
        const int groupStart = c0.bandOffsets[g * c0.maxSfb];
        const int groupEnd = c0.bandOffsets[(g + 1) * c0.maxSfb];
        for (int i = split; i < groupEnd; ++i)
            d += std::fabs(L[i]);
        for (int i = groupStart; i < split; ++i) {
            f += std::fabs(L[i]);
            e += std::fabs(R[i]);
        }
    }
    // A ratio of 10 gives 0.25, or 0.375 with intensity in class 1. The 1e-8 seeds keep silent
    // input finite.
    float x = 0.0125f * 20.0f * std::log10((d + f) / e);
    if (c1.intensityOn)
        x += rateClass == 1 ? 0.125f : 0.09f;
    return std::clamp(x, -0.55f, 0.6f);
}

}  // namespace aacenc
