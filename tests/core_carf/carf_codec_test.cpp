// The container codec: golden bytes of headers and attribute records, and refusal of malformed packages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "big_endian.h"
#include "core/carf/carf_attributes.h"
#include "core/carf/carf_header.h"
#include "core/carf/carf_id_list.h"
#include "core/carf/carf_package.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The ids and lengths use bytes that all differ within a field, so a swapped or shifted byte shows
// up in the comparison. The whole 64 bytes are compared, not just the fields, so a stray write
// into the gaps fails too.
TEST(CarfHeaderTest, EncodesEveryFieldBigEndianAtItsOffset)
{
    carf::Header header;
    for (int i = 0; i < 16; ++i)
        header.packageId[i] = static_cast<uint8_t>(0xA0 + i);
    header.fileLength = 0x01020304;
    header.blockCount = 7;
    header.blockHeaderLength = 64;
    uint8_t bytes[carf::kHeaderSize];
    carf::EncodeHeader(header, bytes);

    Bytes expected(64, 0);
    std::memcpy(expected.data(), "CARF", 4);
    // The test sets neither of these two values, so bytes 4 and 7 pin what an otherwise untouched
    // Header encodes to.
    expected[4] = 1;
    expected[7] = 64;
    for (int i = 0; i < 16; ++i)
        expected[8 + i] = static_cast<uint8_t>(0xA0 + i);
    // 0x01020304 puts its highest byte first, at offset 40. The two counts after it are 16 bits
    // wide, so 7 and 64 show only in their low bytes, 45 and 47, and bytes 44 and 46 stay zero.
    expected[40] = 1, expected[41] = 2, expected[42] = 3, expected[43] = 4;
    expected[45] = 7;
    expected[47] = 64;
    EXPECT_EQ(Bytes(bytes, bytes + 64), expected);

    carf::Header back;
    ASSERT_EQ(carf::DecodeHeader(bytes, sizeof bytes, back), carf::kCarfOk);
    EXPECT_EQ(back.fileLength, 0x01020304u);
    EXPECT_EQ(back.blockCount, 7);
    EXPECT_EQ(0, std::memcmp(back.packageId, header.packageId, carf::kIdSize));
}

TEST(CarfHeaderTest, BlockHeaderFieldsSitAtTheirOffsetsAndRoundTrip)
{
    carf::BlockHeader block;
    // Setting only the first and the last id byte pins both ends of the 32-byte id, right up to
    // the type field that follows it.
    block.blockId[0] = 0xF1;
    block.blockId[31] = 0x5A;
    block.type = static_cast<uint16_t>(carf::BlockType::kAudio);
    block.flags = 1;
    block.dataOffset = 0x11223344;
    block.dataLength = 0x55667788;
    block.attributeOffset = 512;
    block.attributeLength = 8;
    uint8_t bytes[carf::kBlockHeaderSize];
    carf::EncodeBlockHeader(block, bytes);

    Bytes expected(64, 0);
    expected[0] = 0xF1;
    expected[31] = 0x5A;
    // Nothing is expected at bytes 32 and 33, because the audio type encodes as 0. The flags take
    // the next two bytes, so 1 lands at 35.
    expected[35] = 1;
    // Four 32-bit fields follow one another from offset 36: data offset, data length, attribute
    // offset at 44 and attribute length at 48. 512 is 0x0200, hence 0, 0, 2, 0. Bytes 52 to 63
    // must stay zero.
    const uint8_t tail[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0, 0, 2, 0, 0, 0, 0, 8};
    std::memcpy(expected.data() + 36, tail, sizeof tail);
    EXPECT_EQ(Bytes(bytes, bytes + 64), expected);

    carf::BlockHeader back;
    // The decoder is given no size, so the caller must already know that 64 bytes are there.
    carf::DecodeBlockHeader(bytes, back);
    EXPECT_EQ(back.type, block.type);
    EXPECT_EQ(back.flags, 1);
    EXPECT_EQ(back.dataOffset, block.dataOffset);
    EXPECT_EQ(back.dataLength, block.dataLength);
    EXPECT_EQ(back.attributeOffset, 512u);
    EXPECT_EQ(back.attributeLength, 8u);
}

