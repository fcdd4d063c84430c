// The hybrid filter bank of layer III: inverse MDCT per subband with the block type's window,
// overlap-add with the previous granule, and frequency inversion.
#pragma once

#include "codecs/mp3/layer3_types.h"

namespace mp3 {

// Overlap memory of one channel: the second half of each subband's last IMDCT output.
using OverlapMemory = std::array<std::array<double, kLinesPerSubband>, kSubbands>;

class HybridFilter {
public:
    static constexpr int kLongColumns = 24;

    HybridFilter();

    // Transforms xr (32 subbands of 18 lines) in place into 32 subbands of 18 time samples.
    void Transform(const GranuleChannelInfo& g, GranuleLines& xr, OverlapMemory& overlap) const;

    // One subband's IMDCT for block types 0 to 3, windowed: 36 outputs.
    void InverseMdct(const double in[18], int blockType, double out[36]) const;

private:
    double window_[4][36];     // block types 0 (normal), 1 (start), 2 (short, first 12), 3 (stop)
    // [input][output]: outputs 0..8 and 18..26 of the 36-point transform, then zero columns so that
    // a row fills whole vectors of two, four or eight lanes.
    double longCos_[18][kLongColumns] = {};
    double shortCos_[6][6];    // [input][output]: outputs 0..2 and 6..8 of the 12-point transform
    int lanes_ = 2;  // the widest vectors the processor runs
};

}  // namespace mp3
