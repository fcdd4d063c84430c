// Coding layout of a channel: long blocks keep their order; the eight short spectra are
// interleaved group by group, band by band, window by window, as the bitstream orders them.
#pragma once

#include "codecs/aac/encoder/encoder_types.h"

namespace aacenc {

// Replaces the lines of every band with msUsed set (table order) by the mid or side lines.
void ApplyMidSide(const EncoderChannel& ch, float* spectrum, const float* midOrSide, const int* tableOffsets);

// Sets bandCount and bandOffsets, regroups a short spectrum in place and expands msUsed from
// table order to group order. tableOffsets are the long or short table's band starts.
void LayoutBands(EncoderChannel& ch, float* spectrum, const int* tableOffsets);

}  // namespace aacenc
