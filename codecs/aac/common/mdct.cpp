/*
 * Computes both transforms through one DCT-IV, which packs its M real values into N/4 complex
 * points, rotates them, runs the FFT and rotates again. The constructor fills the rotation,
 * twiddle and bit-reversal tables, which depend on n alone. Inverse unfolds the DCT-IV's output,
 * while Forward folds its input first. Calls share the scratch vectors, so one instance can serve
 * only one call at a time.
 */
#include "codecs/aac/common/mdct.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace codecs::aac {

Mdct::Mdct(int n)
    : n_(n), m_(n / 2), q_(n / 4),
      rotCos_(q_), rotSin_(q_), postCos_(q_), postSin_(q_), twCos_(q_ / 2), twSin_(q_ / 2),
      bitReverse_(q_), re_(q_), im_(q_), work_(m_)
{
    const double pi = std::numbers::pi;
    for (int j = 0; j < q_; ++j) {
        const double a = -pi * (4.0 * j + 1.0) / (4.0 * m_);
        rotCos_[j] = static_cast<float>(std::cos(a));
        rotSin_[j] = static_cast<float>(std::sin(a));
        const double b = -pi * j / m_;
        postCos_[j] = static_cast<float>(std::cos(b));
        postSin_[j] = static_cast<float>(std::sin(b));
    }
    for (int j = 0; j < q_ / 2; ++j) {
        const double c = -2.0 * pi * j / q_;
        twCos_[j] = static_cast<float>(std::cos(c));
        twSin_[j] = static_cast<float>(std::sin(c));
    }
    int bits = 0;
    // For n = 2048, q_ is 512 and bits ends at 9, so index 1 is mirrored to 256.
    while ((1 << bits) < q_)
        ++bits;
    for (int j = 0; j < q_; ++j) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            if (j & (1 << b))
                r |= 1 << (bits - 1 - b);
        bitReverse_[j] = r;
    }
}

// Iterative radix-2 decimation-in-time FFT, exp(-2 pi i jk / q), in place.
void Mdct::Fft(float* re, float* im) const
{
    for (int j = 0; j < q_; ++j) {
        const int r = bitReverse_[j];
        // Swapping only when r > j exchanges each pair once; a second swap would undo it.
        if (r > j) {
            std::swap(re[j], re[r]);
            std::swap(im[j], im[r]);
        }
    }
    // The first two stages need no multiplications.
    for (int j = 0; j + 1 < q_; j += 2) {
        const float ar = re[j], ai = im[j], br = re[j + 1], bi = im[j + 1];
        re[j] = ar + br;
        im[j] = ai + bi;
        re[j + 1] = ar - br;
        im[j + 1] = ai - bi;
    }
    // The twiddle table is made for the full size, so smaller stages stride through it: with q_ =
    // 512 and size 4, step is 128 and k = 1 takes exp(-i pi / 2).
    for (int size = 4; size <= q_; size <<= 1) {
        const int half = size / 2;
        const int step = q_ / size;
        for (int start = 0; start < q_; start += size) {
            for (int k = 0; k < half; ++k) {
                const float wr = twCos_[k * step], wi = twSin_[k * step];
                const int a = start + k, b = a + half;
                const float tr = re[b] * wr - im[b] * wi;
                const float ti = re[b] * wi + im[b] * wr;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
}

void Mdct::DctIv(float* data, float scale)
{
    float* re = re_.data();
    float* im = im_.data();
    for (int j = 0; j < q_; ++j) {
        // Real parts come from the even positions, imaginary parts from the odd ones counted back
        // from the end, so each input value is used once.
        const float xr = data[2 * j] * scale;
        const float xi = data[m_ - 1 - 2 * j] * scale;
        re[j] = xr * rotCos_[j] - xi * rotSin_[j];
        im[j] = xr * rotSin_[j] + xi * rotCos_[j];
    }
    Fft(re, im);
    for (int j = 0; j < q_; ++j) {
        const float yr = re[j] * postCos_[j] - im[j] * postSin_[j];
        const float yi = re[j] * postSin_[j] + im[j] * postCos_[j];
        data[2 * j] = yr;
        data[m_ - 1 - 2 * j] = -yi;
    }
}

void Mdct::Inverse(const float* spectrum, float* samples)
{
    float* u = work_.data();
    for (int k = 0; k < m_; ++k)
        u[k] = spectrum[k];
    DctIv(u, 2.0f / static_cast<float>(n_));
    // Unfold the DCT-IV output by its symmetries into the N samples of the IMDCT.
    const int h = m_ / 2;
    for (int i = 0; i < h; ++i)
        samples[i] = u[i + h];
    // For n_ = 2048, h is 512: samples 512 to 1535 take u[1023] down to u[0], negated.
    for (int i = h; i < 3 * h; ++i)
        samples[i] = -u[3 * h - 1 - i];
    for (int i = 3 * h; i < n_; ++i)
        samples[i] = -u[i - 3 * h];
}

void Mdct::Forward(const float* samples, float* spectrum)
{
    // Fold the N samples into the M inputs of a DCT-IV (the transpose of Inverse's unfolding).
    const int h = m_ / 2;
    // samples and spectrum must not overlap: the second loop still reads the first quarter of
    // samples after this one has written to spectrum.
    for (int p = 0; p < h; ++p)
        spectrum[p] = -samples[3 * h - 1 - p] - samples[3 * h + p];
    for (int p = h; p < m_; ++p)
        spectrum[p] = samples[p - h] - samples[3 * h - 1 - p];
    DctIv(spectrum, 2.0f);
}

}  // namespace codecs::aac
