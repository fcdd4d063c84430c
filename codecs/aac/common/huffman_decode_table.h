// Two-level look-up table that decodes one codeword of a Huffman codebook per call: the next
// `primaryBits` bits select a codeword or a second table for the longer ones.
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/common/bit_reader.h"

namespace codecs::aac {

class HuffmanDecodeTable {
public:
    // Builds the table from right-aligned codewords and their lengths (1..32). Answers false when
    // the codewords are not a prefix code.
    bool Build(const uint32_t* codes, const uint8_t* lengths, int count, unsigned primaryBits);

    // Reads one codeword and answers its index, or -1 when the bits match no codeword (the
    // reader has then advanced by an unspecified amount).
    int Decode(BitReader& reader) const
    {
        const Entry& first = entries_[reader.Peek(primaryBits_)];
        if (first.length != 0) {
            reader.Skip(first.length);
            return first.value;
        }
        if (first.subBits == 0)
            return -1;
        reader.Skip(primaryBits_);
        const Entry& second = entries_[static_cast<size_t>(first.value) + reader.Peek(first.subBits)];
        if (second.length == 0)
            return -1;
        reader.Skip(second.length);
        return second.value;
    }

    // The same on the next 32 bits of the stream (first bit in the top bit), without consuming
    // them: *length is the number of bits the codeword takes. Only for codebooks whose codewords
    // are at most 32 bits long.
    int Decode(uint32_t bits, unsigned* length) const
    {
        const Entry& first = entries_[bits >> (32 - primaryBits_)];
        if (first.length != 0) {
            *length = first.length;
            return first.value;
        }
        if (first.subBits == 0)
            return -1;
        const Entry& second =
            entries_[static_cast<size_t>(first.value) + ((bits << primaryBits_) >> (32 - first.subBits))];
        if (second.length == 0)
            return -1;
        *length = primaryBits_ + second.length;
        return second.value;
    }

private:
    struct Entry {
        int32_t value = -1;   // codeword index, or the offset of a second-level table
        uint8_t length = 0;   // bits to consume; 0 for a second-level link or an unused entry
        uint8_t subBits = 0;  // index width of the linked second-level table
    };
    std::vector<Entry> entries_;
    unsigned primaryBits_ = 0;
};

}  // namespace codecs::aac
