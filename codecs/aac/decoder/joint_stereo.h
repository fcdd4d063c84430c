// M/S and intensity stereo of a channel pair element.
#pragma once

#include "codecs/aac/decoder/channel_state.h"

namespace codecs::aac {

// With ms_mask_present 1, bands flagged for M/S whose right channel is intensity coded take the
// inverted intensity direction instead: the right book switches between 14 and 15 and the M/S
// flag is cleared. (With ms_mask_present 2 the direction stays; M/S leaves such bands' left
// channel as it is, since their right coefficients are still zero.)
void MapMsMaskToIntensity(ChannelSlot* left, ChannelSlot* right);

// left, right <- left + right, left - right in every band flagged for M/S that is noise coded in
// neither channel.
void ApplyMsStereo(ChannelSlot* left, ChannelSlot* right);

// Right intensity bands <- left * (+1 for book 15, -1 for book 14) * 0.5^(position / 4).
void ApplyIntensityStereo(const ChannelSlot& left, ChannelSlot* right);

}  // namespace codecs::aac
