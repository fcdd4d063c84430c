#include "platform/present/x11_keys.h"

#include "platform/text/codepage.h"

namespace platform::present::x11 {

namespace {

std::string KeysymUtf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string Cp932OfCodePoint(char32_t c)
{
    if (c >= 0xD800 && c <= 0xDFFF)
        return {};
    auto cp932 = text::Utf8ToCp932(KeysymUtf8(c));
    return cp932 ? *cp932 : std::string();
}

}  // namespace

std::string TypedText(unsigned long keysym)
{
    if (keysym >= 0x20 && keysym <= 0x7E)
        return std::string(1, static_cast<char>(keysym));
    if (keysym >= 0xA0 && keysym <= 0xFF)
        return Cp932OfCodePoint(static_cast<char32_t>(keysym));
    // XK_kana_fullstop (0x4A1) to XK_semivoicedsound (0x4DF) follow JIS X 0201 byte for byte.
    if (keysym >= 0x4A1 && keysym <= 0x4DF)
        return std::string(1, static_cast<char>(keysym - 0x400));
    // Unicode keysyms: 0x1000000 plus the code point (those below U+0100 have keysyms of their own).
    if (keysym >= 0x1000100 && keysym <= 0x110FFFF)
        return Cp932OfCodePoint(static_cast<char32_t>(keysym - 0x1000000));
    return {};
}

}  // namespace platform::present::x11
