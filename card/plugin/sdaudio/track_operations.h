// The operations that add, remove, reorder and describe the tracks of a card's management information.
// They change the images and objects in memory only; the caller saves afterwards. Each returns kSdOk or
// an error code, which it also leaves in the error variable.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "card/plugin/sdaudio/sd_audio_info.h"

namespace sdaudio {

// What the transfer supplies for a new track. Part numbers are those the temporary files were committed
// under; each part lists the byte sizes of its units.
struct NewTrackPart {
    uint16_t number = 0;
    uint32_t firstUnitOffset = 0;
    std::vector<uint16_t> unitSizes;
};

struct NewTrackRequest {
    uint8_t codingType = kCodingAac; // 0 AAC, 1 MPEG audio
    uint8_t frameKind = 0;           // 1 MPEG-1 frames, 2 MPEG-2 frames, otherwise AAC frames
    uint8_t codingParameter = 0;
    uint32_t samplingFrequency = 0;
    uint8_t channels = 0;
    uint32_t totalFrames = 0;
    uint16_t unitDurationMs = 0;
    std::vector<NewTrackPart> parts;
    uint8_t isrc[kIsrcSize] = {};
};

// The checks of a new track without the part list: coding, channels, parameter, frequency, frames.
int CheckNewTrack(CSdAudioInfo* info, unsigned codingType, unsigned frameKind, unsigned parameter, uint32_t hz,
                  unsigned channels, uint32_t totalFrames, unsigned unitDurationMs, unsigned parts);

// The number of parts (object files) a track of `durationMs` needs, with its frames per unit and frames.
int PlanTrack(CSdAudioInfo* info, unsigned codingType, unsigned frameKind, uint32_t hz, uint32_t durationMs,
              unsigned unitDurationMs, unsigned* parts, unsigned* framesPerUnit, uint32_t* frames);

// The part numbers a new track of `parts` parts gets: the free index entries that follow the used ones.
int NextFreePartNumbers(const CSdAudioInfo* info, unsigned parts, std::vector<uint16_t>* numbers);

// Adds the track at the end of the catalogue; `out` receives its handle.
int AddTrack(CSdAudioInfo* info, const NewTrackRequest& request, SdTrackHandle** out);

// Deletes the whole track; delete parts removes the listed parts from whatever tracks hold them.
int DeleteTrack(CSdAudioInfo* info, SdTrackHandle* track);
int DeleteParts(CSdAudioInfo* info, const uint16_t* numbers, unsigned count);

// Moves the track to the 1-based ordinal `target`.
int MoveTrack(CSdAudioInfo* info, SdTrackHandle* track, unsigned target);

// Track by 1-based ordinal; track whose first part has `number`; parts of a track.
int TrackByOrdinal(CSdAudioInfo* info, unsigned ordinal, SdTrackHandle** out);
int TrackByFirstPart(CSdAudioInfo* info, unsigned number, SdTrackHandle** out);
int TrackParts(CSdAudioInfo* info, const SdTrackHandle* track, std::vector<uint16_t>* numbers);

// The track object of a handle, or null when the handle is not in use (410 left in the error variable).
SdTrack* TrackOf(CSdAudioInfo* info, const SdTrackHandle* track);

struct TrackCodingInfo {
    uint32_t timeMs = 0;
    uint8_t codingType = 0;
    uint8_t codingParameter = 0;
    uint32_t samplingFrequency = 0; // 0 when the code is unknown
    uint8_t isrc[kIsrcSize] = {};
    uint8_t byte55 = 0;
    uint8_t channels = 0;           // 0 when the bits name neither mono nor stereo
};
int GetTrackCodingInfo(CSdAudioInfo* info, const SdTrackHandle* track, TrackCodingInfo* out);

int SetTrackAttributes(CSdAudioInfo* info, const SdTrackHandle* track, unsigned flag, unsigned value);
int GetTrackAttributes(CSdAudioInfo* info, const SdTrackHandle* track, unsigned* flag, unsigned* value);
int SetTrackTime(CSdAudioInfo* info, const SdTrackHandle* track, uint32_t timeMs);

// Offsets of the first unit and data sizes of every part, in chain order.
int TrackPartExtents(CSdAudioInfo* info, const SdTrackHandle* track, std::vector<uint16_t>* numbers,
                     std::vector<uint32_t>* offsets, std::vector<uint32_t>* sizes);

// The part and byte offset in its object file at which time `timeMs` begins.
int TrackPositionToOffset(CSdAudioInfo* info, const SdTrackHandle* track, uint32_t timeMs, unsigned* part,
                          uint32_t* offset);

// The track handle of every part number, taken before the index changes.
using PartHandles = std::array<SdTrackHandle*, kMaxParts + 1>;
PartHandles CapturePartHandles(const CSdAudioInfo* info);
// Rebuilds the track objects and the playlists after the index changed; track handles stay with their
// tracks (a handle none of whose parts remain is freed) and take the new ordinals.
int RebuildKeepingHandles(CSdAudioInfo* info, const PartHandles& handles);

// The time field of a track's first part.
uint32_t TrackTime(const SdTrack& track);

} // namespace sdaudio
