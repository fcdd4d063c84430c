/*
 * Rearranges the lines of short blocks so that the three windows interleave, and mixes lines
 * across subband boundaries with butterflies. Both steps work in place on one granule and take
 * their range from its block type.
 */
#include "codecs/mp3/reorder_alias.h"

#include <cmath>

namespace mp3 {

void Reorder(const GranuleChannelInfo& g, const ScaleFactorBands& bands, GranuleLines& xr)
{
    if (!g.ShortBlocks())
        return;
    // The permutation reads from xr and writes to a copy, since writing in place would overwrite
    // lines still to be read. The copy also carries a mixed block's long lines through.
    GranuleLines out = xr;
    for (int band = g.mixed_block_flag ? 3 : 0; band < 13; ++band) {
        const int start = 3 * bands.shortBounds[band];
        const int width = bands.shortBounds[band + 1] - bands.shortBounds[band];
        for (int w = 0; w < 3; ++w)
            for (int k = 0; k < width; ++k)
                out[start + 3 * k + w] = xr[start + w * width + k];
    }
    xr = out;
}

AliasCoefficients::AliasCoefficients()
{
    static constexpr double kCi[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    for (int i = 0; i < 8; ++i) {
        // Dividing by the root gives cs² + ca² = 1, so each butterfly is a rotation and preserves
        // the energy of its pair.
        const double root = std::sqrt(1.0 + kCi[i] * kCi[i]);
        cs[i] = 1.0 / root;
        ca[i] = kCi[i] / root;
    }
}

void ReduceAliasing(const GranuleChannelInfo& g, const AliasCoefficients& c, GranuleLines& xr)
{
    if (g.ShortBlocks() && !g.mixed_block_flag)
        return;
    const int boundaries = g.MixedBlocks() ? 1 : kSubbands - 1;
    for (int sb = 0; sb < boundaries; ++sb) {
        double* upper = &xr[sb * kLinesPerSubband];
        double* lower = upper + kLinesPerSubband;
        for (int i = 0; i < 8; ++i) {
            const double bu = upper[17 - i];
            const double bd = lower[i];
            upper[17 - i] = bu * c.cs[i] - bd * c.ca[i];
            lower[i] = bd * c.cs[i] + bu * c.ca[i];
        }
    }
}

}  // namespace mp3