TEST(CarfAttributeTest, RecordsHaveTheirGoldenBytes)
{
    uint8_t rate = 0, channels = 0, bits = 0;
    ASSERT_TRUE(carf::SampleRateIndex(16000, rate));
    ASSERT_TRUE(carf::ChannelCode(2, channels));
    ASSERT_TRUE(carf::QuantizationIndex(16, bits));
    Bytes audio;
    carf::AppendAudioFormatRecord({0, bits, channels, rate, 64}, audio);
    // A record is a 16-bit tag, a 16-bit length and a body, and the length counts the four bytes
    // before the body: 4 + 4 = 8 here. The last three bytes are channel code 1, rate index 5 and
    // bit rate 64 (0x40).
    EXPECT_EQ(audio, (Bytes{0x00, 0x00, 0x00, 0x08, 0x00, 0x01, 0x05, 0x40}));

    Bytes picture;
    carf::AppendPictureFormatRecord({0, 0, 640, 480}, picture);
    // Length 10 is the four leading bytes plus a six-byte body. 640 is 0x0280 and 480 is 0x01E0,
    // stored high byte first.
    EXPECT_EQ(picture, (Bytes{0x00, 0x01, 0x00, 0x0A, 0x00, 0x00, 0x02, 0x80, 0x01, 0xE0}));

    // Two records back to back, so the reader can reach the second only by stepping over the first
    // with its length.
    Bytes both = audio;
    both.insert(both.end(), picture.begin(), picture.end());
    carf::Attributes read;
    ASSERT_EQ(carf::ReadAttributes(both.data(), both.size(), read), carf::kCarfOk);
    ASSERT_EQ(read.records.size(), 2u);
    ASSERT_TRUE(read.audio && read.picture);
    EXPECT_EQ(read.audio->sampleRateIndex, 5);
    EXPECT_EQ(read.audio->channelCode, 1);
    EXPECT_EQ(read.audio->bitRate, 64);
    EXPECT_EQ(read.picture->width, 640);
    EXPECT_EQ(read.picture->height, 480);
}

TEST(CarfAttributeTest, FieldValuesOutsideTheTablesAreRefused)
{
    uint8_t v = 0;
    EXPECT_FALSE(carf::SampleRateIndex(11025, v));
    EXPECT_FALSE(carf::SampleRateIndex(96000, v));
    EXPECT_FALSE(carf::ChannelCode(0, v));
    EXPECT_FALSE(carf::ChannelCode(7, v));
    EXPECT_FALSE(carf::QuantizationIndex(8, v));
    // The channel code is not simply the count less one: two channels gave code 1 above, while
    // five give 5.
    ASSERT_TRUE(carf::ChannelCode(5, v));
    EXPECT_EQ(v, 5);
    ASSERT_TRUE(carf::SampleRateIndex(44100, v));
    EXPECT_EQ(v, 1);
}

TEST(CarfAttributeTest, ReadersRecogniseTheTagsNoWriterProduces)
{
    // The lengths again include the four leading bytes: 10, 6 and 13, where 13 leaves nine
    // characters for the MIME type. The text has no terminator, so its end comes from the record
    // length alone. 0x0140 is 320 and 0x00F0 is 240.
    const Bytes area = {0, 2, 0, 10, 1, 0, 0x01, 0x40, 0x00, 0xF0,  // moving picture MPEG2 320x240
                        0, 3, 0, 6,  129, 1,                       // text: Shift JIS Kanji, XML
                        0, 4, 0, 13, 'i', 'm', 'a', 'g', 'e', '/', 'p', 'n', 'g'};
    carf::Attributes read;
    ASSERT_EQ(carf::ReadAttributes(area.data(), area.size(), read), carf::kCarfOk);
    ASSERT_TRUE(read.movingPicture && read.text && read.mimeType);
    EXPECT_EQ(read.movingPicture->codec, 1);
    EXPECT_EQ(read.movingPicture->width, 320);
    EXPECT_EQ(read.movingPicture->height, 240);
    EXPECT_EQ(read.text->encoding, 129);
    EXPECT_EQ(read.text->type, 1);
    EXPECT_EQ(*read.mimeType, "image/png");
}

