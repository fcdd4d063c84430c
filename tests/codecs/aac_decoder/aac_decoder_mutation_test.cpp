// Corrupt frames: bit flips and truncations of real frames, and frames of noise behind a valid
// header, must fail or decode without reading or writing out of bounds (run under the sanitizers)
// and never produce more PCM than one frame.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "aac_test_streams.h"
#include "tests/support/outside_tool.h"
#include "codecs/aac/decoder/aac_decoder.h"

namespace {

using codecs::aac::AacDecoder;

class AacMutationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test_support::HaveTool("ffmpeg"))
            GTEST_SKIP() << "ffmpeg not installed";
        // Stereo with short blocks, M/S, intensity and TNS: every syntax path gets its flips.
        const std::string path = dir_.File("m.aac");
        ASSERT_TRUE(aactest::EncodeAdts("aevalsrc=exprs='0.4*sin(2*PI*440*t)+0.5*random(0)*exp(-mod(t\\,0.1)*60)|"
                                        "0.38*sin(2*PI*440*t+0.1)+0.45*random(0)*exp(-mod(t\\,0.1)*60)':s=44100:d=0.4",
                                        44100, "-b:a 64k -aac_ms 1 -aac_is 1 -aac_tns 1", path));
        frames_ = aactest::ReadAdtsFrames(path);
        ASSERT_GT(frames_.size(), 10u);
    }

    // Decodes `mutated` as the first frame of a run.
    void DecodeMutated(const std::vector<uint8_t>& mutated)
    {
        ASSERT_EQ(decoder_.Init(44100, 16, 2), 1);
        uint32_t n = 0;
        const bool ok = decoder_.DecodeFrame(mutated.data(), uint32_t(mutated.size()), pcm_.data(), 4096, &n);
        ASSERT_LE(n, 4096u);
        if (!ok) {
            ASSERT_EQ(n, 0u);
        }
    }

    aactest::TempDir dir_;
    std::vector<std::vector<uint8_t>> frames_;
    AacDecoder decoder_;
    std::vector<uint8_t> pcm_ = std::vector<uint8_t>(4096);
};

TEST_F(AacMutationTest, BitFlipsAreRefusedOrDecodedSafely)
{
    for (size_t f = 0; f < frames_.size(); f += 2) {
        for (size_t bit = 0; bit < frames_[f].size() * 8; bit += 13) {
            std::vector<uint8_t> m = frames_[f];
            m[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
            DecodeMutated(m);
        }
    }
}

TEST_F(AacMutationTest, TruncationsFail)
{
    for (size_t f = 0; f < frames_.size(); f += 3) {
        for (size_t len = 4; len < frames_[f].size(); len += 2) {  // the list entries take 4 bytes or more
            std::vector<uint8_t> m(frames_[f].begin(), frames_[f].begin() + static_cast<long>(len));
            DecodeMutated(m);
            EXPECT_NE(decoder_.ErrorCode(), 0) << "frame " << f << " cut to " << len;
        }
    }
}

TEST_F(AacMutationTest, NoiseBehindAValidHeaderIsRefusedOrDecodedSafely)
{
    std::mt19937 rng(1234);
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> m(frames_[1].begin(), frames_[1].begin() + 7);
        m.resize(7 + rng() % 600);
        for (size_t b = 7; b < m.size(); ++b)
            m[b] = static_cast<uint8_t>(rng());
        DecodeMutated(m);
    }
}

}  // namespace
