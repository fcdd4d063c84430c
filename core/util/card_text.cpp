#include "core/util/card_text.h"

#include <cstdint>

namespace zov {

std::string CardTextToShiftJis(std::string_view cardText)
{
    std::string out;
    for (size_t i = 0; i < cardText.size(); ++i) {
        const auto lead = static_cast<uint8_t>(cardText[i]);
        if (lead != 0xF8 || i + 1 >= cardText.size()) {
            out += cardText[i];
            continue;
        }
        // 0x20-0x5E were stored as 0xF840-0xF87E, 0x5F-0x7E as 0xF880-0xF89F, the yen sign's byte as 0xF8A5.
        const auto code = static_cast<uint8_t>(cardText[++i]);
        if (code == 0xA5)
            out += '\x5C';
        else if (code >= 0x40 && code <= 0x7E)
            out += static_cast<char>(code - 0x20);
        else if (code >= 0x80 && code <= 0x9F)
            out += static_cast<char>(code - 0x21);
        else
            out += '?';
    }
    return out;
}

}  // namespace zov
