// The card text record of a transferred track, built from the package texts of its 18 metadata keys
// (value and romanized value each) by the package's charset, and the packed ISRC record.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace cardplug {

struct CardTextRecord {
    uint8_t text[256] = {};
    uint8_t singlePositions[20];
    uint8_t doublePositions[20];
    unsigned code1 = 0;
    unsigned code2 = 0;
    CardTextRecord();
};

// texts[2k] is key k's value, texts[2k+1] its romanized value, in the key order of the package reader.
CardTextRecord BuildTrackText(const std::array<std::string, 36>& texts, unsigned charset);

// The 10-byte ISRC record of a 12-character code (5 letters or digits, then 7 digits); all zero for
// anything else.
void PackIsrc(const uint8_t code[12], uint8_t out[10]);

} // namespace cardplug
