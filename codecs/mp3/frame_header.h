// The 4-byte MPEG audio frame header, the layer III frame length and the test that a buffer is a
// sequence of whole layer III frames.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/mp3/layer3_types.h"

namespace mp3 {

// Reads the header fields; false when the sync word is missing or the header is invalid (free
// format or forbidden bit rate, reserved sampling frequency, reserved layer).
bool ParseFrameHeader(const uint8_t* p, FrameHeader* header);

// Bytes after the header and the CRC word (layer III only).
int FrameDataLength(const FrameHeader& header);

// Whole frame size in bytes: header, CRC word and data.
inline int FrameBytes(const FrameHeader& header) { return 4 + (header.crc ? 2 : 0) + FrameDataLength(header); }

// PCM samples (all channels) that one frame decodes to.
inline int FrameSamples(const FrameHeader& header) { return header.Granules() * header.channels * 576; }

// Checks that data[0..size) is back-to-back whole, valid layer III frames; counts them and the PCM
// samples they decode to. An empty buffer, a bad or foreign frame, a frame running past the end or
// 1 to 4 bytes of tail refuse the whole buffer.
bool TestFrameSequence(const uint8_t* data, size_t size, int* frames, size_t* samples);

}  // namespace mp3
