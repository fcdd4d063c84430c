// Bit budgets around the reservoir, and the quantiser's rounding.
#include <gtest/gtest.h>

#include <cmath>

#include "codecs/aac/encoder/bit_allocation.h"
#include "codecs/aac/encoder/encoder_types.h"
#include "codecs/aac/encoder/quantiser.h"
#include "codecs/aac/encoder/rounding_ramps.h"

namespace aacenc {
namespace {

class Stereo128k : public testing::Test {
protected:
    void SetUp() override
    {
        StartBitAllocation(a, 128000, 44100, 2, 0);
        DeriveAllocationConstants(a);
    }
    BitAllocation a;
};

TEST_F(Stereo128k, DerivesTheStreamConstants)
{
    // 128000 x 1024 / 44100 = 2972.15, cut to whole bits.
    EXPECT_EQ(a.meanFrameBits, 2972);
    EXPECT_EQ(a.channelBits, 1484);
    EXPECT_EQ(a.channelRemainder, 1);
    // 9316 = 2 x 6144 - 2972: the AAC decoder buffer of 6144 bits per channel, less one mean
    // frame.
    EXPECT_EQ(a.maxFill, 9316);
    EXPECT_EQ(a.target, 9188);
    EXPECT_EQ(a.longDrawLimit, 140);
    EXPECT_EQ(a.baseReduction, -50);
    EXPECT_EQ(a.carryLimit, 200);
    EXPECT_EQ(a.headerBits, 28);
}

TEST_F(Stereo128k, FirstFrameSavesIntoTheReservoir)
{
    const int b0 = ChannelBitBudget(a, kOnlyLong, 1, 0.0f, 0, 0);
    const int b1 = ChannelBitBudget(a, kOnlyLong, 1, 0.0f, 0, 1);
    EXPECT_EQ(a.regime, 0);
    // Channel 0 alone carries the header remainder, so the sum for channel 1 below leaves it out.
    EXPECT_LT(b0 + a.headerBits + a.headerRemainder, a.channelBits);
    EXPECT_LT(b1 + a.headerBits, a.channelBits);
    EXPECT_GT(a.fill, 7);
}

TEST_F(Stereo128k, StopWindowTakesOnlyTheBaseReduction)
{
    // Put the reservoir well inside the normal regime first.
    a.fill = 4000;
    a.accumulator = 6000;
    const int before = a.fill;
    const int b0 = ChannelBitBudget(a, kLongStop, 1, 0.0f, 0, 0);
    // 1484 less the base reduction of 50 and the header bits. The 50 bits held back are the same
    // 50 that the reservoir gains in the next check.
    EXPECT_EQ(b0, a.channelBits - 50 - a.headerBits - a.headerRemainder);
    EXPECT_EQ(a.fill, before + 50);
}

TEST_F(Stereo128k, SplitMovesBitsBetweenChannelsAndUnspentBitsReturn)
{
    a.fill = 4000;
    a.accumulator = 6000;
    const int b0 = ChannelBitBudget(a, kLongStop, 1, 0.5f, 0, 0);
    const int b1 = ChannelBitBudget(a, kLongStop, 1, 0.5f, 0, 1);
    // A split of 0.5 moves half of 1484, 742 bits, from channel 1 to channel 0, which puts the
    // budgets 1484 apart before channel 0 pays the header remainder.
    EXPECT_EQ(b0 - b1, 2 * 742 - a.headerRemainder);
    // Read only after both budget calls, because they change the fill themselves.
    const int fill = a.fill;
    const int unspent[2] = {10, 20};
    EXPECT_EQ(ReturnUnspentBits(a, unspent), 0);
    // 10 + 20 unspent bits come back with one more on top, and the whole 31 fits, so no fill bits
    // are asked for.
    EXPECT_EQ(a.fill, fill + 31);
    EXPECT_EQ(a.carried, 31);
}

TEST(Reservoir, OverflowBecomesFillBits)
{
    BitAllocation a;
    StartBitAllocation(a, 128000, 44100, 2, 0);
    DeriveAllocationConstants(a);
    a.fill = a.maxFill - 5;
    const int unspent[2] = {100, 0};
    // 100 + 1 bits return to a reservoir with room for 5, so 96 are left over and must be written
    // as fill.
    EXPECT_EQ(ReturnUnspentBits(a, unspent), 96);
    EXPECT_EQ(a.fill, a.maxFill);
}

TEST(Quantiser, RoundsWithTheFixedOffset)
{
    // The values pin the rounding offset: 0.6 must reach 1 and 0.59 must not, yet 0.59 does once
    // the second argument adds 0.0125. At the top, 8191.5 must stay at 8191, the largest magnitude
    // AAC can code.
    EXPECT_EQ(QuantiseValue(0.6f, 0.0f), 1);
    EXPECT_EQ(QuantiseValue(0.59f, 0.0f), 0);
    EXPECT_EQ(QuantiseValue(8191.5f, 0.0f), 8191);
    EXPECT_EQ(QuantiseValue(0.59f, 0.0125f), 1);
}

TEST(Quantiser, ScaleStepsAreExactPowers)
{
    EXPECT_FLOAT_EQ(ScaleStep(0), 1.0f);
    // A step of n scales by 2^(3n/16), so 16 steps give 2^3 = 8.
    EXPECT_FLOAT_EQ(ScaleStep(16), 8.0f);
    EXPECT_FLOAT_EQ(ScaleStep(-16), 0.125f);
    EXPECT_NEAR(ScaleStep(1), std::pow(2.0, 3.0 / 16), 1e-6);
    EXPECT_NEAR(ScaleStep(-5), std::pow(2.0, -15.0 / 16), 1e-6);
}

TEST(RoundingRamp, InterpolatesBetweenBreakpointsUpToMaxSfb)
{
    const RoundingRamp& r = SelectRamp(kThresholdPath, 44100, 1);  // 0.0125 .. -0.06 at 0,1,4,10,22
    float o[64];
    RampOffsets(r, false, 40, o);
    EXPECT_FLOAT_EQ(o[0], 0.0125f);
    EXPECT_FLOAT_EQ(o[1], 0.0125f);
    EXPECT_NEAR(o[4], 0.01f, 1e-6);
    // Band 7 lies midway between breakpoints 4 (0.01) and 10 (0.0).
    EXPECT_NEAR(o[7], 0.005f, 1e-6);
    EXPECT_NEAR(o[10], 0.0f, 1e-6);
    EXPECT_NEAR(o[22], -0.03f, 1e-6);
    // Past the last breakpoint the ramp runs on to -0.06 at maxSfb: band 31 is halfway from 22 to
    // 40, so it gets the mean of -0.03 and -0.06.
    EXPECT_NEAR(o[31], -0.045f, 1e-6);
    // maxSfb below a breakpoint: the coded bands still follow the ramp.
    float p[64];
    RampOffsets(r, false, 8, p);
    for (int j = 0; j < 8; ++j)
        EXPECT_FLOAT_EQ(p[j], o[j]);
}

}  // namespace
}  // namespace aacenc
