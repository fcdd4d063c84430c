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
    HuffmanLookup pairs_[kHuffmanTableCount];
    HuffmanLookup quads_[2];
};

}  // namespace mp3
