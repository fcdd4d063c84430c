/*
 * Flattens a loaded catalogue into vectors that compare by value and print, so a match does not
 * depend on pointers or handles.
 */
#include "tests/card_plugin/catalogue_snapshot.h"

#include "big_endian.h"

namespace sdaudio {

CatalogueSnapshot Snapshot(const CSdAudioInfo& info)
{
    CatalogueSnapshot s;
    for (unsigned t = 0; t < info.trackCount; ++t) {
        uint16_t numbers[kMaxParts];
        const int n = ListTrackParts(info.plm.data(), info.tracks[t].indexPosition, numbers, kMaxParts);
        // A zero or negative count gives an empty list, which keeps later tracks at their own
        // index.
        s.tracks.emplace_back(numbers, numbers + (n > 0 ? n : 0));
    }
    for (unsigned p = 0; p < info.playlistCount; ++p) {
        const SdPlaylist& pl = info.playlists[p];
        std::vector<uint16_t> entries;
        // The entry's track pointer supplies an ordinal into info.tracks; order and repeats are
        // kept.
        for (unsigned j = 0; j < pl.entryCount; ++j)
            entries.push_back(info.tracks[pl.entries[j].track->ordinal].firstNumber);
        s.playlists.push_back(entries);
    }
    // Numbers start at 1, handles at 0: picture 1 is pictureHandles[0].
    for (unsigned n = 1; n <= kMaxPictures; ++n) {
        if (info.pictureHandles[n - 1].inUse)
            s.pictures.push_back(uint16_t(n));
    }
    // Copies a fixed 200 bytes, so any after a terminator also affect equality.
    s.name.assign(info.plm.begin() + plm::kName, info.plm.begin() + plm::kName + 200);
    return s;
}

std::ostream& operator<<(std::ostream& os, const CatalogueSnapshot& s)
{
    os << "tracks:";
    for (const auto& t : s.tracks) {
        os << " [";
        for (uint16_t n : t)
            os << n << ' ';
        os << ']';
    }
    os << " playlists:";
    for (const auto& p : s.playlists) {
        os << " [";
        for (uint16_t n : p)
            os << n << ' ';
        os << ']';
    }
    os << " pictures: " << s.pictures.size() << " name: " << s.name[0];
    return os;
}

} // namespace sdaudio
