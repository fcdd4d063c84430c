/*
 * Windows the chosen samples and transforms them in place: a bit-reversal reorder, then
 * butterflies over blocks of doubling length. Only the lower half is returned, since real input
 * mirrors it in the upper.
 */
#include "tests/support/spectrum.h"

#include <cmath>
#include <complex>
#include <utility>

namespace test_support {

std::vector<double> Spectrum(const std::vector<int16_t>& pcm, size_t first, size_t stride, size_t n)
{
    std::vector<std::complex<double>> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = pcm[first + i * stride] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n)));
    // j is i with its bits reversed: for n = 8, i = 1, 2, 3 give j = 4, 2, 6. Swapping only when i
    // < j keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                const auto a = x[i + k];
                const auto b = x[i + k + len / 2] * wk;
                x[i + k] = a + b;
                x[i + k + len / 2] = a - b;
            }
        }
    }
    std::vector<double> magnitude(n / 2);
    for (size_t i = 0; i < n / 2; ++i)
        magnitude[i] = std::abs(x[i]);
    return magnitude;
}

}  // namespace test_support
