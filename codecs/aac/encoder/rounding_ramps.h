// Rounding offsets of the quantiser: a piecewise-linear ramp over the bands per coding path,
// sampling rate and rate class.
#pragma once

namespace aacenc {

// The quantiser adds an offset to v + 0.4054 and truncates, so a positive offset rounds up sooner:
// at 0.0125 a scaled line becomes 1 from 0.5821, at -0.06 only from 0.6546.
struct RoundingRamp {
    float longOffsets[6];
    int longPoints[4];  // b1 .. b4; the last point is maxSfb
    // Two values more than shortPoints, just as longOffsets has against longPoints; the sizes have
    // to change together.
    float shortOffsets[5];
    int shortPoints[3];  // c1 .. c3
};

// Threshold rows, by class 1, 2, 0, -1, -2.
inline constexpr RoundingRamp kThresholdRamps44[] = {
    {{0.0125f, 0.0125f, 0.01f, 0, -0.03f, -0.06f}, {1, 4, 10, 22}, {0.0125f, 0.01f, 0, -0.03f, -0.06f}, {1, 2, 5}},
    {{0.0125f, 0.0125f, 0.0075f, 0, -0.015f, -0.03f}, {1, 4, 12, 26}, {0.0125f, 0.0075f, 0, -0.015f, -0.03f}, {1, 2, 7}},
    {{0.0125f, 0.0125f, 0.0075f, 0, -0.01f, -0.025f}, {1, 4, 12, 26}, {0.0125f, 0.0075f, 0, -0.01f, -0.025f}, {1, 2, 8}},
    {{0.0125f, 0.0125f, 0.0075f, 0, -0.005f, -0.02f}, {1, 4, 12, 26}, {0.0125f, 0.0075f, 0, -0.005f, -0.02f}, {1, 2, 8}},
    {{0.0125f, 0.0125f, 0.0075f, 0, -0.005f, -0.015f}, {1, 4, 12, 26}, {0.0125f, 0.0075f, 0, -0.005f, -0.015f}, {1, 2, 8}},
};
// Same row order as the table above, so a class is not a row index: class 0 is the third row. The
// last offset rises from -0.045 to -0.01 down the rows.
inline constexpr RoundingRamp kThresholdRamps32[] = {
    {{0.0125f, 0.0125f, 0.0075f, 0, -0.02f, -0.045f}, {1, 5, 13, 30}, {0.0125f, 0.0075f, 0, -0.02f, -0.045f}, {1, 3, 7}},
    {{0.0125f, 0.0125f, 0.0075f, 0, -0.015f, -0.03f}, {1, 5, 13, 30}, {0.0125f, 0.0075f, 0, -0.015f, -0.03f}, {1, 3, 7}},
    {{0.0125f, 0.0125f, 0.0075f, 0, -0.01f, -0.025f}, {1, 5, 13, 30}, {0.0125f, 0.0075f, 0, -0.01f, -0.025f}, {1, 3, 8}},
    {{0.0125f, 0.0125f, 0.0075f, 0, -0.01f, -0.02f}, {1, 5, 13, 30}, {0.0125f, 0.0075f, 0, -0.01f, -0.02f}, {1, 3, 9}},
    {{0.0125f, 0.0125f, 0.0075f, 0, -0.005f, -0.01f}, {1, 5, 13, 30}, {0.0125f, 0.0075f, 0, -0.005f, -0.01f}, {1, 3, 9}},
};
// Differs from the 44 ramp below in two values only: the third long (0.003 against 0.015) and the
// second short (0 against 0.01).
inline constexpr RoundingRamp kGainSearchRamp48Class2 = {
    {0.01f, 0.02f, 0.003f, 0.01f, 0, -0.015f}, {4, 12, 20, 30}, {0.01f, 0, 0.005f, 0, -0.015f}, {2, 4, 7}};
inline constexpr RoundingRamp kGainSearchRamp44Class2 = {
    {0.01f, 0.02f, 0.015f, 0.01f, 0, -0.015f}, {4, 12, 20, 30}, {0.01f, 0.01f, 0.005f, 0, -0.015f}, {2, 4, 7}};
inline constexpr RoundingRamp kGainSearchRampHigh = {
    {0.015f, 0.015f, 0.0125f, 0.005f, 0, -0.015f}, {1, 4, 12, 30}, {0.0125f, 0.0125f, 0, 0, -0.015f}, {1, 2, 8}};

}  // namespace aacenc
