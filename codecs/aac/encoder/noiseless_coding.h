// Noiseless coding of a quantised channel: per-band codebook choice (greedy or merging sections),
// the exact section and scale-factor bit counts, and the spectral codewords for the writer.
#pragma once

#include "codecs/aac/encoder/encoder_types.h"

namespace aacenc {

// Quantised magnitudes q (0 .. 8191) and the lines whose sign is negative, in coding order.
struct QuantisedLines {
    int q[kFrameLines];
    bool negative[kFrameLines];
};

// Cost of a band under every codebook 0..11 (a large value for books that cannot code it).
constexpr int kNoCost = 1 << 20;
void BandCosts(const int* q, int lines, int peak, int* costs);

// Cheapest candidate of a band (lowest book among equal costs).
int CheapestBook(const int* costs, int peak, int* cost);

// Greedy sections; returns spectral + section + scale-factor bits, stores sideBits.
int GreedyCount(EncoderChannel& ch, const QuantisedLines& lines);
// Merging sections; returns the estimate of spectral + section bits plus scale-factor bits.
int MergingCount(EncoderChannel& ch, const QuantisedLines& lines);

int SectionDataBits(const EncoderChannel& ch);
// A difference outside the codebook counts as the longest codeword plus a penalty.
int ScaleFactorBits(const EncoderChannel& ch);

// Appends the band's spectral codewords.
void AppendBandCodewords(EncoderChannel& ch, const QuantisedLines& lines, int band);
void GenerateCodewords(EncoderChannel& ch, const QuantisedLines& lines);

// Sum of all codeword lengths.
int CodewordBits(const EncoderChannel& ch);

}  // namespace aacenc
