// Float samples to 16-bit PCM: rounded half away from zero, limited to -32767..32767.
#pragma once

#include <cstdint>

namespace codecs::aac {

int16_t ToPcm16(float sample);

// Writes count samples as 16-bit little-endian values, `stride` bytes apart.
void WritePcm16(const float* samples, int count, uint8_t* out, int stride);

}  // namespace codecs::aac
