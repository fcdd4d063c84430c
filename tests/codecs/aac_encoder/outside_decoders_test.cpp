// Streams of the three system settings and of mono, judged by the outside decoders and ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "codecs/aac/common/mdct.h"
#include "tests/codecs/aac_encoder/encode_helpers.h"
#include "tests/support/outside_tool.h"

namespace aacenc_test {
namespace {

struct Setting {
    const char* name;
    int bitRate;
    int sampleRate;
    int channels;
    int flags;
    int cutLine;  // first MDCT line above the coded band (taper end of long blocks)
    float gain;   // input gain of the rate class
};

// 128 and 96 kbit/s stereo at 44.1 kHz on the gain-search path, 64 kbit/s stereo at 32 kHz on
// the threshold path (the product's settings), and mono.
const Setting kSettings[] = {
    {"stereo128k", 128000, 44100, 2, 0, 768, 0.9825f},
    {"stereo96k", 96000, 44100, 2, 0, 720, 0.9825f},
    {"stereo64k32k", 64000, 32000, 2, 1, 832, 0.922f},
    {"mono64k", 64000, 44100, 1, 0, 640, 0.9825f},
};

const Signal kSignals[] = {Signal::Noise,     Signal::Tones,     Signal::Sweep,    Signal::Clicks,
                           Signal::Identical, Signal::AntiPhase, Signal::LeftOnly};

// Fraction in dB of the decoded energy a taper width above `cutLine`, in MDCT frames aligned with the encoder's.
double EnergyAboveDb(const std::vector<int16_t>& s, int channels, int cutLine)
{
    codecs::aac::Mdct mdct(2048);
    std::vector<float> window(2048), block(2048), spec(1024);
    for (int n = 0; n < 2048; ++n)
        window[n] = static_cast<float>(std::sin(M_PI * (n + 0.5) / 2048));
    double above = 0, total = 0;
    const size_t frames = s.size() / static_cast<size_t>(channels);
    for (int c = 0; c < channels; ++c)
        for (size_t start = 0; start + 2048 <= frames; start += 1024) {
            for (int n = 0; n < 2048; ++n)
                block[n] = window[n] * s[(start + static_cast<size_t>(n)) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            mdct.Forward(block.data(), spec.data());
            for (int k = 0; k < 1024; ++k) {
                const double e = static_cast<double>(spec[k]) * spec[k];
                total += e;
                if (k >= cutLine + 48)
                    above += e;
            }
        }
    if (total <= 0)
        return -200;
    return 10 * std::log10(std::max(above, 1e-30) / total);
}

// Largest difference between two decodings, trying the alignments the decoders may differ by.
int LargestDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int channels, size_t* overlap)
{
    int best = 1 << 30;
    for (size_t shift : {size_t{0}, size_t{1024}, size_t{2048}}) {
        for (int dir = 0; dir < 2; ++dir) {
            const auto& x = dir ? b : a;
            const auto& y = dir ? a : b;
            const size_t off = shift * static_cast<size_t>(channels);
            if (y.size() <= off)
                continue;
            const size_t n = std::min(x.size(), y.size() - off);
            if (n < y.size() / 2)
                continue;
            int worst = 0;
            for (size_t i = 0; i < n && worst <= best; ++i)
                worst = std::max(worst, std::abs(x[i] - y[i + off]));
            if (worst < best) {
                best = worst;
                *overlap = n;
            }
        }
    }
    return best;
}

// Segment-free SNR of the decoded signal against the scaled input, at the coder's delay.
double SnrDb(const Pcm& in, const std::vector<int16_t>& out, float gain)
{
    const size_t delay = 2048 * static_cast<size_t>(in.channels);
    double sig = 0, err = 0;
    for (size_t i = 0; i < in.samples.size() && i + delay < out.size(); ++i) {
        const double x = gain * in.samples[i];
        const double e = x - out[i + delay];
        sig += x * x;
        err += e * e;
    }
    return 10 * std::log10((sig + 1e-9) / (err + 1e-9));
}

struct Case {
    Setting setting;
    Signal signal;
};

std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.setting.name) + "_" + SignalName(info.param.signal);
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const Setting& s : kSettings)
        for (Signal sig : kSignals)
            if (s.channels == 2 || sig == Signal::Noise || sig == Signal::Tones || sig == Signal::Sweep ||
                sig == Signal::Clicks)
                cases.push_back({s, sig});
    return cases;
}

