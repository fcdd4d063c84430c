#include "codecs/aac/common/band_tables.h"

#include <cstddef>

namespace codecs::aac {

namespace {

// Long windows. 96 and 88.2 kHz share one table, as do 48 and 44.1, 24 and 22.05, and 16, 12 and
// 11.025 kHz.
constexpr uint16_t kLong96[] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,  48,  52,
                                56,  64,  72,  80,  88,  96,  108, 120, 132, 144, 156, 172, 188, 212,
                                240, 276, 320, 384, 448, 512, 576, 640, 704, 768, 832, 896, 960, 1024};
constexpr uint16_t kLong64[] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,
                                48,  52,  56,  64,  72,  80,  88,  100, 112, 124, 140, 156,
                                172, 192, 216, 240, 268, 304, 344, 384, 424, 464, 504, 544,
                                584, 624, 664, 704, 744, 784, 824, 864, 904, 944, 984, 1024};
constexpr uint16_t kLong48[] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  48,  56,
                                64,  72,  80,  88,  96,  108, 120, 132, 144, 160, 176, 196, 216,
                                240, 264, 292, 320, 352, 384, 416, 448, 480, 512, 544, 576, 608,
                                640, 672, 704, 736, 768, 800, 832, 864, 896, 928, 1024};
constexpr uint16_t kLong32[] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  48,  56,
                                64,  72,  80,  88,  96,  108, 120, 132, 144, 160, 176, 196, 216,
                                240, 264, 292, 320, 352, 384, 416, 448, 480, 512, 544, 576, 608,
                                640, 672, 704, 736, 768, 800, 832, 864, 896, 928, 960, 992, 1024};
constexpr uint16_t kLong24[] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,
                                52,  60,  68,  76,  84,  92,  100, 108, 116, 124, 136, 148,
                                160, 172, 188, 204, 220, 240, 260, 284, 308, 336, 364, 396,
                                432, 468, 508, 552, 600, 652, 704, 768, 832, 896, 960, 1024};
constexpr uint16_t kLong16[] = {0,   8,   16,  24,  32,  40,  48,  56,  64,  72,  80,
                                88,  100, 112, 124, 136, 148, 160, 172, 184, 196, 212,
                                228, 244, 260, 280, 300, 320, 344, 368, 396, 424, 456,
                                492, 532, 572, 616, 664, 716, 772, 832, 896, 960, 1024};
constexpr uint16_t kLong8[] = {0,   12,  24,  36,  48,  60,  72,  84,  96,  108, 120, 132, 144, 156,
                               172, 188, 204, 220, 236, 252, 268, 288, 308, 328, 348, 372, 396, 420,
                               448, 476, 508, 544, 580, 620, 664, 712, 764, 820, 880, 944, 1024};

// Short windows.
constexpr uint16_t kShort96[] = {0, 4, 8, 12, 16, 20, 24, 32, 40, 48, 64, 92, 128};
constexpr uint16_t kShort48[] = {0, 4, 8, 12, 16, 20, 28, 36, 44, 56, 68, 80, 96, 112, 128};
constexpr uint16_t kShort24[] = {0, 4, 8, 12, 16, 20, 24, 28, 36, 44, 52, 64, 76, 92, 108, 128};
constexpr uint16_t kShort16[] = {0, 4, 8, 12, 16, 20, 24, 28, 32, 40, 48, 60, 72, 88, 108, 128};
constexpr uint16_t kShort8[] = {0, 4, 8, 12, 16, 20, 24, 28, 36, 44, 52, 60, 72, 88, 108, 128};

template <size_t N>
constexpr BandTable Table(const uint16_t (&offsets)[N])
{
    return BandTable{static_cast<int>(N) - 1, offsets};
}

constexpr BandTable kLong[] = {Table(kLong96), Table(kLong96), Table(kLong64), Table(kLong48),
                               Table(kLong48), Table(kLong32), Table(kLong24), Table(kLong24),
                               Table(kLong16), Table(kLong16), Table(kLong16), Table(kLong8)};
constexpr BandTable kShort[] = {Table(kShort96), Table(kShort96), Table(kShort96), Table(kShort48),
                                Table(kShort48), Table(kShort48), Table(kShort24), Table(kShort24),
                                Table(kShort16), Table(kShort16), Table(kShort16), Table(kShort8)};

constexpr uint8_t kPredictorMaxBands[] = {33, 33, 38, 40, 40, 40, 41, 41, 37, 37, 37, 34};

}  // namespace

BandTable LongBands(int samplingIndex)
{
    if (samplingIndex < 0 || samplingIndex >= 12)
        return BandTable{0, nullptr};
    return kLong[samplingIndex];
}

BandTable ShortBands(int samplingIndex)
{
    if (samplingIndex < 0 || samplingIndex >= 12)
        return BandTable{0, nullptr};
    return kShort[samplingIndex];
}

int PredictorMaxBands(int samplingIndex)
{
    if (samplingIndex < 0 || samplingIndex >= 12)
        return 0;
    return kPredictorMaxBands[samplingIndex];
}

}  // namespace codecs::aac
