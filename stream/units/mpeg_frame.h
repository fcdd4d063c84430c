// The 4-byte MPEG audio frame header as the MP3 units read it: version, layer, rates and the frame's
// length in bytes (header included), for layers I, II and III of MPEG-1 and MPEG-2.
#pragma once

#include <cstdint>

struct MpegFrameHeader {
    int version = 0;      // 1 MPEG-1, 2 MPEG-2
    int layer = 0;        // 1..3
    int bitRateKbps = 0;  // 0 for free format and the forbidden index
    int sampleRate = 0;
    int frameLength = 0;  // header included
};

// Reads the header; false without the sync word (MPEG-2.5 refused), with layer bits 0, a reserved
// sampling-rate index, or a payload length (frame length - 4) outside 1..1729.
bool ParseMpegFrameHeader(const uint8_t header[4], MpegFrameHeader* out);

// The largest frame the length test lets through: 4 header bytes and 1729 of payload.
constexpr int kMaxMpegFrameBytes = 1733;
