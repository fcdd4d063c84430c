// The sample-rate converter: rate pairs, output counts, DC gain, stop band and its filters.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "codecs/mp3/mp3_resampler.h"

namespace {

using mp3::Mp3Resampler;

// Converts `blocks` blocks of n samples of channel 0 and returns all output.
std::vector<float> Convert(Mp3Resampler& r, int code, const std::vector<float>& in, int n)
{
    std::vector<float> out;
    std::vector<float> buffer(4096);
    // Input left over after the last full block of n samples is dropped. The same converter serves
    // all blocks, so its state carries over from one to the next.
    for (size_t at = 0; at + static_cast<size_t>(n) <= in.size(); at += static_cast<size_t>(n)) {
        int m = 0;
        // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(r.Resample(in.data() + at, buffer.data(), buffer.size(), code, 0, n, &m), 1);
        out.insert(out.end(), buffer.begin(), buffer.begin() + m);
    }
    return out;
}

// Level of the frequency f (cycles per sample) in x, as an amplitude.
double Amplitude(const std::vector<float>& x, size_t from, double f)
{
    // Correlates the signal with a cosine and a sine, so the result does not depend on the phase
    // of the tone. The index from must lie below x.size().
    double re = 0.0;
    double im = 0.0;
    const size_t n = x.size() - from;
    for (size_t i = from; i < x.size(); ++i) {
        // A Hann window keeps the leakage of the strong tone away from the weak one.
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i - from) / double(n));
        re += w * x[i] * std::cos(2 * std::numbers::pi * f * double(i));
        im += w * x[i] * std::sin(2 * std::numbers::pi * f * double(i));
    }
    // A sine of amplitude A correlates to A n / 2, and the Hann window with its mean of 0.5 halves
    // that to A n / 4; the factor 4 / n undoes both.
    return 4.0 * std::hypot(re, im) / double(n);
}

TEST(Resampler, CreateAnswersThePairsCode)
{
    struct Case {
        int in, out, code;
    };
    // Equal rates answer 0 and a pair that is not supported answers -1. Resample takes the code
    // back as an argument, so these numbers are part of the interface.
    for (const Case& c : {Case{48000, 44100, 1}, Case{48000, 32000, 101}, Case{44100, 32000, 5}, Case{32000, 44100, 6},
                          Case{24000, 44100, 8}, Case{24000, 32000, 110}, Case{22050, 44100, 108},
                          Case{22050, 32000, 12}, Case{16000, 44100, 10}, Case{16000, 32000, 112},
                          Case{32000, 32000, 0}, Case{44100, 48000, -1}}) {
        Mp3Resampler r;
        EXPECT_EQ(r.Create(c.in, c.out), c.code) << c.in << "->" << c.out;
    }
}

