#include "codecs/aac/decoder/pcm_conversion.h"

namespace codecs::aac {

int16_t ToPcm16(float sample)
{
    float v;
    if (sample < 0.0f) {
        v = sample - 0.5f;
        if (v < -32767.0f)
            v = -32767.0f;
    } else {
        v = sample + 0.5f;
        if (v > 32767.0f)
            v = 32767.0f;
    }
    // NaN fails both limits above; it becomes silence rather than undefined behaviour.
    if (!(v >= -32767.0f && v <= 32767.0f))
        return 0;
    return static_cast<int16_t>(v);
}

void WritePcm16(const float* samples, int count, uint8_t* out, int stride)
{
    for (int i = 0; i < count; ++i) {
        const uint16_t v = static_cast<uint16_t>(ToPcm16(samples[i]));
        out[0] = static_cast<uint8_t>(v & 0xFF);
        out[1] = static_cast<uint8_t>(v >> 8);
        out += stride;
    }
}

}  // namespace codecs::aac
