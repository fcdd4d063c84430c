#include "stream/operations/card_track_format.h"

namespace asp {

CardTrackFormat TrackFormatFromCatalog(const CatalogControlInterface* catalog, PD_Handle track,
                                       const CardTrackFormat& fallback)
{
    CardTrackFormat format = fallback;
    if (catalog == nullptr || catalog->GetTrackInfo == nullptr)
        return format;
    PD_TrackInfo info{};
    if (catalog->GetTrackInfo(track, &info) != 0)
        return format;
    // Only what the decoders and the converter can take is believed; anything else keeps the fallback.
    switch (info.samplingFrequency) {
    case 16000: case 22050: case 24000: case 32000: case 44100: case 48000:
        format.rate = static_cast<int32_t>(info.samplingFrequency);
        break;
    default:
        break;
    }
    if (info.channels == 1 || info.channels == 2)
        format.channels = info.channels;
    return format;
}

}  // namespace asp
