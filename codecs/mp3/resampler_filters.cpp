/*
 * Designs both filter sets as sinc functions under a Kaiser window. Stage 1 scales a low pass at
 * the chosen cut-off and normalises its two phases separately; stage 2 samples one fixed kernel at
 * 33 fractional offsets.
 */
#include "codecs/mp3/resampler_filters.h"

#include <cmath>
#include <numbers>

namespace mp3 {
namespace {

double Sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    const double a = std::numbers::pi * x;
    return std::sin(a) / a;
}

double BesselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    // Power series of I0: term k is the previous one times (x / 2k)², so no factorial is formed.
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// Kaiser window over [-halfWidth, halfWidth].
double Kaiser(double x, double halfWidth, double beta)
{
    // Returning at the edges also keeps the square root's argument positive.
    const double u = x / halfWidth;
    if (u <= -1.0 || u >= 1.0)
        return 0.0;
    return BesselI0(beta * std::sqrt(1.0 - u * u)) / BesselI0(beta);
}

constexpr double kStage1Beta = 7.0;     // about 70 dB of side-lobe rejection
constexpr double kStage2HalfWidth = 4.2;
constexpr double kStage2Beta = 9.4;
constexpr double kStage2Gain = 0.99986;

}  // namespace

double Stage1Cutoff(Stage1Filter filter)
{
    switch (filter) {
    case Stage1Filter::kA: return 2.0 / 9.0;
    case Stage1Filter::kB: return 5.0 / 32.0;
    case Stage1Filter::kC: return 5.0 / 36.0;
    case Stage1Filter::kD: return 0.2;
    }
    return 0.2;
}

void BuildStage1Filter(Stage1Filter filter, float taps[kStage1Taps])
{
    const double fc = Stage1Cutoff(filter);
    double h[kStage1Taps];
    double phaseSum[2] = {0.0, 0.0};
    for (int n = 0; n < kStage1Taps; ++n) {
        const double x = n - 32;
        // Half-width 33 keeps tap 0, at x = -32, above the window's zero.
        h[n] = 4.0 * fc * Sinc(2.0 * fc * x) * Kaiser(x, 33.0, kStage1Beta);
        phaseSum[n & 1] += h[n];
    }
    // Even and odd taps serve alternate output samples, so unequal sums would ripple a constant
    // input.
    for (int n = 0; n < kStage1Taps; ++n)
        taps[n] = static_cast<float>(h[n] / phaseSum[n & 1]);
}

void BuildStage2Table(float table[kStage2Phases][kStage2Taps])
{
    for (int p = 0; p < kStage2Phases; ++p)
        for (int t = 0; t < kStage2Taps; ++t) {
            // Row 0 has whole-number x, so practically only tap 4 (x = 0) counts; in row 32 it is
            // tap 3. x stays within -4..4, inside the half-width 4.2.
            const double x = t - 4 + p / 32.0;
            table[p][t] = static_cast<float>(kStage2Gain * Sinc(x) * Kaiser(x, kStage2HalfWidth, kStage2Beta));
        }
}

}  // namespace mp3
