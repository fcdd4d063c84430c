// Corrupted streams: bytes of real streams are changed at random (with a fixed seed) and fed to
// both decoding entries. Nothing may crash or read out of bounds (the sanitizer build checks),
// and every answer is one of the documented results.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "codecs/mp3/mp3_decoder_interface.h"
#include "tests/codecs/mp3/mp3_test_util.h"
#include "tests/support/wav_io.h"

namespace {

class CorruptedStream : public ::testing::TestWithParam<const char*> {};

TEST_P(CorruptedStream, DecodesOrRefusesWithoutHarm)
{
    MP3_SKIP_WITHOUT_TEST_DATA(GetParam());
    const std::vector<uint8_t> stream =
        mp3test::FirstFrames(testsupport::ReadFileBytes(mp3test::TestData(GetParam())), 24);
    ASSERT_FALSE(stream.empty());
    mp3::Mp3DecoderInterface dec;
    ASSERT_EQ(dec.Open(), 1);
    dec.Library().SetDiagnostics(mp3test::Quiet());
    std::vector<int16_t> pcm(294912 / 2);
    std::mt19937 random(20240601);
    int decoded = 0;
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> bytes = stream;
        const int changes = 1 + static_cast<int>(random() % 24);
        for (int i = 0; i < changes; ++i) {
            const size_t at = random() % bytes.size();
            bytes[at] = (round % 3 == 0) ? static_cast<uint8_t>(bytes[at] ^ (1u << (random() % 8)))
                                         : static_cast<uint8_t>(random());
        }
        if (round % 7 == 0)
            bytes.resize(random() % bytes.size());

        dec.Start(1, 3, 2);
        int length = -1;
        const int result =
            dec.Decode(bytes.data(), static_cast<int>(bytes.size()), pcm.data(), static_cast<int>(pcm.size() * 2), &length);
        ASSERT_TRUE(result == 0 || result == -1);
        ASSERT_GE(length, 0);
        decoded += result == 0;
        dec.End();

        // The same bytes as a list of three entries, through the converter every other round.
        AspFrameListBuffer in(3, static_cast<uint32_t>(bytes.size() + 1));
        AspFrameListBuffer out(96, 4608);
        const size_t third = bytes.size() / 3;
        for (uint32_t e = 0; e < 3; ++e) {
            const size_t from = e * third;
            const size_t to = e == 2 ? bytes.size() : from + third;
            std::memcpy(in[e].data, bytes.data() + from, to - from);
            in[e].length = static_cast<uint32_t>(to - from);
        }
        in->count = 3;
        if (round % 2)
            dec.StartResampled(2, 3, 2, 22050, 32000);
        else
            dec.StartAuto(2);
        const int listResult = dec.DecodeList(in.get(), out.get());
        ASSERT_TRUE(listResult == kAspFrameListDone || listResult == kAspFrameListError);
        dec.End();
    }
    // Single flipped bits mostly leave the frame structure intact: some rounds must decode.
    EXPECT_GT(decoded, 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, CorruptedStream,
                         ::testing::Values("l3-compl.bit", "l3-he_mode.bit", "M2L3_compl24.bit", "M2L3_noise.bit"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

}  // namespace
