// The magnitude spectrum of a stretch of 16-bit PCM, for tests that judge audio by its frequencies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace test_support {

// |X[k]| for k < n / 2 of the n samples pcm[first], pcm[first + stride], ... under a Hann window; n is a
// power of two (a radix-2 FFT).
std::vector<double> Spectrum(const std::vector<int16_t>& pcm, size_t first, size_t stride, size_t n);

}  // namespace test_support
