// Reading the scale factors of one granule and channel from the main data.
#pragma once

#include "codecs/common/bit_reader.h"
#include "codecs/mp3/layer3_types.h"

namespace mp3 {

// MPEG-1: granule 1 keeps granule 0's values for every band group whose scfsi bit is set, so `sf`
// must still hold granule 0's factors of the same channel when gr is 1.
void ReadScaleFactorsMpeg1(codecs::BitReader& br, const GranuleChannelInfo& g, const unsigned scfsi[4], int gr,
                           ScaleFactors* sf);

// MPEG-2 (ISO/IEC 13818-3): slen, partition and preflag from scalefac_compress; the right channel
// of an intensity-stereo frame uses the intensity rows. Sets g->preflag.
void ReadScaleFactorsMpeg2(codecs::BitReader& br, GranuleChannelInfo* g, bool intensityRightChannel,
                           ScaleFactors* sf);

}  // namespace mp3
