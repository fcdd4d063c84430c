// Psychoacoustic threshold model on the MDCT spectrum: per scale-factor band the signal-to-mask
// ratio, the band energy and the threshold-in-quiet energy, with spreading over perceptual
// partitions, a peak measure, a prediction-gain driven offset and long-block SMR smoothing.
#pragma once

#include "codecs/aac/encoder/encoder_types.h"

namespace aacenc {

constexpr int kMaxPartitions = 70;
constexpr int kMaxTableBands = 51;
constexpr int kShortTableBands = 14;

struct PartitionSet {
    int count;
    int width[kMaxPartitions];
    float bark[kMaxPartitions];
    float quiet[kMaxPartitions];  // dB
    int bands;
    int bandFirst[kMaxTableBands];
    int bandLast[kMaxTableBands];
    int bandWidth[kMaxTableBands];
    float quietLevel[kMaxPartitions];       // offset + threshold in quiet, dB
    float bandQuietEnergy[kMaxTableBands];  // width x 10^(qmin / 10)
    float bandQuietAmplitude[kMaxTableBands];
};

struct PsychoModel {
    bool firstCall = true;
    int rateClass = 0;
    int sampleRate = 0;
    PartitionSet longSet, shortSet;
    int fallIndex = 55;
    // Memories: [set][channel].
    int prevSequence[2][2];
    float prevSmr[2][2][kMaxTableBands];
};

struct ModelOutput {
    // Long: one per table band; short: window-major, 8 x 14.
    float smr[8 * kShortTableBands > kMaxTableBands ? 8 * kShortTableBands : kMaxTableBands];
    float energy[8 * kShortTableBands];
    float quietEnergy[8 * kShortTableBands];
};

void ResetPsychoModel(PsychoModel& m, int rateClass, int sampleRate);

// Runs the model for one channel's spectrum with memory set 0 (own spectrum) or 1 (mid/side).
void RunThresholdModel(PsychoModel& m, const float* spectrum, int windowSequence, int msMaskPresent,
                       float predictionGain, int channel, int memorySet, ModelOutput& out);

// Partition set in use after the first call (for the floor amplitudes of the rate control).
const PartitionSet& ModelPartitions(const PsychoModel& m, bool isShort);

}  // namespace aacenc
