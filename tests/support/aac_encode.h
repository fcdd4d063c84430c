// ADTS streams made by the system's own AAC encoder, for tests that play or convert encoded audio.
#pragma once

#include <cstdint>
#include <vector>

namespace test_support {

// Encodes interleaved 16-bit PCM through the encoder's frame-list entry, flushing its delay with two silent
// blocks; empty when the encoder refuses the settings or a block.
std::vector<uint8_t> EncodeAdts(const std::vector<int16_t>& samples, int sampleRate, int channels, int bitRate,
                                int flags = 0);

// A sine tone of `amplitude` on every channel, interleaved.
std::vector<int16_t> SineTone(double frequency, int sampleRate, int channels, double seconds,
                              double amplitude = 8000.0);

// The number of ADTS frames in a stream (frames are followed by their length fields).
int CountAdtsFrames(const std::vector<uint8_t>& stream);

}  // namespace test_support
