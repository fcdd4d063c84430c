/*
 * Turns one channel's spectrum into signal-to-mask ratios per band. The first run after a reset
 * builds the long and short partition sets. A run then sums line energies into partitions, spreads
 * their dB levels into masking thresholds above a floor of quiet levels, and subtracts the lowest
 * threshold within a band from the band's mean level. The model keeps the last window sequence and
 * the last long-block ratios per memory set and channel, so frames have to be run in time order,
 * with channel 0 before channel 1.
 */
#include "codecs/aac/encoder/psycho_model.h"

#include <algorithm>
#include <cmath>

#include "codecs/aac/common/band_tables.h"
#include "codecs/aac/common/sampling_rates.h"
#include "codecs/aac/encoder/partition_tables.h"

namespace aacenc {
namespace {

struct ClassParameters {
    float longOffset;    // W0
    float shortOffset;   // V0
    float spreadOffset;  // X0
    float slope;         // F
    float quietOffset;
    float upLow, upHigh;
};

// Classes other than 1 and 2 share the last row.
ClassParameters ParametersFor(int rateClass)
{
    if (rateClass == 1)
        return {21, 18, 7, 0.015f, 18, 11, 17};
    if (rateClass == 2)
        return {23, 20, 7, 0.015f, 15, 11, 17};
    return {26, 23, 9, 0.02f, 6, 13, 17};
}

// Lower limit in dB for the ratio of the low bands. Class 1 holds 24 up to band 4, then loses 4
// per band (20 at band 5, 4 at band 9) and is 0 from band 10; the other classes follow the same
// curve two bands later.
float MinimumSmrLong(int rateClass, int band)
{
    if (rateClass == 1)
        return band < 10 ? std::min(40.0f - 4.0f * static_cast<float>(band), 24.0f) : 0.0f;
    return band < 12 ? std::min(48.0f - 4.0f * static_cast<float>(band), 24.0f) : 0.0f;
}

float MinimumSmrShort(int band) { return band <= 1 ? 20.0f : band == 2 ? 10.0f : 0.0f; }

// Unrolls (count, value) runs; out needs room for the sum of the counts, which is also the result.
template <size_t N>
int Expand(const Run (&runs)[N], float* out)
{
    int n = 0;
    for (const Run& r : runs)
        for (int i = 0; i < r.count; ++i)
            out[n++] = r.value;
    return n;
}

float Bark(float f) { return 13.0f * std::atan(0.00076f * f) + 3.5f * std::atan((f / 7500.0f) * (f / 7500.0f)); }

// A null bark, first or last means the values are derived here from the widths and band offsets.
// The widths have to cover the lines up to the last band offset, because band edges are looked up
// in partitionOf.
template <size_t W, size_t Q>
void BuildSet(PartitionSet& s, const Run (&widths)[W], const Run (&quiet)[Q], const float* bark, int lines,
              const codecs::aac::BandTable& bands, const int* first, const int* last, float quietOffset)
{
    float w[kMaxPartitions];
    s.count = Expand(widths, w);
    Expand(quiet, s.quiet);
    int start = 0;
    int partitionOf[1024];
    for (int p = 0; p < s.count; ++p) {
        s.width[p] = static_cast<int>(w[p]);
        if (bark) {
            s.bark[p] = bark[p];
        } else {
            // Frequency of the partition's first line on a 44.1 kHz grid: about 21.5 Hz per line
            // for 1024 lines, 172 Hz for 128.
            float f = static_cast<float>(start) * 44100.0f / static_cast<float>(2 * lines);
            s.bark[p] = std::round(Bark(f) * 1000.0f) / 1000.0f;
        }
        for (int i = 0; i < s.width[p]; ++i)
            partitionOf[start + i] = p;
        start += s.width[p];
        s.quietLevel[p] = quietOffset + s.quiet[p];
    }
    s.bands = bands.count;
    for (int b = 0; b < bands.count; ++b) {
        int from = bands.offsets[b], to = bands.offsets[b + 1];
        // A partition that straddles a derived band edge counts for both neighbouring bands.
        s.bandFirst[b] = first ? first[b] : partitionOf[from];
        s.bandLast[b] = last ? last[b] : partitionOf[to - 1];
        s.bandWidth[b] = to - from;
        float qmin = 1e9f;
        for (int p = s.bandFirst[b]; p <= s.bandLast[b]; ++p)
            qmin = std::min(qmin, s.quietLevel[p]);
        float level = std::pow(10.0f, qmin / 10.0f);
        s.bandQuietEnergy[b] = static_cast<float>(s.bandWidth[b]) * level;
        // level is an energy per line, so the exponent 0.375 (half of 3/4) gives an amplitude in
        // the power-3/4 domain in which AAC quantises.
        s.bandQuietAmplitude[b] = std::pow(level, 0.375f);
    }
}

void Initialise(PsychoModel& m)
{
    const ClassParameters cp = ParametersFor(m.rateClass);
    const int index = codecs::aac::SamplingIndexOf(static_cast<uint32_t>(m.sampleRate));
    const auto longBands = codecs::aac::LongBands(index);
    const auto shortBands = codecs::aac::ShortBands(index);
    if (m.sampleRate == 32000) {
        BuildSet(m.longSet, kLongWidths32, kLongQuiet32, kLongBark32, 1024, longBands, kLongFirst32, kLongLast32,
                 cp.quietOffset);
        BuildSet(m.shortSet, kShortWidths32, kShortQuiet32, kShortBark32, 128, shortBands, kShortFirst32,
                 kShortLast32, cp.quietOffset);
        m.fallIndex = 52;
    } else {
        BuildSet(m.longSet, kLongWidths44, kLongQuiet44, nullptr, 1024, longBands, nullptr, nullptr, cp.quietOffset);
        BuildSet(m.shortSet, kShortWidths44, kShortQuiet44, nullptr, 128, shortBands, nullptr, nullptr,
                 cp.quietOffset);
        m.fallIndex = 55;
    }
    // Zeroed ratios leave the first long frame unsmoothed: smoothing acts only on a ratio below
    // the stored one, and the minimum ratios keep results from going negative.
    for (int set = 0; set < 2; ++set)
        for (int ch = 0; ch < 2; ++ch) {
            m.prevSequence[set][ch] = kOnlyLong;
            std::fill(m.prevSmr[set][ch], m.prevSmr[set][ch] + kMaxTableBands, 0.0f);
        }
    m.firstCall = false;
}

// v has to be positive. Level calculations add 1 to the mean energy, so silence gives 0 dB rather
// than minus infinity.
float Db(float v) { return 10.0f * std::log10(v); }

// Spreads the partition levels into thresholds (upward and downward passes).
void Spread(const PartitionSet& s, const float* level, float* thr, float W, float o, float sl, float f,
            int reference, int fallAbove, int reach, float upLow, float upHigh)
{
    // Both passes only raise thr, so the caller has to seed it with the quiet levels first.
    const int np = s.count;
    for (int p = 0; p < np; ++p) {
        float offset = p <= reference ? o : o + sl * (s.bark[p] - s.bark[reference]);
        // Louder maskers reach further up: with limits 11 and 17, a 40 dB partition falls by 14 dB
        // per Bark, one at 70 dB or more by only 11.
        float u = std::clamp(18.0f - 0.1f * level[p], upLow, upHigh);
        // The reduction accumulates: the n-th partition above fallAbove uses W - n * f for its own
        // threshold.
        if (p > fallAbove)
            W -= f;
        thr[p] = std::max(thr[p], level[p] - W);
        for (int k = p + 1; k <= p + reach && k < np; ++k)
            thr[k] = std::max(thr[k], level[p] - offset - u * (s.bark[k] - s.bark[p]));
    }
    // Downward masking is steeper, a fixed 27 dB per Bark, and covers at most three partitions.
    for (int p = np - 1; p >= 1; --p) {
        float offset = p <= reference ? o : o + sl * (s.bark[p] - s.bark[reference]);
        for (int k = p - 1; k >= std::max(p - 3, 0); --k)
            thr[k] = std::max(thr[k], level[p] - offset - 27.0f * (s.bark[p] - s.bark[k]));
    }
}

// Band threshold: the smallest partition threshold, after the peak lowering when R > 10.
float BandThreshold(const PartitionSet& s, float* thr, int band, float R, float factor)
{
    const int first = s.bandFirst[band], last = s.bandLast[band];
    // A dominant peak tightens the thresholds, but not below the quiet level: R = 30 with factor
    // 0.3 gives d = 6 dB. thr is changed in place, so it has to be seeded and spread again for the
    // next channel or window.
    if (R > 10.0f) {
        const float d = factor * (R - 10.0f);
        thr[first] = std::max(thr[first] - d, s.quietLevel[first]);
        for (int p = first; p <= last; ++p)
            thr[p] = std::max(thr[p] - d, s.quietLevel[p]);
    }
    float t = thr[first];
    for (int p = first + 1; p <= last; ++p)
        t = std::min(t, thr[p]);
    return t;
}

}  // namespace

void ResetPsychoModel(PsychoModel& m, int rateClass, int sampleRate)
{
    // Only marks the model; the partition sets and memories stay as they were until the next run
    // rebuilds them.
    m.firstCall = true;
    m.rateClass = rateClass;
    m.sampleRate = sampleRate;
}

const PartitionSet& ModelPartitions(const PsychoModel& m, bool isShort) { return isShort ? m.shortSet : m.longSet; }

void RunThresholdModel(PsychoModel& m, const float* x, int windowSequence, int msMaskPresent, float P, int ch,
                       int set, ModelOutput& out)
{
    if (m.firstCall)
        Initialise(m);
    const ClassParameters cp = ParametersFor(m.rateClass);
    // Prediction gain above 3 raises the masking offsets by a quarter of the excess, up to 12 dB:
    // P = 11 gives l = 2, which also steepens sl from 0.1 to 0.13 at slope 0.015.
    const float l = P > 3.0f ? std::min(0.25f * (P - 3.0f), 12.0f) : 0.0f;
    const float sl = std::clamp(cp.slope * l + 0.1f, 0.1f, 0.4f);
    float partEnergy[kMaxPartitions], level[kMaxPartitions], thr[kMaxPartitions];

    if (windowSequence != kEightShort) {
        const PartitionSet& s = m.longSet;
        const int np = s.count;
        float total = 0;
        int line = 0;
        for (int p = 0; p < np; ++p) {
            float e = 0;
            for (int i = 0; i < s.width[p]; ++i, ++line)
                e += x[line] * x[line];
            partEnergy[p] = e;
            level[p] = Db(e / static_cast<float>(s.width[p]) + 1.0f);
            total += e;
        }
        int pk = 0;
        float best = 0;
        // Partition 0 is left out of the search; pk stays 0 only when no higher partition rises
        // above 0 dB.
        for (int p = 1; p < np; ++p)
            if (level[p] > best) {
                best = level[p];
                pk = p;
            }
        int from, count;
        // The window around the peak narrows from 7 to 5 to 3 partitions as they get higher, and
        // is shifted to stay inside the set at both ends.
        if (pk < 27) {
            from = std::max(pk - 3, 0);
            count = 7;
        } else if (pk < 43) {
            from = pk - 2;
            count = 5;
        } else {
            from = np < pk + 2 ? np - 3 : pk - 1;
            count = 3;
        }
        float S = 0;
        for (int p = from; p < from + count && p < np; ++p)
            S += partEnergy[p];
        // Peak energy against the rest in dB, capped at 50: 900 against 100 gives about 9.5. The
        // two guards keep a near-silent spectrum at 0 and avoid dividing by zero when the peak
        // holds everything.
        float R = S <= 1.0f ? 0.0f : total - S <= 0.0f ? 50.0f : std::min(Db(S / (total - S)), 50.0f);
        // Low peaks count for less: a peak in partition 10 loses 10 dB.
        if (pk < 20)
            R -= static_cast<float>(20 - pk);
        // The more the peak dominates, the less the offset falls at high partitions: R = 0 gives
        // 0.2 per partition, and from about 6.7 dB it stays constant.
        const float f = R > -10.0f && pk > 16 ? std::max(0.5f - 0.03f * (R + 10.0f), 0.0f) : 0.5f;

        std::copy(s.quietLevel, s.quietLevel + np, thr);
        Spread(s, level, thr, cp.longOffset + l, 0.5f * l + cp.spreadOffset, sl, f, 27, m.fallIndex, 6, cp.upLow,
               cp.upHigh);
        int first = 0;
        for (int b = 0; b < s.bands; ++b) {
            float e = 0;
            for (int i = 0; i < s.bandWidth[b]; ++i)
                e += x[first + i] * x[first + i];
            first += s.bandWidth[b];
            out.energy[b] = e;
            out.quietEnergy[b] = s.bandQuietEnergy[b];
            float t = BandThreshold(s, thr, b, R, 0.3f);
            float smr = Db(e / static_cast<float>(s.bandWidth[b]) + 1.0f) - t;
            out.smr[b] = std::max(smr, MinimumSmrLong(m.rateClass, b));
        }
        float* prev = m.prevSmr[set][ch];
        // Only drops are smoothed, and only after a long frame; rises pass at once. A ratio of 10
        // after 20 becomes 0.6 * 10 + 0.4 * 20 = 14.
        if (m.prevSequence[set][ch] == kOnlyLong)
            for (int b = 0; b < s.bands; ++b)
                if (out.smr[b] < prev[b])
                    out.smr[b] = 0.6f * out.smr[b] + 0.4f * prev[b];
        // The smoothed value is stored, so an old peak decays over several frames.
        std::copy(out.smr, out.smr + s.bands, prev);
        // With no mid/side mask, both mid/side memories are seeded with the mean of the two
        // channels' ratios, which needs channel 0 of this frame to be done already.
        if (set == 0 && ch == 1 && msMaskPresent == 0)
            for (int b = 0; b < s.bands; ++b)
                m.prevSmr[1][0][b] = m.prevSmr[1][1][b] = 0.5f * (m.prevSmr[0][0][b] + m.prevSmr[0][1][b]);
    } else {
        const PartitionSet& s = m.shortSet;
        const int np = s.count;
        // Levels of all eight windows are kept because R depends on the whole frame and has to be
        // known before the first threshold.
        float levels[8][kMaxPartitions];
        float total = 0, peakSum = 0, overall = 0;
        int pk = 0;
        for (int w = 0; w < 8; ++w) {
            const float* xw = x + 128 * w;
            int line = 0;
            int wpk = 0;
            float wbest = 0;
            float energies[kMaxPartitions];
            for (int p = 0; p < np; ++p) {
                float e = 0;
                for (int i = 0; i < s.width[p]; ++i, ++line)
                    e += xw[line] * xw[line];
                energies[p] = e;
                levels[w][p] = Db(e / static_cast<float>(s.width[p]) + 1.0f);
                total += e;
                if (p >= 1 && levels[w][p] > wbest) {
                    wbest = levels[w][p];
                    wpk = p;
                }
            }
            // Each window adds its own strongest partition, while pk follows the loudest of these
            // peaks, the earlier window winning a tie.
            peakSum += energies[wpk];
            if (wbest > overall) {
                overall = wbest;
                pk = wpk;
            }
            int bfirst = 0;
            for (int b = 0; b < s.bands; ++b) {
                float e = 0;
                for (int i = 0; i < s.bandWidth[b]; ++i)
                    e += xw[bfirst + i] * xw[bfirst + i];
                bfirst += s.bandWidth[b];
                out.energy[w * kShortTableBands + b] = e;
                out.quietEnergy[w * kShortTableBands + b] = s.bandQuietEnergy[b];
            }
        }
        float R = peakSum <= 1.0f ? 0.0f : total - peakSum <= 0.0f ? 50.0f : std::min(Db(peakSum / (total - peakSum)), 50.0f);
        if (pk < 8)
            R -= 2.0f * static_cast<float>(8 - pk);
        const float f = R > -10.0f && pk > 4 ? std::max(0.5f - 0.03f * (R + 10.0f), 0.0f) : 0.5f;
        float prevT[kShortTableBands];
        for (int w = 0; w < 8; ++w) {
            // Reseeded per window, or the thresholds of the previous window would carry over.
            std::copy(s.quietLevel, s.quietLevel + np, thr);
            Spread(s, levels[w], thr, cp.shortOffset + l, 0.5f * l + 6.0f, sl, f, 9, 28, 4, cp.upLow, cp.upHigh);
            for (int b = 0; b < s.bands; ++b) {
                float t = BandThreshold(s, thr, b, R, 0.25f);
                // A threshold may fall at most 20 dB from one window to the next: after 50, a
                // computed 22 becomes 30. The limited value is the reference for the next window.
                if (w > 0)
                    t = std::max(t, prevT[b] - 20.0f);
                prevT[b] = t;
                const int k = w * kShortTableBands + b;
                out.smr[k] = std::max(Db(out.energy[k] / static_cast<float>(s.bandWidth[b]) + 1.0f) - t,
                                      MinimumSmrShort(b));
            }
        }
    }
    // Recorded for short frames too, which turns smoothing off for the long frame that follows.
    m.prevSequence[set][ch] = windowSequence;
}

}  // namespace aacenc
