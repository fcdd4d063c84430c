#include "codecs/aac/decoder/pcm_conversion.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace codecs::aac {

void WritePcm16(const float* samples, int count, uint8_t* out, int stride)
{
    // Converted a block at a time into a dense array, which vectorises, then spread out.
    constexpr int kBlock = 128;
    int16_t block[kBlock];
    for (int first = 0; first < count; first += kBlock) {
        const int n = std::min(kBlock, count - first);
        for (int i = 0; i < n; ++i)
            block[i] = ToPcm16(samples[first + i]);
        for (int i = 0; i < n; ++i) {
            uint16_t v = static_cast<uint16_t>(block[i]);
            if constexpr (std::endian::native == std::endian::big)
                v = static_cast<uint16_t>(v << 8 | v >> 8);
            std::memcpy(out, &v, sizeof v);
            out += stride;
        }
    }
}

}  // namespace codecs::aac
