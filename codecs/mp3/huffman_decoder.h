// Huffman decoding of the quantised values of one granule and channel (big values and count1
// regions), with lookup tables built once from the standard's code tables.
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/common/bit_reader.h"
#include "codecs/mp3/diagnostics.h"
#include "codecs/mp3/huffman_tables.h"
#include "codecs/mp3/layer3_tables.h"
#include "codecs/mp3/layer3_types.h"

namespace mp3 {

// A two-level lookup over one prefix code: the first kRootBits bits index the root, longer codes
// continue in a sub-table. Each entry is a symbol with its length, a link or "no code".
class HuffmanLookup {
public:
    HuffmanLookup() = default;
    HuffmanLookup(const uint16_t* codes, const uint8_t* lengths, int count);

    // Decodes one symbol; -1 for a bit sequence that is no code word (its root bits are consumed).
    int Decode(codecs::BitReader& br) const;
    // The same on the next 32 bits of the stream (first bit in the top bit), without consuming
    // them: *length is the number of bits the symbol takes.
    int Decode(uint32_t bits, unsigned* length) const;

private:
    static constexpr int kRootBits = 8;
    // Leaf: symbol | length << 8 | kLeaf. Link: sub-table offset | bits << 24. Zero: no code.
    static constexpr uint32_t kLeaf = 1u << 31;
    std::vector<uint32_t> entries_;
};

class HuffmanDecoder {
public:
    HuffmanDecoder();

    // Fills q with the 576 values. part2Start is the bit position where the granule's scale
    // factors began; decoding ends at part2Start + part2_3_length, where the reader is left.
    // Returns the number of leading values that may be nonzero.
    int DecodeGranule(codecs::BitReader& br, const GranuleChannelInfo& g, const ScaleFactorBands& bands, bool mpeg1,
                      uint64_t part2Start, QuantisedLines& q, const Diagnostics& log) const;

private:
    // The count1 values of one quadruple symbol (4 bits) and the 4 bits after its code.
    struct QuadValues {
        int8_t v[4];
        uint8_t used;  // sign bits taken
    };

    HuffmanLookup pairs_[kHuffmanTableCount];
    HuffmanLookup quads_[2];
    QuadValues quadValues_[256] = {};
};

// Inline: they run once per pair or quadruple of values.
inline int HuffmanLookup::Decode(uint32_t bits, unsigned* length) const
{
    const uint32_t e = entries_[bits >> (32 - kRootBits)];
    if (e & kLeaf) {
        *length = (e >> 8) & 0xFF;
        return static_cast<int>(e & 0xFF);
    }
    if (e == 0) {
        *length = kRootBits;
        return -1;
    }
    const int subBits = static_cast<int>(e >> 24);
    const uint32_t sub = entries_[(e & 0xFFFFFF) + ((bits >> (32 - kRootBits - subBits)) & ((1u << subBits) - 1))];
    if (!(sub & kLeaf)) {
        *length = static_cast<unsigned>(kRootBits + subBits);
        return -1;
    }
    *length = (sub >> 8) & 0xFF;
    return static_cast<int>(sub & 0xFF);
}

inline int HuffmanLookup::Decode(codecs::BitReader& br) const
{
    unsigned length = 0;
    const int symbol = Decode(br.Peek(32), &length);
    br.Skip(length);
    return symbol;
}

}  // namespace mp3
