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

// Writes the code point's UTF-8 bytes at `out` and answers the end of them.
inline char* PutUtf8(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

inline bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Whole texts; nullopt (false) when the input is ill-formed anywhere. The second form converts into `out`,
// reusing its storage; its contents are unspecified when it answers false.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);
bool Utf8ToUtf16(std::string_view text, std::u16string& out);
std::optional<std::string> Utf16ToUtf8(std::u16string_view wide);

}  // namespace platform::text
