// Vectors of doubles for the filter banks' hot loops. Every lane computes exactly what the scalar
// expression computes (the build never fuses a multiply and an add), so a result does not depend on
// the vector width nor on which of the two forms below runs.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace mp3 {

// Two doubles: every x86-64 processor has the registers for them.
using Pair = double __attribute__((vector_size(16)));
// Four doubles: AVX registers, used only where HasAvx() says so.
using Quad = double __attribute__((vector_size(32)));
// Eight doubles: AVX-512 registers, used only where HasAvx512() says so.
using Octet = double __attribute__((vector_size(64)));

// Loads the lanes from p (any alignment). An output parameter: a function without AVX may not
// return a Quad by value.
template <class Vec>
[[gnu::always_inline]] inline void LoadLanes(const double* p, Vec* v)
{
    std::memcpy(v, p, sizeof *v);
}

// Stores the lanes at p (any alignment), one vector at a time: copying a whole array of vectors at
// once makes the compiler keep that array in memory, and the sums then go through the stack on
// every step.
template <class Vec>
[[gnu::always_inline]] inline void StoreLanes(const Vec& v, double* p)
{
    std::memcpy(p, &v, sizeof v);
}

// Whether the processor runs AVX, and AVX-512 (foundation), instructions (checked once).
inline bool HasAvx()
{
    static const bool avx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return avx;
}

inline bool HasAvx512()
{
    static const bool avx512 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0;
    }();
    return avx512;
}

// The widest of the vectors above that the processor runs, in lanes (2, 4 or 8), read once. The
// environment variable ORVELLA_MP3_LANES (2 or 4) narrows it, so that the benchmark can measure
// every path a machine may take; it never widens it.
inline int WidestLanes()
{
    static const int lanes = [] {
        const int widest = HasAvx512() ? 8 : HasAvx() ? 4 : 2;
        const char* forced = std::getenv("ORVELLA_MP3_LANES");
        const int asked = forced ? std::atoi(forced) : 0;
        return (asked == 2 || asked == 4 || asked == 8) ? std::min(widest, asked) : widest;
    }();
    return lanes;
}

}  // namespace mp3
