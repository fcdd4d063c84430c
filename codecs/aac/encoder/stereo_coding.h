// Stereo coding of the channel pair: the mid/side decision with common window and grouping,
// intensity stereo for the low-rate group, and the inter-channel bit split of that group.
#pragma once

#include "codecs/aac/encoder/encoder_types.h"

namespace aacenc {

struct StereoInput {
    int rateClass;
    int codingPath;
    bool lowRateGroup;
    bool separateChannels;
    int pairRise;
    int sampleRate;
    float bitRate;
    const int* longOffsets;   // table band offsets
    const int* shortOffsets;
};

struct StereoMemory {
    int prevMsMaskPresent = 0;
};

// Decides M/S on the table bands (msUsed in table order) and makes mid and side when the
// channels share a window sequence. Returns true when mid/side spectra were made.
bool DecideMidSide(EncoderChannel* ch, const float* left, const float* right, float* mid, float* side,
                   const StereoInput& in, StereoMemory& memory);

void DecideIntensity(EncoderChannel* ch, const float* left, const float* right, const StereoInput& in,
                     const int* highBand);

// On the grouped layout: forms the intensity bands. ratio0/ratio1 are the threshold path's
// allowed-noise ratios (null on the gain-search path).
void ProcessIntensity(EncoderChannel* ch, float* left, float* right, float* ratio0, const float* ratio1);

float LowRateSplitFactor(const EncoderChannel* ch, const float* left, const float* right, int rateClass);

int IntensityStartBand(int sampleRate, bool isShort, float bitRate);

}  // namespace aacenc
