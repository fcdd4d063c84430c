// The unit of work of the sound effects: one channel of 1024 samples in double precision, and the
// clamp that keeps every effect's output inside the 16-bit range.
#pragma once

#include <array>
#include <cstddef>

namespace codecs {

inline constexpr size_t kEffectBlockLength = 1024;
using EffectBlock = std::array<double, kEffectBlockLength>;

inline constexpr double kPcm16Max = 32767.0;
inline constexpr double kPcm16Min = -32768.0;

inline double ClampToPcm16(double v)
{
    if (v > kPcm16Max)
        return kPcm16Max;
    if (v < kPcm16Min)
        return kPcm16Min;
    return v;
}

}  // namespace codecs
