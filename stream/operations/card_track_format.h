// The PCM format a card track is played in: the track's own rate and channel count as the card's
// catalog gives them, where they are ones the decoders, the converter and the wave output take;
// otherwise the player's format.
#pragma once

#include <cstdint>

#include "card_device.h"

namespace asp {

struct CardTrackFormat {
    int32_t rate = 44100;
    int32_t bits = 16;
    int32_t channels = 2;
};

// `track` is the catalogue's handle the card units are given (caller id 800).
CardTrackFormat TrackFormatFromCatalog(const CatalogControlInterface* catalog, PD_Handle track,
                                       const CardTrackFormat& fallback);

}  // namespace asp
