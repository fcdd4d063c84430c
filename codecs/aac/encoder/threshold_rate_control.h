// Threshold-path rate control: allowed noise per band from the psychoacoustic model, then per
// channel a rate loop on a coarse step layout and a distortion loop that refines it.
#pragma once

#include "codecs/aac/encoder/encoder_types.h"
#include "codecs/aac/encoder/noiseless_coding.h"

namespace aacenc {

struct PsychoModel;
struct RoundingRamp;

struct ThresholdBands {
    float ratio[kMaxBands];
    float energy[kMaxBands];
    float quiet[kMaxBands];
    float quietAmplitude[kMaxBands];
};

struct ThresholdFrame {
    int channels;
    int rateClass;
    float* spectrum[kMaxChannels];
    const float* mid;
    const float* side;
    const float* predictionGain;
    const int* longOffsets;
    const int* shortOffsets;
};

// Per-frame preparation for all channels; returns the inter-channel split factor.
float PrepareThresholdPath(PsychoModel& model, EncoderChannel* ch, const ThresholdFrame& frame,
                           ThresholdBands* bands);

struct ChannelCoding {
    int channelIndex;
    int rateClass;
    int budget;
    float splitFactor;
    float predictionGain;
    const RoundingRamp* ramp;
};

// Codes one channel; returns the budget minus the bits it used.
int CodeChannelThreshold(EncoderChannel& ch, const float* spectrum, const ThresholdBands& bands,
                         const ChannelCoding& c, QuantisedLines& lines);

// The class's cap on step offsets, moved by the split factor towards the channel that gets bits.
int StepOffsetCap(int rateClass, int channelIndex, int msMaskPresent, float splitFactor);

// Split factor from the two channels' energies (shared by both paths).
float EnergySplitFactor(float e0, float e1, int rateClass, int msMaskPresent);

}  // namespace aacenc
