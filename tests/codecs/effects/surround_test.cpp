// Surround: every coefficient set against the section equations, the widening at DC, set 0 as an
// exact bypass, the clamp and refused filter indices.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numbers>

#include "codecs/effects/surround_coefficients.h"
#include "codecs/effects/surround_effect.h"
#include "effect_test_support.h"

namespace {

using namespace effects_test;
using codecs::kSurroundCoefficientSets;
using codecs::SurroundEffect;

// Feeds the output of each section into the next. The middle coefficients are run twice in a row,
// which makes five sections out of four coefficient triples.
Signal ReferenceCascade(const Signal& d, int set)
{
    const auto& c = kSurroundCoefficientSets[set];
    Signal s = FirstOrderSection(d, c.first.p, c.first.q, c.first.r);
    s = FirstOrderSection(s, c.second.p, c.second.q, c.second.r);
    s = FirstOrderSection(s, c.middle.p, c.middle.q, c.middle.r);
    s = FirstOrderSection(s, c.middle.p, c.middle.q, c.middle.r);
    return FirstOrderSection(s, c.last.p, c.last.q, c.last.r);
}

struct StereoOut {
    Signal left, right;
};

// Feeds the signals through block by block. Their length must be a multiple of kEffectBlockLength
// and right must be as long as left, because copy_n reads whole blocks. The effect is passed by
// reference, so its history lasts into a later call on the same object.
StereoOut RunSurround(SurroundEffect& surround, const Signal& left, const Signal& right)
{
    StereoOut out{Signal(left.size()), Signal(right.size())};
    EffectBlock l, r;
    for (size_t start = 0; start < left.size(); start += kEffectBlockLength) {
        // Apply overwrites its blocks, so it gets copies and the callers can still compare against
        // their input.
        std::copy_n(left.begin() + start, kEffectBlockLength, l.begin());
        std::copy_n(right.begin() + start, kEffectBlockLength, r.begin());
        surround.Apply(l, r);
        std::copy(l.begin(), l.end(), out.left.begin() + start);
        std::copy(r.begin(), r.end(), out.right.begin() + start);
    }
    return out;
}

TEST(SurroundEffect, ConstructedWithSetTwo)
{
    EXPECT_EQ(SurroundEffect().Filter(), 2);
}

TEST(SurroundEffect, EverySetMatchesItsSectionsAcrossBlocksWithTheClamp)
{
    // Anti-phase tones near full scale: the shaped difference pushes both channels past the limits.
    const double omega = 2 * std::numbers::pi * 700 / 44100;
    // Six blocks make the section state cross block borders, where a lost history would show as a
    // jump against the continuous cascade.
    Signal left = Sine(6 * kEffectBlockLength, 20000, omega);
    Signal right(left.size());
    Signal noise = Noise(left.size(), 3000, 5);
    for (size_t n = 0; n < left.size(); ++n) {
        left[n] = std::round(left[n]) + noise[n];
        // With right = -left the difference is twice as large as either channel: left 20000 gives
        // right -20000 and d = -40000.
        right[n] = -left[n];
    }
    for (int set = 0; set < SurroundEffect::kFilterCount; ++set) {
        SCOPED_TRACE(testing::Message() << "set " << set);
        // A new object for each set starts without the history of the set before it.
        SurroundEffect surround;
        ASSERT_TRUE(surround.SelectFilter(set));
        StereoOut out = RunSurround(surround, left, right);
        Signal d(left.size());
        for (size_t n = 0; n < d.size(); ++n)
            d[n] = right[n] - left[n];
        // The cascade runs on the unclamped input difference, so clamping an output sample must
        // not feed back into the sections.
        Signal s = ReferenceCascade(d, set);
        for (size_t n = 0; n < d.size(); ++n) {
            ASSERT_NEAR(out.left[n], Clamp16(left[n] + 0.85 * s[n]), 1e-7) << n;
            ASSERT_NEAR(out.right[n], Clamp16(right[n] - 0.85 * s[n]), 1e-7) << n;
        }
        // Set 0 adds nothing and the input stays below the limits, so it cannot reach them. For
        // the other sets these peaks show that the clamp was really at work in the comparison
        // above.
        if (set != 0) {
            EXPECT_EQ(*std::max_element(out.left.begin(), out.left.end()), 32767.0);
            EXPECT_EQ(*std::min_element(out.right.begin(), out.right.end()), -32768.0);
        }
    }
}

TEST(SurroundEffect, ImpulseResponseOfEachSetFollowsItsSections)
{
    for (int set = 0; set < SurroundEffect::kFilterCount; ++set) {
        SurroundEffect surround;
        ASSERT_TRUE(surround.SelectFilter(set));
        Signal d = Impulse(2 * kEffectBlockLength, 1.0);
        // RunFilter reads one block and writes another, so the input is a copy of the block that
        // receives the result. The second block checks that the response carries on over the
        // border.
        Signal s = InBlocks(d, [&](EffectBlock& b) { surround.RunFilter(EffectBlock(b), b); });
        Signal expected = ReferenceCascade(d, set);
        for (size_t n = 0; n < s.size(); ++n)
            ASSERT_NEAR(s[n], expected[n], 1e-12) << "set " << set << " sample " << n;
    }
    // The first sample passes each section's p: set 1 skips sections 3 and 4, set 3 the last section.
    const double p1 = -0.9872437, p2 = -0.546875, p3 = -0.9445801, p5 = 0.4273681;
    // On the first sample there is no history, so q and r contribute nothing and the products of p
    // remain: about 0.2307 for set 1, 0.2059 for set 2 and 0.4817 for set 3.
    const double firstSample[] = {0.0, p1 * p2 * p5, p1 * p2 * p3 * p3 * p5, p1 * p2 * p3 * p3};
    for (int set = 0; set < SurroundEffect::kFilterCount; ++set) {
        SurroundEffect surround;
        surround.SelectFilter(set);
        EffectBlock in{}, out{};
        in[0] = 1.0;
        surround.RunFilter(in, out);
        EXPECT_NEAR(out[0], firstSample[set], 1e-15) << "set " << set;
    }
}

// Every active set passes DC at unity, so a steady difference moves 85 % of it across the channels.
TEST(SurroundEffect, SteadyDifferenceIsWidenedByEightyFivePercent)
{
    struct Case {
        int set;
        double left, right;
    };
    // With left 1000 and right 0 the difference is -1000. Left becomes 1000 - 850 = 150 and right
    // becomes 0 + 850 = 850, while set 0 changes nothing.
    const Case cases[] = {{0, 1000, 0}, {1, 150, 850}, {2, 150, 850}, {3, 150, 850}};
    for (const Case& c : cases) {
        SurroundEffect surround;
        ASSERT_TRUE(surround.SelectFilter(c.set));
        // Forty blocks give the sections time to settle, and just the last sample is compared.
        Signal left(40 * kEffectBlockLength, 1000.0), right(left.size(), 0.0);
        StereoOut out = RunSurround(surround, left, right);
        EXPECT_NEAR(out.left.back(), c.left, 0.01) << "set " << c.set;
        EXPECT_NEAR(out.right.back(), c.right, 0.01) << "set " << c.set;
    }
}

// The first run uses the set from construction and fills the sections. After the switch to set 0
// that history must not be heard, and the comparison is exact, without a tolerance.
TEST(SurroundEffect, SetZeroLeavesBothChannelsExactlyAsTheyWere)
{
    SurroundEffect surround;
    Signal left = Noise(4 * kEffectBlockLength, 32768, 1), right = Noise(left.size(), 32768, 2);
    RunSurround(surround, left, right);  // leaves state in the sections
    ASSERT_TRUE(surround.SelectFilter(0));
    StereoOut out = RunSurround(surround, left, right);
    EXPECT_EQ(out.left, left);
    EXPECT_EQ(out.right, right);
}

TEST(SurroundEffect, RefusesFiltersOutsideTheTableAndKeepsTheCurrentOne)
{
    SurroundEffect surround;
    // Filter 3 differs from the 2 set at construction, so the test can tell keeping the current
    // filter from falling back to the initial one.
    ASSERT_TRUE(surround.SelectFilter(3));
    // -1 and 4 are the direct neighbours of the valid range 0 to 3, and the two extremes are the
    // furthest an int can go.
    for (int bad : {-1, 4, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(surround.SelectFilter(bad)) << bad;
        EXPECT_EQ(surround.Filter(), 3);
    }
}

// The first filter is read after the second object was changed, so an index shared between
// instances would show up as 1.
TEST(SurroundEffect, InstancesKeepTheirOwnFilter)
{
    SurroundEffect first;
    first.SelectFilter(0);
    SurroundEffect second;
    second.SelectFilter(1);
    EXPECT_EQ(first.Filter(), 0);
    EXPECT_EQ(second.Filter(), 1);
}

}  // namespace
