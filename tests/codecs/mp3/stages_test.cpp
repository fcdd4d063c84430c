// The decoder's stages and tables against the standard's definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "codecs/common/bit_reader.h"
#include "codecs/mp3/huffman_decoder.h"
#include "codecs/mp3/huffman_tables.h"
#include "codecs/mp3/hybrid_filter.h"
#include "codecs/mp3/layer3_tables.h"
#include "codecs/mp3/polyphase_synthesis.h"
#include "codecs/mp3/reorder_alias.h"
#include "codecs/mp3/requantize.h"
#include "codecs/mp3/scale_factors.h"
#include "codecs/mp3/stereo_processing.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Side information of a granule of short blocks, mixed or not.
mp3::GranuleChannelInfo ShortGranule(bool mixed)
{
    mp3::GranuleChannelInfo g;
    g.window_switching_flag = 1;
    g.block_type = 2;
    g.mixed_block_flag = mixed ? 1 : 0;
    return g;
}

// A Kraft sum of exactly 1 shows that the code lengths leave no bit pattern unused. The round trip
// then proves that codes, lengths and lookup agree on each symbol.
TEST(HuffmanTables, EveryTableIsACompletePrefixCodeThatDecodesBackToItsSymbols)
{
    for (int n = 0; n < mp3::kHuffmanTableCount; ++n) {
        const mp3::HuffmanPairCode& t = mp3::PairCodeTable(n);
        // Numbers without a code table of their own have size 0 and nothing to check.
        if (t.size == 0)
            continue;
        const int count = t.size * t.size;
        double kraft = 0.0;
        for (int s = 0; s < count; ++s)
            kraft += std::ldexp(1.0, -t.lengths[s]);
        EXPECT_DOUBLE_EQ(kraft, 1.0) << "table " << n;
        const mp3::HuffmanLookup lookup(t.codes, t.lengths, count);
        for (int s = 0; s < count; ++s) {
            // The code word, left-aligned in four bytes.
            const uint32_t word = uint32_t(t.codes[s]) << (32 - t.lengths[s]);
            const uint8_t bytes[4] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
            codecs::BitReader br(bytes, 4);
            EXPECT_EQ(lookup.Decode(br), s) << "table " << n;
            // The lookup may peek at more bits than it needs, but must consume exactly the code's
            // length, or the next symbol would start at the wrong bit.
            EXPECT_EQ(br.Position(), t.lengths[s]) << "table " << n;
        }
    }
    EXPECT_FALSE(mp3::PairTableExists(4));
    EXPECT_FALSE(mp3::PairTableExists(14));
}

TEST(LayerTables, BandBoundariesRiseToTheGranuleEnd)
{
    for (bool mpeg1 : {true, false})
        for (int f = 0; f < 3; ++f) {
            const mp3::ScaleFactorBands& b = mp3::BandsFor(mpeg1, f);
            EXPECT_EQ(b.longBounds[22], 576);
            // Short bounds count the lines of one window, and three windows of 192 make up the 576
            // lines of a granule.
            EXPECT_EQ(b.shortBounds[13], 192);
            for (int i = 0; i < 22; ++i)
                EXPECT_LT(b.longBounds[i], b.longBounds[i + 1]);
            for (int i = 0; i < 13; ++i)
                EXPECT_LT(b.shortBounds[i], b.shortBounds[i + 1]);
            // Mixed blocks switch from long to short bands at line 36 at every rate.
            EXPECT_EQ(b.longBounds[mpeg1 ? 8 : 6], 36);
            // The factor 3 turns the per-window bound 12 into a line of the whole granule, so the
            // long and short parts meet without gap or overlap.
            EXPECT_EQ(3 * b.shortBounds[3], 36);
        }
}

