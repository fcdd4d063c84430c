// The ADTS frame writer and the header-bit counts charged to each channel.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "codecs/aac/encoder/bit_allocation.h"
#include "codecs/aac/encoder/bitstream_writer.h"
#include "codecs/common/bit_reader.h"
#include "codecs/common/bit_writer.h"

namespace aacenc {
namespace {

// Unpacks the first count bits, most significant bit of each byte first, so a test can compare
// them with a bit pattern in writing order. The buffer must hold at least count bits.
std::vector<int> Bits(const uint8_t* data, int count)
{
    std::vector<int> bits;
    for (int i = 0; i < count; ++i)
        bits.push_back((data[i / 8] >> (7 - i % 8)) & 1);
    return bits;
}

// One request for fill bits and what the writer should do with it. A left of -1 means that the
// exact length and remainder are not checked, only the element count and that the request was
// covered.
struct FillCase {
    int fillBits;
    int elements;
    int writtenBits;
    int left;
};

// The expected values follow from n = fillBits + 6 bits to use up in elements of 7 + 8k bits. A
// request of 0 leaves 6, too few for an element; 1 gives exactly one empty element of 7. For 2400,
// n = 2406: the largest element takes 7 + 8 x 270 = 2167 bits, and a second one takes the
// remaining 239.
TEST(FillElements, CoverTheExcessInElementsOfAtMost270Bytes)
{
    const FillCase cases[] = {
        {0, 0, 0, 6},
        {1, 1, 7, 0},
        {8 * 20 + 1, 1, 7 + 8 * 20, 0},
        {8 * 300, 2, 0, -1},
    };
    for (const FillCase& c : cases) {
        std::vector<uint8_t> buf(1024);
        codecs::BitWriter w(buf.data(), buf.size());
        const int left = WriteFillElements(w, c.fillBits);
        int elements = 0;
        // Count elements by walking them: id 6, count, escape, bytes.
        codecs::BitReader r(buf.data(), static_cast<size_t>(w.BytesUsed()));
        uint64_t pos = 0;
        while (pos < w.Position()) {
            EXPECT_EQ(r.Read(3), 6u);
            int count = static_cast<int>(r.Read(4));
            // A count of 15 announces an escape byte, and the payload is then 15 + escape - 1
            // bytes. The largest escape, 255, gives 269 bytes.
            if (count == 15)
                count += static_cast<int>(r.Read(8)) - 1;
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(r.Read(8), 0u);
            ++elements;
            pos = r.Position();
        }
        EXPECT_EQ(elements, c.elements) << c.fillBits;
        if (c.left >= 0) {
            EXPECT_EQ(left, c.left) << c.fillBits;
            EXPECT_EQ(static_cast<int>(w.Position()), c.writtenBits) << c.fillBits;
        } else {
            EXPECT_GE(static_cast<int>(w.Position()), 8 * 300);
        }
    }
}

TEST(FillElements, TwentyBytesUseTheEscapeCount)
{
    std::vector<uint8_t> buf(64);
    codecs::BitWriter w(buf.data(), buf.size());
    WriteFillElements(w, 8 * 20 + 1);  // n = 7 + 8 x 20
    const std::vector<int> head = Bits(buf.data(), 15);
    EXPECT_EQ(head, (std::vector<int>{1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 1}));  // ID_FIL, 15, esc 5
    // Escape 5 stands for 15 + 5 - 1 = 19 payload bytes. The escape byte itself is the twentieth,
    // so the total is still 7 + 8 x 20 = 167 bits.
    EXPECT_EQ(w.Position(), 15u + 19 * 8);
}

// Builds a short-window channel with the given group lengths. They should add up to 8, the number
// of short windows, which is not checked here; bands and section books are left to the caller.
std::unique_ptr<EncoderChannel> ShortChannel(std::vector<int> groups)
{
    auto ch = std::make_unique<EncoderChannel>();
    ch->windowSequence = kEightShort;
    ch->groupCount = static_cast<int>(groups.size());
    for (size_t g = 0; g < groups.size(); ++g)
        ch->groupLengths[g] = groups[g];
    return ch;
}

TEST(IcsInfo, GroupingBitsMarkWindowsThatJoinTheirPredecessor)
{
    auto ch = ShortChannel({3, 3, 1, 1});
    std::vector<uint8_t> buf(4);
    codecs::BitWriter w(buf.data(), buf.size());
    WriteScaleFactorGrouping(w, *ch);
    // One bit for each of windows 1 to 7: windows 1 and 2 join window 0, 3 starts a group that 4
    // and 5 join, and 6 and 7 each start their own.
    EXPECT_EQ(Bits(buf.data(), 7), (std::vector<int>{1, 1, 0, 1, 1, 0, 0}));
}

TEST(SectionData, LengthsEscapeAtTheMaximumField)
{
    auto ch = ShortChannel({8});
    ch->maxSfb = 7;
    ch->bandCount = 7;
    for (int b = 0; b < 7; ++b)
        ch->sectionBooks[b] = 3;
    std::vector<uint8_t> buf(16);
    {
        codecs::BitWriter w(buf.data(), buf.size());
        WriteSectionData(w, *ch);
        // Short windows use 3-bit length fields in which 7 means "more follows". A section of
        // exactly 7 bands therefore needs a closing field of 0 after the 4-bit book number.
        EXPECT_EQ(w.Position(), 4u + 3 + 3);
        EXPECT_EQ(Bits(buf.data(), 10), (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 0, 0, 0}));
    }
    EncoderChannel& l = *ch;
    l.windowSequence = kOnlyLong;
    l.groupCount = 1;
    l.maxSfb = l.bandCount = 31;
    for (int b = 0; b < 31; ++b)
        l.sectionBooks[b] = 1;
    // Long windows have 5-bit length fields with 31 as the escape. The buffer still holds the
    // short-window bits, so the writer must replace old bits: bit 2 goes from 1 to 0.
    codecs::BitWriter w(buf.data(), buf.size());
    WriteSectionData(w, l);
    EXPECT_EQ(w.Position(), 4u + 5 + 5);
    EXPECT_EQ(Bits(buf.data(), 14), (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
}

TEST(HeaderBits, PairSplitsItsSharedFieldsAndCountsMsBits)
{
    auto pair = std::make_unique<EncoderChannel[]>(2);
    EncoderChannel* ch = pair.get();
    ch[0].elementKind = kPairFirst;
    ch[0].partner = 1;
    ch[1].elementKind = kPairSecond;
    ch[0].windowSequence = ch[1].windowSequence = kEightShort;
    ch[0].commonWindow = 1;
    ch[0].groupCount = 4;
    ch[0].maxSfb = 12;
    ch[0].msMaskPresent = 1;
    // b = 10 + 15 + 48 ms_used bits = 73: 37 to the first channel, 36 to the second.
    EXPECT_EQ(ChannelHeaderBits(ch, 0), 37 + 8 + 3);
    EXPECT_EQ(ch[1].sideShare, 36);
    EXPECT_EQ(ch[1].commonWindow, 1);
    EXPECT_EQ(ChannelHeaderBits(ch, 1), 36 + 8 + 3);
    ch[0].msMaskPresent = 2;
    // With mask value 2 no per-band bits are sent, so 10 + 15 = 25 shared bits split into 13 and
    // 12.
    EXPECT_EQ(ChannelHeaderBits(ch, 0), 13 + 8 + 3);
    ch[0].commonWindow = 0;
    ch[0].windowSequence = kOnlyLong;
    // Without a common window only the 3 + 4 + 1 element bits are shared, 4 to each channel. Each
    // then pays for its own window info: 11 bits for long, 15 for short.
    EXPECT_EQ(ChannelHeaderBits(ch, 0), 4 + 8 + 11 + 3);
    EXPECT_EQ(ChannelHeaderBits(ch, 1), 4 + 8 + 15 + 3);
    EncoderChannel mono;
    mono.windowSequence = kOnlyLong;
    EXPECT_EQ(ChannelHeaderBits(&mono, 0), 15 + 11 + 3);
}

TEST(WriteFrame, SilentMonoFrameHasAValidHeaderAndEndsAligned)
{
    auto ch = std::make_unique<EncoderChannel>();
    ch->windowSequence = kOnlyLong;
    ch->maxSfb = 49;
    ch->bandCount = 49;
    ch->groupCount = 1;
    for (int b = 0; b < 49; ++b)
        ch->sectionBooks[b] = 0;
    EncoderConfig config;
    config.channels = 1;
    config.samplingIndex = 4;
    BitAllocation a;
    StartBitAllocation(a, 64000, 44100, 1, 0);
    a.fill = 3200;
    std::vector<uint8_t> frame(2048);
    const size_t length = WriteFrame(frame.data(), frame.size(), 0, ch.get(), 1, config, a);
    ASSERT_GT(length, 7u);
    // The reads below walk the ADTS header field by field, each starting where the last one
    // stopped, so their order and widths must match the header layout.
    codecs::BitReader r(frame.data(), length);
    EXPECT_EQ(r.Read(12), 0xFFFu);
    EXPECT_EQ(r.Read(1), 1u);  // MPEG-2
    EXPECT_EQ(r.Read(2), 0u);
    EXPECT_EQ(r.Read(1), 1u);  // no CRC
    EXPECT_EQ(r.Read(2), 1u);  // Low Complexity
    EXPECT_EQ(r.Read(4), 4u);
    EXPECT_EQ(r.Read(1), 0u);
    EXPECT_EQ(r.Read(3), 1u);
    EXPECT_EQ(r.Read(4), 0u);
    EXPECT_EQ(r.Read(13), length);
    // Without fill bits the reservoir loses only the alignment bits.
    const int alignment = static_cast<int>(length * 8 - 56) - (3 + 4 + 8 + 11 + 4 + 5 + 5 + 3 + 3);
    // The fields sum to 46 bits, with 49 empty bands coded as one section of lengths 31 and 18.
    // Padding to 48 costs 2 bits, which leaves 3198 in the reservoir.
    EXPECT_EQ(a.fill, 3200 - alignment);
    // ADTS states buffer fullness in units of 32 bits per channel, so 3198 is sent as 99.
    EXPECT_EQ(r.Read(11), static_cast<uint32_t>(a.fill / 32));
    EXPECT_EQ(r.Read(2), 0u);
}

}  // namespace
}  // namespace aacenc
