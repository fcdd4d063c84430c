#include "codecs/mp3/polyphase_synthesis.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "codecs/mp3/vector_lanes.h"

namespace mp3 {
namespace {

// Fast DCT-II (X[m] = sum s[k] cos((2k + 1) m pi / 2n)) by even/odd splitting; the odd half is
// scaled by 1 / (2 cos((2k + 1) pi / 2n)) = c[(2k + 1) * 32 / n], kept per size in scale[level]
// (level 0 for n = 32, 1 for 16, ... 4 for 2) so that the loops read them in order.
// T is double or a vector of doubles (one time slot per lane: each lane computes exactly what the
// scalar form computes).
template <int N, class T>
[[gnu::always_inline]] inline void Dct(const T* in, T* out, const double (*scale)[16])
{
    if constexpr (N == 1) {
        out[0] = in[0];
    } else {
        constexpr int H = N / 2;
        constexpr int kLevel = N == 32 ? 0 : N == 16 ? 1 : N == 8 ? 2 : N == 4 ? 3 : 4;
        T even[H];
        T odd[H];
        for (int k = 0; k < H; ++k) {
            even[k] = in[k] + in[N - 1 - k];
            odd[k] = (in[k] - in[N - 1 - k]) * scale[kLevel][k];
        }
        T e[H];
        T o[H + 1];
        Dct<H>(even, e, scale);
        Dct<H>(odd, o, scale);
        o[H] = T{};
        for (int j = 0; j < H; ++j) {
            out[2 * j] = e[j];
            out[2 * j + 1] = o[j] + o[j + 1];
        }
    }
}

// The matrixing of as many consecutive time slots as Vec has lanes, from the subband samples of the
// first (samples[sb * 18] is S[sb]): x[m * lanes + lane] is X[m] of slot `lane`.
template <class Vec>
[[gnu::always_inline]] inline void MatrixSlots(const double* samples, const double (*scale)[16], double* x)
{
    Vec s[32];
    for (int sb = 0; sb < 32; ++sb)
        LoadLanes(samples + sb * kLinesPerSubband, &s[sb]);
    Vec out[32];
    Dct<32>(s, out, scale);
    constexpr int kLanes = sizeof(Vec) / sizeof(double);
    for (int m = 0; m < 32; ++m)
        StoreLanes(out[m], x + kLanes * m);
}

[[gnu::target("avx")]] void MatrixSlotsAvx(const double* samples, const double (*scale)[16], double* x)
{
    MatrixSlots<Quad>(samples, scale, x);
}

[[gnu::target("avx512f")]] void MatrixSlotsAvx512(const double* samples, const double (*scale)[16], double* x)
{
    MatrixSlots<Octet>(samples, scale, x);
}

// The window sums of kSlots time slots: sum[s][j] = D[j] x rows[s][0][j] + D[j + 32] x
// rows[s][1][j] + ..., in the order of the rows, with up to eight vector registers of outputs at a
// time: with fewer, each step waits for the previous addition into the same register. Each load
// of the window serves every slot. Every lane computes exactly what the scalar expression computes
// (no fused multiply-add), whatever the width of the vector and the number of slots.
template <class Vec, int kSlots>
[[gnu::always_inline]] inline void WindowSums(const double* window, const double* const rows[][16], double sum[][32])
{
    constexpr int kLanes = sizeof(Vec) / sizeof(double);
    constexpr int kAccumulators = 32 / kLanes < 8 / kSlots ? 32 / kLanes : 8 / kSlots;
    for (int j0 = 0; j0 < 32; j0 += kAccumulators * kLanes) {
        Vec acc[kSlots][kAccumulators] = {};
        for (int i = 0; i < 16; ++i) {
            const double* d = window + 32 * i + j0;
            for (int k = 0; k < kAccumulators; ++k) {
                Vec dv;
                LoadLanes(d + kLanes * k, &dv);
                for (int s = 0; s < kSlots; ++s) {
                    Vec rv;
                    LoadLanes(rows[s][i] + j0 + kLanes * k, &rv);
                    acc[s][k] += dv * rv;
                }
            }
        }
        for (int s = 0; s < kSlots; ++s)
            for (int k = 0; k < kAccumulators; ++k)
                StoreLanes(acc[s][k], sum[s] + j0 + kLanes * k);
    }
}

// The windowing takes most of the synthesis time. Two slots at a time: SSE2 registers spend as
// much time loading the window as multiplying, so sharing its loads pays; the wider registers
// gain nothing from it and take one slot at a time.
void WindowSumsSse2(const double* window, const double* const rows[][16], double sum[][32])
{
    WindowSums<Pair, 2>(window, rows, sum);
}

[[gnu::target("avx")]] void WindowSumsAvx(const double* window, const double* const rows[][16], double sum[][32])
{
    WindowSums<Quad, 1>(window, rows, sum);
    WindowSums<Quad, 1>(window, rows + 1, sum + 1);
}

[[gnu::target("avx512f")]] void WindowSumsAvx512(const double* window, const double* const rows[][16],
                                                double sum[][32])
{
    WindowSums<Octet, 1>(window, rows, sum);
    WindowSums<Octet, 1>(window, rows + 1, sum + 1);
}

// ToPcm16 on the 32 sums of a time slot, two at a time; returns the clipped count.
int ConvertToPcm(const double sum[32], int16_t* out, int stride)
{
    const __m128d scale = _mm_set1_pd(32768.0);
    const __m128d top = _mm_set1_pd(32767.0);
    const __m128d bottom = _mm_set1_pd(-32768.0);
    const __m128d clipHigh = _mm_set1_pd(32767.5);
    const __m128d clipLow = _mm_set1_pd(-32768.5);
    const __m128d signBit = _mm_set1_pd(-0.0);
    const __m128d half = _mm_set1_pd(0.5);
    __m128i clipped = _mm_setzero_si128();
    alignas(16) int32_t samples[32];
    for (int j = 0; j < 32; j += 2) {
        const __m128d scaled = _mm_mul_pd(_mm_loadu_pd(sum + j), scale);
        // A true comparison is all ones, that is -1 in a 64-bit lane.
        const __m128d outside = _mm_or_pd(_mm_cmpge_pd(scaled, clipHigh), _mm_cmple_pd(scaled, clipLow));
        clipped = _mm_sub_epi64(clipped, _mm_castpd_si128(outside));
        __m128d rounded = _mm_add_pd(scaled, _mm_or_pd(_mm_and_pd(scaled, signBit), half));
        rounded = _mm_max_pd(_mm_min_pd(rounded, top), bottom);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(samples + j), _mm_cvttpd_epi32(rounded));
    }
    for (int j = 0; j < 32; ++j)
        out[j * stride] = static_cast<int16_t>(samples[j]);
    alignas(16) int64_t counts[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(counts), clipped);
    return static_cast<int>(counts[0] + counts[1]);
}

}  // namespace

