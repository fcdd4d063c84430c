// Frame headers, the test of a buffer of frames and the bit reservoir across frames and streams.
#include <gtest/gtest.h>

#include "codecs/mp3/frame_header.h"
#include "codecs/mp3/mp3_decoder.h"
#include "tests/codecs/mp3/frames.h"
#include "tests/codecs/mp3/mp3_test_util.h"
#include "tests/support/wav_io.h"

namespace {

using mp3test::SilentMpeg1Frame;

// The frame count is compared for accepted buffers only; the 0 in the refused cases is not
// checked.
struct BufferCase {
    const char* what;
    std::vector<uint8_t> bytes;
    bool accepted;
    int frames;
};

// Takes the buffer by value, so the caller's frame stays intact for the next case.
std::vector<uint8_t> WithTail(std::vector<uint8_t> b, size_t extra, uint8_t fill = 0)
{
    b.insert(b.end(), extra, fill);
    return b;
}

// Replaces the whole byte, so value must repeat the bits that are to stay, and at must lie inside
// the buffer.
std::vector<uint8_t> Patched(std::vector<uint8_t> b, size_t at, uint8_t value)
{
    b[at] = value;
    return b;
}

// One bad frame or a single byte left over refuses the whole buffer, even if valid frames come
// first.
TEST(FrameSequence, AcceptsOnlyWholeValidLayer3Frames)
{
    const std::vector<uint8_t> frame = SilentMpeg1Frame();
    std::vector<uint8_t> two = mp3test::Repeat(frame, 2);
    // The patches start from the header FF FB 90 00. In byte 1, FD and F9 change just the layer
    // bits; in byte 2, the high half is the bit-rate index and 9C sets both sampling frequency
    // bits. Offset 418 is byte 1 of the second frame, as the first takes 417 bytes. Tails of four
    // and five bytes are as long as a header and one byte longer.
    const std::vector<BufferCase> cases = {
        {"one 417-byte frame", frame, true, 1},
        {"one extra byte", WithTail(frame, 1), false, 0},
        {"four extra bytes", WithTail(frame, 4), false, 0},
        {"five extra bytes that are no frame", WithTail(frame, 5), false, 0},
        {"two frames", two, true, 2},
        {"empty buffer", {}, false, 0},
        {"free format", Patched(frame, 2, 0x00), false, 0},
        {"bit-rate index 15", Patched(frame, 2, 0xF0), false, 0},
        {"sampling frequency 3", Patched(frame, 2, 0x9C), false, 0},
        {"layer II", Patched(frame, 1, 0xFD), false, 0},
        {"reserved layer", Patched(frame, 1, 0xF9), false, 0},
        {"no sync", Patched(frame, 0, 0xFE), false, 0},
        {"layer II second frame", Patched(two, 418, 0xFD), false, 0},
        {"frame cut short", std::vector<uint8_t>(frame.begin(), frame.end() - 1), false, 0},
    };
    for (const BufferCase& c : cases) {
        int frames = -1;
        size_t samples = 0;
        EXPECT_EQ(mp3::TestFrameSequence(c.bytes.data(), c.bytes.size(), &frames, &samples), c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_EQ(frames, c.frames) << c.what;
        }
    }
}

// The length comes from bit rate and sampling rate alone: 144 * 128000 / 44100 gives 417 after
// truncation. The CRC word lies within it and takes two bytes from the data.
TEST(FrameHeader, CrcFrameHasTheSameLengthAndItsWordIsIgnored)
{
    mp3::FrameHeader plain;
    mp3::FrameHeader protectedFrame;
    ASSERT_TRUE(mp3::ParseFrameHeader(SilentMpeg1Frame(0, false).data(), &plain));
    ASSERT_TRUE(mp3::ParseFrameHeader(SilentMpeg1Frame(0, true).data(), &protectedFrame));
    EXPECT_TRUE(protectedFrame.crc);
    EXPECT_EQ(mp3::FrameBytes(plain), 417);
    EXPECT_EQ(mp3::FrameBytes(protectedFrame), 417);
    EXPECT_EQ(mp3::FrameDataLength(protectedFrame), mp3::FrameDataLength(plain) - 2);

    std::vector<uint8_t> wrongCrc = SilentMpeg1Frame(0, true);
    // Bytes 4 and 5 hold the CRC word, between header and side information. The frame must still
    // give 1152 samples for each of two channels.
    wrongCrc[4] = 0x12;
    wrongCrc[5] = 0x34;
    EXPECT_EQ(mp3test::DecodeStream(wrongCrc).size(), 2304u);
}

// Gives each test a decoder that is open and started with an empty reservoir, so successive Decode
// calls act as one continuous stream.
class Reservoir : public ::testing::Test {
protected:
    void SetUp() override
    {
        decoder.SetDiagnostics(mp3test::Quiet());
        ASSERT_TRUE(decoder.Open());
        decoder.Start();
    }
    // Expects success even where no samples come out: a frame that lacks its main data is skipped
    // without an error, so the tests judge by the returned count.
    size_t Decode(const std::vector<uint8_t>& bytes)
    {
        size_t samples = 0;
        EXPECT_EQ(decoder.DecodeFrames(bytes.data(), bytes.size(), pcm.data(), pcm.size(), &samples), 0);
        return samples;
    }
    mp3::Mp3Decoder decoder;
    std::vector<int16_t> pcm = std::vector<int16_t>(64 * 2304);
};

// A main_data_begin of 100 points 100 bytes back into earlier frames, and there are none right
// after a start. The frame with 0 needs nothing earlier, and its own unused main data then serves
// the third frame.
TEST_F(Reservoir, FrameReferringToMissingDataYieldsNothingUntilAFrameStartsAfresh)
{
    EXPECT_EQ(Decode(SilentMpeg1Frame(100)), 0u);
    EXPECT_EQ(Decode(SilentMpeg1Frame(0)), 2304u);
    EXPECT_EQ(Decode(SilentMpeg1Frame(100)), 2304u);  // now the reservoir holds it
}

TEST_F(Reservoir, InvalidSideInformationEmptiesTheReservoir)
{
    EXPECT_EQ(Decode(SilentMpeg1Frame(0)), 2304u);
    // The side information starts at byte 4, and table_select[0] takes its bits 54 to 58. Setting
    // 0x80 in its byte 7 sets bit 56, the middle one of the five, which makes 4.
    std::vector<uint8_t> badTable = SilentMpeg1Frame(0);
    badTable[4 + 7] = 0x80;  // table_select[0] of granule 0, channel 0 = 4: no such table
    EXPECT_EQ(Decode(badTable), 0u);
    // Ten bytes back would be available had the first frame's data been kept, so getting no
    // samples proves that the reservoir was emptied.
    EXPECT_EQ(Decode(SilentMpeg1Frame(10)), 0u);
    EXPECT_EQ(Decode(SilentMpeg1Frame(0)), 2304u);
}

TEST_F(Reservoir, PcmThatWouldNotFitIsRefused)
{
    const std::vector<uint8_t> two = mp3test::Repeat(SilentMpeg1Frame(), 2);
    size_t samples = 7;
    // Two frames need 4608 samples and the stated room is 4607. The call fails as a whole, and the
    // count of 7 must be reset to 0.
    EXPECT_EQ(decoder.DecodeFrames(two.data(), two.size(), pcm.data(), 2 * 2304 - 1, &samples), -1);
    EXPECT_EQ(samples, 0u);
}

TEST_F(Reservoir, DecodingBeforeAStartIsRefused)
{
    // SetUp has already started the decoder. End takes that back but leaves it open, so the
    // refusal comes from the missing start.
    decoder.End();
    const std::vector<uint8_t> frame = SilentMpeg1Frame();
    size_t samples = 0;
    EXPECT_EQ(decoder.DecodeFrames(frame.data(), frame.size(), pcm.data(), pcm.size(), &samples), -1);
}

TEST(StreamBoundary, ASecondStreamDecodesAsIfTheFirstHadNeverBeen)
{
    // Nothing of one stream (reservoir, overlap, synthesis history) may sound at the start of
    // the next: decoding the same stream twice with a restart between gives the same samples.
    MP3_SKIP_WITHOUT_TEST_DATA("l3-compl.bit");
    const std::vector<uint8_t> stream = testsupport::ReadFileBytes(mp3test::TestData("l3-compl.bit"));
    ASSERT_FALSE(stream.empty());
    const std::vector<uint8_t> head = mp3test::FirstFrames(stream, 20);
    mp3::Mp3Decoder decoder;
    decoder.SetDiagnostics(mp3test::Quiet());
    ASSERT_TRUE(decoder.Open());
    std::vector<int16_t> first(64 * 2304);
    std::vector<int16_t> second(64 * 2304);
    size_t n1 = 0;
    size_t n2 = 0;
    decoder.Start();
    ASSERT_EQ(decoder.DecodeFrames(head.data(), head.size(), first.data(), first.size(), &n1), 0);
    decoder.End();
    decoder.Start();
    ASSERT_EQ(decoder.DecodeFrames(head.data(), head.size(), second.data(), second.size(), &n2), 0);
    ASSERT_EQ(n1, n2);
    // Two empty results would also be equal, so some output is required before the comparison
    // counts.
    ASSERT_GT(n1, 0u);
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + static_cast<long>(n1), second.begin()));
}

}  // namespace
