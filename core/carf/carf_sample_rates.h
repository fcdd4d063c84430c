// Sampling rates by their index in the audio format attribute.
#pragma once

#include <cstdint>

namespace carf {

constexpr uint32_t kSampleRates[] = {48000, 44100, 32000, 24000, 22050, 16000};

}  // namespace carf
