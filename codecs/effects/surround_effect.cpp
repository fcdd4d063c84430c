/*
 * Filters the difference right minus left, then adds the result to one channel and subtracts it
 * from the other, so the sum of the two is kept unless a sample is clamped. The difference is a
 * single signal and needs one set of section states, which carries over between blocks and is not
 * reset when another filter is selected.
 */
#include "codecs/effects/surround_effect.h"

#include "codecs/effects/surround_coefficients.h"

namespace codecs {

namespace {

constexpr double kSurroundDepth = 0.85;

// y[n] = p * u[n] + q * u[n-1] + r * y[n-1], in place.
void RunSection(const SurroundSection& c, double& previousIn, double& previousOut, EffectBlock& x)
{
    for (double& v : x) {
        // Saved first, because v is overwritten below and the next sample needs this input as
        // previousIn.
        double u = v;
        double y = c.p * u + c.q * previousIn + c.r * previousOut;
        previousIn = u;
        previousOut = y;
        v = y;
    }
}

}  // namespace

bool SurroundEffect::SelectFilter(int index)
{
    if (index < 0 || index >= kFilterCount)
        return false;
    filter_ = index;
    return true;
}

void SurroundEffect::RunFilter(const EffectBlock& in, EffectBlock& out)
{
    const SurroundCoefficientSet& set = kSurroundCoefficientSets[filter_];
    const std::array<const SurroundSection*, kSectionCount> sections = {&set.first, &set.second, &set.middle,
                                                                      &set.middle, &set.last};
    out = in;
    // Sections 3 and 4 share coefficients but not history: k also picks the state entry.
    for (int k = 0; k < kSectionCount; ++k)
        RunSection(*sections[k], state_[k].previousIn, state_[k].previousOut, out);
}

void SurroundEffect::Apply(EffectBlock& left, EffectBlock& right)
{
    for (size_t n = 0; n < kEffectBlockLength; ++n)
        difference_[n] = right[n] - left[n];
    RunFilter(difference_, shaped_);
    for (size_t n = 0; n < kEffectBlockLength; ++n) {
        double c = shaped_[n] * kSurroundDepth;
        left[n] = ClampToPcm16(left[n] + c);
        right[n] = ClampToPcm16(right[n] - c);
    }
}

}  // namespace codecs
