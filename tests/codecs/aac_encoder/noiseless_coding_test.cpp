// Codebook choice, section and scale-factor counts, and the spectral codewords.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "codecs/aac/common/huffman_codebooks.h"
#include "codecs/aac/encoder/noiseless_coding.h"

namespace aacenc {
namespace {

// A long channel of `bands` bands of four lines each, all lines zero.
struct Fixture {
    std::unique_ptr<EncoderChannel> ch = std::make_unique<EncoderChannel>();
    std::unique_ptr<QuantisedLines> q = std::make_unique<QuantisedLines>();
    explicit Fixture(int bands, int width = 4, int sequence = kOnlyLong)
    {
        ch->windowSequence = sequence;
        ch->maxSfb = ch->bandCount = bands;
        ch->groupCount = 1;
        // Runs one past the last band, because the final offset marks the end of that band.
        for (int b = 0; b <= bands; ++b)
            ch->bandOffsets[b] = b * width;
        for (int b = 0; b < bands; ++b) {
            ch->sectionBooks[b] = kZeroBook;
            // Equal scale factors make each difference zero unless a test changes them.
            ch->scaleFactors[b] = 100;
            // Points at the first line of the band; Set does not move it, so a test places its
            // peak there or assigns this itself.
            ch->peakLine[b] = b * width;
        }
        *q = QuantisedLines{};
    }
    void Set(int line, int value)
    {
        // Magnitude and sign are kept apart, as the cost functions take magnitudes: -3 is stored
        // as 3 with negative set.
        q->q[line] = value < 0 ? -value : value;
        q->negative[line] = value < 0;
    }
};

TEST(BandCost, CandidatesFollowThePeak)
{
    struct Case {
        int peak;
        int first;
    };
    // The largest magnitudes of the book pairs are 1, 2, 4, 7 and 12, and book 11 takes the rest
    // through escapes. A peak of 3 therefore starts at book 5. Book 0 must be ruled out as well,
    // since a band with a nonzero line cannot be a zero band.
    for (Case c : {Case{1, 1}, Case{2, 3}, Case{3, 5}, Case{4, 5}, Case{7, 7}, Case{12, 9}, Case{15, 11}, Case{40, 11}}) {
        int lines[4] = {c.peak, 0, 0, 0};
        int costs[12];
        BandCosts(lines, 4, c.peak, costs);
        for (int b = 0; b < 12; ++b)
            EXPECT_EQ(costs[b] < kNoCost, b >= c.first) << "peak " << c.peak << " book " << b;
    }
}

TEST(BandCost, EscapesCostTwiceTheirExponentLessThree)
{
    const codecs::aac::SpectralCodebook& book = codecs::aac::SpectralBook(11);
    // Book 11 codes pairs of values 0 to 16, hence the row width of 17; 16 announces an escape.
    // Only nonzero lines carry a sign bit, so the pair (m, 0) has one.
    const int base = book.lengths[17 * 16 + 0] + 1;  // escape index with one sign bit
    int costs[12];
    // The exponent is the position of the top bit: 31 has 4 and costs 2 * 4 - 3 = 5 bits, 32 has 5
    // and costs 7, and 8191 has 12 and costs 21.
    for (auto [m, escape] : {std::pair{16, 5}, std::pair{31, 5}, std::pair{32, 7}, std::pair{8191, 21}}) {
        int lines[2] = {m, 0};
        BandCosts(lines, 2, m, costs);
        EXPECT_EQ(costs[11], base + escape) << m;
    }
}

TEST(Sections, ZeroBandsFormOneSectionWithoutCodewords)
{
    Fixture f(10);
    const int bits = GreedyCount(*f.ch, *f.q);
    for (int b = 0; b < 10; ++b)
        EXPECT_EQ(f.ch->sectionBooks[b], kZeroBook);
    EXPECT_EQ(SectionDataBits(*f.ch), 4 + 5);
    // The 9 header bits are the whole cost, as zero bands carry neither scale factors nor lines.
    EXPECT_EQ(bits, 9);
    GenerateCodewords(*f.ch, *f.q);
    EXPECT_EQ(f.ch->codewordCount, 0);
}

TEST(Sections, ExactLengthsOfLongAndShortRuns)
{
    Fixture longOne(49);
    for (int b = 0; b < 49; ++b)
        longOne.ch->sectionBooks[b] = 1;
    // Long blocks use 5-bit length fields in which 31 means that another follows. 49 is sent as 31
    // + 18, so the section takes 4 + 5 + 5 bits.
    EXPECT_EQ(SectionDataBits(*longOne.ch), 14);
    Fixture shortOne(14, 4, kEightShort);
    for (int b = 0; b < 14; ++b)
        shortOne.ch->sectionBooks[b] = 1;
    // Short blocks use 3-bit fields with 7 as the continuing value. 14 becomes 7 + 7 + 0, the
    // closing 0 being required, so the section takes 4 + 3 * 3 bits.
    EXPECT_EQ(SectionDataBits(*shortOne.ch), 13);
}

TEST(Sections, GreedyContinuesASectionWhenThatSavesAHeader)
{
    Fixture f(2);
    // Band 0 needs a pair book (peak 4); band 1 (peak 1) is cheapest in a quad book, but
    // continuing band 0's book costs less once the 9-bit section header is saved.
    f.Set(0, 4);
    f.Set(1, -3);
    f.Set(4, 1);
    int first[12], second[12], cost, own;
    BandCosts(f.q->q, 4, 4, first);
    const int previous = CheapestBook(first, 4, &cost);
    BandCosts(f.q->q + 4, 4, 1, second);
    const int alone = CheapestBook(second, 1, &own);
    // These two conditions prove that the lines really pose the choice. If both bands preferred
    // the same book, the checks at the end would pass without testing the continuation.
    ASSERT_NE(alone, previous);
    ASSERT_LT(second[previous] - 9, own);
    GreedyCount(*f.ch, *f.q);
    EXPECT_EQ(f.ch->sectionBooks[0], previous);
    EXPECT_EQ(f.ch->sectionBooks[1], previous);
}

TEST(Sections, MergingNeverCostsMoreThanTheCheapestBooksAlone)
{
    Fixture f(20);
    // Five lines in a row take the values -2, 0, 2, -1, 1. Any four of them include a 2 or a -2,
    // so each band has a peak of 2 and none is a zero band.
    for (int i = 0; i < 80; ++i)
        f.Set(i, (i * 7) % 5 - 2);
    for (int b = 0; b < 20; ++b)
        f.ch->peakLine[b] = 4 * b;
    const int merged = MergingCount(*f.ch, *f.q);
    // Each band alone in its cheapest book, one section each, is the merge's starting point.
    int alone = 0;
    for (int b = 0; b < 20; ++b) {
        int costs[12], c;
        int peak = 0;
        for (int i = 4 * b; i < 4 * b + 4; ++i)
            peak = std::max(peak, f.q->q[i]);
        BandCosts(f.q->q + 4 * b, 4, peak, costs);
        CheapestBook(costs, peak, &c);
        alone += c;
    }
    // The 20 * 9 bits are one 4 + 5 bit header per band. Scale factors are added because the
    // merged count includes them.
    EXPECT_LE(merged, alone + 20 * 9 + ScaleFactorBits(*f.ch));
    // The count's side bits are exact.
    EXPECT_EQ(f.ch->sideBits, SectionDataBits(*f.ch) + ScaleFactorBits(*f.ch));
}

TEST(ScaleFactors, FirstCodedBandMatchesGlobalGainAndIntensityHasItsOwnChain)
{
    Fixture f(4);
    f.Set(4, 1);   // band 1 coded; band 0 is a zero band
    f.Set(12, 2);  // band 3 coded
    f.ch->peakLine[1] = 4;
    f.ch->peakLine[3] = 12;
    f.ch->scaleFactors[1] = 120;
    f.ch->scaleFactors[3] = 125;
    f.ch->sectionBooks[2] = kIntensityBook;
    f.ch->scaleFactors[2] = -3;  // intensity position
    // Has to run before ScaleFactorBits, since it chooses the books and sets the global gain that
    // the differences start from.
    GreedyCount(*f.ch, *f.q);
    EXPECT_EQ(f.ch->globalGain, 120);
    EXPECT_EQ(f.ch->sectionBooks[2], kIntensityBook);
    // The table is indexed by difference plus 60. Band 1 equals the global gain, so it is 0; the
    // intensity position counts from 0 and gives -3; band 3 follows band 1, skipping the intensity
    // band, with 125 - 120 = 5.
    const int expected = codecs::aac::kScalefactorLengths[60] + codecs::aac::kScalefactorLengths[60 - 3] +
                         codecs::aac::kScalefactorLengths[60 + 5];
    EXPECT_EQ(ScaleFactorBits(*f.ch), expected);
    GenerateCodewords(*f.ch, *f.q);
    int coded = 0;
    for (int i = 0; i < f.ch->codewordCount; ++i)
        coded += f.ch->codewordLengths[i];
    EXPECT_GT(coded, 0);
}

TEST(Codewords, EscapeSequencesFollowThePairCodeword)
{
    Fixture f(1, 2);
    f.Set(0, 8191);
    f.Set(1, -16);
    f.ch->sectionBooks[0] = 11;
    AppendBandCodewords(*f.ch, *f.q, 0);
    ASSERT_EQ(f.ch->codewordCount, 3);
    const codecs::aac::SpectralCodebook& book = codecs::aac::SpectralBook(11);
    EXPECT_EQ(f.ch->codewordLengths[0], book.lengths[17 * 16 + 16] + 2);
    EXPECT_EQ(f.ch->codewordValues[0] & 3u, 1u);  // signs: +, -
    EXPECT_EQ(f.ch->codewordLengths[1], 21);
    // The top bit of 8191 is at position 12. The escape is 12 - 4 = 8 ones, a zero, then the 12
    // bits below the top one (4095): 21 bits in all.
    EXPECT_EQ(f.ch->codewordValues[1], (0xFFu << 13) | 0u << 12 | (8191u & 0xFFF));
    EXPECT_EQ(f.ch->codewordLengths[2], 5);
    // 16 has exponent 4, so there are no leading ones: the separating zero and four zero bits
    // remain.
    EXPECT_EQ(f.ch->codewordValues[2], 0u);
}

TEST(Codewords, SignedBooksUseTheStandardIndex)
{
    Fixture f(1, 4);
    const int values[4] = {1, -1, 0, 1};
    for (int i = 0; i < 4; ++i)
        f.Set(i, values[i]);
    f.ch->sectionBooks[0] = 1;
    AppendBandCodewords(*f.ch, *f.q, 0);
    const codecs::aac::SpectralCodebook& book = codecs::aac::SpectralBook(1);
    // Signs are part of the index here: 1, -1, 0, 1 gives 27 * 2 + 9 * 0 + 3 * 1 + 2 = 59. The
    // length must thus equal the table entry, with no sign bits added for the three nonzero lines.
    const int index = codecs::aac::SpectralIndex(book, values);
    ASSERT_EQ(f.ch->codewordCount, 1);
    EXPECT_EQ(f.ch->codewordValues[0], book.codes[index]);
    EXPECT_EQ(f.ch->codewordLengths[0], book.lengths[index]);
}

}  // namespace
}  // namespace aacenc
