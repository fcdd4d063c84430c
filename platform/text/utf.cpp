#include "platform/text/utf.h"

namespace platform::text {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

char32_t NextUtf8(std::string_view text, size_t* at) {
    const size_t i = *at;
    const auto first = static_cast<unsigned char>(text[i]);
    if (first < 0x80) {
        *at = i + 1;
        return first;
    }
    // The length, and the range of the second byte that keeps the form shortest, below U+10FFFF and off the
    // surrogates.
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t c = 0;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        c = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        c = first & 0x0F;
        if (first == 0xE0) low = 0xA0;
        if (first == 0xED) high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        c = first & 0x07;
        if (first == 0xF0) low = 0x90;
        if (first == 0xF4) high = 0x8F;
    } else {
        return kIllFormed;
    }
    if (text.size() - i < length) return kIllFormed;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return kIllFormed;
    c = (c << 6) | (second & 0x3F);
    for (size_t k = 2; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if (!IsContinuation(next)) return kIllFormed;
        c = (c << 6) | (next & 0x3F);
    }
    *at = i + length;
    return c;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char32_t c = NextUtf8(text, &i);
        if (c == kIllFormed) return std::nullopt;
        if (c < 0x10000) {
            wide += static_cast<char16_t>(c);
        } else {
            wide += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return wide;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view wide) {
    std::string text;
    text.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        const char16_t unit = wide[i];
        if (!IsSurrogate(unit)) {
            AppendUtf8(text, unit);
            continue;
        }
        if (unit >= 0xDC00 || i + 1 == wide.size() || wide[i + 1] < 0xDC00 || wide[i + 1] > 0xDFFF) {
            return std::nullopt;
        }
        AppendUtf8(text, 0x10000 + ((static_cast<char32_t>(unit - 0xD800) << 10) | (wide[i + 1] - 0xDC00)));
        ++i;
    }
    return text;
}

}  // namespace platform::text