double MatrixingCoefficient(int i)
{
    const double exact = 1.0 / (2.0 * std::cos(i * std::numbers::pi / 64.0));
    return std::round(exact * 1e9) * 1e-9;
}

PolyphaseSynthesis::PolyphaseSynthesis()
{
    BuildSynthesisWindow(window_);
    lanes_ = WidestLanes();
    for (int level = 0, n = 32; n >= 2; ++level, n /= 2)
        for (int k = 0; k < n / 2; ++k)
            scale_[level][k] = MatrixingCoefficient((2 * k + 1) * 32 / n);
}

namespace {

// V[i] = X[i + 16] for i < 16, 0 at 16, -X[48 - i] up to 47, -X[i - 48] from 48; X[m] is
// x[m * lanes + lane] (lanes 1 for plain doubles, 2, 4 or 8 for vectors).
void ExpandToV(const double* x, int lanes, int lane, double* v)
{
    for (int i = 0; i < 16; ++i)
        v[i] = x[(i + 16) * lanes + lane];
    v[16] = 0.0;
    for (int i = 17; i < 48; ++i)
        v[i] = -x[(48 - i) * lanes + lane];
    for (int i = 48; i < 64; ++i)
        v[i] = -x[(i - 48) * lanes + lane];
}

// ExpandToV for every slot of a group (lanes 2, 4 or 8), two slots at a time: slot `lane` to
// v[lane]. Each X[m] is read once and lands in one or two places of each V.
void ExpandSlotsToV(const double* x, int lanes, double* const v[8])
{
    const __m128d signBit = _mm_set1_pd(-0.0);
    for (int lane = 0; lane < lanes; lane += 2) {
        double* a = v[lane];
        double* b = v[lane + 1];
        const auto put = [a, b](int i, __m128d pair) {
            _mm_storel_pd(a + i, pair);
            _mm_storeh_pd(b + i, pair);
        };
        put(48, _mm_xor_pd(_mm_loadu_pd(x + lane), signBit));
        for (int m = 1; m < 16; ++m) {
            const __m128d negated = _mm_xor_pd(_mm_loadu_pd(x + m * lanes + lane), signBit);
            put(48 - m, negated);
            put(48 + m, negated);
        }
        const __m128d middle = _mm_loadu_pd(x + 16 * lanes + lane);
        put(0, middle);
        put(32, _mm_xor_pd(middle, signBit));
        put(16, _mm_setzero_pd());
        for (int m = 17; m < 32; ++m) {
            const __m128d pair = _mm_loadu_pd(x + m * lanes + lane);
            put(m - 16, pair);
            put(48 - m, _mm_xor_pd(pair, signBit));
        }
    }
}

}  // namespace

