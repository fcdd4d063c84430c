// Big-endian integers of the on-disk and on-card formats (CARF headers, SD-Audio management files).
// Every such field is read and written byte by byte through these routines, never through a cast
// struct or an unaligned native load, so the layout does not depend on the host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace be {

// Stores the low `n` bytes (1..8) of `value` at `dst`, most significant byte first.
inline void Store(uint8_t* dst, uint64_t value, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        dst[n - 1 - i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads `n` bytes (1..8) at `src` as an unsigned big-endian number.
inline uint64_t Load(const uint8_t* src, size_t n)
{
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v = (v << 8) | src[i];
    return v;
}

inline void Store16(uint8_t* dst, uint16_t v) { Store(dst, v, 2); }
inline void Store32(uint8_t* dst, uint32_t v) { Store(dst, v, 4); }
inline uint16_t Load16(const uint8_t* src) { return static_cast<uint16_t>(Load(src, 2)); }
inline uint32_t Load32(const uint8_t* src) { return static_cast<uint32_t>(Load(src, 4)); }

} // namespace be
