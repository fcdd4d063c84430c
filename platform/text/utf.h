// UTF-8 and UTF-16 between themselves, strictly: an ill-formed or incomplete sequence (an overlong form, an
// encoded surrogate, a code point above U+10FFFF, a lone surrogate) makes the whole text invalid, as the C
// library's converters answer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

constexpr char32_t kIllFormed = 0xFFFFFFFF;

// The code point starting at text[*at], moving *at past it; kIllFormed (with *at unchanged) when the
// sequence there is ill-formed or cut short.
char32_t NextUtf8(std::string_view text, size_t* at);

inline void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        const char bytes[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 2);
    } else if (c < 0x10000) {
        const char bytes[3] = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                               static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 3);
    } else {
        const char bytes[4] = {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                               static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 4);
    }
}

inline bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Whole texts; nullopt when the input is ill-formed anywhere.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);
std::optional<std::string> Utf16ToUtf8(std::u16string_view wide);

}  // namespace platform::text
