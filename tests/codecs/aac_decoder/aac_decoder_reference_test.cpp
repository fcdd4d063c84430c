// Streams made by ffmpeg's encoder decode to within 1 LSB (RMS at most 0.5 LSB) of ffmpeg's
// decoder and of faad, with equal sample counts. Each case says which coding tools its stream
// exercises, and the decoder's tool counts confirm that they occurred.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <string>

#include "aac_test_streams.h"
#include "tests/support/outside_tool.h"
#include "tests/support/spectrum.h"

namespace {

using aactest::Compare;
using codecs::aac::AacDecoder;
using codecs::aac::AacToolCounts;
using codecs::aac::kEightShortSequence;

// A tone under decaying noise bursts: the attacks force eight-short-window blocks (and window
// shape changes), the decays within long blocks draw TNS filters.
std::string MonoBursts(int rate)
{
    return "aevalsrc=exprs='0.2*sin(2*PI*440*t)+0.7*random(0)*exp(-mod(t\\,0.1)*120)':s=" + std::to_string(rate) +
           ":d=1";
}

// Nearly equal channels (M/S) with the same bursts in both (intensity at high frequencies),
// plus a little independent noise on the right.
std::string StereoBursts(int rate)
{
    return "aevalsrc=exprs='0.4*sin(2*PI*440*t)+0.5*random(0)*exp(-mod(t\\,0.1)*60)|"
           "0.38*sin(2*PI*440*t+0.1)+0.45*random(0)*exp(-mod(t\\,0.1)*60)+0.1*random(1)':s=" +
           std::to_string(rate) + ":d=1";
}

enum Tool : unsigned { kShort = 1, kMs = 2, kIntensity = 4, kTns = 8 };

struct StreamCase {
    const char* name;
    int rate;
    int channels;
    const char* options;
    unsigned tools;  // tools the stream must exercise
};

const StreamCase kCases[] = {
    {"mono_16000", 16000, 1, "-b:a 48k -aac_tns 1", kShort | kTns},
    {"mono_22050", 22050, 1, "-b:a 48k -aac_tns 1", kShort | kTns},
    {"mono_24000", 24000, 1, "-b:a 48k -aac_tns 1", kShort | kTns},
    {"mono_32000", 32000, 1, "-b:a 48k -aac_tns 1", kShort | kTns},
    {"mono_44100", 44100, 1, "-b:a 48k -aac_tns 1", kShort | kTns},
    {"mono_48000", 48000, 1, "-b:a 48k -aac_tns 1", kShort | kTns},
    {"stereo_16000", 16000, 2, "-b:a 64k -aac_ms 1 -aac_is 1 -aac_tns 1", kShort | kMs | kIntensity | kTns},
    {"stereo_22050", 22050, 2, "-b:a 64k -aac_ms 1 -aac_is 1 -aac_tns 1", kShort | kMs | kIntensity | kTns},
    {"stereo_24000", 24000, 2, "-b:a 64k -aac_ms 1 -aac_is 1 -aac_tns 1", kShort | kMs | kIntensity | kTns},
    {"stereo_32000", 32000, 2, "-b:a 64k -aac_ms 1 -aac_is 1 -aac_tns 1", kShort | kMs | kIntensity | kTns},
    {"stereo_44100", 44100, 2, "-b:a 64k -aac_ms 1 -aac_is 1 -aac_tns 1", kShort | kMs | kIntensity | kTns},
    {"stereo_48000", 48000, 2, "-b:a 64k -aac_ms 1 -aac_is 1 -aac_tns 1", kShort | kMs | kIntensity | kTns},
    {"stereo_48000_no_intensity", 48000, 2, "-b:a 96k -aac_ms 1 -aac_is 0 -aac_tns 1", kShort | kMs | kTns},
    {"stereo_44100_twoloop", 44100, 2, "-b:a 128k -aac_coder twoloop -aac_ms 1 -aac_is 1 -aac_tns 1", kShort | kMs | kTns},
};

class AacReferenceTest : public ::testing::TestWithParam<StreamCase> {
protected:
    void SetUp() override
    {
        if (!test_support::HaveTool("ffmpeg"))
            GTEST_SKIP() << "ffmpeg not installed";
    }
    aactest::TempDir dir_;
};

TEST_P(AacReferenceTest, MatchesFfmpegAndFaad)
{
    const StreamCase& c = GetParam();
    const std::string aac = dir_.File("in.aac");
    const std::string source = c.channels == 1 ? MonoBursts(c.rate) : StereoBursts(c.rate);
    ASSERT_TRUE(aactest::EncodeAdts(source, c.rate, c.options, aac));
    const auto frames = aactest::ReadAdtsFrames(aac);
    ASSERT_GT(frames.size(), 10u);

    AacDecoder decoder;
    ASSERT_EQ(decoder.Init(static_cast<uint32_t>(c.rate), 16, static_cast<uint32_t>(c.channels)), 1);
    const aactest::Decoded ours = aactest::DecodeFrames(decoder, frames);
    ASSERT_EQ(ours.failedFrame, -1) << "error " << ours.error;
    ASSERT_EQ(ours.pcm.size(), frames.size() * 1024 * c.channels);

    const AacToolCounts& t = decoder.ToolCounts();
    const bool used[] = {t.windowSequences[kEightShortSequence] > 0, t.msBands > 0, t.intensityBands > 0,
                         t.tnsFilters > 0};
    const char* names[] = {"short blocks", "M/S bands", "intensity bands", "TNS filters"};
    for (int i = 0; i < 4; ++i) {
        if (c.tools & (1u << i)) {
            EXPECT_TRUE(used[i]) << "the stream has no " << names[i];
        }
    }

    const std::string ffmpegPcm = dir_.File("ffmpeg.raw");
    ASSERT_TRUE(test_support::RunQuietly("ffmpeg -nostdin -y -i " + aac + " -f s16le " + ffmpegPcm));
    const std::vector<int16_t> reference = aactest::ReadPcm(ffmpegPcm);
    EXPECT_EQ(reference.size(), ours.pcm.size());
    // ffmpeg's decoder inverts intensity bands under an "all bands" M/S mask, which the standard
    // does not (faad agrees with us there): such frames and the next one, which overlaps them,
    // are left to faad.
    size_t framesJudged = 0;
    const size_t frameSamples = 1024 * static_cast<size_t>(c.channels);
    for (size_t f = 0; f < frames.size(); ++f) {
        if (ours.fullMaskIntensity[f] || (f > 0 && ours.fullMaskIntensity[f - 1]))
            continue;
        std::vector<int16_t> a(ours.pcm.begin() + static_cast<long>(f * frameSamples),
                               ours.pcm.begin() + static_cast<long>((f + 1) * frameSamples));
        std::vector<int16_t> b(reference.begin() + static_cast<long>(std::min(reference.size(), f * frameSamples)),
                               reference.begin() + static_cast<long>(std::min(reference.size(), (f + 1) * frameSamples)));
        const aactest::Difference d = Compare(a, 0, b, 0);
        EXPECT_LE(d.maxAbs, 1) << "frame " << f;
        EXPECT_LE(d.rms, 0.5) << "frame " << f;
        ++framesJudged;
    }
    EXPECT_GT(framesJudged, frames.size() / 3) << "ffmpeg judged too few frames";

    // faad drops the first frame, so it judges from our second frame on. It resamples rates of 24000 Hz and below (it
    // assumes implicit spectral band replication) and writes mono as two equal channels.
    if (c.rate < 32000 || !test_support::HaveTool("faad"))
        return;
    const std::string faadPcm = dir_.File("faad.raw");
    ASSERT_TRUE(test_support::RunQuietly("faad -q -b 1 -f 2 -o " + faadPcm + " " + aac));
    const std::vector<int16_t> faad = aactest::ReadPcm(faadPcm);
    const size_t faadChannels = 2;
    EXPECT_EQ(faad.size() / faadChannels, ours.pcm.size() / c.channels - 1024);
    const size_t skipFrames = 1;
    for (int ch = 0; ch < c.channels; ++ch) {
        const aactest::Difference f =
            Compare(ours.pcm, skipFrames * 1024 * c.channels + ch, faad, (skipFrames - 1) * 1024 * faadChannels + ch,
                    c.channels, faadChannels);
        EXPECT_LE(f.maxAbs, 1) << "channel " << ch;
        EXPECT_LE(f.rms, 0.5) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, AacReferenceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Energy of a block of samples in each of `bands` equal-width frequency bands.
std::vector<double> BandEnergies(const std::vector<int16_t>& pcm, size_t first, size_t stride, size_t length, int bands)
{
    const std::vector<double> magnitude = test_support::Spectrum(pcm, first, stride, length);
    std::vector<double> energy(static_cast<size_t>(bands), 0.0);
    for (size_t k = 0; k < magnitude.size(); ++k)
        energy[k * static_cast<size_t>(bands) / magnitude.size()] += magnitude[k] * magnitude[k];
    return energy;
}

// ffmpeg's encoder with its defaults (MPEG-4 Low Complexity, noise substitution on) codes the
// noisy upper half of this signal with noise bands. Their noise is random, so the decodes are
// compared by the energy in frequency bands, summed over the stream.
TEST(AacNoiseReferenceTest, NoiseBandsCarryFfmpegsBandEnergies)
{
    if (!test_support::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        aactest::TempDir dir;
        const std::string aac = dir.File("in.aac");
        const std::string wav = dir.File("in.wav");
        const std::string source = channels == 1
            ? "anoisesrc=c=pink:a=0.3:r=44100:d=2:seed=7"
            : "anoisesrc=c=pink:a=0.3:r=44100:d=2:seed=7[a];anoisesrc=c=white:a=0.1:r=44100:d=2:seed=9[b];"
              "[a][b]amerge=inputs=2";
        ASSERT_TRUE(test_support::RunQuietly("ffmpeg -nostdin -y -filter_complex \"" + source + "\" -c:a aac -b:a " +
                                             (channels == 1 ? "48k" : "96k") + " -f adts " + aac));
        const auto frames = aactest::ReadAdtsFrames(aac);
        ASSERT_GT(frames.size(), 50u);

        AacDecoder decoder;
        ASSERT_EQ(decoder.Init(44100, 16, static_cast<uint32_t>(channels)), 1);
        const aactest::Decoded ours = aactest::DecodeFrames(decoder, frames);
        ASSERT_EQ(ours.failedFrame, -1) << "error " << ours.error;
        ASSERT_GT(decoder.ToolCounts().noiseBands, frames.size()) << "the stream has too few noise bands";

        const std::string ffmpegPcm = dir.File("ffmpeg.raw");
        ASSERT_TRUE(test_support::RunQuietly("ffmpeg -nostdin -y -i " + aac + " -f s16le " + ffmpegPcm));
        const std::vector<int16_t> reference = aactest::ReadPcm(ffmpegPcm);
        ASSERT_EQ(reference.size(), ours.pcm.size());

        constexpr size_t kBlock = 2048;
        constexpr int kBands = 32;
        for (int ch = 0; ch < channels; ++ch) {
            std::vector<double> a(kBands, 0.0), b(kBands, 0.0);
            const size_t samples = ours.pcm.size() / static_cast<size_t>(channels);
            for (size_t start = 2048; start + kBlock <= samples; start += kBlock) {
                const auto ea = BandEnergies(ours.pcm, start * channels + ch, channels, kBlock, kBands);
                const auto eb = BandEnergies(reference, start * channels + ch, channels, kBlock, kBands);
                for (int i = 0; i < kBands; ++i) {
                    a[i] += ea[i];
                    b[i] += eb[i];
                }
            }
            for (int i = 0; i < kBands; ++i) {
                if (b[i] < 0.01 * b[kBands / 2])
                    continue;  // the encoder's low-pass edge and above
                EXPECT_NEAR(10 * std::log10(a[i] / b[i]), 0.0, 1.0) << "channel " << ch << " band " << i;
            }
        }
    }
}

}  // namespace
