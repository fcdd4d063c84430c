/*
 * Turns a list of codewords into one vector that holds a primary table of 2^primaryBits entries,
 * followed by the second-level tables. Two passes are needed: the first learns how wide each
 * second level must be, the second fills it. Decode relies on each entry's length and subBits to
 * tell a codeword from a link.
 */
#include "codecs/aac/common/huffman_decode_table.h"

namespace codecs::aac {

bool HuffmanDecodeTable::Build(const uint32_t* codes, const uint8_t* lengths, int count, unsigned primaryBits)
{
    const unsigned p = primaryBits;
    entries_.assign(size_t(1) << p, Entry{});
    primaryBits_ = p;

    // First pass: short codewords fill the primary table; longer ones size their second level.
    std::vector<unsigned> subBits(size_t(1) << p, 0);
    for (int i = 0; i < count; ++i) {
        const unsigned len = lengths[i];
        if (len == 0 || len > 32)
            return false;
        if (len <= p) {
            // A short codeword owns every index that begins with it: with p = 5, the 3-bit
            // codeword 101 fills entries 20 to 23.
            const uint32_t first = codes[i] << (p - len);
            for (uint32_t j = 0; j < (uint32_t(1) << (p - len)); ++j) {
                Entry& e = entries_[first + j];
                if (e.length != 0)
                    return false;
                e = Entry{i, static_cast<uint8_t>(len), 0};
            }
        } else {
            const uint32_t prefix = codes[i] >> (len - p);
            if (subBits[prefix] < len - p)
                subBits[prefix] = len - p;
        }
    }
    for (uint32_t prefix = 0; prefix < subBits.size(); ++prefix) {
        if (subBits[prefix] == 0)
            continue;
        Entry& link = entries_[prefix];
        if (link.length != 0)
            return false;  // a short codeword is a prefix of a longer one
        // The link keeps length 0, which sends Decode to the second level. The reference dies at
        // the resize below, so both fields are set first.
        link.value = static_cast<int32_t>(entries_.size());
        link.subBits = static_cast<uint8_t>(subBits[prefix]);
        entries_.resize(entries_.size() + (size_t(1) << subBits[prefix]));
    }
    // Second pass: long codewords fill their second-level tables.
    for (int i = 0; i < count; ++i) {
        const unsigned len = lengths[i];
        if (len <= p)
            continue;
        const uint32_t prefix = codes[i] >> (len - p);
        const Entry link = entries_[prefix];
        const unsigned rest = len - p;
        const uint32_t suffix = codes[i] & ((uint32_t(1) << rest) - 1);
        const size_t first = static_cast<size_t>(link.value) + (suffix << (link.subBits - rest));
        for (uint32_t j = 0; j < (uint32_t(1) << (link.subBits - rest)); ++j) {
            Entry& e = entries_[first + j];
            if (e.length != 0)
                return false;
            // Only the remaining bits are stored, as Decode has already taken the primary ones.
            e = Entry{i, static_cast<uint8_t>(rest), 0};
        }
    }
    return true;
}

}  // namespace codecs::aac
