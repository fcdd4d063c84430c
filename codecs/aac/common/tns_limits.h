// Temporal noise shaping limits of the standard: the highest band a filter may reach and the
// highest filter order, by window length and profile.
#pragma once

namespace codecs::aac {

enum class Profile { Main = 0, LowComplexity = 1, ScalableSamplingRate = 2 };

// Maximum TNS band for a sampling-frequency index 0..11 (0 outside that range).
int TnsMaxBandsLong(int samplingIndex, Profile profile);
int TnsMaxBandsShort(int samplingIndex, Profile profile);

int TnsMaxOrderLong(Profile profile);
constexpr int kTnsMaxOrderShort = 7;

}  // namespace codecs::aac
