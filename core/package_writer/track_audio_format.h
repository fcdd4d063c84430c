// The audio format attribute of a title package, filled from what the track's stream operation reports.
#pragma once

#include <cstdint>

#include "core/carf/carf_attributes.h"

namespace package_writer {

struct TrackAudio {
    int32_t contentType = 1;  // TrackContentType; 2 is MP3
    int32_t sampleRate = 0;
    int32_t bitsPerSample = 0;
    int32_t channels = 0;
    int32_t bitRate = 0;          // bit/s
    int32_t variableBitRate = 0;  // bit/s, 0 for a constant rate
};

// False for a rate, sample width or channel count that the attribute cannot name: writing a stand-in
// value would misdescribe the audio to every reader.
bool AudioFormatOfTrack(const TrackAudio& track, carf::AudioFormat& out);

}  // namespace package_writer
