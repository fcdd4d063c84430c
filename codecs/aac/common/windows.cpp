/*
 * Generates the rising halves of the sine and Kaiser-Bessel-derived windows in double precision
 * and keeps four of them in one static object. The first call of LongWindow or ShortWindow builds
 * all four; later calls only return pointers into it.
 */
#include "codecs/aac/common/windows.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace codecs::aac {

namespace {

// Zeroth-order modified Bessel function of the first kind, by its power series.
double BesselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 100; ++k) {
        // Each term follows from the previous one: the k-th is q^k / (k!)^2.
        term *= q / (double(k) * k);
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

struct WindowTables {
    float longSine[kLongWindowHalf];
    float longKbd[kLongWindowHalf];
    float shortSine[kShortWindowHalf];
    float shortKbd[kShortWindowHalf];

    WindowTables()
    {
        MakeSineWindow(longSine, 2 * kLongWindowHalf);
        MakeKbdWindow(longKbd, 2 * kLongWindowHalf, 4.0);
        MakeSineWindow(shortSine, 2 * kShortWindowHalf);
        MakeKbdWindow(shortKbd, 2 * kShortWindowHalf, 6.0);
    }
};

const WindowTables& Tables()
{
    static const WindowTables tables;
    return tables;
}

}  // namespace

void MakeSineWindow(float* out, int n)
{
    for (int i = 0; i < n / 2; ++i)
        out[i] = static_cast<float>(std::sin((i + 0.5) * std::numbers::pi / n));
}

void MakeKbdWindow(float* out, int n, double alpha)
{
    // w[i] = sqrt(sum_{j<=i} K(j) / sum_{j<=n/2} K(j)), K the Kaiser kernel over n/2 + 1 points.
    const int half = n / 2;
    std::vector<double> cumulative(static_cast<size_t>(half) + 1);
    double sum = 0.0;
    const double quarter = n / 4.0;
    for (int j = 0; j <= half; ++j) {
        const double r = (j - quarter) / quarter;
        // The argument falls to 0 at both ends, and max keeps rounding from putting a negative
        // value under the root.
        sum += BesselI0(std::numbers::pi * alpha * std::sqrt(std::max(0.0, 1.0 - r * r)));
        cumulative[j] = sum;
    }
    // The kernel is symmetric, so the squares of out[i] and out[half - 1 - i] add up to 1, which
    // overlapping windows need to rebuild the signal.
    for (int i = 0; i < half; ++i)
        out[i] = static_cast<float>(std::sqrt(cumulative[i] / sum));
}

const float* LongWindow(WindowShape shape)
{
    return shape == kKbdWindow ? Tables().longKbd : Tables().longSine;
}

const float* ShortWindow(WindowShape shape)
{
    return shape == kKbdWindow ? Tables().shortKbd : Tables().shortSine;
}

}  // namespace codecs::aac
