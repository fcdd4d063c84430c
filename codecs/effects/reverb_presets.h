// Delays of the reverb presets, in milliseconds: three combs and the all-pass of each channel.
#pragma once

#include <array>

namespace codecs {

struct ReverbPresetDelays {
    std::array<double, 3> combMs;
    double allPassMs;
};

inline constexpr std::array<ReverbPresetDelays, 11> kReverbPresets = {{
    {{15.0, 18.0, 21.0}, 2.0},
    {{18.0, 21.8, 25.0}, 2.6},
    {{21.0, 25.6, 29.0}, 3.2},
    {{24.0, 29.4, 34.0}, 3.8},
    {{27.0, 33.2, 38.0}, 4.2},
    {{29.7, 37.1, 41.1}, 5.0},
    {{34.0, 41.0, 46.0}, 6.5},
    {{38.0, 45.0, 51.0}, 8.0},
    {{42.0, 49.5, 56.0}, 9.5},
    {{46.0, 56.0, 66.0}, 12.0},
    {{47.0, 57.0, 69.0}, 13.0},
}};

}  // namespace codecs