void PolyphaseSynthesis::Matrix(const double s[32], double v[64]) const
{
    double x[32];
    Dct<32>(s, x, scale_);
    ExpandToV(x, 1, 0, v);
}

namespace {

// The rows of a slot whose V starts at `offset`: the 16 terms of output j are the rows i of
// D[j + 32 i] times a run of 32 consecutive V values that never wraps (each run starts at a
// multiple of 32), summed in the order of i.
void WindowRows(const SynthesisHistory& h, int offset, const double* rows[16])
{
    for (int i = 0; i < 16; ++i)
        rows[i] = h.v.data() + ((offset + 32 * i + 64 * ((i + 1) / 2)) & (kSynthesisHistory - 1));
}

}  // namespace

// The window sums of `count` (even) consecutive time slots whose V start at offsets[...], written
// out as 16-bit samples, 32 per slot.
int PolyphaseSynthesis::Window(const SynthesisHistory& h, const int* offsets, int count, int16_t* out,
                               int stride) const
{
    int clipped = 0;
    for (int slot = 0; slot < count; slot += 2) {
        const double* rows[2][16];
        WindowRows(h, offsets[slot], rows[0]);
        WindowRows(h, offsets[slot + 1], rows[1]);
        alignas(64) double sum[2][32];
        if (lanes_ == 8)
            WindowSumsAvx512(window_, rows, sum);
        else if (lanes_ == 4)
            WindowSumsAvx(window_, rows, sum);
        else
            WindowSumsSse2(window_, rows, sum);
        for (int k = 0; k < 2; ++k)
            clipped += ConvertToPcm(sum[k], out + 32 * (slot + k) * stride, stride);
    }
    return clipped;
}

int PolyphaseSynthesis::Synthesize(const GranuleLines& samples, SynthesisHistory& h, int16_t* pcm, int stride) const
{
    static_assert(kLinesPerSubband == 18);
    int clipped = 0;
    // Consecutive time slots have their subband samples next to each other, so one vector holds
    // S[k] of two, four or eight slots and one transform serves them all: slots 0..15 as many
    // at a time as the processor's vectors hold, the rest two at a time.
    int slot = 0;
    while (slot < kLinesPerSubband) {
        alignas(64) double x[32 * 8];
        int count = 2;
        if (lanes_ == 8 && slot + 8 <= kLinesPerSubband) {
            MatrixSlotsAvx512(&samples[slot], scale_, x);
            count = 8;
        } else if (lanes_ == 4 && slot + 4 <= kLinesPerSubband) {
            MatrixSlotsAvx(&samples[slot], scale_, x);
            count = 4;
        } else {
            MatrixSlots<Pair>(&samples[slot], scale_, x);
        }
        // Every slot's V first: the history holds more than the 16 V vectors one slot reads, so
        // the later slots' V do not overwrite what the earlier ones still read. Offsets are
        // multiples of 64, so no V wraps around the history.
        int offsets[8];
        double* v[8];
        for (int lane = 0; lane < count; ++lane) {
            h.offset = (h.offset - 64) & (kSynthesisHistory - 1);
            offsets[lane] = h.offset;
            v[lane] = h.v.data() + h.offset;
        }
        ExpandSlotsToV(x, count, v);
        clipped += Window(h, offsets, count, pcm + 32 * slot * stride, stride);
        slot += count;
    }
    return clipped;
}

}  // namespace mp3
