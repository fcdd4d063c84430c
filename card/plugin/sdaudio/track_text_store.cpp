/*
 * Writes one text record and its two codes into the in-memory entry of every part of a track,
 * either as given or after packing a local copy first.
 */
#include "card/plugin/sdaudio/track_text_store.h"

#include <cstring>

#include "big_endian.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"
#include "card/plugin/sdaudio/sd_audio_info.h"
#include "card/plugin/sdaudio/text_records.h"

namespace sdaudio {

int SetTrackText(CSdAudioInfo* info, const SdTrackHandle* track, unsigned code1, unsigned code2, const uint8_t* record)
{
    // Ordinals count from 0 here, so with 3 tracks an ordinal of 3 is already refused.
    if (info == nullptr || track == nullptr || !track->inUse || track->ordinal >= info->trackCount) {
        SetSdAudioLastError(kSdHandleNotInUse);
        return kSdHandleNotInUse;
    }
    uint16_t numbers[kMaxParts];
    const int parts = ListTrackParts(info->plm.data(), info->tracks[track->ordinal].indexPosition, numbers, kMaxParts);
    if (parts <= 0) {
        SetSdAudioLastError(kSdIndexContradiction);
        return kSdIndexContradiction;
    }
    // Entries are looked up by part number, not by position in the chain; a three-part track ends
    // up with three identical copies.
    for (int i = 0; i < parts; ++i) {
        uint8_t* entry = TrackEntry(info->tkm.data(), numbers[i]);
        be::Store16(entry + tkm::kTextCode1, uint16_t(code1));
        be::Store16(entry + tkm::kTextCode2, uint16_t(code2));
        std::memcpy(entry + tkm::kText, record, kTrackTextSize);
    }
    return kSdOk;
}

int PackAndStoreTrackText(const SdTrackHandle* track, const uint8_t* text, const uint8_t* singlePositions,
                          const uint8_t* doublePositions, unsigned code1, unsigned code2)
{
    if (track == nullptr || text == nullptr || singlePositions == nullptr || doublePositions == nullptr)
        return kTextDoesNotFit;
    uint8_t packed[kTrackTextSize];
    // Packing changes the buffer, so it runs on a copy: the caller's text stays as it was, and a
    // failed packing leaves the entries untouched.
    std::memcpy(packed, text, kTrackTextSize);
    unsigned stored1 = 0;
    unsigned stored2 = 0;
    if (const int rc = PackTrackText(packed, singlePositions, doublePositions, code1, code2, &stored1, &stored2))
        return rc;
    // Stores the codes that packing produced, not the ones passed in. Either store failure becomes
    // 32; the specific code stays in the error variable.
    return SetTrackText(track->owner, track, stored1, stored2, packed) == kSdOk ? 0 : 32;
}

} // namespace sdaudio
