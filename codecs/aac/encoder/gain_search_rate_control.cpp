/*
 * Codes a channel by searching for one global step G that makes it fit its bit budget.
 * PrepareGainSearchPath must run first, since it puts mid and side in place and lays out the
 * bands. CodeChannelGainSearch then takes the magnitudes to the power 3/4, boosts weak bands by a
 * step offset, and quantises and counts with GreedyCount for each G it tries. After the search it
 * limits the scale factor spread, which can requantise bands, and only then generates the
 * codewords.
 */
#include "codecs/aac/encoder/gain_search_rate_control.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "codecs/aac/encoder/band_layout.h"
#include "codecs/aac/encoder/quantiser.h"
#include "codecs/aac/encoder/threshold_rate_control.h"

namespace aacenc {
namespace {

// Lines are held to the power 3/4, where one scale factor step is a factor of 2^(3/16), so 16/3
// steps double a value.
constexpr float kStepsPerOctave = 5.3333335f;

const std::array<std::array<int, 64>, 32> kGuide = [] {
    std::array<std::array<int, 64>, 32> t{};
    for (int k = 0; k < 32; ++k)
        for (int n = 1; n < 64; ++n)
            t[k][n] = -static_cast<int>((std::log2(static_cast<float>(n)) + static_cast<float>(k)) * kStepsPerOctave + 2.0f);
    return t;
}();

}  // namespace

int GuideValue(int k, int n) { return kGuide[k][n]; }

float PrepareGainSearchPath(EncoderChannel* ch, const GainSearchFrame& f)
{
    for (int c = 0; c < f.channels; ++c) {
        EncoderChannel& e = ch[c];
        const int* offsets = e.windowSequence == kEightShort ? f.shortOffsets : f.longOffsets;
        if (f.channels == 2 && ch[0].msMaskPresent != 0)
            ApplyMidSide(e, f.spectrum[c], c == 0 ? f.mid : f.side, offsets);
        LayoutBands(e, f.spectrum[c], offsets);
    }
    // The energies are compared only when both channels carry their own lines under the same
    // window sequence; otherwise the split is neutral at 0.
    if (f.channels != 2 || ch[1].intensityOn || ch[0].windowSequence != ch[1].windowSequence)
        return 0.0f;
    float e[2] = {0, 0};
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < ch[c].bandOffsets[ch[c].bandCount]; ++i)
            e[c] += f.spectrum[c][i] * f.spectrum[c][i];
    return EnergySplitFactor(e[0], e[1], f.rateClass, ch[0].msMaskPresent);
}

