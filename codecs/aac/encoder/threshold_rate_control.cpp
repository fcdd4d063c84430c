/*
 * Quantises and codes one channel within a bit budget, guided by the noise the psychoacoustic
 * model allows. PrepareThresholdPath comes first: it runs the model, lays the bands out by group
 * and fills their ratios and energies. CodeChannelThreshold then gives each band a step offset d
 * below a common step G, lowers the offsets until the bit count fits, and spends what remains on
 * the bands whose error most exceeds its limit. Lines, codebooks and scale factors all follow from
 * d, so a change of d needs requantising and a new count.
 */
#include "codecs/aac/encoder/threshold_rate_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "codecs/aac/encoder/band_layout.h"
#include "codecs/aac/encoder/psycho_model.h"
#include "codecs/aac/encoder/quantiser.h"

namespace aacenc {
namespace {

constexpr float kStepsPerDecade = 17.714281559524f;  // 2^(3/16) steps in a factor of ten

// Tuning per rate class. base starts the cap on d, the raise limits bound one correction in the
// distortion loop, passes and lowOffset shape the lifting of low offsets, and a larger weight
// makes corrections smaller.
struct RateClassParameters {
    int base;
    int raiseLong, raiseShort;
    int passes;
    int lowOffset;
    float weight;
};

RateClassParameters RateParametersFor(int rateClass)
{
    if (rateClass == 1)
        return {45, 6, 8, 3, 2, 1.5f};
    if (rateClass == 2)
        return {50, 6, 8, 4, 2, 1.5f};
    return {55, 8, 10, 5, 4, 1.4f};
}

// Smallest step exponent that reaches v: 100 gives ceil(35.43) = 36. v must be above 0, since the
// log of zero has no integer value.
int StepsOf(float v) { return static_cast<int>(std::ceil(kStepsPerDecade * std::log10(v))); }

// The working state of one channel's loops.
struct Loop {
    EncoderChannel& ch;
    const ChannelCoding& c;
    QuantisedLines& lines;
    // Magnitudes to the power 3/4, the domain in which steps, peaks and errors are all measured.
    float a[kFrameLines];
    float offsets[kMaxBands];
    // Steps below G: a larger d means a finer step, a smaller scale factor and usually more bits.
    int d[kMaxBands];
    // Highest d the distortion loop may give a band.
    int upper[kMaxBands];
    // Allowed mean error per line, in the same units as err once the 0.75 power has been applied.
    float allowed[kMaxBands];
    float err[kMaxBands];
    // Bands zeroed to save bits; the distortion loop must not try to refine them.
    bool silenced[kMaxBands];
    int G = 0;
    bool isShort = false;

    Loop(EncoderChannel& channel, const ChannelCoding& coding, QuantisedLines& q) : ch(channel), c(coding), lines(q) {}

    // Keeps scale factor and lines in step with d: G = 60 and d = 20 give scale factor 140 and a
    // step of 2^7.5. Intensity bands are skipped because their scale factor holds a position.
    void QuantiseBand(int b)
    {
        if (IsIntensity(ch.sectionBooks[b]))
            return;
        ch.scaleFactors[b] = G - d[b] + 100;
        QuantiseLines(a, ch.bandOffsets[b], ch.bandOffsets[b + 1], ScaleStep(-(G - d[b])), offsets[b], lines);
    }

    // Clears the codebooks first, so that the choice starts afresh from the current lines;
    // intensity codebooks are kept because they mark the band type.
    int Count()
    {
        for (int b = 0; b < ch.bandCount; ++b)
            if (!IsIntensity(ch.sectionBooks[b]))
                ch.sectionBooks[b] = kZeroBook;
        return c.rateClass == 1 ? MergingCount(ch, lines) : GreedyCount(ch, lines);
    }

    int QuantiseAll()
    {
        for (int b = 0; b < ch.bandCount; ++b)
            QuantiseBand(b);
        return Count();
    }

    void Error(int b)
    {
        const float step = ScaleStep(G - d[b]);
        float s = 0;
        for (int i = ch.bandOffsets[b]; i < ch.bandOffsets[b + 1]; ++i) {
            float e = a[i] - static_cast<float>(lines.q[i]) * step;
            s += e * e;
        }
        // Dividing by the width makes bands of different size comparable with allowed, which is
        // also per line.
        err[b] = s / static_cast<float>(ch.bandOffsets[b + 1] - ch.bandOffsets[b]);
    }

