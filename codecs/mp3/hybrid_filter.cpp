#include "codecs/mp3/hybrid_filter.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "codecs/mp3/vector_lanes.h"

namespace mp3 {
namespace {

constexpr double kPi = std::numbers::pi;

// The first 9 outputs of each half determine the rest: out[17 - i] = -out[i] and
// out[53 - i] = out[i] for the 36-point transform (out[5 - i] = -out[i], out[17 - i] = out[i] for
// the 12-point one).
constexpr int kLongOutputs[18] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 18, 19, 20, 21, 22, 23, 24, 25, 26};
constexpr int kShortOutputs[6] = {0, 1, 2, 6, 7, 8};

constexpr int kColumns = HybridFilter::kLongColumns;

// The 18 distinct outputs of the 36-point transform: input by input, so that the sums advance
// together, each still in the order of the inputs.
template <class Vec>
[[gnu::always_inline]] inline void LongSums(const double in[18], const double (*cosines)[kColumns],
                                            double half[kColumns])
{
    constexpr int kLanes = sizeof(Vec) / sizeof(double);
    constexpr int kVectors = (18 + kLanes - 1) / kLanes;
    static_assert(kVectors * kLanes <= kColumns);
    Vec acc[kVectors] = {};
    for (int k = 0; k < 18; ++k)
        for (int v = 0; v < kVectors; ++v) {
            Vec c;
            LoadLanes(cosines[k] + kLanes * v, &c);
            acc[v] += in[k] * c;
        }
    for (int v = 0; v < kVectors; ++v)
        StoreLanes(acc[v], half + kLanes * v);
}

// The long transform is the filter bank's largest cost; wider vectors cut its instructions where
// the processor has them.
[[gnu::target("avx")]] void LongSumsAvx(const double in[18], const double (*cosines)[kColumns], double half[kColumns])
{
    LongSums<Quad>(in, cosines, half);
}

[[gnu::target("avx512f")]] void LongSumsAvx512(const double in[18], const double (*cosines)[kColumns],
                                              double half[kColumns])
{
    LongSums<Octet>(in, cosines, half);
}

}  // namespace

HybridFilter::HybridFilter()
{
    lanes_ = WidestLanes();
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
    for (int k = 0; k < 18; ++k)
        for (int o = 0; o < 18; ++o)
            longCos_[k][o] = std::cos(kPi / 72.0 * (2 * kLongOutputs[o] + 1 + 18) * (2 * k + 1));
    for (int k = 0; k < 6; ++k)
        for (int o = 0; o < 6; ++o)
            shortCos_[k][o] = std::cos(kPi / 24.0 * (2 * kShortOutputs[o] + 1 + 6) * (2 * k + 1));
}

void HybridFilter::InverseMdct(const double in[18], int blockType, double out[36]) const
{
    if (blockType != 2) {
        double half[kColumns];
        if (lanes_ == 8)
            LongSumsAvx512(in, longCos_, half);
        else if (lanes_ == 4)
            LongSumsAvx(in, longCos_, half);
        else
            LongSums<Pair>(in, longCos_, half);
        double raw[36];
        for (int i = 0; i < 9; ++i) {
            raw[i] = half[i];
            raw[17 - i] = -half[i];
            raw[18 + i] = half[9 + i];
            raw[35 - i] = half[9 + i];
        }
        const double* w = window_[blockType];
        for (int i = 0; i < 36; ++i)
            out[i] = raw[i] * w[i];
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
    for (int sb = 0; sb < kSubbands; ++sb) {
        double* lines = &xr[sb * kLinesPerSubband];
        int blockType = static_cast<int>(g.block_type);
        if (g.window_switching_flag && g.mixed_block_flag && sb < 2)
            blockType = 0;
        bool silent = true;
        for (int i = 0; i < kLinesPerSubband && silent; ++i)
            silent = lines[i] == 0.0;
        double out[36];
        if (silent) {
            for (double& v : out)
                v = 0.0;
        } else {
            InverseMdct(lines, blockType, out);
        }
        auto& memory = overlap[sb];
        for (int i = 0; i < kLinesPerSubband; ++i) {
            lines[i] = out[i] + memory[i];
            memory[i] = out[i + 18];
        }
        // Frequency inversion: odd samples of odd subbands change sign.
        if (sb & 1)
            for (int i = 1; i < kLinesPerSubband; i += 2)
                lines[i] = -lines[i];
    }
}

}  // namespace mp3
