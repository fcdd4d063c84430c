#include "codecs/mp3/hybrid_filter.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <numbers>


namespace mp3 {
namespace {

constexpr double kPi = std::numbers::pi;

// The first 9 outputs of the 12-point transform's halves determine the rest: out[5 - i] = -out[i]
// and out[17 - i] = out[i].
constexpr int kShortOutputs[6] = {0, 1, 2, 6, 7, 8};

}  // namespace

HybridFilter::HybridFilter()
{
    for (int i = 0; i < 36; ++i)
        window_[0][i] = std::sin(kPi / 36.0 * (i + 0.5));
    for (int i = 0; i < 36; ++i) {
        double start;
        if (i < 18)
            start = std::sin(kPi / 36.0 * (i + 0.5));
        else if (i < 24)
            start = 1.0;
        else if (i < 30)
            start = std::sin(kPi / 12.0 * (i - 18 + 0.5));
        else
            start = 0.0;
        window_[1][i] = start;
        double stop;
        if (i < 6)
            stop = 0.0;
        else if (i < 12)
            stop = std::sin(kPi / 12.0 * (i - 6 + 0.5));
        else if (i < 18)
            stop = 1.0;
        else
            stop = std::sin(kPi / 36.0 * (i + 0.5));
        window_[3][i] = stop;
        window_[2][i] = i < 12 ? std::sin(kPi / 12.0 * (i + 0.5)) : 0.0;
    }
    for (int m = 0; m < 9; ++m)
        for (int n = 0; n < 5; ++n)
            dct9Cos_[m][n][0] = dct9Cos_[m][n][1] = std::cos(kPi / 18.0 * (2 * n + 1) * m);
    for (int n = 0; n < 9; ++n) {
        oddScale_[n][0] = 1.0;
        oddScale_[n][1] = 1.0 / (2.0 * std::cos(kPi / 36.0 * (2 * n + 1)));
    }
    // The factors take y[n] from the sums, windowed, with the sign of the output it lands in.
    for (int type : {0, 1, 3}) {
        const double* w = window_[type];
        for (int n = 0; n < 9; ++n) {
            const int j = 8 - n;
            const double fromDifference = 1.0 / (2.0 * std::cos(kPi / 72.0 * (2 * (9 + j) + 1)));  // y[9 + j]
            const double fromSum = -1.0 / (2.0 * std::cos(kPi / 72.0 * (2 * n + 1)));             // -y[n]
            longFactors_[type][n][0] = fromDifference * w[j];
            longFactors_[type][n][1] = fromSum * w[18 + j];
            longFactors_[type][n][2] = -fromDifference * w[17 - j];
            longFactors_[type][n][3] = fromSum * w[35 - j];
        }
    }
    for (int k = 0; k < 6; ++k)
        for (int o = 0; o < 6; ++o)
            shortCos_[k][o] = std::cos(kPi / 24.0 * (2 * kShortOutputs[o] + 1 + 6) * (2 * k + 1));
}

// The long transform of in, windowed: emit(j, first, second) for j = 0..8 with first holding
// outputs j and 18 + j, second outputs 17 - j and 35 - j.
//
// The 36-point transform's outputs are those of an 18-point DCT-IV, y[n] = sum X[k] cos((2n + 1)
// (2k + 1) pi / 72): out[i] = y[i + 9] for i < 9 (then out[17 - i] = -out[i]) and out[18 + j] =
// -y[8 - j] (then out[35 - j] = out[18 + j]). With Z[k] = X[k] + X[k - 1],
// 2 cos((2n + 1) pi / 72) y[n] = sum Z[k] cos((2n + 1) k pi / 36), whose even and odd k give,
// for n < 9, y[n] from E[n] + O[n] and y[17 - n] from E[n] - O[n], where
//   E[n] = sum Z[2m] cos((2n + 1) m pi / 18),  O[n] = sum Z[2m + 1] cos((2n + 1) (2m + 1) pi / 36).
// The same step once more, with U[m] = Z[2m + 1] + Z[2m - 1], gives 2 cos((2n + 1) pi / 36) O[n] =
// sum U[m] cos((2n + 1) m pi / 18): E and O are two 9-point DCT-IIIs, side by side in the lanes.
// A DCT-III's output 8 - n is its even terms' sum minus its odd terms', output n their sum, so
// 41 products give what 324 gave in the direct form.
template <class Emit>
void HybridFilter::LongTransform(const double in[18], int blockType, Emit emit) const
{
    double z[18];
    z[0] = in[0];
    for (int k = 1; k < 18; ++k)
        z[k] = in[k] + in[k - 1];
    double zu[18];  // Z[2m], U[m]
    zu[0] = z[0];
    zu[1] = z[1];
    for (int m = 1; m < 9; ++m) {
        zu[2 * m] = z[2 * m];
        zu[2 * m + 1] = z[2 * m + 1] + z[2 * m - 1];
    }
    __m128d x[9];
    for (int m = 0; m < 9; ++m)
        x[m] = _mm_loadu_pd(zu + 2 * m);
    __m128d sums[9];  // E[n], O[n] unscaled
    for (int n = 0; n < 5; ++n) {
        __m128d even = _mm_mul_pd(x[0], _mm_loadu_pd(dct9Cos_[0][n]));
        for (int m = 2; m < 9; m += 2)
            even = _mm_add_pd(even, _mm_mul_pd(x[m], _mm_loadu_pd(dct9Cos_[m][n])));
        if (n == 4) {
            sums[4] = even;  // cos(m pi / 2) is 0 for every odd m
            break;
        }
        __m128d odd = _mm_mul_pd(x[1], _mm_loadu_pd(dct9Cos_[1][n]));
        for (int m = 3; m < 9; m += 2)
            odd = _mm_add_pd(odd, _mm_mul_pd(x[m], _mm_loadu_pd(dct9Cos_[m][n])));
        sums[n] = _mm_add_pd(even, odd);
        sums[8 - n] = _mm_sub_pd(even, odd);
    }
    const __m128d negateLow = _mm_set_pd(0.0, -0.0);
    for (int n = 0; n < 9; ++n) {
        const __m128d eo = _mm_mul_pd(sums[n], _mm_loadu_pd(oddScale_[n]));  // E[n], O[n]
        const __m128d both = _mm_add_pd(eo, _mm_xor_pd(_mm_shuffle_pd(eo, eo, 1), negateLow));
        const double* f = longFactors_[blockType][n];
        emit(8 - n, _mm_mul_pd(both, _mm_loadu_pd(f)), _mm_mul_pd(both, _mm_loadu_pd(f + 2)));
    }
}

void HybridFilter::InverseMdct(const double in[18], int blockType, double out[36]) const
{
    if (blockType != 2) {
        LongTransform(in, blockType, [out](int j, __m128d first, __m128d second) {
            _mm_storel_pd(out + j, first);
            _mm_storeh_pd(out + 18 + j, first);
            _mm_storel_pd(out + 17 - j, second);
            _mm_storeh_pd(out + 35 - j, second);
        });
        return;
    }
    for (int i = 0; i < 36; ++i)
        out[i] = 0.0;
    for (int win = 0; win < 3; ++win) {
        double x[6];
        for (int k = 0; k < 6; ++k)
            x[k] = in[3 * k + win];
        double half[6] = {};
        for (int k = 0; k < 6; ++k)
            for (int o = 0; o < 6; ++o)
                half[o] += x[k] * shortCos_[k][o];
        double raw[12];
        for (int i = 0; i < 3; ++i) {
            raw[i] = half[i];
            raw[5 - i] = -half[i];
            raw[6 + i] = half[3 + i];
            raw[11 - i] = half[3 + i];
        }
        for (int i = 0; i < 12; ++i)
            out[6 + 6 * win + i] += raw[i] * window_[2][i];
    }
}

void HybridFilter::Transform(const GranuleChannelInfo& g, GranuleLines& xr, OverlapMemory& overlap) const
{
    const __m128d zero = _mm_setzero_pd();
    for (int sb = 0; sb < kSubbands; ++sb) {
        double* lines = &xr[sb * kLinesPerSubband];
        int blockType = static_cast<int>(g.block_type);
        if (g.window_switching_flag && g.mixed_block_flag && sb < 2)
            blockType = 0;
        // Whether any line is not zero, without a branch per line.
        __m128d nonzero = zero;
        for (int i = 0; i < kLinesPerSubband; i += 2)
            nonzero = _mm_or_pd(nonzero, _mm_cmpneq_pd(_mm_loadu_pd(lines + i), zero));
        auto& memory = overlap[sb];
        if (_mm_movemask_pd(nonzero) == 0) {
            for (int i = 0; i < kLinesPerSubband; ++i) {
                lines[i] = 0.0 + memory[i];
                memory[i] = 0.0;
            }
        } else if (blockType != 2) {
            // The outputs go straight into the overlap-add, element by element as they were made
            // (reading them back as pairs would wait for the separate stores to complete).
            double* m = memory.data();
            LongTransform(lines, blockType, [lines, m](int j, __m128d first, __m128d second) {
                const __m128d previous = _mm_loadh_pd(_mm_load_sd(m + j), m + 17 - j);
                const __m128d sum = _mm_add_pd(_mm_unpacklo_pd(first, second), previous);
                _mm_storel_pd(lines + j, sum);
                _mm_storeh_pd(lines + 17 - j, sum);
                const __m128d next = _mm_unpackhi_pd(first, second);
                _mm_storel_pd(m + j, next);
                _mm_storeh_pd(m + 17 - j, next);
            });
        } else {
            double out[36];
            InverseMdct(lines, blockType, out);
            for (int i = 0; i < kLinesPerSubband; ++i) {
                lines[i] = out[i] + memory[i];
                memory[i] = out[i + 18];
            }
        }
        // Frequency inversion: odd samples of odd subbands change sign.
        if (sb & 1)
            for (int i = 1; i < kLinesPerSubband; i += 2)
                lines[i] = -lines[i];
    }
}

}  // namespace mp3
