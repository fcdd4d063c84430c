/*
 * Measures the double-byte form of a Shift-JIS text first, converts into a buffer one byte larger,
 * then cuts the string to the length actually written.
 */
#include "core/events/card_texts.h"

#include <cstdint>

#include "card/plugin/sdaudio/text_records.h"

namespace zov {

std::string CardDoubleByteText(const std::string& shiftJis)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(shiftJis.data());
    std::string out(sdaudio::ConvertedLength(shiftJis.size(), bytes) + 1, '\0');
    const size_t written =
        sdaudio::ConvertToDoubleByte(shiftJis.size(), bytes, out.size(), reinterpret_cast<uint8_t*>(out.data()));
    out.resize(written);
    return out;
}

}  // namespace zov