class OutsideDecoders : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        if (!test_support::HaveTool("ffmpeg") || !test_support::HaveTool("faad"))
            GTEST_SKIP() << "ffmpeg or faad missing";
    }
};

TEST_P(OutsideDecoders, DecodeCleanlyAgreeAndKeepTheCodedBand)
{
    const Case c = GetParam();
    const Setting& s = c.setting;
    const Pcm pcm = MakeSignal(c.signal, s.sampleRate, s.channels, 2.0);
    const std::vector<uint8_t> aac = Encode(pcm, s.bitRate, s.flags);
    ASSERT_FALSE(aac.empty());
    const std::string path = TempPath(CaseName({c, 0}) + ".aac");
    ASSERT_TRUE(WriteBytes(path, aac));

    const Decoded ff = DecodeWithFfmpeg(path, s.channels);
    EXPECT_TRUE(ff.ok) << ff.complaints;
    EXPECT_EQ(ff.complaints, "");
    Decoded fa = DecodeWithFaad(path);
    if (s.channels == 1 && fa.samples.size() > ff.samples.size() * 3 / 2) {
        // faad writes a mono stream as two equal channels.
        std::vector<int16_t> left;
        for (size_t i = 0; i < fa.samples.size(); i += 2)
            left.push_back(fa.samples[i]);
        fa.samples = left;
    }
    EXPECT_TRUE(fa.ok) << fa.complaints;
    ASSERT_FALSE(ff.samples.empty());
    ASSERT_FALSE(fa.samples.empty());

    size_t overlap = 0;
    EXPECT_LE(LargestDifference(ff.samples, fa.samples, s.channels, &overlap), 1) << "ffmpeg and faad disagree";
    const Decoded ours = DecodeWithOurs(aac, s.sampleRate, s.channels);
    EXPECT_TRUE(ours.ok) << ours.complaints;
    EXPECT_LE(LargestDifference(ff.samples, ours.samples, s.channels, &overlap), 1) << "ffmpeg and our decoder disagree";

    // A sweep above the split line keeps the full band on purpose; the short windows of clicks
    // spread every line over neighbours that a long analysis window cannot separate.
    if (c.signal != Signal::Sweep && c.signal != Signal::Clicks) {
        EXPECT_LT(EnergyAboveDb(ff.samples, s.channels, s.cutLine), -60.0);
    }

    const double snr = SnrDb(pcm, ff.samples, s.gain);
    EXPECT_GT(snr, c.signal == Signal::Noise || c.signal == Signal::Clicks ? 3.0 : 8.0);

    if (c.signal == Signal::Identical) {
        int worst = 0;
        for (size_t i = 0; i + 1 < ff.samples.size(); i += 2)
            worst = std::max(worst, std::abs(ff.samples[i] - ff.samples[i + 1]));
        EXPECT_LE(worst, 1) << "identical channels drifted apart";
    }
    if (c.signal == Signal::LeftOnly) {
        EXPECT_EQ(ChannelEnergy(ff.samples, 2, 1), 0.0) << "the silent side is not silent";
        EXPECT_GT(ChannelEnergy(ff.samples, 2, 0), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, OutsideDecoders, testing::ValuesIn(AllCases()), CaseName);

class MeanBitRate : public testing::TestWithParam<Setting> {};

TEST_P(MeanBitRate, StaysWithinOnePercentOverTenSeconds)
{
    const Setting s = GetParam();
    const Pcm pcm = MakeSignal(Signal::Noise, s.sampleRate, s.channels, 10.0);
    const std::vector<uint8_t> aac = Encode(pcm, s.bitRate, s.flags);
    ASSERT_FALSE(aac.empty());
    const double frames = static_cast<double>((pcm.Frames() + 1023) / 1024 + 2);
    const double rate = static_cast<double>(aac.size()) * 8 / (frames * 1024 / s.sampleRate);
    EXPECT_NEAR(rate / s.bitRate, 1.0, 0.01) << "mean rate " << rate;
}

INSTANTIATE_TEST_SUITE_P(Settings, MeanBitRate, testing::ValuesIn(kSettings),
                         [](const testing::TestParamInfo<Setting>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace aacenc_test
