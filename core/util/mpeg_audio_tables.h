// Bit rates (kbit/s, by bit-rate index) and sampling rates (Hz, by sampling index) of MPEG audio frame
// headers: ISO/IEC 11172-3 for ID 1, the lower sampling frequencies of ISO/IEC 13818-3 for ID 0.
// Indices 0 (free format) and 15 (forbidden) count as 0.
#pragma once

#include <cstdint>

namespace zov::mpeg_audio {

// [layer I, II, III][bit-rate index]
constexpr int32_t kMpeg1BitRates[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
};

constexpr int32_t kLsfBitRates[3][16] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};

// Sampling index 3 is reserved.
constexpr int32_t kMpeg1SamplingRates[3] = {44100, 48000, 32000};
constexpr int32_t kLsfSamplingRates[3] = {22050, 24000, 16000};

}  // namespace zov::mpeg_audio
