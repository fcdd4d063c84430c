// The hybrid filter bank of layer III: inverse MDCT per subband with the block type's window,
// overlap-add with the previous granule, and frequency inversion.
#pragma once

#include "codecs/mp3/layer3_types.h"

namespace mp3 {

// Overlap memory of one channel: the second half of each subband's last IMDCT output.
using OverlapMemory = std::array<std::array<double, kLinesPerSubband>, kSubbands>;

class HybridFilter {
public:
    HybridFilter();

    // Transforms xr (32 subbands of 18 lines) in place into 32 subbands of 18 time samples.
    void Transform(const GranuleChannelInfo& g, GranuleLines& xr, OverlapMemory& overlap) const;

    // One subband's IMDCT for block types 0 to 3, windowed: 36 outputs.
    void InverseMdct(const double in[18], int blockType, double out[36]) const;

private:
    template <class Emit>
    void LongTransform(const double in[18], int blockType, Emit emit) const;

    double window_[4][36];     // block types 0 (normal), 1 (start), 2 (short, first 12), 3 (stop)
    double dct9Cos_[9][5][2];  // [m][n]: cos((2n + 1) m pi / 18) for both lanes of the 9-point DCTs
    double oddScale_[9][2];    // [n]: 1 for E[n], 1 / (2 cos((2n + 1) pi / 36)) for O[n]
    // [block type][n], windowed, with j = 8 - n: E[n] - O[n] to output j, E[n] + O[n] to 18 + j,
    // E[n] - O[n] to 17 - j, E[n] + O[n] to 35 - j.
    double longFactors_[4][9][4] = {};
    double shortCos_[6][6];    // [input][output]: outputs 0..2 and 6..8 of the 12-point transform
};

}  // namespace mp3
