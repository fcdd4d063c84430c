// Hexadecimal dump and parse of byte-string ids (package and block ids of pack references).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zov {

// Appends 2 x (width - count) zero digits, then each of the `count` bytes as two lower-case digits.
// `width` is raised to `count` when smaller and both are capped at 32 bytes.
void AppendHex(const uint8_t* bytes, size_t count, size_t width, std::string& out);

// Reads pairs of hexadecimal digits from `position` into `buffer` (zero-filled first) until `size` bytes
// were read or the text holds no further whole pair. A short read is moved to the end of the buffer, so
// it reads as a number with leading zero bytes. True only when `size` bytes were read.
bool ParseHex(std::string_view text, size_t position, uint8_t* buffer, size_t size);

}  // namespace zov
