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

// Calls fn(book, run) for every section (maximal run of equal codebooks within a window group).
template <typename Fn>
void ForEachSection(const EncoderChannel& ch, Fn fn)
{
    for (int g = 0; g < ch.groupCount; ++g) {
        const int* books = ch.sectionBooks + g * ch.maxSfb;
        int b = 0;
        while (b < ch.maxSfb) {
            int run = 1;
            while (b + run < ch.maxSfb && books[b + run] == books[b])
                ++run;
            fn(books[b], run);
            b += run;
        }
    }
}

// Calls fn(difference) for every coded scale factor in transmission order: zero bands are
// skipped, intensity positions chain from 0, the others from global_gain.
template <typename Fn>
void ForEachScaleFactorDifference(const EncoderChannel& ch, Fn fn)
{
    int lastScale = ch.globalGain, lastPosition = 0;
    for (int b = 0; b < ch.bandCount; ++b) {
        const int book = ch.sectionBooks[b];
        if (book == kZeroBook)
            continue;
        if (book == kIntensityBook || book == kIntensityBook2) {
            fn(ch.scaleFactors[b] - lastPosition);
            lastPosition = ch.scaleFactors[b];
        } else {
            fn(ch.scaleFactors[b] - lastScale);
            lastScale = ch.scaleFactors[b];
        }
    }
}
// A difference outside the codebook counts as the longest codeword plus a penalty.
int ScaleFactorBits(const EncoderChannel& ch);

// Appends the band's spectral codewords.
void AppendBandCodewords(EncoderChannel& ch, const QuantisedLines& lines, int band);
void GenerateCodewords(EncoderChannel& ch, const QuantisedLines& lines);

// Sum of all codeword lengths.
int CodewordBits(const EncoderChannel& ch);

}  // namespace aacenc
