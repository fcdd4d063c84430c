// Fuzz target: SD_AUDIO.TKM behind the header and index of an SD_AUDIO.PLM. The input is the first
// 2,560 bytes of a playlist manager followed by the track manager; every track found is then walked
// through its part list, time map and coding check.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "big_endian.h"
#include "card/plugin/sdaudio/playlist_manager_file.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"
#include "card/plugin/sdaudio/track_manager_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace sdaudio;
    if (size < kPlmHeaderSize)
        return 0;
    std::vector<uint8_t> plmImage(kPlmImageSize);
    std::memcpy(plmImage.data(), data, kPlmHeaderSize);
    if (CheckPlaylistManager(plmImage.data(), kPlmHeaderSize) != kSdOk)
        return 0;
    std::vector<uint8_t> tkmImage(kTkmImageSize);
    InitNewTrackManager(tkmImage.data());
    const size_t tkmSize = size - kPlmHeaderSize < kTkmImageSize ? size - kPlmHeaderSize : kTkmImageSize;
    if (tkmSize != 0)
        std::memcpy(tkmImage.data(), data + kPlmHeaderSize, tkmSize);
    if (CheckTrackManager(plmImage.data(), tkmImage.data(), tkmSize) != kSdOk)
        return 0;
    const int used = be::Load16(plmImage.data() + plm::kUsedCount);
    for (int pos = 0; pos < used; ++pos) {
        if (!IsTrackStartKind(IndexKind(IndexEntry(plmImage.data(), pos))))
            continue;
        uint16_t numbers[kMaxParts];
        ListTrackParts(plmImage.data(), pos, numbers, kMaxParts);
        CodingConsistent(plmImage.data(), tkmImage.data(), pos);
        for (uint32_t t : {0u, 1999u, 2000u, 503999u, 504000u, 0xFFFFFFFFu}) {
            unsigned part = 0;
            uint32_t offset = 0;
            PositionToOffset(plmImage.data(), tkmImage.data(), pos, t, &part, &offset);
        }
    }
    return 0;
}
