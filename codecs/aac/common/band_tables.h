// Scale-factor band tables of the standard, long (1024 lines) and short (128 lines) windows, for
// every sampling-frequency index, and the predictor's band limit.
#pragma once

#include <cstdint>

namespace codecs::aac {

constexpr int kMaxLongBands = 51;
constexpr int kMaxShortBands = 15;

struct BandTable {
    int count;                // number of scale-factor bands
    const uint16_t* offsets;  // count + 1 entries: first line of each band, then the window length
};

// Tables for a sampling-frequency index 0..11; an index outside that range gives {0, nullptr}.
BandTable LongBands(int samplingIndex);
BandTable ShortBands(int samplingIndex);

// Highest band + 1 that carries prediction flags (Main profile); 0 outside 0..11.
int PredictorMaxBands(int samplingIndex);

}  // namespace codecs::aac