int CodeChannelGainSearch(EncoderChannel& ch, const float* x, int budget, float P, const RoundingRamp& ramp,
                          QuantisedLines& lines)
{
    const int n = ch.bandCount;
    const bool isShort = ch.windowSequence == kEightShort;
    const int coded = ch.bandOffsets[n];
    float a[kFrameLines], boosted[kFrameLines];
    float offsets[kMaxBands];
    int off[kMaxBands], guide[kMaxBands];
    BandRoundingOffsets(ch, ramp, offsets);

    float m0 = 0;
    for (int b = 0; b < n; ++b) {
        if (!IsIntensity(ch.sectionBooks[b]))
            ch.sectionBooks[b] = kZeroBook;
        int peak = ch.bandOffsets[b];
        float peakValue = -1;
        for (int i = ch.bandOffsets[b]; i < ch.bandOffsets[b + 1]; ++i) {
            const float m = std::fabs(x[i]);
            lines.negative[i] = x[i] < 0;
            a[i] = PowThreeQuarters(m);
            if (m > peakValue) {
                peakValue = m;
                peak = i;
            }
            if (!IsIntensity(ch.sectionBooks[b]))
                m0 = std::max(m0, m);
        }
        ch.peakLine[b] = peak;
    }
    std::fill(lines.q, lines.q + kFrameLines, 0);
    // A silent channel ends here, because g0 below would need the logarithm of zero.
    if (m0 == 0.0f) {
        // Intensity bands keep their codebooks and positions: the partner's lines carry them.
        ch.codewordCount = 0;
        ch.globalGain = 0;
        ch.sideBits = SectionDataBits(ch) + ScaleFactorBits(ch);
        return budget - ch.sideBits;
    }
    // The factor is 1/8191, so g0 is about the smallest step at which the peak, in a band without
    // an offset, quantises to no more than 8191, the largest magnitude AAC can code.
    const int g0 = static_cast<int>(std::ceil(kStepsPerOctave * std::log2(PowThreeQuarters(m0) * 0.00012208521f)));

    // Step offsets from the band means: weaker bands are quantised relatively finer.
    float e[kMaxBands];
    float emax = 1.0f;
    for (int b = 0; b < n; ++b) {
        float sum = 0;
        for (int i = ch.bandOffsets[b]; i < ch.bandOffsets[b + 1]; ++i)
            sum += std::fabs(x[i]);
        const float mean = sum / static_cast<float>(ch.bandOffsets[b + 1] - ch.bandOffsets[b]);
        e[b] = std::log(mean + 1.0f) * (isShort ? 2.5f : 1.0f);
        emax = std::max(emax, e[b]);
    }
    const float ecap = P > 0 ? std::min(0.3f * P + 16.0f, 24.0f) : 16.0f;
    for (int b = 0; b < n; ++b) {
        // For a long block with ecap 16 and emax 8, a band with e = 8 gets v = 0 and no offset, e
        // = 4 gets v = 8 and offset 4, and e = 0 gets v = 16, capped at offset 10.
        const int v = isShort ? static_cast<int>(emax - e[b]) : static_cast<int>(ecap - (ecap / emax) * e[b]);
        off[b] = v >= 4 ? std::min(v - 4, isShort ? 30 : 10) : 0;
    }
    auto boost = [&](int b) {
        const bool intensity = IsIntensity(ch.sectionBooks[b]);
        const float f = ScaleStep(off[b]);
        for (int i = ch.bandOffsets[b]; i < ch.bandOffsets[b + 1]; ++i)
            boosted[i] = intensity ? 0.0f : a[i] * f;
    };
    for (int b = 0; b < n; ++b)
        boost(b);
    std::fill(boosted + coded, boosted + kFrameLines, 0.0f);

    for (int b = 0; b < n; ++b) {
        float mb = 0;
        for (int i = ch.bandOffsets[b]; i < ch.bandOffsets[b + 1]; ++i)
            mb = std::max(mb, boosted[i]);
        if (mb <= 0) {
            guide[b] = 0;
            continue;
        }
        // The cap keeps the conversion to int in range. A maximum of 200 gives 201, halved twice
        // to 50, so the guide is GuideValue(2, 50) = -42.
        const float top = std::min(mb + 1.0f, 2.0e9f);
        int v = static_cast<int>(top);
        int k = 0;
        while (v > 63) {
            v >>= 1;
            ++k;
        }
        guide[b] = GuideValue(std::min(k, 31), std::max(v, 1));
    }
    int jump = -1;
    for (int b = 1; b < n; ++b)
        if (std::abs(guide[b] - guide[b - 1]) > 45)
            jump = b;
    // The last jump found decides which side is corrected. Guides are negative and rise as bands
    // get weaker: with -80 followed by -30 the difference is 50, so the weaker band is pulled down
    // to -60.
    if (jump > 0) {
        if (guide[jump] - guide[jump - 1] > 45) {
            const int ref = guide[jump - 1];
            for (int b = jump; b < n; ++b)
                if (guide[b] - ref > 45)
                    guide[b] -= 30;
        } else {
            const int ref = guide[jump];
            for (int b = 0; b < jump; ++b)
                if (guide[b] - ref > 45)
                    guide[b] -= 30;
        }
    }

    // Tries G with steps 16, 8, 4, 2 and 1, going down after a fit and up after a miss. A channel
    // that fits every time is tested at g0 + 37, 21, 13, 9 and 7 and keeps g0 + 7. Once the step
    // is 1, a miss raises G by 1 until the channel fits.
    int G = g0 + 37, step = 16, iteration = 0;
    int bits = 0;
    for (;;) {
        ++iteration;
        for (int b = 0; b < n; ++b) {
            if (IsIntensity(ch.sectionBooks[b]))
                continue;
            const int h = off[b] - guide[b] - G;
            // A negative h means the band's peak lies below the current step, so the band gets up
            // to 3 steps finer per pass. From the fifth pass on, a band more than 66 above is made
            // coarser until h is exactly 66.
            if (h < 0 && off[b] < 30) {
                off[b] += std::min(-h, 3);
                boost(b);
            } else if (h > 66 && iteration > 4) {
                off[b] += 66 - h;
                boost(b);
            }
        }
        bool anyLine = false;
        for (int b = 0; b < n; ++b) {
            if (IsIntensity(ch.sectionBooks[b]))
                continue;
            ch.sectionBooks[b] = kZeroBook;
            ch.scaleFactors[b] = std::clamp(G - off[b] + 100, 0, 255);
            QuantiseLines(boosted, ch.bandOffsets[b], ch.bandOffsets[b + 1],
                          ScaleStep(-(ch.scaleFactors[b] - 100) - off[b]), offsets[b], lines);
            for (int i = ch.bandOffsets[b]; i < ch.bandOffsets[b + 1] && !anyLine; ++i)
                anyLine = lines.q[i] != 0;
        }
        bits = GreedyCount(ch, lines);
        const bool fits = bits <= budget;
        // Nothing left to take away: a coarser step cannot lower the count.
        if (!fits && !anyLine)
            break;
        const int tested = G;
        G = fits ? std::max(G - step, g0) : G + step;
        step /= 2;
        if (step == 0) {
            if (fits) {
                // The lines and books in place belong to the tested G, not to the next one
                // computed above.
                G = tested;
                break;
            }
            step = 1;
        }
    }

    bool changed[kMaxBands];
    // The recount may choose other books after requantising, so the spread is checked again, for
    // at most four rounds.
    for (int round = 0; round < 4 && LimitScaleFactorSpread(ch, changed) > 0; ++round) {
        for (int b = 0; b < n; ++b)
            if (changed[b]) {
                // The boosted lines carry 2^(3 off / 16); the scale factor is G - off + 100.
                QuantiseLines(boosted, ch.bandOffsets[b], ch.bandOffsets[b + 1],
                              ScaleStep(-(ch.scaleFactors[b] - 100) - off[b]), offsets[b], lines);
            }
        GreedyCount(ch, lines);
    }
    GenerateCodewords(ch, lines);
    // The result can be negative: the search also stops over budget once all lines are zero, and
    // the spread limit may change the count afterwards.
    return budget - ch.sideBits - CodewordBits(ch);
}

}  // namespace aacenc
