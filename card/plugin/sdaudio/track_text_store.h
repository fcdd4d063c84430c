// Storing a track's text record: packing the item numbers into the text and writing the record and
// its character-set codes into every part of the track.
#pragma once

#include <cstdint>

namespace sdaudio {

struct CSdAudioInfo;
struct SdTrackHandle;

// Writes the codes (bytes 36 and 38) and the 256-byte record (byte 256) into every part of the track.
// kSdOk, kSdHandleNotInUse, or kSdIndexContradiction when the index breaks the track's chain.
int SetTrackText(CSdAudioInfo* info, const SdTrackHandle* track, unsigned code1, unsigned code2,
                 const uint8_t* record);

// Packs a copy of `text` (the caller's buffer stays as it is) and stores it in
// the track: 0; 678 first code not 0 to 3; 680 second code not 0 or 0x81; 8 the text or the positions
// do not fit; 32 the track refused the text.
int PackAndStoreTrackText(const SdTrackHandle* track, const uint8_t* text, const uint8_t* singlePositions,
                          const uint8_t* doublePositions, unsigned code1, unsigned code2);

} // namespace sdaudio
