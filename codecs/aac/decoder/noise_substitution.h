// Perceptual noise substitution: bands coded with the noise codebook carry no spectral data, only
// a noise energy in place of their scale factor; the decoder fills them with random values scaled
// to that energy.
#pragma once

#include <cstdint>

#include "codecs/aac/decoder/channel_state.h"

namespace codecs::aac {

// Noise energies start at global_gain - 90; a band's noise has the energy 2^(energy / 2), i.e.
// the amplitude scale 2^(energy / 4) in the units where a scale factor sf scales by 2^((sf - 100) / 4).
constexpr int kNoiseEnergyOffset = 90;
constexpr int kMinNoiseEnergy = -100;
constexpr int kMaxNoiseEnergy = 155;

// A linear congruential generator: one multiply-add per value, as the standard suggests.
class NoiseGenerator {
public:
    float Next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(state_));
    }

private:
    static constexpr uint32_t kSeed = 0x3c6ef372u;
    uint32_t state_ = kSeed;
};

// Fills the noise bands of slot, each window of a band with its own random vector of the band's
// energy. When `correlated` is the left channel of the slot's pair, bands that are noise in both
// channels and flagged for M/S take the left channel's vector, scaled to this channel's energy.
void SubstituteNoise(ChannelSlot* slot, const ChannelSlot* correlated, NoiseGenerator& noise);

// True when a band is noise coded in either channel of a pair; M/S leaves such bands alone.
bool IsNoiseBand(const ChannelSlot& slot, int group, int band);

}  // namespace codecs::aac
