// Frame lengths of the two audio frame kinds a card track holds: ADTS frames (7-byte headers) and MPEG
// audio frames (4-byte headers). Both answer 0 for anything that is not a frame header.
#pragma once

#include <cstdint>

namespace cardplug {

constexpr unsigned kAdtsHeaderLength = 7;
constexpr unsigned kMpegHeaderLength = 4;

// Length of the ADTS frame whose header starts at h (7 bytes), header included; 0 when not a frame.
// Inline: the temporary object writer asks it once for every frame it moves to a card.
inline uint32_t AdtsFrameLength(const uint8_t* h)
{
    if (h[0] != 0xFF || (h[1] & 0xF0) != 0xF0)
        return 0;
    const uint32_t length = uint32_t(h[3] & 0x03) << 11 | uint32_t(h[4]) << 3 | uint32_t(h[5]) >> 5;
    return length < kAdtsHeaderLength ? 0 : length;
}

// Length of the MPEG-1 or MPEG-2 audio frame whose header starts at h (4 bytes); 0 when not a frame.
// `version` receives 1 (MPEG-1) or 2 (MPEG-2) for layer III frames and is left alone otherwise.
uint32_t MpegFrameLength(const uint8_t* h, uint32_t* version);

} // namespace cardplug
