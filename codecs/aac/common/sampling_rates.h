// The standard's sampling-frequency indices 0 to 11 (96000 down to 8000 Hz).
#pragma once

#include <cstdint>

namespace codecs::aac {

constexpr int kSamplingIndexCount = 12;

// Rate in Hz of a sampling-frequency index; 0 for an index outside 0..11.
uint32_t SamplingRate(int samplingIndex);

// Index of an exact rate; -1 when the rate has none.
int SamplingIndexOf(uint32_t rate);

}  // namespace codecs::aac
