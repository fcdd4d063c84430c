// Fuzz target: name fields and track text records as read from a card, and the double-byte
// conversion. Input: two character-set codes, 20 + 20 item positions, then the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "card/plugin/sdaudio/text_records.h"

// Splits the input into codes, item positions and text, then feeds the same text to the name field
// check, the track text check and packing, and the double-byte conversion. Only the conversion has
// a result to compare: the bytes it reports must equal the length computed beforehand.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace sdaudio;
    if (size < 2 + 2 * kTextItems)
        return 0;
    // The mask keeps bits 0, 1 and 7, so 0xFF becomes 0x83 and 0x7C becomes 0; the second code may
    // be any byte.
    const unsigned code1 = data[0] & 0x83;
    const unsigned code2 = data[1];
    const uint8_t* single = data + 2;
    const uint8_t* dbl = data + 2 + kTextItems;
    const uint8_t* rest = data + 2 + 2 * kTextItems;
    const size_t restSize = size - 2 - 2 * kTextItems;

    std::vector<uint8_t> field(kNameFieldSize);
    std::memcpy(field.data(), rest, restSize < kNameFieldSize ? restSize : kNameFieldSize);
    NameFieldValid(field.data(), field.size(), code1, code2);

    std::vector<uint8_t> text(kTrackTextSize);
    std::memcpy(text.data(), rest, restSize < kTrackTextSize ? restSize : kTrackTextSize);
    TrackTextValid(text.data(), single, dbl, code1, code2);
    unsigned stored1 = 0, stored2 = 0;
    PackTrackText(text.data(), single, dbl, code1, code2, &stored1, &stored2);

    ClassifyText(restSize, rest);
    const size_t length = ConvertedLength(restSize, rest);
    std::vector<uint8_t> out(length + 1);
    if (ConvertToDoubleByte(restSize, rest, out.size(), out.data()) != length)
        __builtin_trap();
    // Seven bytes is an odd size, so two-byte characters alone cannot fill it exactly.
    std::vector<uint8_t> small(7);
    ConvertToDoubleByte(restSize, rest, small.size(), small.data());
    return 0;
}
