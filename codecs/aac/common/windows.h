// The standard's window shapes: sine and Kaiser-Bessel-derived (alpha 4 for long windows, 6 for
// short ones). Each table holds the rising half of the window, N/2 values for a window of N
// samples; the falling half is its mirror image.
#pragma once

namespace codecs::aac {

enum WindowShape : int { kSineWindow = 0, kKbdWindow = 1 };

constexpr int kLongWindowHalf = 1024;
constexpr int kShortWindowHalf = 128;

// Rising half of the long (1024 values) or short (128 values) window of a shape; built once.
const float* LongWindow(WindowShape shape);
const float* ShortWindow(WindowShape shape);

// Generators behind the tables, for any even window length n: n/2 values into out.
void MakeSineWindow(float* out, int n);
void MakeKbdWindow(float* out, int n, double alpha);

}  // namespace codecs::aac