TEST(SynthesisWindow, HoldsTheStandardsCoefficients)
{
    double d[mp3::kSynthesisWindowSize];
    mp3::BuildSynthesisWindow(d);
    const std::vector<std::pair<int, double>> known = {
        {0, 0.0},          {1, -0.000015259}, {6, -0.000015259}, {64, 0.003250122}, {128, 0.031082153},
        {255, -1.144287109}, {256, 1.144989014}, {257, 1.144287109}, {300, 0.246505737}, {384, 0.031082153},
        {448, 0.003250122}, {500, 0.000045776}, {511, 0.000015259},
    };
    // The tolerance is tighter than the nine decimals of the table: 1/65536 in place of
    // 0.000015259 would miss by 2e-10 and fail. The window must hold the rounded values
    // themselves.
    for (const auto& [i, v] : known)
        EXPECT_NEAR(d[i], v, 1e-12) << "D[" << i << "]";
}

TEST(PolyphaseSynthesis, FastMatrixingEqualsTheDirectForm)
{
    mp3::PolyphaseSynthesis synthesis;
    double s[32];
    // The input has no symmetry and no zero, so a swapped or dropped term in the fast form shows
    // up in the output.
    for (int k = 0; k < 32; ++k)
        s[k] = std::sin(0.7 * k + 0.3) * (k + 1);
    double fast[64];
    synthesis.Matrix(s, fast);
    for (int i = 0; i < 64; ++i) {
        double direct = 0.0;
        // The matrixing formula as written in the standard, 64 outputs from 32 subband samples.
        for (int k = 0; k < 32; ++k)
            direct += std::cos((16 + i) * (2 * k + 1) * kPi / 64.0) * s[k];
        EXPECT_NEAR(fast[i], direct, 1e-6) << i;
    }
    // This is 1 / (2 cos(pi / 64)) rounded to nine decimals; the unrounded value would fail the
    // tolerance.
    EXPECT_NEAR(mp3::MatrixingCoefficient(1), 0.500602998, 1e-12);
}

TEST(PolyphaseSynthesis, ConversionRoundsAndCountsClippedSamples)
{
    struct Case {
        double sum;
        int16_t pcm;
        int clipped;
    };
    // Scaling is by 32768: 0.9999 gives 32764.72 and rounds to 32765, while 0.99999 gives
    // 32767.67, rounds to 32768 and counts as clipped. -1.0 fits exactly and does not count. An
    // exact half, 0.5 / 32768, rounds up to 1.
    for (const Case& c : {Case{1.0, 32767, 1}, Case{-1.0, -32768, 0}, Case{0.99999, 32767, 1}, Case{0.9999, 32765, 0}, Case{-0.00002, -1, 0},
                          Case{0.00001, 0, 0}, Case{-1.5, -32768, 1}, Case{0.5 / 32768.0, 1, 0}}) {
        int clipped = 0;
        EXPECT_EQ(mp3::ToPcm16(c.sum, &clipped), c.pcm) << c.sum;
        EXPECT_EQ(clipped, c.clipped) << c.sum;
    }
}

TEST(PolyphaseSynthesis, SilenceStaysSilent)
{
    mp3::PolyphaseSynthesis synthesis;
    mp3::SynthesisHistory history;
    mp3::GranuleLines zero{};
    int16_t pcm[576];
    // The return value is the number of clipped samples. The array is not initialised, so the
    // zeros checked below must come from Synthesize.
    EXPECT_EQ(synthesis.Synthesize(zero, history, pcm, 1), 0);
    for (int16_t v : pcm)
        ASSERT_EQ(v, 0);
}

