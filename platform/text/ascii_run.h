// Runs of ASCII copied between byte texts and UTF-16 a machine word at a time. Most of what the system
// converts is ASCII (tags, ids, numbers, paths, the markup of descriptions), which reads the same in every
// code page used here; the conversions copy such runs here and look up only the characters between them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace platform::text::ascii {

inline constexpr uint64_t kByteHighBits = 0x8080808080808080u;
inline constexpr uint64_t kUnitHighBits = 0xFF80FF80FF80FF80u;  // four code units: any bit above 0x7F

// How many of the bytes (or 16-bit units, `width` 2) of a word as it was loaded come before the first one
// with a bit under `flagged`, which is not 0.
inline size_t PartsBefore(uint64_t flagged, unsigned width) {
    const int bits = std::endian::native == std::endian::little ? std::countr_zero(flagged) : std::countl_zero(flagged);
    return static_cast<size_t>(bits) / (8 * width);
}

// How many characters below 0x80 begin text[0, size): bytes (`char`) or code units (`char16_t`), read a
// machine word at a time.
template <typename Char>
size_t LeadingAscii(const Char* text, size_t size) {
    static_assert(sizeof(Char) == 1 || sizeof(Char) == 2);
    constexpr size_t kPerWord = 8 / sizeof(Char);
    constexpr uint64_t kHighBits = sizeof(Char) == 1 ? kByteHighBits : kUnitHighBits;
    size_t i = 0;
    for (; size - i >= kPerWord; i += kPerWord) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        if (const uint64_t high = word & kHighBits; high != 0) return i + PartsBefore(high, sizeof(Char));
    }
    while (i < size && static_cast<std::make_unsigned_t<Char>>(text[i]) < 0x80) ++i;
    return i;
}

// Copies the ASCII bytes that begin text[0, size) to `out`, as code units or as bytes, and answers how many.
// Sixteen bytes go at a time, then eight, and all of them are written even when a byte among them ends the
// run: `out` must have room for `size` characters.
template <typename Char>
size_t CopyAsciiBytes(const char* text, size_t size, Char* out) {
    size_t i = 0;
    for (; size - i >= 16; i += 16) {
        uint64_t words[2];
        std::memcpy(words, text + i, sizeof words);
        Char chars[16];
        for (size_t k = 0; k < 16; ++k) chars[k] = static_cast<Char>(static_cast<unsigned char>(text[i + k]));
        std::memcpy(out + i, chars, sizeof chars);
        if (const uint64_t high = words[0] & kByteHighBits; high != 0) return i + PartsBefore(high, 1);
        if (const uint64_t high = words[1] & kByteHighBits; high != 0) return i + 8 + PartsBefore(high, 1);
    }
    for (; size - i >= 8; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        Char chars[8];
        for (size_t k = 0; k < 8; ++k) chars[k] = static_cast<Char>(static_cast<unsigned char>(text[i + k]));
        std::memcpy(out + i, chars, sizeof chars);
        if (const uint64_t high = word & kByteHighBits; high != 0) return i + PartsBefore(high, 1);
    }
    for (; i < size && static_cast<unsigned char>(text[i]) < 0x80; ++i) out[i] = static_cast<Char>(text[i]);
    return i;
}

// The same from UTF-16 code units below U+0080 to bytes, eight units at a time while eight remain.
inline size_t CopyAsciiUnits(const char16_t* wide, size_t size, char* out) {
    size_t i = 0;
    for (; size - i >= 8; i += 8) {
        uint64_t words[2];
        std::memcpy(words, wide + i, sizeof words);
        char bytes[8];
        for (size_t k = 0; k < 8; ++k) bytes[k] = static_cast<char>(wide[i + k]);
        std::memcpy(out + i, bytes, sizeof bytes);
        if (const uint64_t high = words[0] & kUnitHighBits; high != 0) return i + PartsBefore(high, 2);
        if (const uint64_t high = words[1] & kUnitHighBits; high != 0) return i + 4 + PartsBefore(high, 2);
    }
    for (; i < size && wide[i] < 0x80; ++i) out[i] = static_cast<char>(wide[i]);
    return i;
}

}  // namespace platform::text::ascii
