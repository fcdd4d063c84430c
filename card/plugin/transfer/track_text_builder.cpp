/*
 * Lays out a track's texts in one 256-byte card record and packs its ISRC. The charset first
 * decides for each key whether its texts go to the single-byte or the double-byte group. One pass
 * then settles which texts fit, and two further loops copy them and note their positions. The
 * passes must count separators alike, since the copies do no bounds check of their own.
 */
#include "card/plugin/transfer/track_text_builder.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "card/plugin/sdaudio/text_records.h"

namespace cardplug {

namespace {

// The text item of each key, in key order.
constexpr uint8_t kItemOfKey[18] = {1, 2, 3, 13, 12, 4, 5, 6, 7, 8, 9, 11, 15, 16, 17, 18, 19, 20};

bool HasLeadByte(const std::string& s)
{
    for (char c : s) {
        if (sdaudio::IsShiftJisLeadByte(uint8_t(c)))
            return true;
    }
    return false;
}

std::string DoubleByte(const std::string& s)
{
    // An absent text stays empty and so takes no room in the record.
    if (s.empty())
        return s;
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    const size_t length = sdaudio::ConvertedLength(s.size(), bytes);
    std::vector<uint8_t> out(length + 1);
    const size_t n = sdaudio::ConvertToDoubleByte(s.size(), bytes, out.size(), out.data());
    return std::string(reinterpret_cast<char*>(out.data()), n);
}

} // namespace

CardTextRecord::CardTextRecord()
{
    // 0xFF marks an item without text. No key maps to items 10 and 14 in kItemOfKey, so their
    // positions stay 0xFF in the records built here.
    std::memset(singlePositions, 0xFF, sizeof singlePositions);
    std::memset(doublePositions, 0xFF, sizeof doublePositions);
}

CardTextRecord BuildTrackText(const std::array<std::string, 36>& texts, unsigned charset)
{
    CardTextRecord r;
    std::string single[18], dbl[18];
    if (charset == 1 || charset == 3) {
        for (int k = 0; k < 18; ++k)
            single[k] = texts[size_t(2 * k)];
    } else if (charset == 2) {
        // Gathered over all keys first, because one romanized value anywhere moves the plain
        // values of all keys to the double-byte group.
        bool anyRomanized = false, anyLead = false;
        for (int k = 0; k < 18; ++k) {
            anyRomanized = anyRomanized || !texts[size_t(2 * k + 1)].empty();
            anyLead = anyLead || HasLeadByte(texts[size_t(2 * k)]);
        }
        for (int k = 0; k < 18; ++k) {
            const std::string& value = texts[size_t(2 * k)];
            const std::string& romanized = texts[size_t(2 * k + 1)];
            if (anyRomanized) {
                dbl[k] = DoubleByte(value);
                // A romanized value that holds two-byte codes is left out of the single-byte
                // group.
                if (!HasLeadByte(romanized))
                    single[k] = romanized;
            } else if (anyLead) {
                dbl[k] = DoubleByte(value);
            } else {
                single[k] = value;
            }
        }
    } else {
        return r; // no texts for an unknown charset
    }

    // Which texts fit, and at what length; only the first key may be cut.
    size_t counter = 1, extra = 0;
    size_t singleLength[18] = {}, doubleLength[18] = {};
    bool anySingle = false;
    for (int k = 0; k < 18; ++k) {
        const size_t l = single[k].size();
        if (l > 0) {
            // A single-byte text costs its length plus the zero before it; extra reserves the end
            // of the double-byte group once there is one. For key 0, 1 + 0 + 254 + 1 = 256, so 254
            // bytes still fit uncut.
            if (counter + extra + l + 1 <= 256) {
                singleLength[k] = l;
            } else if (k == 0) {
                singleLength[k] = 254;
            }
            if (singleLength[k] > 0) {
                counter += singleLength[k] + 1;
                anySingle = true;
            }
        }
        const size_t j = dbl[k].size();
        if (j > 0) {
            // A double-byte text has two bytes before it and needs two free after it, so a first
            // text of 251 bytes just fits (1 + 251 + 4 = 256).
            if (counter + j + 4 <= 256) {
                doubleLength[k] = j;
            } else if (k == 0 && singleLength[0] == 0) {
                doubleLength[k] = 250;
                // A two-byte code is never split.
                const auto* b = reinterpret_cast<const uint8_t*>(dbl[k].data());
                size_t cut = 0;
                while (cut < doubleLength[k]) {
                    const size_t step = sdaudio::IsShiftJisLeadByte(b[cut]) ? 2 : 1;
                    if (cut + step > doubleLength[k])
                        break;
                    cut += step;
                }
                doubleLength[k] = cut;
            }
            if (doubleLength[k] > 0) {
                counter += doubleLength[k] + 2;
                extra = 2;
            }
        }
    }
    size_t p = 0;
    for (int k = 0; k < 18; ++k) {
        if (singleLength[k] == 0)
            continue;
        // The position is that of the separator, not of the text. Single texts of 5 and 3 bytes
        // get positions 0 and 6, p ends at 10 and the double-byte group starts at 11.
        r.singlePositions[kItemOfKey[k] - 1] = uint8_t(p);
        std::memcpy(r.text + p + 1, single[k].data(), singleLength[k]);
        p += singleLength[k] + 1;
    }
    size_t q = p + 1;
    bool anyDouble = false;
    for (int k = 0; k < 18; ++k) {
        if (doubleLength[k] == 0)
            continue;
        r.doublePositions[kItemOfKey[k] - 1] = uint8_t(q);
        std::memcpy(r.text + q + 2, dbl[k].data(), doubleLength[k]);
        q += doubleLength[k] + 2;
        anyDouble = true;
    }
    r.code1 = anySingle ? charset : 0;
    r.code2 = anyDouble ? 0x81 : 0;
    return r;
}

void PackIsrc(const uint8_t code[12], uint8_t out[10])
{
    // Cleared first, so that the early return leaves zeros and the digits can be ORed in.
    std::memset(out, 0, 10);
    for (int i = 0; i < 12; ++i) {
        const int c = code[i];
        if (i < 5 ? !std::isalnum(c) : !std::isdigit(c))
            return;
    }
    out[0] = 0x80;
    for (int i = 0; i < 5; ++i)
        out[1 + i] = uint8_t(std::toupper(code[i]) - 0x30);
    // Two digits share a byte, the high half first: 2345678 becomes 0x23, 0x45, 0x67, 0x80.
    for (int d = 0; d < 7; ++d) {
        const uint8_t digit = uint8_t(code[5 + d] - '0');
        out[6 + d / 2] |= d % 2 == 0 ? uint8_t(digit << 4) : digit;
    }
}

} // namespace cardplug
