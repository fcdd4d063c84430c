// Filters of the MP3 sample-rate converter: the four 2x interpolation low-pass filters of stage 1
// and the 33-phase, 8-tap fractional-delay table of stage 2.
#pragma once

namespace mp3 {

constexpr int kStage1Taps = 64;  // taps 0..63 of a 65-tap filter symmetric about tap 32
constexpr int kStage2Phases = 33;
constexpr int kStage2Taps = 8;

enum class Stage1Filter { kA, kB, kC, kD };

// Cut-off in cycles per sample of the doubled rate.
double Stage1Cutoff(Stage1Filter filter);

// Windowed-sinc low pass with a DC gain of 2: its even and its odd taps each sum to 1.
void BuildStage1Filter(Stage1Filter filter, float taps[kStage1Taps]);

// Row p interpolates at a delay of p / 32 between taps 4 and 3; row 32 - p is row p reversed.
void BuildStage2Table(float table[kStage2Phases][kStage2Taps]);

}  // namespace mp3