TEST(CarfAttributeTest, MalformedAreasAreRefused)
{
    struct Case {
        const char* name;
        Bytes area;
        carf::CarfResult expected;
    };
    // The first four cases break the framing. A length below 4 cannot cover its own tag and
    // length, and 0 would never move the reader forward; 9 runs past an 8-byte area; a valid empty
    // record leaves two bytes that cannot hold another. The last three are framed correctly, but
    // their bodies are smaller than the tag needs, which has its own result code.
    const Case cases[] = {
        {"record length 0", {0, 9, 0, 0, 0, 0, 0, 0}, carf::kCarfBadAttributeRecord},
        {"record length 3", {0, 9, 0, 3, 0, 0, 0, 0}, carf::kCarfBadAttributeRecord},
        {"record longer than the area", {0, 0, 0, 9, 0, 1, 5, 0x40}, carf::kCarfBadAttributeRecord},
        {"two stray bytes after a record", {0, 9, 0, 4, 0, 0}, carf::kCarfBadAttributeRecord},
        {"audio body of 3 bytes", {0, 0, 0, 7, 0, 1, 5}, carf::kCarfAttributeBodyShort},
        {"picture body of 4 bytes", {0, 1, 0, 8, 0, 0, 2, 0x80}, carf::kCarfAttributeBodyShort},
        {"text body of 1 byte", {0, 3, 0, 5, 1}, carf::kCarfAttributeBodyShort},
    };
    for (const Case& c : cases) {
        carf::Attributes read;
        EXPECT_EQ(carf::ReadAttributes(c.area.data(), c.area.size(), read), c.expected) << c.name;
    }
}

TEST(CarfIdListTest, RoundTripsIdsAndExtraBytesAndRefusesShortData)
{
    carf::IdList list;
    list.ids.resize(2);
    list.ids[0].fill(0x11);
    list.ids[1].fill(0x22);
    list.extra = {9, 8, 7};
    Bytes bytes;
    ASSERT_TRUE(carf::EncodeIdList(list, bytes));
    // Eight leading bytes, two ids of 32 bytes each and the three extra bytes make 75.
    ASSERT_EQ(bytes.size(), 8u + 64 + 3);
    // The extra byte count comes first, ending at byte 3, then the id count, ending at byte 5.
    // Swapping them would give 2 and 3 in each other's place.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{0, 0, 0, 3, 0, 2, 0, 0}));

    carf::IdList back;
    ASSERT_EQ(carf::DecodeIdList(bytes.data(), bytes.size(), back), carf::kCarfOk);
    EXPECT_EQ(back.ids, list.ids);
    EXPECT_EQ(back.extra, list.extra);
    // One byte less cuts into the extra data, and 7 bytes cannot even hold the leading eight, so
    // both ends of the length check are covered.
    EXPECT_NE(carf::DecodeIdList(bytes.data(), bytes.size() - 1, back), carf::kCarfOk);
    EXPECT_NE(carf::DecodeIdList(bytes.data(), 7, back), carf::kCarfOk);
}

// A well-formed package of two blocks: an audio block with its attribute record and a descriptor.
class CarfPackageTest : public ::testing::Test {
protected:
    // The file header and two block headers take 3 * 64 = 192 bytes. The 8-byte attribute record
    // follows, the descriptor text starts at 200 and the audio at 205.
    static constexpr uint32_t kAttributeOffset = 64 * 3;
    static constexpr uint32_t kDescriptorOffset = kAttributeOffset + 8;
    static constexpr uint32_t kAudioOffset = kDescriptorOffset + 5;

    // The payload is placed at the fixed offsets above whatever the two headers say, and the
    // headers are encoded as given. The file is 205 + 6 = 211 bytes long, with the audio last, so
    // growing the audio length by one already passes the end.
    Bytes Build(const carf::BlockHeader& descriptor, const carf::BlockHeader& audio) const
    {
        Bytes file(kAudioOffset + 6, 0);
        carf::Header header;
        header.blockCount = 2;
        header.fileLength = static_cast<uint32_t>(file.size());
        carf::EncodeHeader(header, file.data());
        carf::EncodeBlockHeader(descriptor, file.data() + 64);
        carf::EncodeBlockHeader(audio, file.data() + 128);
        Bytes record;
        carf::AppendAudioFormatRecord({0, 0, 1, 1, 96}, record);
        std::copy(record.begin(), record.end(), file.begin() + kAttributeOffset);
        std::memcpy(file.data() + kDescriptorOffset, "<x/>\n", 5);
        // The literal is split because a hex escape takes every hex digit after it: joined to
        // "abcd", the second escape would swallow those letters.
        std::memcpy(file.data() + kAudioOffset, "\xFF\xF1" "abcd", 6);
        return file;
    }
    static carf::BlockHeader Descriptor()
    {
        carf::BlockHeader b;
        b.type = static_cast<uint16_t>(carf::BlockType::kDescriptor);
        b.dataOffset = kDescriptorOffset;
        b.dataLength = 5;
        return b;
    }
    static carf::BlockHeader Audio()
    {
        carf::BlockHeader b;
        b.type = static_cast<uint16_t>(carf::BlockType::kAudio);
        b.flags = 1;
        b.dataOffset = kAudioOffset;
        b.dataLength = 6;
        b.attributeOffset = kAttributeOffset;
        b.attributeLength = 8;
        return b;
    }
};

