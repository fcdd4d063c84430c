// The standard's Huffman codebooks: spectral books 1 to 11 and the scale-factor book. Each book
// lists, per codeword index, the codeword (right-aligned) and its length in bits; the index of a
// tuple follows the standard's formula (see SpectralIndex).
#pragma once

#include <cstdint>

namespace codecs::aac {

constexpr int kFirstSpectralBook = 1;
constexpr int kLastSpectralBook = 11;
constexpr int kEscapeBook = 11;
constexpr int kNoiseBook = 13;
constexpr int kIntensityBook2 = 14;  // INTENSITY_HCB2: out of phase
constexpr int kIntensityBook = 15;   // INTENSITY_HCB: in phase
constexpr int kEscapeValue = 16;     // magnitude that announces an escape sequence in book 11

struct SpectralCodebook {
    int dimension;       // values per codeword: 4 (books 1-4) or 2 (books 5-11)
    int largestValue;    // largest absolute value (16 stands for the escape in book 11)
    bool isSigned;       // signed books carry the signs in the codeword; unsigned ones add sign bits
    int size;            // number of codewords
    int maxLength;       // longest codeword in bits
    const uint32_t* codes;
    const uint8_t* lengths;
};

// Book 1..11; anything else is a programming error and returns book 1.
const SpectralCodebook& SpectralBook(int book);

// Codeword index of a tuple: signed values for the signed books, magnitudes (at most
// largestValue) for the unsigned ones.
int SpectralIndex(const SpectralCodebook& book, const int* values);

// The tuple of a codeword index, in the same form as SpectralIndex takes.
void SpectralValues(const SpectralCodebook& book, int index, int* values);

// Scale-factor codebook: index = difference + 60, 121 codewords, at most 19 bits.
constexpr int kScalefactorCodebookSize = 121;
constexpr int kScalefactorDifferenceOffset = 60;
constexpr int kScalefactorMaxLength = 19;
extern const uint32_t kScalefactorCodes[kScalefactorCodebookSize];
extern const uint8_t kScalefactorLengths[kScalefactorCodebookSize];

}  // namespace codecs::aac
