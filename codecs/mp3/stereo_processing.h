// Joint-stereo processing of one granule: mid/side and intensity stereo (MPEG-1 ratios, MPEG-2
// intensity positions with their illegal values).
#pragma once

#include "codecs/mp3/layer3_tables.h"
#include "codecs/mp3/layer3_types.h"

namespace mp3 {

struct StereoGranule {
    GranuleLines* xr[2];                 // left / channel 0 and right / channel 1 lines
    const GranuleChannelInfo* info[2];   // side information of both channels
    const ScaleFactors* rightFactors;    // scale factors of channel 1
};

// The mid/side factor 1 / 1.41421356.
constexpr double kMidSideScale = 0.707106782373095;

void ProcessStereo(const FrameHeader& header, const ScaleFactorBands& bands, const StereoGranule& granule);

}  // namespace mp3
