// Temporal noise shaping: the all-pole filters that a channel's TNS data lays over its spectrum.
#pragma once

#include "codecs/aac/common/tns_limits.h"
#include "codecs/aac/decoder/channel_state.h"

namespace codecs::aac {

// Runs every TNS filter of every window of the slot over its coefficients in place.
void ApplyTemporalNoiseShaping(int samplingIndex, Profile profile, ChannelSlot* slot);

// The LPC coefficients a[0..order] (a[0] = 1) of quantised reflection coefficients.
void TnsDecodeCoefficients(const int8_t* coef, int order, int coefResolution, float* lpc);

}  // namespace codecs::aac
