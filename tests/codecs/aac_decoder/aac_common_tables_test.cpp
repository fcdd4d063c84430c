// The shared tables and transform: codebooks are complete prefix codes that decode what they
// encode, band tables have the standard's shapes, windows meet the perfect-reconstruction
// condition, and the fast transforms match their defining sums.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

#include "codecs/aac/common/band_tables.h"
#include "codecs/aac/common/huffman_codebooks.h"
#include "codecs/aac/common/huffman_decode_table.h"
#include "codecs/aac/common/mdct.h"
#include "codecs/aac/common/sampling_rates.h"
#include "codecs/aac/common/tns_limits.h"
#include "codecs/aac/common/windows.h"
#include "codecs/common/bit_reader.h"
#include "codecs/common/bit_writer.h"

namespace codecs::aac {
namespace {

// One view for spectral and scale factor books, so the tests below run both through the same
// loops. codes[i] and lengths[i] describe the same codeword, and the pointers refer to the
// library's tables without copying them.
struct Book {
    const char* name;
    const uint32_t* codes;
    const uint8_t* lengths;
    int count;
};

std::vector<Book> AllBooks()
{
    // Indexed by book number, so a failure trace shows the number used in SpectralBook(b).
    static const char* names[] = {"", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
    std::vector<Book> books;
    for (int b = kFirstSpectralBook; b <= kLastSpectralBook; ++b) {
        const SpectralCodebook& s = SpectralBook(b);
        books.push_back({names[b], s.codes, s.lengths, s.size});
    }
    books.push_back({"scale factors", kScalefactorCodes, kScalefactorLengths, kScalefactorCodebookSize});
    return books;
}

TEST(AacCodebooks, EveryBookIsACompletePrefixCode)
{
    for (const Book& book : AllBooks()) {
        SCOPED_TRACE(book.name);
        // Kraft sum exactly 1: no codeword missing, none too short.
        uint64_t kraft = 0;
        // Counted in integers to stay exact: a codeword of length L takes 2^(32-L) of the 2^32
        // possible 32-bit strings. Lengths 1, 2, 2 give 2^31 + 2^30 + 2^30 = 2^32.
        for (int i = 0; i < book.count; ++i) {
            ASSERT_GE(book.lengths[i], 1);
            ASSERT_LT(book.codes[i], uint32_t(1) << book.lengths[i]) << "codeword " << i << " wider than its length";
            kraft += uint64_t(1) << (32 - book.lengths[i]);
        }
        EXPECT_EQ(kraft, uint64_t(1) << 32);
        HuffmanDecodeTable table;
        // The sum above sees lengths alone. Codes 0, 00 and 01 would also add up to 2^32 although
        // the first begins the other two, so the code values need this separate check.
        EXPECT_TRUE(table.Build(book.codes, book.lengths, book.count, 8)) << "not prefix-free";
    }
}

TEST(AacCodebooks, LongestCodewordMatchesTheBookRecord)
{
    for (int b = kFirstSpectralBook; b <= kLastSpectralBook; ++b) {
        const SpectralCodebook& s = SpectralBook(b);
        int longest = 0;
        for (int i = 0; i < s.size; ++i)
            longest = std::max<int>(longest, s.lengths[i]);
        // Equality fails for a record that is too large as well as for one that is too small.
        EXPECT_EQ(longest, s.maxLength) << "book " << b;
    }
}

TEST(AacCodebooks, DecodeTableReadsBackEveryCodewordInSequence)
{
    for (const Book& book : AllBooks()) {
        SCOPED_TRACE(book.name);
        // The same codewords must decode alike whatever width is passed to Build, so two widths
        // are tried.
        for (unsigned primary : {6u, 9u}) {
            HuffmanDecodeTable table;
            ASSERT_TRUE(table.Build(book.codes, book.lengths, book.count, primary));
            // Four bytes per codeword hold lengths up to 32 bits, which leaves 8 bytes spare at
            // the end.
            std::vector<uint8_t> buffer(book.count * 4 + 8);
            BitWriter writer(buffer.data(), buffer.size());
            // Codewords are packed back to back, so one decoded with the wrong length shifts those
            // after it and the index comparison breaks. The read loop must run in this same
            // descending order.
            for (int i = book.count - 1; i >= 0; --i)
                writer.Write(book.codes[i], book.lengths[i]);
            BitReader reader(buffer.data(), buffer.size());
            for (int i = book.count - 1; i >= 0; --i)
                ASSERT_EQ(table.Decode(reader), i);
            // Equal positions show that decoding used exactly the bits written, including those of
            // the last codeword, which has no successor to reveal a slip.
            EXPECT_EQ(reader.Position(), writer.Position());
        }
    }
}

TEST(AacCodebooks, TupleIndexAndValuesAreInverse)
{
    for (int b = kFirstSpectralBook; b <= kLastSpectralBook; ++b) {
        const SpectralCodebook& s = SpectralBook(b);
        for (int index = 0; index < s.size; ++index) {
            // Room for a quadruple; books of dimension 2 use the first two places.
            int values[4] = {};
            SpectralValues(s, index, values);
            for (int d = 0; d < s.dimension; ++d) {
                EXPECT_LE(std::abs(values[d]), s.largestValue);
                // Unsigned books index magnitudes, so a negative value here would mean the signed
                // offset was applied by mistake.
                if (!s.isSigned) {
                    EXPECT_GE(values[d], 0);
                }
            }
            // Getting the index back also proves that no two indices of a book share a tuple.
            EXPECT_EQ(SpectralIndex(s, values), index) << "book " << b;
        }
    }
    // Spot checks against the standard's formula: book 1 index 40 is the all-zero quadruple,
    // book 11 index 288 is the double escape.
    int zero[4] = {0, 0, 0, 0};
    // Signed values -1 to 1 are shifted by 1 and read in base 3: 27 + 9 + 3 + 1 = 40.
    EXPECT_EQ(SpectralIndex(SpectralBook(1), zero), 40);
    int escapes[2] = {16, 16};
    // Unsigned values 0 to 16 are read in base 17: 16 * 17 + 16 = 288.
    EXPECT_EQ(SpectralIndex(SpectralBook(11), escapes), 288);
    int pair[2] = {-4, 3};
    // Signed values -4 to 4 are shifted by 4 and read in base 9: (-4 + 4) * 9 + (3 + 4) = 7. This
    // also fixes the order, with the first value the more significant.
    EXPECT_EQ(SpectralIndex(SpectralBook(5), pair), 7);
}

TEST(AacBandTables, HaveTheStandardsBandCountsAndShapes)
{
    // Both arrays are indexed by sampling index, from 0 for 96000 Hz downwards in rate.
    const int longCounts[12] = {41, 41, 47, 49, 49, 51, 47, 47, 43, 43, 43, 40};
    const int shortCounts[12] = {12, 12, 12, 14, 14, 14, 15, 15, 15, 15, 15, 15};
    for (int sfi = 0; sfi < kSamplingIndexCount; ++sfi) {
        SCOPED_TRACE(sfi);
        for (auto [table, count, lines] : {std::tuple{LongBands(sfi), longCounts[sfi], 1024},
                                           std::tuple{ShortBands(sfi), shortCounts[sfi], 128}}) {
            // Stops the test on a mismatch, because count is used below to index offsets.
            ASSERT_EQ(table.count, count);
            EXPECT_EQ(table.offsets[0], 0);
            // A table holds count + 1 offsets; the last is the end of the final band and must
            // equal the transform's line count.
            EXPECT_EQ(table.offsets[count], lines);
            for (int b = 0; b < count; ++b) {
                EXPECT_LT(table.offsets[b], table.offsets[b + 1]);
                // Codewords carry two or four lines at once, so a band edge off a multiple of 4
                // could split a group.
                EXPECT_EQ(table.offsets[b] % 4, 0) << "band " << b;
                // Band widths never shrink as frequency rises.
                if (b > 0) {
                    EXPECT_GE(table.offsets[b + 1] - table.offsets[b], table.offsets[b] - table.offsets[b - 1])
                        << "band " << b;
                }
            }
        }
        // These limits are band numbers in the same tables, so one above the band count would
        // point past the last band.
        EXPECT_LE(TnsMaxBandsLong(sfi, Profile::LowComplexity), LongBands(sfi).count);
        EXPECT_LE(TnsMaxBandsShort(sfi, Profile::LowComplexity), ShortBands(sfi).count);
        EXPECT_LE(PredictorMaxBands(sfi), LongBands(sfi).count);
    }
    // An index just outside either end yields an empty table: the long case checks the pointer,
    // the short case the count.
    EXPECT_EQ(LongBands(12).offsets, nullptr);
    EXPECT_EQ(ShortBands(-1).count, 0);
}

TEST(AacSamplingRates, MapBothWays)
{
    EXPECT_EQ(SamplingRate(3), 48000u);
    EXPECT_EQ(SamplingRate(8), 16000u);
    EXPECT_EQ(SamplingRate(12), 0u);
    // The round trip can succeed only if no two indices share a rate.
    for (int i = 0; i < kSamplingIndexCount; ++i)
        EXPECT_EQ(SamplingIndexOf(SamplingRate(i)), i);
    // The lookup is exact: a rate near 44100 is not rounded to it.
    EXPECT_EQ(SamplingIndexOf(44000), -1);
}

TEST(AacWindows, MeetThePerfectReconstructionCondition)
{
    for (WindowShape shape : {kSineWindow, kKbdWindow}) {
        // Just the rising half is stored; the falling half is the same values read backwards.
        for (auto [w, half] : {std::pair{LongWindow(shape), kLongWindowHalf}, std::pair{ShortWindow(shape), kShortWindowHalf}}) {
            for (int i = 0; i < half; ++i) {
                // Squares appear because the window is applied twice, before the forward transform
                // and after the inverse one.
                EXPECT_NEAR(w[i] * w[i] + w[half - 1 - i] * w[half - 1 - i], 1.0, 1e-6);
                if (i > 0) {
                    EXPECT_GE(w[i], w[i - 1]);
                }
            }
        }
    }
    EXPECT_NEAR(LongWindow(kSineWindow)[0], std::sin(0.5 * std::numbers::pi / 2048), 1e-9);
    // The KBD window starts far lower than the sine window, and the short one (alpha 6) lower still.
    EXPECT_LT(LongWindow(kKbdWindow)[0], 1e-3);
    EXPECT_LT(ShortWindow(kKbdWindow)[0], 1e-3);
    // At index 10 the short sine window is sin(10.5 * pi / 256), about 0.13, so the two shapes are
    // well apart.
    EXPECT_LT(ShortWindow(kKbdWindow)[10], ShortWindow(kSineWindow)[10]);
}

double Basis(int n, int k, int length)
{
    // The phase shift that makes the aliasing of neighbouring blocks cancel; for length 256 it is
    // (128 + 1) / 2 = 64.5.
    const double n0 = (length / 2 + 1) / 2.0;
    return std::cos(2.0 * std::numbers::pi / length * (n + n0) * (k + 0.5));
}

TEST(AacMdct, MatchesTheDefiningSums)
{
    // The two lengths are those of short and long blocks. The reference sums are computed directly
    // in double, at a cost of n * n / 2 terms per direction.
    for (int n : {256, 2048}) {
        SCOPED_TRACE(n);
        Mdct mdct(n);
        std::vector<float> spectrum(n / 2), samples(n), out(n), coefs(n / 2);
        for (int k = 0; k < n / 2; ++k)
            spectrum[k] = static_cast<float>(std::sin(k * 0.37) * 1000.0 / (1 + k % 7));
        mdct.Inverse(spectrum.data(), out.data());
        double worst = 0;
        for (int i = 0; i < n; ++i) {
            double sum = 0;
            for (int k = 0; k < n / 2; ++k)
                sum += spectrum[k] * Basis(i, k, n);
            // The inverse carries the factor 2/n and the forward transform below the factor 2.
            // Changing one alone breaks the unit gain that the overlap-add test relies on.
            worst = std::max(worst, std::fabs(2.0 / n * sum - out[i]));
        }
        EXPECT_LT(worst, 1e-3);

        for (int i = 0; i < n; ++i)
            samples[i] = static_cast<float>(std::cos(i * 0.05) * 3000.0 + (i % 13) * 10.0);
        mdct.Forward(samples.data(), coefs.data());
        worst = 0;
        double peak = 0;
        for (int k = 0; k < n / 2; ++k) {
            double sum = 0;
            for (int i = 0; i < n; ++i)
                sum += samples[i] * Basis(i, k, n);
            worst = std::max(worst, std::fabs(2.0 * sum - coefs[k]));
            peak = std::max(peak, std::fabs(2.0 * sum));
        }
        // Relative to the peak, since forward coefficients grow with the block length and float
        // error grows with them.
        EXPECT_LT(worst, peak * 1e-5);
    }
}

TEST(AacMdct, WindowedOverlapAddReconstructsTheSignal)
{
    const int n = 256, half = n / 2;
    Mdct mdct(n);
    const float* w = ShortWindow(kKbdWindow);
    // Six halves give five blocks, starting at 0, 128, 256, 384 and 512, so rebuilt ends with 640
    // samples.
    std::vector<float> signal(half * 6);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = static_cast<float>(std::sin(i * 0.11) * 10000.0);
    std::vector<float> overlap(half, 0.0f), block(n), coefs(half), out(n), rebuilt;
    for (size_t start = 0; start + n <= signal.size(); start += half) {
        // The falling half mirrors the rising one: i = 128 takes w[127] and i = 255 takes w[0].
        for (int i = 0; i < n; ++i)
            block[i] = signal[start + i] * (i < half ? w[i] : w[n - 1 - i]);
        mdct.Forward(block.data(), coefs.data());
        mdct.Inverse(coefs.data(), out.data());
        // One inverse block alone still holds time aliasing; adding the windowed tail of the
        // previous block cancels it.
        for (int i = 0; i < half; ++i)
            rebuilt.push_back(overlap[i] + out[i] * w[i]);
        // Must follow the addition above, which still needs the previous block's tail.
        for (int i = 0; i < half; ++i)
            overlap[i] = out[half + i] * w[half - 1 - i];
    }
    // The first block overlaps with nothing; every later one equals the input.
    for (size_t i = half; i < rebuilt.size(); ++i)
        ASSERT_NEAR(rebuilt[i], signal[i], 0.05) << i;
}

}  // namespace
}  // namespace codecs::aac
