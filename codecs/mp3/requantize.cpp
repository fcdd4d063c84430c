#include "codecs/mp3/requantize.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mp3 {
namespace {

struct RequantTables {
    std::array<double, kPow43Size> pow43;
    // sign(q) |q|^(4/3) at q + kPow43Size - 1: one load per line, no sign handling. Quantised
    // values are small almost always, so the lines touch only the middle of the table.
    std::array<double, 2 * kPow43Size - 1> signedPow43;
    std::array<double, 64> powHalf;
    RequantTables()
    {
        for (int i = 0; i < kPow43Size; ++i) {
            pow43[i] = std::pow(double(i), 4.0 / 3.0);
            signedPow43[kPow43Size - 1 - i] = -pow43[i];
            signedPow43[kPow43Size - 1 + i] = pow43[i];  // last, so that 0 stays +0
        }
        for (int i = 0; i < 64; ++i)
            powHalf[i] = std::pow(2.0, -0.5 * i);
    }
};

const RequantTables& Tables()
{
    static const RequantTables tables;
    return tables;
}

// |q| never exceeds 15 + 2^13 - 1 (the largest escape), which the table covers.
inline double Dequantize(const double* signedPow43, int q) { return signedPow43[q]; }

}  // namespace

double Pow43(int magnitude) { return Tables().pow43[std::clamp(magnitude, 0, kPow43Size - 1)]; }
double PowHalf(int i) { return Tables().powHalf[std::clamp(i, 0, 63)]; }

void Requantize(const QuantisedLines& q, int count, const GranuleChannelInfo& g, const ScaleFactors& sf,
                const ScaleFactorBands& bands, GranuleLines& xr)
{
    const double gain = std::pow(2.0, 0.25 * (double(g.global_gain) - 210.0));
    const double* pow43 = Tables().signedPow43.data() + (kPow43Size - 1);
    const int shift = static_cast<int>(g.scalefac_scale);
    count = std::clamp(count, 0, kLinesPerGranule);
    std::fill(xr.begin() + count, xr.end(), 0.0);

    // Long lines: every line below the short part (all lines for long blocks).
    int longEnd = count;
    if (g.ShortBlocks())
        longEnd = g.mixed_block_flag ? std::min(count, 36) : 0;
    int band = 0;
    for (int i = 0; i < longEnd;) {
        const int bandEnd = std::min<int>(bands.longBounds[band + 1], longEnd);
        const int index = (sf.l[band] + (g.preflag ? kPretab[std::min(band, 21)] : 0)) << shift;
        const double factor = gain * PowHalf(index);
        for (; i < bandEnd; ++i)
            xr[i] = Dequantize(pow43, q[i]) * factor;
        ++band;
    }
    if (!g.ShortBlocks())
        return;

    // Short lines: from short band 3 (line 36 at every rate) in mixed blocks, else from band 0; each
    // band holds its three windows one after another.
    int sband = g.mixed_block_flag ? 3 : 0;
    int i = 3 * bands.shortBounds[sband];
    const double scaleStep = 0.5 * (1.0 + double(shift));
    for (; sband < 13 && i < count; ++sband) {
        const int width = bands.shortBounds[sband + 1] - bands.shortBounds[sband];
        for (int w = 0; w < 3 && i < count; ++w) {
            const double factor =
                gain * std::pow(2.0, -2.0 * double(g.subblock_gain[w]) - scaleStep * double(sf.s[w][sband]));
            const int end = std::min(i + width, count);
            for (; i < end; ++i)
                xr[i] = Dequantize(pow43, q[i]) * factor;
        }
    }
}

}  // namespace mp3
