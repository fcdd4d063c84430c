/*
 * Fills noise bands with pseudo-random values brought to the energy held in the scalefactor array,
 * or with a rescaled copy of the left band. For the copy, the left slot must have been through
 * SubstituteNoise first. A copied band draws nothing from the generator.
 */
#include "codecs/aac/decoder/noise_substitution.h"

#include <cmath>

#include "codecs/aac/common/huffman_codebooks.h"

namespace codecs::aac {

namespace {

float NoiseScale(int energy) { return std::exp2(0.25f * static_cast<float>(energy)); }

}  // namespace

bool IsNoiseBand(const ChannelSlot& slot, int group, int band) { return slot.bandBook[group][band] == kNoiseBook; }

void SubstituteNoise(ChannelSlot* slot, const ChannelSlot* correlated, NoiseGenerator& noise)
{
    ForEachBandWindow(slot->info, [&](int g, int b, int lo, int hi) {
        if (!IsNoiseBand(*slot, g, b))
            return true;
        const float scale = NoiseScale(slot->scalefactor[g][b]);
        if (correlated && correlated->msUsed[g][b] && IsNoiseBand(*correlated, g, b)) {
            // The left vector already has the left energy: rescale it.
            const float ratio = scale / NoiseScale(correlated->scalefactor[g][b]);
            for (int k = lo; k < hi; ++k)
                slot->coef[k] = correlated->coef[k] * ratio;
            return true;
        }
        double energy = 0.0;
        for (int k = lo; k < hi; ++k) {
            const float v = noise.Next();
            slot->coef[k] = v;
            energy += static_cast<double>(v) * v;
        }
        if (energy <= 0.0)
            return true;  // all values zero: the band stays silent
        // Dividing by the root of the energy makes the sum of squares scale^2: values 3 and 4 with
        // scale 10 become 6 and 8.
        const float normal = scale / static_cast<float>(std::sqrt(energy));
        for (int k = lo; k < hi; ++k)
            slot->coef[k] *= normal;
        return true;
    });
}

}  // namespace codecs::aac