TEST(HybridFilter, InverseMdctEqualsTheDirectFormForEveryBlockType)
{
    mp3::HybridFilter filter;
    double in[18];
    for (int k = 0; k < 18; ++k)
        in[k] = std::cos(1.3 * k) + 0.1 * k;
    for (int type = 0; type < 4; ++type) {
        double out[36];
        filter.InverseMdct(in, type, out);
        double direct[36] = {};
        // Types 0, 1 and 3 are one transform of 18 lines to 36 outputs and differ in the window;
        // type 2 is three transforms of 6 lines to 12 outputs.
        if (type != 2) {
            for (int i = 0; i < 36; ++i) {
                double sum = 0.0;
                for (int k = 0; k < 18; ++k)
                    sum += in[k] * std::cos(kPi / 72.0 * (2 * i + 1 + 18) * (2 * k + 1));
                double w = std::sin(kPi / 36.0 * (i + 0.5));
                // The start window keeps the long sine rise, holds 1 for outputs 18 to 23, falls
                // with the short slope until 29 and ends in six zeros. Type 3 below is its mirror
                // image.
                if (type == 1)
                    w = i < 18 ? w : i < 24 ? 1.0 : i < 30 ? std::sin(kPi / 12.0 * (i - 18 + 0.5)) : 0.0;
                if (type == 3)
                    w = i < 6 ? 0.0 : i < 12 ? std::sin(kPi / 12.0 * (i - 6 + 0.5)) : i < 18 ? 1.0 : w;
                direct[i] = sum * w;
            }
        } else {
            for (int win = 0; win < 3; ++win)
                for (int i = 0; i < 12; ++i) {
                    double sum = 0.0;
                    // Lines of the three short windows are interleaved, so window win owns lines
                    // win, win + 3, win + 6 and so on.
                    for (int k = 0; k < 6; ++k)
                        sum += in[3 * k + win] * std::cos(kPi / 24.0 * (2 * i + 1 + 6) * (2 * k + 1));
                    // The windows start at outputs 6, 12 and 18 and overlap by half, hence the
                    // sum. Outputs 0 to 5 and 30 to 35 stay zero.
                    direct[6 + 6 * win + i] += sum * std::sin(kPi / 12.0 * (i + 0.5));
                }
        }
        for (int i = 0; i < 36; ++i)
            EXPECT_NEAR(out[i], direct[i], 1e-9) << "type " << type << " output " << i;
    }
}

TEST(HybridFilter, MixedBlocksUseTheLongTransformInTheFirstTwoSubbands)
{
    mp3::HybridFilter filter;
    const mp3::GranuleChannelInfo g = ShortGranule(true);
    mp3::GranuleLines lines{};
    for (int sb = 0; sb < 3; ++sb)
        lines[sb * 18 + 1] = 1.0;
    mp3::OverlapMemory overlap{};
    // Transform works in place, so the untouched lines are kept for computing the expected values.
    mp3::GranuleLines transformed = lines;
    filter.Transform(g, transformed, overlap);
    for (int sb = 0; sb < 3; ++sb) {
        double expected[36];
        // Although block_type is 2, subbands 0 and 1 must come out as type 0; subband 2 is the
        // first to use the short transform.
        filter.InverseMdct(&lines[sb * 18], sb < 2 ? 0 : 2, expected);
        for (int i = 0; i < 18; ++i) {
            // Odd time samples of odd subbands change sign, which undoes the frequency inversion
            // of the polyphase filter bank.
            const double sign = (sb & 1) && (i & 1) ? -1.0 : 1.0;
            EXPECT_NEAR(transformed[sb * 18 + i], sign * expected[i], 1e-12) << sb << "/" << i;
            // The second half is stored for the next granule without the sign change. The overlap
            // was zero before, so the first half above appears with nothing added.
            EXPECT_NEAR(overlap[sb][i], expected[i + 18], 1e-12);
        }
    }
}

