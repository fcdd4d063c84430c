// The standard's layer III compliance streams decode within 1 LSB of their reference output.
#include <gtest/gtest.h>

#include "codecs/mp3/frame_header.h"
#include "tests/codecs/mp3/mp3_test_util.h"
#include "tests/support/wav_io.h"

namespace {

// One stream by its base name: name.bit holds the coded frames and name.pcm the expected samples.
struct ComplianceCase {
    const char* name;
    // The reference output of some streams lacks the stream's last frame (its producer stopped at
    // the end of the file before decoding it); they end exactly at a frame boundary.
    bool referenceLacksLastFrame;
};

class ComplianceStream : public ::testing::TestWithParam<ComplianceCase> {};

// Decodes the whole stream, checks the exact number of samples and then measures the difference
// over the part that the reference covers.
TEST_P(ComplianceStream, DecodesWithinOneLsbOfTheReference)
{
    const std::string base = GetParam().name;
    MP3_SKIP_WITHOUT_TEST_DATA(base + ".bit");
    const std::vector<uint8_t> stream = testsupport::ReadFileBytes(mp3test::TestData(base + ".bit"));
    ASSERT_FALSE(stream.empty()) << base;
    std::vector<int16_t> reference;
    std::string error;
    ASSERT_TRUE(testsupport::ReadRawPcm16(mp3test::TestData(base + ".pcm"), &reference, &error)) << error;

    const std::vector<int16_t> ours = mp3test::DecodeStream(stream);
    size_t expected = reference.size();
    if (GetParam().referenceLacksLastFrame) {
        mp3::FrameHeader h;
        ASSERT_TRUE(mp3::ParseFrameHeader(stream.data(), &h));
        // The first header stands for the missing last frame, which holds as long as version and
        // channels stay the same throughout the stream.
        expected += static_cast<size_t>(mp3::FrameSamples(h));
    }
    ASSERT_EQ(ours.size(), expected);

    // The length is limited to the reference, so an additional last frame counts towards the size
    // but its samples are not judged.
    const mp3test::PcmDifference d = mp3test::Compare(ours, reference, reference.size());
    EXPECT_LE(d.maxAbs, 1);
    // With no error above 1, a root mean square of 0.5 lets at most one sample in four be off by
    // one, since 0.5 squared is 0.25.
    EXPECT_LE(d.rms, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Layer3, ComplianceStream,
                         ::testing::Values(ComplianceCase{"l3-compl", false}, ComplianceCase{"l3-he_mode", false},
                                           ComplianceCase{"l3-hecommon", true}, ComplianceCase{"l3-he_32khz", true},
                                           ComplianceCase{"l3-he_44khz", true}, ComplianceCase{"l3-he_48khz", true},
                                           ComplianceCase{"M2L3_bitrate_22_all", false},
                                           ComplianceCase{"M2L3_compl24", false}, ComplianceCase{"M2L3_noise", false}),
                         [](const auto& info) {
                             // Test names in gtest may hold only letters, digits and underscores,
                             // so l3-he_mode becomes l3_he_mode.
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

// A free-format header states no bit rate from which a frame length could be worked out, and the
// decoder reports -1 for such a stream.
TEST(ComplianceStream, FreeFormatStreamIsRefused)
{
    MP3_SKIP_WITHOUT_TEST_DATA("l3-he_free.bit");
    const std::vector<uint8_t> stream = testsupport::ReadFileBytes(mp3test::TestData("l3-he_free.bit"));
    ASSERT_FALSE(stream.empty());
    mp3::Mp3Decoder decoder;
    ASSERT_TRUE(decoder.Open());
    decoder.Start();
    std::vector<int16_t> pcm(1152 * 2 * 64);
    // Starts at 1 so that the zero expected below must have been written by the failing call.
    size_t samples = 1;
    EXPECT_EQ(decoder.DecodeFrames(stream.data(), stream.size(), pcm.data(), pcm.size(), &samples), -1);
    EXPECT_EQ(samples, 0u);
}

}  // namespace
