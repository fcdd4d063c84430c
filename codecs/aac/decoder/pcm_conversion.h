// Float samples to 16-bit PCM: rounded half away from zero, limited to -32767..32767.
#pragma once

#include <cmath>
#include <cstdint>

namespace codecs::aac {

// Without branches on the sample, so that a frame's conversion vectorises.
inline int16_t ToPcm16(float sample)
{
    float v = sample + std::copysign(0.5f, sample);
    v = v < -32767.0f ? -32767.0f : v;
    v = v > 32767.0f ? 32767.0f : v;
    // NaN passes both limits above; it becomes silence rather than undefined behaviour.
    v = v == v ? v : 0.0f;
    return static_cast<int16_t>(static_cast<int32_t>(v));
}

// Writes count samples as 16-bit little-endian values, `stride` bytes apart.
void WritePcm16(const float* samples, int count, uint8_t* out, int stride);

}  // namespace codecs::aac