TEST(Requantize, GainScaleFactorsAndPreemphasis)
{
    const mp3::ScaleFactorBands& bands = mp3::BandsFor(true, 0);
    mp3::QuantisedLines q{};
    mp3::GranuleLines xr{};
    mp3::GranuleChannelInfo g;
    // A gain of 210 is the neutral point, 2^((210 - 210) / 4) = 1, so the results show the 4/3
    // power law alone: -8 becomes -16.
    g.global_gain = 210;
    mp3::ScaleFactors sf;
    q[0] = 1;
    q[1] = -8;
    mp3::Requantize(q, 2, g, sf, bands, xr);
    EXPECT_DOUBLE_EQ(xr[0], 1.0);
    EXPECT_NEAR(xr[1], -16.0, 1e-12);

    // scalefac_scale 1, scale factor 3 and preflag in band 11 (pretab 1): 2^-(3+1).
    const int line = bands.longBounds[11];
    q[line] = 1;
    g.scalefac_scale = 1;
    g.preflag = 1;
    sf.l[11] = 3;
    mp3::Requantize(q, 576, g, sf, bands, xr);
    EXPECT_DOUBLE_EQ(xr[line], 1.0 / 16.0);

    // Short blocks: 2^(-2 subblock_gain - 0.5 (1 + scalefac_scale) sf).
    mp3::GranuleChannelInfo s = ShortGranule(false);
    s.global_gain = 210;
    s.subblock_gain[1] = 1;
    mp3::ScaleFactors ssf;
    ssf.s[1][0] = 2;
    mp3::QuantisedLines sq{};
    sq[0] = 1;
    sq[4] = 1;  // band 0, window 1
    mp3::Requantize(sq, 576, s, ssf, bands, xr);
    EXPECT_DOUBLE_EQ(xr[0], 1.0);
    // The subblock gain contributes 2^-2 and the scale factor 2 contributes 2^(-0.5 * 2), together
    // 1/8. Window 0 stays at 1, so both apply per window.
    EXPECT_DOUBLE_EQ(xr[4], std::pow(2.0, -2.0 - 1.0));
}

// Holds a two-channel joint stereo granule and runs the stereo stage on it in place. Tests fill in
// lines and scale factors before Run and read the result from left and right.
struct StereoFixture {
    mp3::GranuleLines left{};
    mp3::GranuleLines right{};
    mp3::GranuleChannelInfo info[2];
    mp3::ScaleFactors rightFactors;
    mp3::FrameHeader header;
    StereoFixture(bool mpeg1, int modeExtension)
    {
        header.mpeg1 = mpeg1;
        header.mode = mp3::kJointStereo;
        // Bit 0 switches intensity stereo on and bit 1 mid/side, so 1 and 2 test each alone.
        header.modeExtension = modeExtension;
        header.channels = 2;
    }
    void Run()
    {
        mp3::ProcessStereo(header, mp3::BandsFor(header.mpeg1, 0),
                           mp3::StereoGranule{{&left, &right}, {&info[0], &info[1]}, &rightFactors});
    }
};

TEST(StereoProcessing, MidSideReconstructsLeftAndRight)
{
    StereoFixture f(true, 2);
    // The two channels carry mid and side: their sum 6 goes to the left and their difference 0 to
    // the right.
    f.left[10] = 3.0;
    f.right[10] = 3.0;
    f.Run();
    EXPECT_DOUBLE_EQ(f.left[10], 6.0 * mp3::kMidSideScale);
    EXPECT_DOUBLE_EQ(f.right[10], 0.0);
}

TEST(StereoProcessing, IntensityPositionsSplitChannelZero)
{
    {
        // MPEG-1 position 3: tan(pi / 4) = 1, half to each side. The right channel is silent, so
        // every band from band 1 up is intensity coded.
        StereoFixture f(true, 1);
        for (int& v : f.rightFactors.l)
            v = 3;
        f.left[100] = 2.0;
        f.Run();
        EXPECT_NEAR(f.left[100], 1.0, 1e-12);
        EXPECT_NEAR(f.right[100], 1.0, 1e-12);
    }
    {
        // MPEG-2 position 3 with bit 0 of channel 0's scalefac_compress clear.
        StereoFixture f(false, 1);
        for (int& v : f.rightFactors.l)
            v = 3;
        // A band whose position equals its illegal value is not intensity coded. Setting 7 keeps
        // position 3 valid.
        for (int& v : f.rightFactors.illegalL)
            v = 7;
        f.left[100] = 1.0;
        f.Run();
        // An odd position p attenuates the left channel by 2^(-1/4) to the power (p + 1) / 2. For
        // 3 that is the square, about 0.7071, while the right channel keeps the full value.
        EXPECT_NEAR(f.left[100], 0.840896415256 * 0.840896415256, 1e-12);
        EXPECT_NEAR(f.right[100], 1.0, 1e-12);
    }
    {
        // MPEG-1 position 7 means no intensity: the lines pass unchanged.
        StereoFixture f(true, 1);
        for (int& v : f.rightFactors.l)
            v = 7;
        f.left[100] = 2.0;
        f.Run();
        EXPECT_DOUBLE_EQ(f.left[100], 2.0);
        EXPECT_DOUBLE_EQ(f.right[100], 0.0);
    }
}

