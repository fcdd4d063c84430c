// Per-channel records of the AAC decoder: the side information of one individual channel stream
// and the buffers of one channel slot.
#pragma once

#include <cstdint>

#include "codecs/aac/common/band_tables.h"

namespace codecs::aac {

enum WindowSequence : uint8_t {
    kOnlyLongSequence = 0,
    kLongStartSequence = 1,
    kEightShortSequence = 2,
    kLongStopSequence = 3,
};

constexpr int kFrameLength = 1024;
constexpr int kShortLength = 128;
constexpr int kMaxWindows = 8;
constexpr int kMaxBandsPerWindow = 64;  // max_sfb is a 6-bit field
constexpr int kMaxTnsFilters = 3;
constexpr int kMaxTnsCoefficients = 32;
constexpr int kMaxPulses = 4;

// The standard's ics_info with the band layout it selects.
struct WindowInfo {
    uint8_t windowSequence = kOnlyLongSequence;
    uint8_t windowShape = 0;
    int maxSfb = 0;
    int numWindows = 1;
    int numGroups = 1;
    uint8_t groupLength[kMaxWindows] = {1};
    bool predictorDataPresent = false;
    BandTable bands{0, nullptr};  // per window: long (1024 lines) or short (128 lines)
    int windowLength = kFrameLength;
};

struct TnsFilter {
    int length = 0;
    int order = 0;
    bool downward = false;
    int8_t coef[kMaxTnsCoefficients] = {};
};

struct TnsWindow {
    int filterCount = 0;
    int coefResolution = 3;
    TnsFilter filters[kMaxTnsFilters];
};

struct PulseData {
    int count = 0;
    int startBand = 0;
    uint8_t offset[kMaxPulses] = {};
    uint8_t amplitude[kMaxPulses] = {};
};

struct ChannelSlot {
    // Channel map fields.
    bool present = false;
    bool pair = false;
    bool left = false;
    int partner = -1;
    int tag = -1;

    // Side information of the current frame.
    bool commonWindow = false;
    WindowInfo info;
    int globalGain = 0;
    uint8_t bandBook[kMaxWindows][kMaxBandsPerWindow] = {};   // per group and band
    int16_t scalefactor[kMaxWindows][kMaxBandsPerWindow] = {};  // gain, or intensity position
    uint8_t msUsed[kMaxWindows][kMaxBandsPerWindow] = {};
    bool pulsePresent = false;
    PulseData pulse;
    bool tnsPresent = false;
    TnsWindow tns[kMaxWindows];

    // Signal buffers.
    int32_t quantized[kFrameLength] = {};
    float coef[kFrameLength] = {};
    float output[kFrameLength] = {};
    float overlap[kFrameLength] = {};
    uint8_t previousShape = 0;
};

// Visits the coefficients of every band below max_sfb in bitstream order: group by group, band
// by band, and within a band window by window of the group. fn(group, band, first line, end line)
// answers false to stop; the visit then answers false.
template <typename Fn>
bool ForEachBandWindow(const WindowInfo& info, Fn fn)
{
    const uint16_t* offsets = info.bands.offsets;
    int firstWindow = 0;
    for (int g = 0; g < info.numGroups; ++g) {
        for (int b = 0; b < info.maxSfb; ++b) {
            for (int w = 0; w < info.groupLength[g]; ++w) {
                const int base = (firstWindow + w) * info.windowLength;
                if (!fn(g, b, base + offsets[b], base + offsets[b + 1]))
                    return false;
            }
        }
        firstWindow += info.groupLength[g];
    }
    return true;
}

}  // namespace codecs::aac
