#include "codecs/mp3/polyphase_synthesis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace mp3 {
namespace {

// Fast DCT-II (X[m] = sum s[k] cos((2k + 1) m pi / 2n)) by even/odd splitting; the odd half is
// scaled by 1 / (2 cos((2k + 1) pi / 2n)) = c[(2k + 1) * 32 / n], kept per size in scale[level]
// (level 0 for n = 32, 1 for 16, ... 4 for 2) so that the loops read them in order.
template <int N>
[[gnu::always_inline]] inline void Dct(const double* in, double* out, const double (*scale)[16])
{
    if constexpr (N == 1) {
        out[0] = in[0];
    } else {
        constexpr int H = N / 2;
        constexpr int kLevel = N == 32 ? 0 : N == 16 ? 1 : N == 8 ? 2 : N == 4 ? 3 : 4;
        double even[H];
        double odd[H];
        for (int k = 0; k < H; ++k) {
            even[k] = in[k] + in[N - 1 - k];
            odd[k] = (in[k] - in[N - 1 - k]) * scale[kLevel][k];
        }
        double e[H];
        double o[H + 1];
        Dct<H>(even, e, scale);
        Dct<H>(odd, o, scale);
        o[H] = 0.0;
        for (int j = 0; j < H; ++j) {
            out[2 * j] = e[j];
            out[2 * j + 1] = o[j] + o[j + 1];
        }
    }
}

// Two doubles that the compiler keeps in one vector register; each lane is computed exactly as
// the scalar expression would be.
using Pair = double __attribute__((vector_size(16)));

inline Pair LoadPair(const double* p)
{
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

double MatrixingCoefficient(int i)
{
    const double exact = 1.0 / (2.0 * std::cos(i * std::numbers::pi / 64.0));
    return std::round(exact * 1e9) * 1e-9;
}

int16_t ToPcm16(double sum, int* clipped)
{
    const double scaled = sum * 32768.0;
    if (scaled >= 32767.5) {
        ++*clipped;
        return 32767;
    }
    if (scaled < -32768.5) {
        ++*clipped;
        return -32768;
    }
    // Halves away from zero: add a half of the value's sign and truncate (no branch on the sign,
    // which the processor could not predict).
    return static_cast<int16_t>(static_cast<int>(scaled + std::copysign(0.5, scaled)));
}

PolyphaseSynthesis::PolyphaseSynthesis()
{
    BuildSynthesisWindow(window_);
    for (int level = 0, n = 32; n >= 2; ++level, n /= 2)
        for (int k = 0; k < n / 2; ++k)
            scale_[level][k] = MatrixingCoefficient((2 * k + 1) * 32 / n);
}

void PolyphaseSynthesis::Matrix(const double s[32], double v[64]) const
{
    double x[32];
    Dct<32>(s, x, scale_);
    // V[i] = X[i + 16] for i < 16, 0 at 16, -X[48 - i] up to 47, -X[i - 48] from 48.
    for (int i = 0; i < 16; ++i)
        v[i] = x[i + 16];
    v[16] = 0.0;
    for (int i = 17; i < 48; ++i)
        v[i] = -x[48 - i];
    for (int i = 48; i < 64; ++i)
        v[i] = -x[i - 48];
}

int PolyphaseSynthesis::Synthesize(const GranuleLines& samples, SynthesisHistory& h, int16_t* pcm, int stride) const
{
    int clipped = 0;
    for (int slot = 0; slot < kLinesPerSubband; ++slot) {
        h.offset = (h.offset - 64) & (kSynthesisHistory - 1);
        double s[32];
        for (int sb = 0; sb < 32; ++sb)
            s[sb] = samples[sb * kLinesPerSubband + slot];
        double v[64];
        Matrix(s, v);
        // offset is a multiple of 64, so these 64 values do not wrap around the history.
        std::copy(v, v + 64, h.v.data() + h.offset);

        // Window: the 16 terms of output j are the rows i of D[j + 32 i] times a run of 32
        // consecutive V values that never wraps (each run starts at a multiple of 32), summed in
        // the order of i. Eight outputs at a time, two per vector register.
        const double* rows[16];
        for (int i = 0; i < 16; ++i)
            rows[i] = h.v.data() + ((h.offset + 32 * i + 64 * ((i + 1) / 2)) & (kSynthesisHistory - 1));
        double sum[32];
        for (int j0 = 0; j0 < 32; j0 += 8) {
            Pair acc[4] = {};
            for (int i = 0; i < 16; ++i) {
                const double* d = window_ + 32 * i + j0;
                const double* row = rows[i] + j0;
                for (int k = 0; k < 4; ++k)
                    acc[k] += LoadPair(d + 2 * k) * LoadPair(row + 2 * k);
            }
            std::memcpy(sum + j0, acc, sizeof acc);
        }
        int16_t* out = pcm + 32 * slot * stride;
        for (int j = 0; j < 32; ++j)
            out[j * stride] = ToPcm16(sum[j], &clipped);
    }
    return clipped;
}

}  // namespace mp3
