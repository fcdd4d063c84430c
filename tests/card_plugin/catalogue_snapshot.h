// What a loaded card catalogue holds, in a comparable form: tracks with their parts, playlists with
// the tracks they play, pictures, and the catalogue name.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "card/plugin/sdaudio/sd_audio_info.h"

namespace sdaudio {

struct CatalogueSnapshot {
    std::vector<std::vector<uint16_t>> tracks;    // parts of each track in catalogue order
    std::vector<std::vector<uint16_t>> playlists; // first part of each entry's track
    std::vector<uint16_t> pictures;               // numbers of the listed pictures
    std::vector<uint8_t> name;
    bool operator==(const CatalogueSnapshot&) const = default;
};

CatalogueSnapshot Snapshot(const CSdAudioInfo& info);
std::ostream& operator<<(std::ostream& os, const CatalogueSnapshot& s);

} // namespace sdaudio
