// Requantisation of the Huffman-decoded values with global gain, subblock gains and scale factors.
#pragma once

#include "codecs/mp3/layer3_tables.h"
#include "codecs/mp3/layer3_types.h"

namespace mp3 {

// |q|^(4/3) for q = 0 .. kPow43Size - 1 and 2^(-i/2) for i = 0 .. 63, built once per process.
constexpr int kPow43Size = 8220;
double Pow43(int magnitude);
double PowHalf(int i);

// Turns the first `count` values of q into frequency lines xr (the rest are zero).
void Requantize(const QuantisedLines& q, int count, const GranuleChannelInfo& g, const ScaleFactors& sf,
                const ScaleFactorBands& bands, GranuleLines& xr);

}  // namespace mp3