TEST_F(CarfPackageTest, ReadsBlocksAttributesAndData)
{
    const Bytes file = Build(Descriptor(), Audio());
    carf::MemorySource source(file.data(), file.size());
    carf::Package package;
    ASSERT_EQ(carf::ReadPackage(source, package), carf::kCarfOk);
    ASSERT_EQ(package.blocks.size(), 2u);
    // The audio is the second block in the table, so it must be found by type and not by position.
    const carf::Block* audio = package.FindAudio();
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(audio->attributes.audio);
    EXPECT_EQ(audio->attributes.audio->bitRate, 96);
    Bytes data;
    ASSERT_EQ(carf::ReadBlockData(source, *audio, data), carf::kCarfOk);
    EXPECT_EQ(data, (Bytes{0xFF, 0xF1, 'a', 'b', 'c', 'd'}));
    const carf::Block* descriptor = package.FindFirst(carf::BlockType::kDescriptor);
    ASSERT_NE(descriptor, nullptr);
    // The buffer still holds the six audio bytes, so the five-byte comparison also shows that
    // reading replaces the old content.
    ASSERT_EQ(carf::ReadBlockData(source, *descriptor, data), carf::kCarfOk);
    EXPECT_EQ(std::string(data.begin(), data.end()), "<x/>\n");
}

TEST_F(CarfPackageTest, MalformedContainersAreRefused)
{
    struct Case {
        const char* name;
        void (*damage)(Bytes& file);
        carf::CarfResult expected;
    };
    // Offsets 64 and 128 are the descriptor's and the audio's block headers, and the added 36, 40,
    // 44 and 48 select the fields inside them. Byte 44 of the file is the block count: 0x4000
    // headers of 64 bytes need 1 MiB. In the attribute wrap case, 0xFFFFFFFC + 8 becomes 4 in 32
    // bits, which would seem to lie inside the file.
    const Case cases[] = {
        {"magic in lower case", [](Bytes& f) { std::memcpy(f.data(), "carf", 4); }, carf::kCarfBadMagic},
        {"63 bytes", [](Bytes& f) { f.resize(63); }, carf::kCarfTooShort},
        {"block table past the end", [](Bytes& f) { be::Store16(f.data() + 44, 0x4000); },
         carf::kCarfBlockTableOutside},
        {"audio data one byte past the end",
         [](Bytes& f) { be::Store32(f.data() + 128 + 40, be::Load32(f.data() + 128 + 40) + 1); },
         carf::kCarfDataOutside},
        {"offset + length wraps in 32 bits",
         [](Bytes& f) {
             // 0xFFFFFFF0 + 0x20 is 0x10 when cut to 32 bits, so a check that adds in 32 bits
             // would accept this block.
             be::Store32(f.data() + 64 + 36, 0xFFFFFFF0);
             be::Store32(f.data() + 64 + 40, 0x20);
         },
         carf::kCarfDataOutside},
        {"attribute area past the end", [](Bytes& f) { be::Store32(f.data() + 128 + 48, 0x10000); },
         carf::kCarfAttributesOutside},
        {"attribute offset + length wraps in 32 bits",
         [](Bytes& f) { be::Store32(f.data() + 128 + 44, 0xFFFFFFFC); },
         carf::kCarfAttributesOutside},
        {"attribute record of length 0", [](Bytes& f) { be::Store16(f.data() + 64 * 3 + 2, 0); },
         carf::kCarfBadAttributeRecord},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh package, so damage does not add up. The source is made
        // after the damage because it takes the size, which the 63-byte case changes.
        Bytes file = Build(Descriptor(), Audio());
        c.damage(file);
        carf::MemorySource source(file.data(), file.size());
        carf::Package package;
        EXPECT_EQ(carf::ReadPackage(source, package), c.expected) << c.name;
    }
}

TEST_F(CarfPackageTest, DataEndingExactlyAtTheEndOfTheFileIsAccepted)
{
    Bytes file = Build(Descriptor(), Audio());
    file.resize(file.size() + 1);
    // The audio now runs from 205 to 212, exactly the enlarged size. The header's file length
    // still says 211, so the accepted limit is the real size of the source and not that field.
    be::Store32(file.data() + 128 + 40, 7);
    carf::MemorySource source(file.data(), file.size());
    carf::Package package;
    EXPECT_EQ(carf::ReadPackage(source, package), carf::kCarfOk);
}

}  // namespace
