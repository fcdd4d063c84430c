// The shared bit reader: the eight-byte fast path and the byte-wise path at the buffer's end read
// the same bits, and bits past the end read as zero with the overrun flagged.
#include <gtest/gtest.h>

#include <vector>

#include "codecs/common/bit_reader.h"

namespace codecs {
namespace {

uint32_t ReferenceBits(const std::vector<uint8_t>& data, uint64_t position, unsigned n)
{
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i) {
        const uint64_t bit = position + i;
        const unsigned b = bit / 8 < data.size() ? (data[bit / 8] >> (7 - bit % 8)) & 1 : 0;
        v = (v << 1) | b;
    }
    return v;
}

TEST(BitReader, PeekMatchesBitByBitReadingAtEveryPosition)
{
    const std::vector<uint8_t> data = {0xA5, 0x3C, 0xFF, 0x00, 0x81, 0x7E, 0x12, 0xEF, 0x99, 0x42, 0xC3};
    for (uint64_t pos = 0; pos <= data.size() * 8 + 8; ++pos) {
        for (unsigned n : {1u, 3u, 8u, 13u, 24u, 32u}) {
            BitReader r(data.data(), data.size());
            r.Seek(pos);
            ASSERT_EQ(r.Peek(n), ReferenceBits(data, pos, n)) << "position " << pos << " width " << n;
        }
    }
}

TEST(BitReader, ReadingPastTheEndFlagsOverrun)
{
    const std::vector<uint8_t> data = {0xFF, 0xFF};
    BitReader r(data.data(), data.size());
    EXPECT_EQ(r.Read(12), 0xFFFu);
    EXPECT_FALSE(r.Overrun());
    EXPECT_EQ(r.Read(4), 0xFu);
    EXPECT_FALSE(r.Overrun());
    EXPECT_EQ(r.BitsLeft(), 0u);
    EXPECT_EQ(r.Read(8), 0u);
    EXPECT_TRUE(r.Overrun());
    BitReader empty(nullptr, 0);
    EXPECT_EQ(empty.Peek(32), 0u);
}

}  // namespace
}  // namespace codecs