TEST(Resampler, RefusesBadCallsWithNoOutput)
{
    Mp3Resampler r;
    const int code = r.Create(16000, 32000);
    std::vector<float> in(1153, 1.0f);
    std::vector<float> out(8192);
    // Starts at a value other than 0, so that the check below proves that the refused call wrote
    // it.
    int m = 5;
    // One sample more than the 1152 that a block may hold.
    EXPECT_EQ(r.Resample(in.data(), out.data(), out.size(), code, 0, 1153, &m), 0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(r.Resample(in.data(), out.data(), out.size(), -1, 0, 576, &m), 0);
    EXPECT_EQ(r.Resample(in.data(), out.data(), out.size(), code, 2, 576, &m), 0);
    // 576 samples doubled need room for 1152, so a capacity of 100 must be refused.
    EXPECT_EQ(r.Resample(in.data(), out.data(), 100, code, 0, 576, &m), 0);
    EXPECT_EQ(m, 0);
}

TEST(Resampler, DoublingYieldsTwoSamplesPerInputFromTheFirstBlockOn)
{
    Mp3Resampler r;
    const int code = r.Create(16000, 32000);
    std::vector<float> in(576, 0.0f);
    std::vector<float> out(4096);
    int m = 0;
    // The filter's delay must not shorten the first block: 576 samples in give 1152 out at once.
    ASSERT_EQ(r.Resample(in.data(), out.data(), out.size(), code, 0, 576, &m), 1);
    EXPECT_EQ(m, 1152);
}

TEST(Resampler, OutputCountFollowsTheRateRatioOverALongRun)
{
    struct Case {
        int in, out, n;
    };
    for (const Case& c : {Case{22050, 32000, 576}, Case{24000, 32000, 576}, Case{48000, 44100, 1152},
                          Case{44100, 32000, 1152}, Case{16000, 44100, 576}}) {
        Mp3Resampler r;
        const int code = r.Create(c.in, c.out);
        const int blocks = 50;
        const std::vector<float> in(static_cast<size_t>(blocks * c.n), 0.0f);
        const std::vector<float> out = Convert(r, code, in, c.n);
        // One block of 576 from 22050 to 32000 Hz is worth 835.92 samples, so block lengths must
        // vary. Losing the fraction each time would cost about 46 samples over 50 blocks, far
        // beyond the tolerance of 2.
        EXPECT_NEAR(double(out.size()), double(blocks) * c.n * c.out / c.in, 2.0) << c.in << "->" << c.out;
    }
}

TEST(Resampler, ConstantInputSettlesAtUnityGain)
{
    for (int in : {16000, 22050, 24000}) {
        Mp3Resampler r;
        const int code = r.Create(in, 32000);
        const std::vector<float> out = Convert(r, code, std::vector<float>(576 * 10, 1000.0f), 576);
        // Also keeps out.size() - 500 from wrapping below zero.
        ASSERT_GT(out.size(), 1000u);
        // The start of the output still holds the filter's rise from silence, so only the last 500
        // samples are judged.
        for (size_t i = out.size() - 500; i < out.size(); ++i)
            ASSERT_NEAR(out[i], 1000.0f, 1.0f) << in;
    }
}

TEST(Resampler, ImagesOfTheInputBandAreAttenuated)
{
    // A tone at 5 kHz doubled from 16 kHz must not leave its image at 16 - 5 = 11 kHz.
    Mp3Resampler r;
    const int code = r.Create(16000, 32000);
    std::vector<float> in(576 * 40);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(10000.0 * std::sin(2 * std::numbers::pi * 5000.0 / 16000.0 * double(i)));
    const std::vector<float> out = Convert(r, code, in, 576);
    // Frequencies are in cycles per output sample, hence the division by 32000. The first 2000
    // outputs are skipped to leave out the start of the tone.
    const double tone = Amplitude(out, 2000, 5000.0 / 32000.0);
    const double image = Amplitude(out, 2000, 11000.0 / 32000.0);
    EXPECT_NEAR(tone, 10000.0, 200.0);
    // -60 dB is a factor of 1000, so beside a tone of 10000 the image must stay below about 10.
    EXPECT_LT(20.0 * std::log10(image / tone), -60.0);
}

TEST(ResamplerFilters, Stage1FiltersHaveTheirCentreTapAndPhaseSums)
{
    struct Case {
        mp3::Stage1Filter filter;
        double tap32;
    };
    for (const Case& c : {Case{mp3::Stage1Filter::kA, 0.888891}, Case{mp3::Stage1Filter::kB, 0.625027},
                          Case{mp3::Stage1Filter::kC, 0.555526}, Case{mp3::Stage1Filter::kD, 0.799954}}) {
        float taps[mp3::kStage1Taps];
        mp3::BuildStage1Filter(c.filter, taps);
        EXPECT_NEAR(taps[32], c.tap32, 2e-3);
        // When a rate is doubled, even and odd taps form alternate outputs. Each set must sum to
        // 1, or a constant input would ripple from one output to the next.
        double even = 0.0;
        double odd = 0.0;
        for (int i = 0; i < mp3::kStage1Taps; ++i)
            (i % 2 ? odd : even) += taps[i];
        EXPECT_NEAR(even, 1.0, 1e-5);
        EXPECT_NEAR(odd, 1.0, 1e-5);
        // Taps mirror around index 32, for example 31 with 33 and 1 with 63; tap 0 has no partner.
        for (int i = 1; i < 32; ++i)
            EXPECT_FLOAT_EQ(taps[32 - i], taps[32 + i]);
    }
}

TEST(ResamplerFilters, Stage2TableMatchesItsKnownRows)
{
    float table[mp3::kStage2Phases][mp3::kStage2Taps];
    mp3::BuildStage2Table(table);
    // The row number is the position between two input samples in steps of 1/32. Row 0 passes on
    // tap 4, row 32 passes on tap 3, and row 16 weighs both neighbours equally.
    const std::vector<std::pair<int, std::vector<double>>> rows = {
        {0, {0, 0, 0, 0, 0.99986, 0, 0, 0}},
        {32, {0, 0, 0, 0.99986, 0, 0, 0, 0}},
        {16, {-0.00172, 0.02245, -0.11828, 0.59764, 0.59764, -0.11828, 0.02245, -0.00172}},
        {8, {-0.00046, 0.00949, -0.05747, 0.26022, 0.88615, -0.12049, 0.02527, -0.00272}},
    };
    for (const auto& [p, taps] : rows)
        for (int t = 0; t < 8; ++t)
            EXPECT_NEAR(table[p][t], taps[static_cast<size_t>(t)], 2e-4) << "row " << p << " tap " << t;
    for (int p = 0; p < mp3::kStage2Phases; ++p) {
        double sum = 0.0;
        for (int t = 0; t < 8; ++t) {
            sum += table[p][t];
            // Reading a row backwards gives the row for the mirrored position: row 8 tap 3,
            // 0.26022, equals row 24 tap 4. The table therefore needs row 32 as well as row 0.
            EXPECT_FLOAT_EQ(table[p][t], table[32 - p][7 - t]);
        }
        // The tolerance has to admit row 0, whose single tap is 0.99986, and row 16, whose rounded
        // taps add up to 1.00018.
        EXPECT_NEAR(sum, 1.0, 2e-4) << "row " << p;
    }
}

}  // namespace
