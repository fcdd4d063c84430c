/*
 * Lays out, checks and measures the playlist catalogue kept as one image. The header and the index
 * of 999 parts fill the first 2560 bytes, and playlist records of 512 bytes follow. Index
 * positions start at 0 but playlist and part numbers at 1, and the used parts are to stand ahead
 * of the free ones in the index.
 */
#include "card/plugin/sdaudio/playlist_manager_file.h"

#include <cstring>

#include "big_endian.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"

namespace sdaudio {

uint16_t IndexEntry(const uint8_t* plmImage, int position)
{
    return be::Load16(plmImage + plm::kIndex + 2 * size_t(position));
}

void SetIndexEntry(uint8_t* plmImage, int position, uint16_t entry)
{
    be::Store16(plmImage + plm::kIndex + 2 * size_t(position), entry);
}

// n is not checked: 1 gives byte 2560, and 99 gives 52736, whose record ends exactly at the
// image's 53248 bytes.
uint8_t* PlaylistRecord(uint8_t* plmImage, int n)
{
    return plmImage + kPlmHeaderSize + kPlaylistRecordSize * size_t(n - 1);
}

const uint8_t* PlaylistRecord(const uint8_t* plmImage, int n)
{
    return plmImage + kPlmHeaderSize + kPlaylistRecordSize * size_t(n - 1);
}

void InitNewPlaylistManager(uint8_t* image)
{
    std::memset(image, 0, kPlmImageSize);
    std::memcpy(image + plm::kId, "A1", 2);
    std::memcpy(image + plm::kFormatName, "SD-AUDIO", 8);
    be::Store16(image + plm::kValue12, 16);
    be::Store16(image + plm::kValue28, 1);
    std::memcpy(image + plm::kIndexId, "A2", 2);
    be::Store16(image + plm::kValue48, 1);
    // Position 0 gets 0xA001, part 1 as unused, and so on up to part 999.
    for (int i = 1; i <= kMaxParts; ++i)
        SetIndexEntry(image, i - 1, MakeIndexEntry(unsigned(i), kUnusedPart));
}

int CheckPlaylistManager(const uint8_t* image, size_t bytesRead)
{
    if (bytesRead < kPlmHeaderSize)
        return kSdInvalidFile;
    if (std::memcmp(image + plm::kId, "A1", 2) != 0 || std::memcmp(image + plm::kFormatName, "SD-AUDIO", 8) != 0)
        return kSdInvalidFile;
    const unsigned playlists = be::Load16(image + plm::kPlaylistCount);
    const unsigned tracks = be::Load16(image + plm::kTrackCount);
    const unsigned used = be::Load16(image + plm::kUsedCount);
    // The limits come before the loop below, which uses playlists to step through the records.
    if (playlists > kMaxPlaylists || tracks > kMaxTracks || std::memcmp(image + plm::kIndexId, "A2", 2) != 0 ||
        used > kMaxParts)
        return kSdInvalidFile;
    for (unsigned n = 1; n <= playlists; ++n) {
        if (std::memcmp(PlaylistRecord(image, int(n)) + plrec::kId, "A3", 2) != 0)
            return kSdInvalidFile;
    }
    unsigned usedSeen = 0;
    unsigned tracksSeen = 0;
    for (int pos = 0; pos < kMaxParts; ++pos) {
        const unsigned kind = IndexKind(IndexEntry(image, pos));
        if (IsUsedKind(kind))
            ++usedSeen;
        if (IsTrackStartKind(kind))
            ++tracksSeen;
        // With used = 3, a free kind at position 0, 1 or 2 is refused: the pool may only begin
        // behind the used parts.
        if (IsFreeKind(kind) && unsigned(pos) < used)
            return kSdInvalidFile;
    }
    if (usedSeen != used || tracksSeen != tracks)
        return kSdInvalidFile;
    return kSdOk;
}

size_t PlaylistManagerFileSize(const uint8_t* image)
{
    size_t playlists = be::Load16(image + plm::kPlaylistCount);
    if (playlists > size_t(kMaxPlaylists))
        playlists = kMaxPlaylists;
    // The 5 covers the header, 2560 / 512, so three playlists give 4096 bytes.
    return kPlaylistRecordSize * (playlists + 5);
}

} // namespace sdaudio