TEST(ScaleFactors, Mpeg2CompressionSelectsSlenRowAndPreflag)
{
    // With zero bits to read every value is 0, and each band's illegal position tells its slen.
    const uint8_t zeros[64] = {};
    {
        codecs::BitReader br(zeros, sizeof zeros);
        mp3::GranuleChannelInfo g;
        // Values from 500 up split as 505 - 500 = 5, with 5 / 3 = 1 and 5 % 3 = 2 as the two
        // lengths.
        g.scalefac_compress = 505;  // slen 1, 2, 0, 0; row 2 (11, 10 bands); preflag
        mp3::ScaleFactors sf;
        mp3::ReadScaleFactorsMpeg2(br, &g, false, &sf);
        EXPECT_EQ(g.preflag, 1u);
        // The position proves how many bits each band took: 11 + 20 = 31.
        EXPECT_EQ(br.Position(), 11u * 1 + 10u * 2);
        EXPECT_EQ(sf.illegalL[0], 1);
        // The illegal position is the largest value that fits the length, 2^slen - 1, so 2 bits
        // give 3.
        EXPECT_EQ(sf.illegalL[11], 3);
    }
    {
        codecs::BitReader br(zeros, sizeof zeros);
        mp3::GranuleChannelInfo g;
        // Half of 420 is 210, and 210 - 180 = 30 splits into 30 / 16 = 1, (30 % 16) / 4 = 3 and 30
        // % 4 = 2.
        g.scalefac_compress = 420;  // intensity right channel: i = 210, slen 1, 3, 2, 0 from row 4
        mp3::ScaleFactors sf;
        mp3::ReadScaleFactorsMpeg2(br, &g, true, &sf);
        EXPECT_EQ(g.preflag, 0u);
        EXPECT_EQ(br.Position(), 6u * 1 + 6u * 3 + 6u * 2);
        EXPECT_EQ(sf.illegalL[0], 1);
        EXPECT_EQ(sf.illegalL[6], 7);
        EXPECT_EQ(sf.illegalL[12], 3);
        // The last group has length 0: it reads no bits, and its illegal position is 2^0 - 1 = 0.
        EXPECT_EQ(sf.illegalL[18], 0);
    }
}

TEST(ReorderAlias, MixedBlocksAreAliasReducedOnlyAcrossTheFirstBoundary)
{
    mp3::AliasCoefficients c;
    mp3::GranuleChannelInfo g = ShortGranule(true);
    mp3::GranuleLines xr{};
    xr.fill(1.0);
    mp3::ReduceAliasing(g, c, xr);
    EXPECT_NE(xr[17], 1.0);
    EXPECT_NE(xr[18], 1.0);
    EXPECT_DOUBLE_EQ(xr[35], 1.0);
    EXPECT_DOUBLE_EQ(xr[36], 1.0);
    // Without the mixed flag all subbands are short, so even the first boundary is left alone.
    g.mixed_block_flag = 0;
    xr.fill(1.0);
    mp3::ReduceAliasing(g, c, xr);
    EXPECT_DOUBLE_EQ(xr[17], 1.0);
}

}  // namespace
