/*
 * Looks up the TNS band limit by sampling index and profile, and the long-window filter order by
 * profile. Only the scalable-sampling-rate profile has band columns of its own; an index outside
 * the tables gives 0 before any is read. Index 3, for example, gives 40 long bands, or 26 for that
 * profile.
 */
#include "codecs/aac/common/tns_limits.h"

namespace codecs::aac {

namespace {
// Main and Low Complexity share one column; the scalable-sampling-rate profile has its own.
constexpr unsigned char kLongMainLc[12] = {31, 31, 34, 40, 42, 51, 46, 46, 42, 42, 42, 39};
constexpr unsigned char kLongSsr[12] = {28, 28, 27, 26, 26, 26, 29, 29, 23, 23, 23, 19};
constexpr unsigned char kShortMainLc[12] = {9, 9, 10, 14, 14, 14, 14, 14, 14, 14, 14, 14};
constexpr unsigned char kShortSsr[12] = {7, 7, 7, 6, 6, 6, 7, 7, 8, 8, 8, 7};

bool ValidIndex(int i) { return i >= 0 && i < 12; }
}  // namespace

int TnsMaxBandsLong(int samplingIndex, Profile profile)
{
    if (!ValidIndex(samplingIndex))
        return 0;
    return profile == Profile::ScalableSamplingRate ? kLongSsr[samplingIndex] : kLongMainLc[samplingIndex];
}

int TnsMaxBandsShort(int samplingIndex, Profile profile)
{
    if (!ValidIndex(samplingIndex))
        return 0;
    return profile == Profile::ScalableSamplingRate ? kShortSsr[samplingIndex] : kShortMainLc[samplingIndex];
}

int TnsMaxOrderLong(Profile profile) { return profile == Profile::Main ? 20 : 12; }

}  // namespace codecs::aac
