/*
 * Maps between sampling rates and their indices through one table; the lookup by rate takes exact
 * matches only, so 44100 gives 4 and 44099 gives -1.
 */
#include "codecs/aac/common/sampling_rates.h"

namespace codecs::aac {

namespace {
constexpr uint32_t kRates[kSamplingIndexCount] = {96000, 88200, 64000, 48000, 44100, 32000,
                                                  24000, 22050, 16000, 12000, 11025, 8000};
}

uint32_t SamplingRate(int samplingIndex)
{
    if (samplingIndex < 0 || samplingIndex >= kSamplingIndexCount)
        return 0;
    return kRates[samplingIndex];
}

int SamplingIndexOf(uint32_t rate)
{
    for (int i = 0; i < kSamplingIndexCount; ++i)
        if (kRates[i] == rate)
            return i;
    return -1;
}

}  // namespace codecs::aac
