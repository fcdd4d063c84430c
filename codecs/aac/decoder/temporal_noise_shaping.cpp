/*
 * Turns the quantised TNS coefficients of each filter into direct-form predictor coefficients and
 * runs the recursive filter over its band range in place. The filters of a window are laid out
 * from the top band downwards, each starting where the one before ended. Every filter starts with
 * a cleared state.
 */
#include "codecs/aac/decoder/temporal_noise_shaping.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace codecs::aac {

// order may be at most kMaxTnsCoefficients, the size of the local arrays, and lpc needs room for
// order + 1 values.
void TnsDecodeCoefficients(const int8_t* coef, int order, int coefResolution, float* lpc)
{
    // Inverse quantisation of the reflection coefficients.
    const double halfPi = std::numbers::pi / 2.0;
    // Two divisors fit the uneven signed range and keep magnitudes below 1: at 4 bits, 7 becomes
    // sin(84 degrees) = 0.9945 and -8 becomes about -0.9957.
    const double iqfac = ((1 << (coefResolution - 1)) - 0.5) / halfPi;
    const double iqfacM = ((1 << (coefResolution - 1)) + 0.5) / halfPi;
    float reflection[kMaxTnsCoefficients];
    for (int i = 0; i < order; ++i)
        reflection[i] = static_cast<float>(std::sin(coef[i] / (coef[i] >= 0 ? iqfac : iqfacM)));

    // Step-up recursion from reflection to direct-form coefficients.
    float previous[kMaxTnsCoefficients + 1];
    lpc[0] = 1.0f;
    for (int m = 1; m <= order; ++m) {
        // The copy is needed because the update reads the old values from both ends. Reflections
        // 0.5 and 0.2 give lpc = 1, 0.6, 0.2.
        for (int i = 0; i < m; ++i)
            previous[i] = lpc[i];
        for (int i = 1; i < m; ++i)
            lpc[i] = previous[i] + reflection[m - 1] * previous[m - i];
        lpc[m] = reflection[m - 1];
    }
}

void ApplyTemporalNoiseShaping(int samplingIndex, Profile profile, ChannelSlot* slot)
{
    const WindowInfo& info = slot->info;
    const bool isShort = info.windowSequence == kEightShortSequence;
    const int maxBands = isShort ? TnsMaxBandsShort(samplingIndex, profile) : TnsMaxBandsLong(samplingIndex, profile);
    const int maxOrder = isShort ? kTnsMaxOrderShort : TnsMaxOrderLong(profile);
    const int limit = std::min(maxBands, info.maxSfb);
    const uint16_t* offsets = info.bands.offsets;

    for (int w = 0; w < info.numWindows; ++w) {
        const TnsWindow& tw = slot->tns[w];
        float* spectrum = slot->coef + w * info.windowLength;
        // Lengths count from the full band count, not from limit: with 49 bands and limit 40, a
        // length of 20 spans bands 29 to 49 but filters only 29 to 40.
        int bottom = info.bands.count;
        for (int f = 0; f < tw.filterCount; ++f) {
            const TnsFilter& filter = tw.filters[f];
            const int top = bottom;
            bottom = std::max(top - filter.length, 0);
            const int order = std::min(filter.order, maxOrder);
            // The skip comes after bottom has moved, so an empty filter still takes up its bands.
            if (order == 0)
                continue;
            float lpc[kMaxTnsCoefficients + 1];
            TnsDecodeCoefficients(filter.coef, order, tw.coefResolution, lpc);

            const int start = offsets[std::min(bottom, limit)];
            const int end = offsets[std::min(top, limit)];
            const int size = end - start;
            if (size <= 0)
                continue;
            // y[n] = x[n] - sum_k a[k] y[n - k], upwards or from the top down.
            float state[kMaxTnsCoefficients] = {};
            const int step = filter.downward ? -1 : 1;
            int n = filter.downward ? end - 1 : start;
            for (int i = 0; i < size; ++i, n += step) {
                float y = spectrum[n];
                for (int k = 0; k < order; ++k)
                    y -= state[k] * lpc[k + 1];
                // Shifts from the oldest value on, so that none is overwritten before it has
                // moved; state[0] is the latest output.
                for (int k = order - 1; k > 0; --k)
                    state[k] = state[k - 1];
                state[0] = y;
                spectrum[n] = y;
            }
        }
    }
}

}  // namespace codecs::aac
