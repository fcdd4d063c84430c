// Signals, block runners and amplitude measurement shared by the effect tests, and straightforward
// whole-signal forms of each effect's difference equations to compare the block-wise classes with.
#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "codecs/effects/effect_block.h"
#include "codecs/effects/equalizer_tables.h"

namespace effects_test {

using Signal = std::vector<double>;
using codecs::EffectBlock;
using codecs::kEffectBlockLength;

inline Signal Noise(size_t length, double amplitude, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-amplitude, amplitude);
    Signal s(length);
    for (double& v : s)
        v = std::round(value(random));
    return s;
}

inline Signal Sine(size_t length, double amplitude, double omega)
{
    Signal s(length);
    for (size_t n = 0; n < length; ++n)
        s[n] = amplitude * std::sin(omega * static_cast<double>(n));
    return s;
}

inline Signal Impulse(size_t length, double amplitude)
{
    Signal s(length, 0.0);
    s[0] = amplitude;
    return s;
}

// Runs an in-place block effect over a signal whose length is a multiple of the block length.
inline Signal InBlocks(const Signal& x, const std::function<void(EffectBlock&)>& apply)
{
    Signal y(x.size());
    EffectBlock block;
    for (size_t start = 0; start + kEffectBlockLength <= x.size(); start += kEffectBlockLength) {
        std::copy(x.begin() + start, x.begin() + start + kEffectBlockLength, block.begin());
        apply(block);
        std::copy(block.begin(), block.end(), y.begin() + start);
    }
    return y;
}

// Splits interleaved stereo 16-bit audio into whole blocks of two channels, runs `apply` on them and
// writes them back truncated toward zero, as the rate converter does around each effect.
inline void InStereoBlocks(std::vector<int16_t>& pcm,
                           const std::function<void(EffectBlock& left, EffectBlock& right)>& apply)
{
    EffectBlock left, right;
    size_t frames = pcm.size() / 2;
    for (size_t f0 = 0; f0 + kEffectBlockLength <= frames; f0 += kEffectBlockLength) {
        for (size_t n = 0; n < kEffectBlockLength; ++n) {
            left[n] = pcm[2 * (f0 + n)];
            right[n] = pcm[2 * (f0 + n) + 1];
        }
        apply(left, right);
        for (size_t n = 0; n < kEffectBlockLength; ++n) {
            pcm[2 * (f0 + n)] = static_cast<int16_t>(std::trunc(left[n]));
            pcm[2 * (f0 + n) + 1] = static_cast<int16_t>(std::trunc(right[n]));
        }
    }
}

inline double Clamp16(double v)
{
    return v > 32767.0 ? 32767.0 : (v < -32768.0 ? -32768.0 : v);
}

// Amplitude of the sinusoid of angular frequency omega that best fits y[start..end) (least squares on
// a sine and a cosine, exact for a pure tone whatever the window length).
inline double SineAmplitude(const Signal& y, size_t start, size_t end, double omega)
{
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t n = start; n < end; ++n) {
        double s = std::sin(omega * static_cast<double>(n));
        double c = std::cos(omega * static_cast<double>(n));
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += y[n] * s;
        yc += y[n] * c;
    }
    double det = ss * cc - sc * sc;
    double a = (ys * cc - yc * sc) / det;
    double b = (yc * ss - ys * sc) / det;
    return std::hypot(a, b);
}

// First-order section y[n] = p u[n] + q u[n-1] + r y[n-1] over a whole signal.
inline Signal FirstOrderSection(const Signal& u, double p, double q, double r)
{
    Signal y(u.size());
    for (size_t n = 0; n < u.size(); ++n) {
        double u1 = n > 0 ? u[n - 1] : 0.0;
        double y1 = n > 0 ? y[n - 1] : 0.0;
        y[n] = p * u[n] + q * u1 + r * y1;
    }
    return y;
}

// Magnitude of the equaliser at angular frequency omega for ten gain indices:
// 0.1 + 0.2 * sum of g_k * H_k(e^{i omega}), H_k(z) = 2 alpha (1 - z^-2) / (1 - 2 gamma z^-1 + 2 beta z^-2).
inline double EqualizerMagnitude(const std::array<int, 10>& gainIndex, double omega)
{
    std::complex<double> z1 = std::polar(1.0, -omega), z2 = z1 * z1;
    std::complex<double> h = 0.1;
    for (size_t k = 0; k < gainIndex.size(); ++k) {
        const auto& c = codecs::kEqualizerBands[k];
        h += 0.2 * codecs::kEqualizerGains[gainIndex[k]] * 2.0 * c.alpha * (1.0 - z2) /
             (1.0 - 2.0 * c.gamma * z1 + 2.0 * c.beta * z2);
    }
    return std::abs(h);
}

}  // namespace effects_test
