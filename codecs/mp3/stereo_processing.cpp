/*
 * Rebuilds left and right lines from jointly coded channels. For intensity stereo it first marks,
 * line by line, the region above the right channel's last nonzero value with a transmitted
 * position; one pass over the granule then applies intensity scaling to marked lines and the
 * mid/side butterfly, if enabled, to the others. The marking must finish before that pass, which
 * overwrites the right channel it inspects.
 */
#include "codecs/mp3/stereo_processing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace mp3 {
namespace {

// Transmitted positions are unsigned, so -1 cannot collide with one.
constexpr int kNoIntensity = -1;

// Intensity position of every line, kNoIntensity where the line is not intensity coded.
using Positions = std::array<int, kLinesPerGranule>;

int LastNonzero(const GranuleLines& xr, int from, int to)
{
    for (int i = to - 1; i >= from; --i)
        if (xr[i] != 0.0)
            return i;
    return -1;
}

// A transmitted position, or kNoIntensity where it is the band's illegal value.
int LegalPosition(bool mpeg1, int value, int illegal)
{
    // MPEG-1 has the fixed illegal value 7 and ignores the per-band one, which its scale factor
    // reader does not set.
    if (mpeg1)
        return value == 7 ? kNoIntensity : value;
    return value == illegal ? kNoIntensity : value;
}

void AssignLong(bool mpeg1, const ScaleFactorBands& bands, const ScaleFactors& sf, int firstBand, int lastBand,
                Positions& pos)
{
    for (int band = firstBand; band <= lastBand; ++band) {
        const int p = LegalPosition(mpeg1, sf.l[band], sf.illegalL[band]);
        for (int i = bands.longBounds[band]; i < bands.longBounds[band + 1]; ++i)
            pos[i] = p;
    }
}

// Short lines are addressed window by window within each band, so this must run before Reorder
// interleaves them. Channel 0's block type is applied to both channels.
void AssignIntensityPositions(const FrameHeader& h, const ScaleFactorBands& bands, const StereoGranule& gr,
                              Positions& pos)
{
    const GranuleChannelInfo& g = *gr.info[0];
    const ScaleFactors& sf = *gr.rightFactors;
    const GranuleLines& right = *gr.xr[1];
    if (!g.ShortBlocks()) {
        const int last = std::max(LastNonzero(right, 0, kLinesPerGranule), 0);
        // Stops at the first band that starts above the last nonzero line.
        int band = 0;
        while (band < 22 && bands.longBounds[band] <= last)
            ++band;
        // Past band 20 no band with its own transmitted position is left, so nothing is intensity
        // coded.
        if (band > 20)
            return;
        AssignLong(h.mpeg1, bands, sf, band, 20, pos);
        // The lines above band 20 have no scale factor and take over its position.
        for (int i = bands.longBounds[21]; i < kLinesPerGranule; ++i)
            pos[i] = pos[bands.longBounds[20]];
        return;
    }

    const int lowestShort = g.mixed_block_flag ? 3 : 0;
    int highestStart = 0;
    // Each window finds its own lower bound, so one window can be intensity coded in a band where
    // another is not.
    for (int w = 0; w < 3; ++w) {
        // With this start value, a window without nonzero lines is intensity coded from the lowest
        // short band.
        int found = lowestShort - 1;
        for (int band = 12; band >= lowestShort; --band) {
            const int width = bands.shortBounds[band + 1] - bands.shortBounds[band];
            const int start = 3 * bands.shortBounds[band] + w * width;
            if (LastNonzero(right, start, start + width) >= 0) {
                found = band;
                break;
            }
        }
        const int startBand = found + 1;
        highestStart = std::max(highestStart, startBand);
        for (int band = startBand; band < 13; ++band) {
            const int source = std::min(band, 11);  // band 12 carries band 11's position
            const int p = LegalPosition(h.mpeg1, sf.s[w][source], sf.illegalS[w][source]);
            const int width = bands.shortBounds[band + 1] - bands.shortBounds[band];
            const int start = 3 * bands.shortBounds[band] + w * width;
            for (int i = start; i < start + width; ++i)
                pos[i] = p;
        }
    }
    // The long part can join only if all three windows are empty in the right channel, which
    // leaves each start band at 3.
    if (g.mixed_block_flag && highestStart <= 3) {
        const int last = LastNonzero(right, 0, 54);
        int band = 0;
        if (last >= 0)
            while (bands.longBounds[band] <= last)
                ++band;
        // The last long band matches the factors read for mixed blocks: eight in MPEG-1, six in
        // MPEG-2.
        AssignLong(h.mpeg1, bands, sf, band, h.mpeg1 ? 7 : 5, pos);
    }
}

}  // namespace

void ProcessStereo(const FrameHeader& h, const ScaleFactorBands& bands, const StereoGranule& gr)
{
    if (h.channels != 2)
        return;
    const bool ms = h.MidSide();
    const bool intensity = h.Intensity();
    if (!ms && !intensity)
        return;

    Positions pos;
    pos.fill(kNoIntensity);
    if (intensity)
        AssignIntensityPositions(h, bands, gr, pos);

    // MPEG-2 intensity scale, chosen by channel 0's scalefac_compress.
    const double io = (gr.info[0]->scalefac_compress & 1) ? 0.707106781188 : 0.840896415256;

    GranuleLines& l = *gr.xr[0];
    GranuleLines& r = *gr.xr[1];
    for (int i = 0; i < kLinesPerGranule; ++i) {
        const int p = pos[i];
        if (p == kNoIntensity) {
            if (ms) {
                // Both inputs are saved first because the first assignment overwrites one of them.
                const double m = l[i];
                const double s = r[i];
                l[i] = (m + s) * kMidSideScale;
                r[i] = (m - s) * kMidSideScale;
            }
            continue;
        }
        // Channel 0 carries the shared signal; the right line is replaced by a scaled copy of it.
        const double x = l[i];
        if (h.mpeg1) {
            // The position splits the amplitude: 0 sends everything right, 3 gives a ratio of 1
            // and half to each side, and 6 makes the ratio huge, so practically everything goes
            // left.
            const double ratio = std::tan(p * std::numbers::pi / 12.0);
            l[i] = x * ratio / (1.0 + ratio);
            r[i] = x / (1.0 + ratio);
        } else {
            double left = 1.0;
            double right = 1.0;
            // Odd positions attenuate the left, even ones the right: 3 scales left by io², 4
            // scales right by io², and 0 leaves both at full level.
            if (p > 0) {
                if (p & 1)
                    left = std::pow(io, (p + 1) / 2);
                else
                    right = std::pow(io, p / 2);
            }
            l[i] = x * left;
            r[i] = x * right;
        }
    }
}

}  // namespace mp3