    // Clears the highest band still coded (in every group); false when none is left.
    bool SilenceOneBand()
    {
        for (int j = ch.maxSfb - 1; j >= 0; --j) {
            bool any = false;
            for (int g = 0; g < ch.groupCount; ++g) {
                int b = g * ch.maxSfb + j;
                if (silenced[b] || IsIntensity(ch.sectionBooks[b]))
                    continue;
                silenced[b] = true;
                std::fill(a + ch.bandOffsets[b], a + ch.bandOffsets[b + 1], 0.0f);
                any = true;
            }
            if (any)
                return true;
        }
        return false;
    }
};

// Fallback that codes no lines at all. The codebooks are reset before the side bits are counted,
// as those bits depend on them; the result is what the budget has left.
int CodeEmpty(EncoderChannel& ch, QuantisedLines& lines, int budget)
{
    // Intensity bands keep their codebooks and positions: the partner's lines carry them.
    for (int b = 0; b < ch.bandCount; ++b) {
        if (!IsIntensity(ch.sectionBooks[b]))
            ch.sectionBooks[b] = kZeroBook;
        ch.scaleFactors[b] = IsIntensity(ch.sectionBooks[b]) ? ch.scaleFactors[b] : 0;
    }
    std::fill(lines.q, lines.q + kFrameLines, 0);
    ch.codewordCount = 0;
    ch.globalGain = 0;
    ch.sideBits = SectionDataBits(ch) + ScaleFactorBits(ch);
    return budget - ch.sideBits;
}

}  // namespace

// A positive split factor gives channel 0 finer steps at channel 1's expense: at 0.5 in class 1
// the caps are 55 and 35, or 50 and 25 when all bands are mid/side.
int StepOffsetCap(int rateClass, int channelIndex, int msMaskPresent, float splitFactor)
{
    const float base = static_cast<float>(RateParametersFor(rateClass).base);
    if (msMaskPresent == 2)
        return static_cast<int>(base + (channelIndex == 0 ? 10.0f : -40.0f) * splitFactor);
    return static_cast<int>(base + (channelIndex == 0 ? 20.0f : -20.0f) * splitFactor);
}

float EnergySplitFactor(float e0, float e1, int rateClass, int msMaskPresent)
{
    float m = e0 <= 1.0f ? 0.0f : e1 == 0.0f ? 100.0f : std::min(10.0f * std::log10(e0 / e1), 100.0f);
    // Level differences within 6 dB count as balanced. Beyond that only the excess matters: 20 dB
    // gives 14 x 0.0125 = 0.175.
    if (m >= -6.0f && m < 6.0f)
        return 0.0f;
    const float k = (rateClass == 1 || rateClass == 2) && msMaskPresent == 2 ? 0.015f : 0.0125f;
    float x = m < -6.0f ? (m + 6.0f) * k : (m - 6.0f) * k;
    const float limit = msMaskPresent == 2 ? 0.65f : 0.5f;
    return std::clamp(x, -limit, limit);
}

float PrepareThresholdPath(PsychoModel& model, EncoderChannel* ch, const ThresholdFrame& f, ThresholdBands* bands)
{
    // Overwritten on each call. ms is filled only when midSide holds, and useMs guards its reads
    // below.
    static ModelOutput own[kMaxChannels], ms[kMaxChannels];
    for (int c = 0; c < f.channels; ++c)
        RunThresholdModel(model, f.spectrum[c], ch[c].windowSequence, ch[0].msMaskPresent, f.predictionGain[c], c, 0,
                          own[c]);
    const bool midSide = f.channels == 2 && ch[0].msMaskPresent != 0;
    if (midSide) {
        const float meanP = 0.5f * (f.predictionGain[0] + f.predictionGain[1]);
        RunThresholdModel(model, f.mid, ch[0].windowSequence, ch[0].msMaskPresent, meanP, 0, 1, ms[0]);
        RunThresholdModel(model, f.side, ch[1].windowSequence, ch[0].msMaskPresent, meanP, 1, 1, ms[1]);
    }
    for (int c = 0; c < f.channels; ++c) {
        EncoderChannel& e = ch[c];
        const bool isShort = e.windowSequence == kEightShort;
        const int tableBands = isShort ? kShortTableBands : e.tableBands;
        const int windows = isShort ? 8 : 1;
        const PartitionSet& set = ModelPartitions(model, isShort);
        // Per table band and window, before grouping.
        float ratio[8 * kMaxTableBands], energy[8 * kMaxTableBands], quiet[8 * kMaxTableBands];
        for (int w = 0; w < windows; ++w)
            for (int b = 0; b < tableBands; ++b) {
                int k = w * tableBands + b;
                // msUsed is indexed by table band here, so this loop has to run before
                // LayoutBands, after which bands are addressed by group.
                bool useMs = midSide && b < e.maxSfb && e.msUsed[b];
                const ModelOutput& src = useMs ? ms[c] : own[c];
                // Mid and side both take the mid signal's ratio, while the energies come from
                // their own signal. At 10 dB the ratio is 0.1 for mid and 0.05 for side.
                float smr = useMs ? ms[0].smr[k] : own[c].smr[k];
                ratio[k] = std::pow(10.0f, -smr / 10.0f);
                if (useMs && c == 1)
                    ratio[k] *= 0.5f;
                energy[k] = src.energy[k];
                quiet[k] = src.quietEnergy[k];
            }
        if (midSide)
            ApplyMidSide(e, f.spectrum[c], c == 0 ? f.mid : f.side, isShort ? f.shortOffsets : f.longOffsets);
        LayoutBands(e, f.spectrum[c], isShort ? f.shortOffsets : f.longOffsets);
        ThresholdBands& out = bands[c];
        int window = 0;
        for (int g = 0; g < e.groupCount; ++g) {
            const int len = isShort ? e.groupLengths[g] : 1;
            for (int b = 0; b < e.maxSfb; ++b) {
                const int band = g * e.maxSfb + b;
                float r = ratio[window * tableBands + b], en = 0, q = 0;
                for (int w = window; w < window + len; ++w) {
                    // The strictest window sets the ratio for the whole group, whereas energies
                    // add up, since the group is coded as one band.
                    r = std::min(r, ratio[w * tableBands + b]);
                    en += energy[w * tableBands + b];
                    q += quiet[w * tableBands + b];
                }
                out.ratio[band] = r;
                out.energy[band] = en;
                out.quiet[band] = q;
                out.quietAmplitude[band] = set.bandQuietAmplitude[b];
            }
            window += len;
        }
    }
    // The energies are compared only for a pair with equal window sequences and no intensity;
    // otherwise the split stays neutral.
    if (f.channels != 2 || ch[1].intensityOn || ch[0].windowSequence != ch[1].windowSequence)
        return 0.0f;
    float e0 = 0, e1 = 0;
    for (int b = 0; b < ch[0].bandCount; ++b)
        e0 += bands[0].energy[b];
    for (int b = 0; b < ch[1].bandCount; ++b)
        e1 += bands[1].energy[b];
    return EnergySplitFactor(e0, e1, f.rateClass, ch[0].msMaskPresent);
}

int CodeChannelThreshold(EncoderChannel& ch, const float* x, const ThresholdBands& bands, const ChannelCoding& c,
                         QuantisedLines& lines)
{
    Loop s(ch, c, lines);
    const RateClassParameters cp = RateParametersFor(c.rateClass);
    s.isShort = ch.windowSequence == kEightShort;
    const int n = ch.bandCount;
    BandRoundingOffsets(ch, *c.ramp, s.offsets);

    // Magnitudes, signs and the per-band maxima.
    float gmax = 0;
    float amax[kMaxBands];
    for (int b = 0; b < n; ++b) {
        const int from = ch.bandOffsets[b], to = ch.bandOffsets[b + 1];
        const int width = to - from;
        s.silenced[b] = false;
        s.allowed[b] = bands.ratio[b] * bands.energy[b] / static_cast<float>(width);
        // Allowed noise is an energy, so the power 0.375 turns it into an amplitude to the 3/4.
        // Bands not above their quiet energy take the quiet amplitude instead.
        const float floorAmp = bands.energy[b] > bands.quiet[b] ? std::pow(s.allowed[b], 0.375f) : bands.quietAmplitude[b];
        // A grouped band holds its windows one after another, per lines each, so a peak can be
        // taken for each window.
        const int windows = s.isShort ? ch.groupLengths[b / ch.maxSfb] : 1;
        const int per = width / windows;
        float sumMax = 0;
        int peak = from;
        float peakValue = -1;
        for (int w = 0; w < windows; ++w) {
            float wmax = 0;
            for (int i = from + w * per; i < from + (w + 1) * per; ++i) {
                const float v = PowThreeQuarters(std::fabs(x[i]));
                s.a[i] = v;
                lines.negative[i] = x[i] < 0;
                wmax = std::max(wmax, v);
                if (v > peakValue) {
                    peakValue = v;
                    peak = i;
                }
            }
            sumMax += wmax;
            gmax = std::max(gmax, wmax);
        }
        ch.peakLine[b] = peak;
        // Uses the average of the window peaks, not the largest, and never less than the noise
        // floor amplitude.
        amax[b] = std::max(sumMax / static_cast<float>(windows), floorAmp);
        if (IsIntensity(ch.sectionBooks[b]))
            continue;
        ch.sectionBooks[b] = kZeroBook;
    }
    std::fill(s.a + ch.bandOffsets[n], s.a + kFrameLines, 0.0f);
    for (int b = 0; b < n; ++b)
        if (IsIntensity(ch.sectionBooks[b]))
            std::fill(s.a + ch.bandOffsets[b], s.a + ch.bandOffsets[b + 1], 0.0f);

    // Also catches a channel without bands, so n is at least 1 from here on and the rate loop can
    // divide by it.
    if (gmax == 0.0f) {
        std::fputs("\n aaa\n", stdout);
        return CodeEmpty(ch, lines, c.budget);
    }
    for (int b = 0; b < n; ++b)
        s.allowed[b] = std::pow(s.allowed[b], 0.75f);

    float largest = 0;
    for (int b = 0; b < n; ++b)
        largest = std::max(largest, amax[b]);
    // The limit of 155 keeps the largest scale factor, G + 100 at d = 0, within 255.
    s.G = std::clamp(StepsOf(largest), 0, 155);
    const int G = s.G;
    int copy[kMaxBands];
    int dmax = -1000;
    for (int b = 0; b < n; ++b) {
        // Puts the band's peak at about one step: if G is 60 and the peak needs 40, d becomes 20.
        s.d[b] = amax[b] > 0 ? G - StepsOf(amax[b]) : G;
        // 68 steps scale a peak of one by 2^12.75, about 6889, below the 8191 limit. Short bands
        // get 16 steps less, a factor of 8, because the average of up to eight window peaks can be
        // that much lower than the highest.
        s.upper[b] = s.d[b] + (s.isShort ? 52 : 68);
        // Keeps the scale factor G - d + 100 from going below 0.
        if (G - s.upper[b] < -100)
            s.upper[b] = G + 100;
        copy[b] = s.d[b];
        dmax = std::max(dmax, s.d[b]);
    }
    int vlow = 255;
    if (s.isShort) {
        for (int g = 0; g < ch.groupCount; ++g)
            for (int j = 1; j < ch.maxSfb; ++j)
                vlow = std::min(vlow, s.d[g * ch.maxSfb + j]);
    } else {
        // The two lowest bands are left out, as is the first band of each group for short windows,
        // so that they do not set the low mark.
        for (int b = 2; b < n; ++b)
            vlow = std::min(vlow, s.d[b]);
    }
    vlow += cp.lowOffset;
    int mean = 0;
    if (s.isShort) {
        for (int b = 0; b < n; ++b)
            mean += s.d[b];
        mean = n ? mean / n : 0;
    } else {
        for (int b = n / 2; b < n; ++b)
            mean += s.d[b];
        mean = n ? 2 * mean / n : 0;
    }
    if (c.rateClass == 1)
        mean = std::max(mean - 4, 0);
    else if (c.rateClass == 2)
        mean = std::max(mean - 1, 0);
    vlow = std::min(vlow, mean);

    if (!s.isShort) {
        for (int b = 0; b < n; ++b) {
            if (s.d[b] >= vlow)
                continue;
            // Neighbours are read from copy, so a lift never spreads from band to band within this
            // loop.
            int v = copy[b];
            if (b > 0)
                v = std::max(v, copy[b - 1]);
            if (b + 1 < n)
                v = std::max(v, copy[b + 1]);
            float sum = 0;
            for (int i = ch.bandOffsets[b]; i < ch.bandOffsets[b + 1]; ++i)
                sum += s.a[i];
            const float meanA = sum / static_cast<float>(ch.bandOffsets[b + 1] - ch.bandOffsets[b]);
            // Stops the lift where the band's mean, rather than its peak, reaches one step. The
            // mean is not above the peak, so this limit does not fall below the starting d.
            if (meanA > 0)
                v = std::min(v, G - StepsOf(meanA));
            s.d[b] = std::min(v, s.upper[b]);
        }
    }
    // With dmax 40, vlow 10 and 3 passes, 30 / 4 gives 7, held at 3.
    const int inc = std::clamp((dmax - vlow) / (cp.passes + 1), 1, 3);
    {
        // Each pass lifts bands below thr by one step while thr climbs. With vlow 10 and inc 3, a
        // band at 10 is lifted by all three passes, and one at 14 only once thr has reached 16.
        int thr = vlow + inc;
        int passes = 0;
        do {
            for (int g = 0; g < ch.groupCount; ++g) {
                int limit = ch.maxSfb;
                if (c.rateClass == 1)
                    limit = s.isShort ? static_cast<int>(0.6f * static_cast<float>(ch.maxSfb))
                                      : static_cast<int>(0.75f * static_cast<float>(n));
                for (int j = 0; j < limit && j < ch.maxSfb; ++j) {
                    int b = g * ch.maxSfb + j;
                    if (s.d[b] < thr)
                        ++s.d[b];
                }
            }
            thr += inc;
            ++passes;
        } while (thr <= mean && passes < cp.passes);
    }
    if (s.isShort) {
        for (int g = 0; g < ch.groupCount; ++g)
            s.d[g * ch.maxSfb] = std::max(s.d[g * ch.maxSfb], 8);
    } else {
        // Minimum offsets for the lowest long bands; 15 makes the step about seven times finer
        // than that of G.
        static const int kFloors[8] = {15, 15, 15, 15, 12, 9, 6, 3};
        for (int b = 0; b < std::min(n, 8); ++b)
            s.d[b] = std::max(s.d[b], kFloors[b]);
    }
    int largestD = 0;
    for (int b = 0; b < n; ++b)
        largestD = std::max(largestD, s.d[b]);
    // Capping at G keeps G - d from going negative, so no band starts with a step below 1.
    int cap = std::min({largestD, StepOffsetCap(c.rateClass, c.channelIndex, ch.msMaskPresent, c.splitFactor), G});
    for (int b = 0; b < n; ++b)
        s.d[b] = std::clamp(s.d[b], 0, std::max(cap, 0));

    // Rate loop.
    int bits = s.QuantiseAll();
    int left = c.budget - bits;
    int C = std::max(cap, 0);
    for (int k = 0; left < 0; ++k) {
        bool silence = false;
        if (k == 10) {
            C = 0;
            silence = true;
        } else {
            // The ceiling C falls faster for larger overruns and later rounds: with a budget of
            // 1000, 120 bits over and 40 bands, the first round lowers it by 3 + 1 = 4.
            int step = left / n;
            if (-left >= static_cast<int>(0.01f * static_cast<float>(c.budget)) || k + 1 > 5)
                step -= (k + 1) / 2;
            C = C + step - 1;
            if (C < 0 && k + 1 == 10) {
                std::fputs("\n bbb\n", stdout);
                return CodeEmpty(ch, lines, c.budget);
            }
            if (C < 0) {
                C = 0;
                silence = true;
            }
        }
        // Once C is 0 no coarser step is available, so bands are dropped from the top. Each drop
        // silences at least one more band, which ends the loop.
        if (silence && !s.SilenceOneBand())
            return CodeEmpty(ch, lines, c.budget);
        for (int b = 0; b < n; ++b)
            s.d[b] = std::min(s.d[b], C);
        bits = s.QuantiseAll();
        left = c.budget - bits;
    }

    // Distortion loop.
    for (int b = 0; b < n; ++b)
        if (!IsIntensity(ch.sectionBooks[b]))
            s.Error(b);
    int saved[kMaxBands];
    bool changed[kMaxBands] = {};
    bool anyChanged = true;
    bool overflow = false;
    int h = 1;
    const int raiseLimit = s.isShort ? cp.raiseShort : cp.raiseLong;
    for (int j = 0; j < 8; ++j) {
        if (!overflow) {
            std::copy(s.d, s.d + n, saved);
            // Stops when 2% of the budget or less remains. Going on also means left is above 0,
            // which the division below relies on.
            if (left <= static_cast<int>(0.02f * static_cast<float>(c.budget)))
                break;
            if (j > 4 || !anyChanged)
                for (int b = 0; b < n; ++b)
                    s.allowed[b] *= 25.0f / static_cast<float>(left);
            int raw;
            if (!s.isShort)
                raw = static_cast<int>(static_cast<float>(left) * (c.rateClass <= 0 ? 0.05f : 0.04f));
            else if (c.rateClass <= 0)
                raw = static_cast<int>(static_cast<float>(ch.groupCount * left) * 0.0125f) / 2;
            else
                raw = static_cast<int>(static_cast<float>(ch.groupCount * left) * 0.01f);
            // h is the number of bands to refine in this round: 200 spare bits give 8 in classes 1
            // and 2 for long windows.
            h = std::clamp(raw, 1, 16);
        } else {
            for (int b = 0; b < n; ++b)
                if (changed[b]) {
                    // The last round cost too much: its changes are undone and the same state is
                    // tried again with half as many bands.
                    s.d[b] = saved[b];
                    s.QuantiseBand(b);
                }
            h /= 2;
            if (h == 0) {
                // Lines are back at the saved state but the codebooks still belong to the rejected
                // one, so they are counted again.
                bits = s.Count();
                left = c.budget - bits;
                overflow = false;
                break;
            }
        }
        std::fill(changed, changed + n, false);
        auto raise = [&](int b, int amount) {
            int nd = std::min(s.d[b] + amount, s.upper[b]);
            if (nd != s.d[b]) {
                s.d[b] = nd;
                changed[b] = true;
            }
        };
        bool picked[kMaxBands] = {};
        for (int t = 0; t < h; ++t) {
            int best = -1;
            float bestExcess = 0;
            for (int b = 0; b < n; ++b) {
                if (picked[b] || IsIntensity(ch.sectionBooks[b]) || s.silenced[b])
                    continue;
                float excess = s.err[b] - s.allowed[b];
                if (excess > bestExcess) {
                    bestExcess = excess;
                    best = b;
                }
            }
            if (best < 0)
                break;
            picked[best] = true;
            const float ratio = s.allowed[best] > 0 ? s.err[best] / s.allowed[best] : 1e6f;
            // One step is worth about 1.1285 dB of error. An error ten times the limit gives 10 /
            // (1.1285 x 1.5) = 5.9, so 5 steps.
            int amount = std::min(static_cast<int>(10.0f * std::log10(ratio) / (1.1285f * cp.weight)), raiseLimit);
            raise(best, amount);
            if (s.isShort && c.rateClass <= 0 && best >= ch.maxSfb)
                raise(best - ch.maxSfb, amount);
        }
        // Holds all offsets within 60 of the smallest, so that scale factor differences stay
        // codable; the bands cut back count as changed too.
        int smallest = 1 << 20;
        for (int b = 0; b < n; ++b)
            if (!IsIntensity(ch.sectionBooks[b]))
                smallest = std::min(smallest, s.d[b]);
        for (int b = 0; b < n; ++b)
            if (!IsIntensity(ch.sectionBooks[b]) && s.d[b] > smallest + 60) {
                s.d[b] = smallest + 60;
                changed[b] = true;
            }
        anyChanged = false;
        for (int b = 0; b < n; ++b)
            if (changed[b]) {
                s.QuantiseBand(b);
                anyChanged = true;
            }
        bits = s.Count();
        overflow = bits > c.budget;
        // Errors are renewed only for an accepted round, so after an overflow they still describe
        // the saved offsets.
        if (!overflow) {
            left = c.budget - bits;
            for (int b = 0; b < n; ++b)
                if (changed[b])
                    s.Error(b);
        }
    }
    // The eighth round can end over budget with no further pass to undo it, so the last fitting
    // offsets are restored here.
    if (overflow) {
        std::copy(saved, saved + n, s.d);
        bits = s.QuantiseAll();
        left = c.budget - bits;
    }

    // Keep every scale-factor difference codable.
    for (int round = 0; round < 4 && LimitScaleFactorSpread(ch, changed) > 0; ++round) {
        for (int b = 0; b < n; ++b)
            if (changed[b]) {
                // The scale factor was raised directly, so d is derived back from it before
                // requantising. Coarser steps can change which bands carry data, hence the
                // repeated check.
                s.d[b] = G - (ch.scaleFactors[b] - 100);
                s.QuantiseBand(b);
            }
        s.Count();
    }
    // Must follow the last count, as it works from the final lines and codebooks. The result is
    // the number of bits left in the budget.
    GenerateCodewords(ch, lines);
    return c.budget - ch.sideBits - CodewordBits(ch);
}

}  // namespace aacenc
