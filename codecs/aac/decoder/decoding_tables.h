// Look-up tables of noiseless decoding and inverse quantisation, built once per process and
// read-only afterwards.
#pragma once

#include <cstdint>

#include "codecs/aac/common/huffman_codebooks.h"
#include "codecs/aac/common/huffman_decode_table.h"

namespace codecs::aac {

constexpr int kMaxQuantizedValue = 8191;  // the largest value an escape sequence can carry
constexpr int kScalefactorCount = 256;

struct DecodingTables {
    HuffmanDecodeTable spectral[kLastSpectralBook + 1];
    HuffmanDecodeTable scalefactor;
    // The tuple of every codeword index: signed values or magnitudes, as the book codes them.
    int8_t tuples[kLastSpectralBook + 1][289][4];
    // |q|^(4/3) for q in 0..8191.
    float power43[kMaxQuantizedValue + 1];
    // 2^(0.25 (s - 100)) for scale factors s in 0..255.
    float gain[kScalefactorCount];
};

const DecodingTables& SharedDecodingTables();

}  // namespace codecs::aac
