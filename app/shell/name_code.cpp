#include "app/shell/name_code.h"

#include <array>
#include <cstdint>

#include "platform/text/codepage.h"

namespace {

// The second byte after 0xF9 for the half-width bytes 0xA1 ... 0xDF: 0x97 + n for the n-th character of
// the full-width katakana row that the half-width one stands for, ED-F4 for the punctuation.
constexpr uint8_t kKatakanaCode[63] = {
    0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xE8, 0x97, 0x99, 0x9B, 0x9D, 0x9F, 0xD9, 0xDB, 0xDD, 0xB9, 0xF2,
    0x98, 0x9A, 0x9C, 0x9E, 0xA0, 0xA1, 0xA3, 0xA5, 0xA7, 0xA9, 0xAB, 0xAD, 0xAF, 0xB1, 0xB3, 0xB5,
    0xB7, 0xBA, 0xBC, 0xBE, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC8, 0xCB, 0xCE, 0xD1, 0xD4, 0xD5,
    0xD6, 0xD7, 0xD8, 0xDA, 0xDC, 0xDE, 0xDF, 0xE0, 0xE1, 0xE2, 0xE3, 0xE5, 0xE9, 0xF3, 0xF4,
};

// The inverse over 0x97-0xF4: the half-width byte, or 0 for the voiced and small katakana without one.
constexpr std::array<uint8_t, 0xF5 - 0x97> MakeDecodeTable()
{
    std::array<uint8_t, 0xF5 - 0x97> table{};
    for (int i = 0; i < 63; ++i)
        table[kKatakanaCode[i] - 0x97] = static_cast<uint8_t>(0xA1 + i);
    return table;
}

constexpr auto kKatakanaDecode = MakeDecodeTable();

}  // namespace

void EncodeWideName(std::string& out, const std::string& in)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        const auto c = static_cast<uint8_t>(in[i]);
        if (platform::text::IsCp932LeadByte(c)) {
            out += static_cast<char>(c);
            if (i + 1 >= in.size())
                return;
            out += in[++i];
        } else if (c >= 0x20 && c <= 0x5E) {
            out += '\xF8';
            out += static_cast<char>(c + 0x20);
        } else if (c >= 0x5F && c <= 0x7E) {
            out += '\xF8';
            out += static_cast<char>(c + 0x21);
        } else if (c >= 0xA1 && c <= 0xDF) {
            out += '\xF9';
            out += static_cast<char>(kKatakanaCode[c - 0xA1]);
        } else {
            out += static_cast<char>(c);
        }
    }
}

void DecodeWideName(std::string& out, const std::string& in)
{
    out.clear();
    size_t i = 0;
    while (i < in.size()) {
        const auto c = static_cast<uint8_t>(in[i]);
        const int next = i + 1 < in.size() ? static_cast<uint8_t>(in[i + 1]) : -1;
        if (c == 0xF8) {
            if (next >= 0x40 && next <= 0x7E) {
                out += static_cast<char>(next - 0x20);
                i += 2;
            } else if (next >= 0x80 && next <= 0x9F) {
                out += static_cast<char>(next - 0x21);
                i += 2;
            } else {
                i += 1;  // dropped; the next byte is a character of its own
            }
        } else if (c == 0xF9) {
            if (next >= 0x97 && next <= 0xF4) {
                if (const uint8_t half = kKatakanaDecode[next - 0x97]; half != 0) {
                    out += static_cast<char>(half);
                    i += 2;
                } else {
                    out += static_cast<char>(c);  // no half-width form: the pair comes out unchanged
                    i += 1;
                }
            } else {
                i += 1;
            }
        } else if (platform::text::IsCp932LeadByte(c)) {
            out += static_cast<char>(c);
            if (next < 0)
                return;
            out += static_cast<char>(next);
            i += 2;
        } else {
            out += static_cast<char>(c);
            i += 1;
        }
    }
}

std::string ToFullWidthNumber(int number)
{
    std::string out;
    for (char digit : std::to_string(number < 0 ? 0 : number)) {
        out += '\x82';
        out += static_cast<char>(0x4F + (digit - '0'));
    }
    return out;
}
