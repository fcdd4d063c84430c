// Little-endian integers of the byte-exact records (the card reader's pass-through request, the
// device-handle broker's words). Every such field is read and written byte by byte through these
// routines, never through a cast struct, so the layout does not depend on the host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace le {

// Stores the low `n` bytes (1..8) of `value` at `dst`, least significant byte first.
inline void Store(uint8_t* dst, uint64_t value, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        dst[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads `n` bytes (1..8) at `src` as an unsigned little-endian number.
inline uint64_t Load(const uint8_t* src, size_t n)
{
    uint64_t v = 0;
    for (size_t i = n; i-- > 0;)
        v = (v << 8) | src[i];
    return v;
}

inline void Store16(uint8_t* dst, uint16_t v) { Store(dst, v, 2); }
inline void Store32(uint8_t* dst, uint32_t v) { Store(dst, v, 4); }
inline uint16_t Load16(const uint8_t* src) { return static_cast<uint16_t>(Load(src, 2)); }
inline uint32_t Load32(const uint8_t* src) { return static_cast<uint32_t>(Load(src, 4)); }

} // namespace le
