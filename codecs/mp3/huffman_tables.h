// The Huffman code tables of layer III (ISO/IEC 11172-3, Table 3-B.7): the pair tables 0 to 31
// with their linbits and the two quadruple tables of the count1 region.
#pragma once

#include <cstdint>

namespace mp3 {

// One code table for value pairs: entry x * size + y holds the code of the pair (x, y).
struct HuffmanPairCode {
    int size;                // values per dimension: 0 (table 0, no codes), 2, 3, 4, 6, 8 or 16
    int linbits;             // escape bits after a value of 15 (only the 16 x 16 tables)
    const uint16_t* codes;   // size * size code words
    const uint8_t* lengths;  // their lengths in bits
};

constexpr int kHuffmanTableCount = 32;

// Table n of the standard; tables 4 and 14 do not exist and have size 0 with null codes.
const HuffmanPairCode& PairCodeTable(int n);
bool PairTableExists(int n);

// Count1 tables A (0) and B (1): entry v * 8 + w * 4 + x * 2 + y.
const uint8_t* QuadCodes(int table);
const uint8_t* QuadLengths(int table);

}  // namespace mp3
