/*
 * Converts whole texts between UTF-8 and UTF-16 and refuses the entire text at the first
 * ill-formed sequence. Runs of ASCII go through the bulk copy helpers; everything else is handled
 * one code point at a time, by NextUtf8 in one direction and by joining surrogate pairs in the
 * other. Both directions size the output for the worst case, write through a raw pointer without
 * bounds checks, and trim to the written length at the end.
 */
#include "platform/text/utf.h"

#include "platform/text/ascii_run.h"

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
        // E0 80..9F would encode values below 0x800, which fit in two bytes, and ED A0..BF would
        // give the surrogates 0xD800..0xDFFF.
        if (first == 0xE0) low = 0xA0;
        if (first == 0xED) high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        c = first & 0x07;
        // F0 80..8F would stay below 0x10000, and F4 90 would already start at 0x110000.
        if (first == 0xF0) low = 0x90;
        if (first == 0xF4) high = 0x8F;
    } else {
        return kIllFormed;
    }
    // Must come before the reads past text[i]; i lies inside the text, so the subtraction cannot
    // wrap.
    if (text.size() - i < length) return kIllFormed;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return kIllFormed;
    // Each further byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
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
    if (!Utf8ToUtf16(text, wide)) return std::nullopt;
    return wide;
}

bool Utf8ToUtf16(std::string_view text, std::u16string& wide) {
    // Never more code units than bytes: a 4-byte sequence makes two.
    wide.resize(text.size());
    char16_t* put = wide.data();
    for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            const size_t run = ascii::CopyAsciiBytes(text.data() + i, text.size() - i, put);
            put += run;
            i += run;
            continue;
        }
        const char32_t c = NextUtf8(text, &i);
        if (c == kIllFormed) return false;
        if (c < 0x10000) {
            *put++ = static_cast<char16_t>(c);
        } else {
            *put++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            *put++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    wide.resize(static_cast<size_t>(put - wide.data()));
    return true;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view wide) {
    // A byte a unit as far as the text is ASCII, and at most three for each unit after that (four for a pair).
    const size_t size = wide.size();
    const size_t ascii = ascii::LeadingAscii(wide.data(), size);
    std::string text(ascii + 3 * (size - ascii), '\0');
    char* put = text.data();
    for (size_t i = 0; i < size; ++i) {
        const char16_t unit = wide[i];
        if (unit < 0x80) {
            const size_t run = ascii::CopyAsciiUnits(wide.data() + i, size - i, put);
            put += run;
            // One less than the run, because the loop's own ++i adds the last unit.
            i += run - 1;
            continue;
        }
        char32_t c = unit;
        if (IsSurrogate(unit)) {
            if (unit >= 0xDC00 || i + 1 == size || wide[i + 1] < 0xDC00 || wide[i + 1] > 0xDFFF) return std::nullopt;
            // For example D83D DE00 gives 0x10000 + (0x3D << 10 | 0x200) = 0x1F600.
            c = 0x10000 + ((static_cast<char32_t>(unit - 0xD800) << 10) | (wide[i + 1] - 0xDC00));
            ++i;
        }
        put = PutUtf8(put, c);
    }
    text.resize(static_cast<size_t>(put - text.data()));
    return text;
}

}  // namespace platform::text
