// The hybrid filter bank of layer III: inverse MDCT per subband with the block type's window,
// overlap-add with the previous granule, and frequency inversion.
#pragma once

#include "codecs/mp3/layer3_types.h"

namespace mp3 {

// Overlap memory of one channel: the second half of each subband's last IMDCT output.
using OverlapMemory = std::array<std::array<double, kLinesPerSubband>, kSubbands>;

class HybridFilter {
public:
    static constexpr int kLongColumns = 32;

    HybridFilter();

    // Transforms xr (32 subbands of 18 lines) in place into 32 subbands of 18 time samples.
    void Transform(const GranuleChannelInfo& g, GranuleLines& xr, OverlapMemory& overlap) const;

    // One subband's IMDCT for block types 0 to 3, windowed: 36 outputs.
    void InverseMdct(const double in[18], int blockType, double out[36]) const;

private:
    template <class Emit>
    void LongTransform(const double in[18], int blockType, Emit emit) const;

    double window_[4][36];     // block types 0 (normal), 1 (start), 2 (short, first 12), 3 (stop)
    // [m][n], [m][16 + n]: the cosines of the even and odd sums of the 36-point transform, each
    // run of 9 followed by zeros so that it fills whole vectors of two, four or eight lanes.
    double evenOddCos_[9][kLongColumns] = {};
    // [block type][n], windowed, with j = 8 - n: E[n] - O[n] to output j, E[n] + O[n] to 18 + j,
    // E[n] - O[n] to 17 - j, E[n] + O[n] to 35 - j.
    double longFactors_[4][9][4] = {};
    double shortCos_[6][6];    // [input][output]: outputs 0..2 and 6..8 of the 12-point transform
    int lanes_ = 2;  // the widest vectors the processor runs
};

}  // namespace mp3
