// sox makes the test tones and measures the levels of what the effects made of them.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

#include "codecs/effects/sound_effect_chain.h"
#include "codecs/effects/surround_coefficients.h"
#include "codecs/effects/surround_effect.h"
#include "effect_test_support.h"
#include "tests/support/outside_tool.h"
#include "tests/support/wav_io.h"

namespace {

using namespace effects_test;
using codecs::GraphicEqualizer;
using codecs::SoundEffectChain;
using codecs::SurroundEffect;

class SoxJudged : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test_support::HaveTool("sox"))
            GTEST_SKIP() << "sox is not installed";
        char pattern[] = "/tmp/effects_sox_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ec);
    }

    // Writes a 44100 Hz stereo tone of 84 whole blocks (1.95 s) made by sox: `remix` "1 1" for both channels, "1 0" for left only.
    testsupport::WavData Tone(double hz, const std::string& remix)
    {
        auto path = dir_ / "tone.wav";
        test_support::ToolOutput("sox -D -r 44100 -c 2 -n -b 16 '" + path.string() + "' synth 86016s sine " + std::to_string(hz) +
            " vol 0.25 remix " + remix);
        testsupport::WavData wav;
        std::string error;
        EXPECT_TRUE(testsupport::ReadWav(path.string(), &wav, &error)) << error;
        EXPECT_EQ(wav.channels, 2);
        return wav;
    }

    // RMS amplitude of one channel (1 or 2) after the first half second, as sox measures it.
    double Rms(const testsupport::WavData& wav, int channel)
    {
        auto path = dir_ / "measured.wav";
        std::string error;
        EXPECT_TRUE(testsupport::WriteWav(path.string(), wav, &error)) << error;
        std::string report = test_support::ToolOutput("sox '" + path.string() + "' -n trim 0.5 remix " + std::to_string(channel) + " stat");
        size_t at = report.find("RMS     amplitude:");
        if (at == std::string::npos)
            return -1;
        return std::stod(report.substr(at + 18));
    }

    std::filesystem::path dir_;
};

TEST_F(SoxJudged, EqualiserToneAtABandCentreComesOutAtTheBandFormulasLevel)
{
    struct Case {
        int band;
        double hz;
        int index;
    };
    const Case cases[] = {{5, 1600, 0}, {5, 1600, 24}, {1, 100, 0}, {7, 6400, 12}, {9, 15000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz, gain index " << c.index);
        testsupport::WavData wav = Tone(c.hz, "1 1");
        double before = Rms(wav, 1);
        std::array<int, GraphicEqualizer::kBandCount> gains;
        gains.fill(12);
        gains[c.band] = c.index;
        auto chain = std::make_unique<SoundEffectChain>();
        ASSERT_TRUE(chain->Configure(gains.data(), 0, 0, 0));  // reverb and surround neutral
        chain->SetEnabled(1);
        chain->ProcessBlock(wav.samples.data(), wav.samples.size() / 2);

        double expectedDb = 20 * std::log10(EqualizerMagnitude(gains, 2 * std::numbers::pi * c.hz / 44100));
        EXPECT_NEAR(20 * std::log10(Rms(wav, 1) / before), expectedDb, 0.05);
        EXPECT_NEAR(20 * std::log10(Rms(wav, 2) / before), expectedDb, 0.05);
    }
}

// The cascade's response: product of (p + q z^-1) / (1 - r z^-1) over the five sections.
std::complex<double> SurroundResponse(int set, double omega)
{
    const auto& c = codecs::kSurroundCoefficientSets[set];
    std::complex<double> z1 = std::polar(1.0, -omega), h = 1.0;
    for (const codecs::SurroundSection* s : {&c.first, &c.second, &c.middle, &c.middle, &c.last})
        h *= (s->p + s->q * z1) / (1.0 - s->r * z1);
    return h;
}

// A tone in the left channel only: the difference is -left, so left becomes left (1 - 0.85 H) and the
// right channel receives 0.85 H left.
TEST_F(SoxJudged, SurroundSpreadsALeftToneByTheCascadesResponse)
{
    struct Case {
        int set;
        double hz;
    };
    const Case cases[] = {{0, 1000}, {1, 200}, {1, 3000}, {2, 500}, {2, 5000}, {3, 1000}, {3, 12000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.set << ", " << c.hz << " Hz");
        testsupport::WavData wav = Tone(c.hz, "1 0");
        double before = Rms(wav, 1);
        auto surround = std::make_unique<SurroundEffect>();
        ASSERT_TRUE(surround->SelectFilter(c.set));
        InStereoBlocks(wav.samples, [&](EffectBlock& left, EffectBlock& right) { surround->Apply(left, right); });
        std::complex<double> h = SurroundResponse(c.set, 2 * std::numbers::pi * c.hz / 44100);
        EXPECT_NEAR(Rms(wav, 1) / before, std::abs(1.0 - 0.85 * h), 0.002);
        EXPECT_NEAR(Rms(wav, 2) / before, 0.85 * std::abs(h), 0.002);
    }
}

}  // namespace
