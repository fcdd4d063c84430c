#include "codecs/mp3/huffman_decoder.h"

#include <algorithm>

#include "codecs/mp3/huffman_tables.h"

namespace mp3 {

HuffmanLookup::HuffmanLookup(const uint16_t* codes, const uint8_t* lengths, int count)
{
    entries_.assign(size_t(1) << kRootBits, 0);
    // Codes longer than the root: group them by their root prefix and give each group a sub-table
    // as deep as its longest code.
    std::vector<int> subBits(size_t(1) << kRootBits, 0);
    for (int s = 0; s < count; ++s) {
        const int len = lengths[s];
        if (len > kRootBits) {
            const uint32_t prefix = codes[s] >> (len - kRootBits);
            subBits[prefix] = std::max(subBits[prefix], len - kRootBits);
        }
    }
    for (uint32_t prefix = 0; prefix < subBits.size(); ++prefix) {
        if (subBits[prefix] == 0)
            continue;
        const uint32_t offset = static_cast<uint32_t>(entries_.size());
        entries_[prefix] = offset | (uint32_t(subBits[prefix]) << 24);
        entries_.resize(entries_.size() + (size_t(1) << subBits[prefix]), 0);
    }
    for (int s = 0; s < count; ++s) {
        const int len = lengths[s];
        const uint32_t leaf = kLeaf | uint32_t(s) | (uint32_t(len) << 8);
        if (len <= kRootBits) {
            const uint32_t first = uint32_t(codes[s]) << (kRootBits - len);
            for (uint32_t i = 0; i < (1u << (kRootBits - len)); ++i)
                entries_[first + i] = leaf;
        } else {
            const uint32_t prefix = codes[s] >> (len - kRootBits);
            const uint32_t link = entries_[prefix];
            const int bits = static_cast<int>(link >> 24);
            const int rest = len - kRootBits;
            const uint32_t tail = codes[s] & ((1u << rest) - 1);
            const uint32_t first = (link & 0xFFFFFF) + (tail << (bits - rest));
            for (uint32_t i = 0; i < (1u << (bits - rest)); ++i)
                entries_[first + i] = leaf;
        }
    }
}

HuffmanDecoder::HuffmanDecoder()
{
    for (int symbol = 0; symbol < 16; ++symbol) {
        for (int signs = 0; signs < 16; ++signs) {
            QuadValues& entry = quadValues_[symbol << 4 | signs];
            unsigned used = 0;
            for (int k = 0; k < 4; ++k) {
                const int value = (symbol >> (3 - k)) & 1;
                const int negative = value & ((signs >> (3 - used)) & 1);
                used += static_cast<unsigned>(value);
                entry.v[k] = static_cast<int8_t>(value - 2 * negative);
            }
            entry.used = static_cast<uint8_t>(used);
        }
    }
    for (int n = 0; n < kHuffmanTableCount; ++n) {
        const HuffmanPairCode& t = PairCodeTable(n);
        if (t.size > 0)
            pairs_[n] = HuffmanLookup(t.codes, t.lengths, t.size * t.size);
    }
    for (int n = 0; n < 2; ++n) {
        uint16_t codes[16];
        for (int i = 0; i < 16; ++i)
            codes[i] = QuadCodes(n)[i];
        quads_[n] = HuffmanLookup(codes, QuadLengths(n), 16);
    }
}

int HuffmanDecoder::DecodeGranule(codecs::BitReader& br, const GranuleChannelInfo& g, const ScaleFactorBands& bands,
                                  bool mpeg1, uint64_t part2Start, QuantisedLines& q, const Diagnostics& log) const
{
    q.fill(0);
    const uint64_t end = part2Start + g.part2_3_length;

    // Region boundaries; the counts come from the stream, so the band index is kept inside the table.
    int region1;
    int region2;
    if (g.ShortBlocks()) {
        region1 = 36;
        region2 = kLinesPerGranule;
    } else if (!mpeg1 && g.window_switching_flag) {
        region1 = 54;
        region2 = kLinesPerGranule;
    } else {
        region1 = bands.longBounds[std::min<unsigned>(g.region0_count + 1, 22)];
        region2 = bands.longBounds[std::min<unsigned>(g.region0_count + g.region1_count + 2, 22)];
    }
    const int bigEnd = std::min<int>(static_cast<int>(g.big_values) * 2, kLinesPerGranule);

    int i = 0;
    for (int region = 0; region < 3 && i < bigEnd; ++region) {
        const int regionEnd = std::min(bigEnd, region == 0 ? region1 : region == 1 ? region2 : kLinesPerGranule);
        const int tableIndex = static_cast<int>(g.table_select[region]);
        const HuffmanPairCode& table = PairCodeTable(tableIndex);
        if (table.size == 0) {
            i = std::max(i, regionEnd);
            continue;
        }
        const HuffmanLookup& lookup = pairs_[tableIndex];
        const unsigned linbits = static_cast<unsigned>(table.linbits);
        // symbol / size by a multiply: exact for symbols below 256 and sizes up to 16, and a
        // division on every pair would cost as much as the rest of its decoding.
        const int size = table.size;
        const uint32_t reciprocal = (65536u + static_cast<uint32_t>(size) - 1) / static_cast<uint32_t>(size);
        for (; i < regionEnd; i += 2) {
            // One look at the next 32 bits serves the code (19 bits at most) and its sign bits.
            const uint32_t bits = br.Peek(32);
            unsigned length = 0;
            const int symbol = lookup.Decode(bits, &length);
            int x = 0;
            int y = 0;
            if (symbol < 0) {
                log.Emit(DiagnosticStream::kOut, "Illegal Huffman code in data.\n");
            } else {
                x = static_cast<int>((static_cast<uint32_t>(symbol) * reciprocal) >> 16);
                y = symbol - x * size;
            }
            if (linbits && (x == 15 || y == 15)) {
                br.Skip(length);
                if (x == 15)
                    x += static_cast<int>(br.Read(linbits));
                if (x && br.ReadBit())
                    x = -x;
                if (y == 15)
                    y += static_cast<int>(br.Read(linbits));
                if (y && br.ReadBit())
                    y = -y;
            } else {
                // Without escapes the sign bits of x and y (each present when its value is not 0)
                // are the next one or two bits: take them without branching on the data.
                const uint32_t signs = (bits << length) >> 30;
                const int hasX = x != 0;
                const int hasY = y != 0;
                const int signX = hasX & static_cast<int>(signs >> 1);
                const int signY = hasY & static_cast<int>((signs >> (1 - hasX)) & 1);
                br.Skip(length + static_cast<unsigned>(hasX + hasY));
                x = (x ^ -signX) + signX;
                y = (y ^ -signY) + signY;
            }
            q[i] = x;
            q[i + 1] = y;
        }
    }
    i = bigEnd;

    // Count1 region: quadruples until the granule's bits are used up.
    const HuffmanLookup& quad = quads_[g.count1table_select & 1];
    int lastQuad = -1;
    while (br.Position() < end && i < kLinesPerGranule) {
        const uint32_t bits = br.Peek(32);
        unsigned length = 0;
        int symbol = quad.Decode(bits, &length);
        if (symbol < 0) {
            log.Emit(DiagnosticStream::kOut, "Illegal Huffman code in data.\n");
            symbol = 0;
        }
        // One sign bit follows for each nonzero value, in order: the four bits after the code and
        // the symbol select the four signed values and the number of sign bits they use.
        const QuadValues& values = quadValues_[symbol << 4 | static_cast<int>((bits << length) >> 28)];
        br.Skip(length + values.used);
        for (int k = 0; k < 4 && i + k < kLinesPerGranule; ++k)
            q[i + k] = values.v[k];
        lastQuad = i;
        i += 4;
    }
    if (br.Position() > end) {
        // The last quadruple ran past the granule's bits: it was not meant to be there.
        if (lastQuad >= 0) {
            for (int k = lastQuad; k < lastQuad + 4 && k < kLinesPerGranule; ++k)
                q[k] = 0;
            i = lastQuad;
        }
    }
    br.Seek(end);
    return std::min(i, kLinesPerGranule);
}

}  // namespace mp3
