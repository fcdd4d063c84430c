// The encoder's process-wide stream state: configuration, per-channel records and every
// layer's memories.
#pragma once

#include "codecs/aac/encoder/attack_detector.h"
#include "codecs/aac/encoder/bit_allocation.h"
#include "codecs/aac/encoder/encoder_types.h"
#include "codecs/aac/encoder/noiseless_coding.h"
#include "codecs/aac/encoder/psycho_model.h"
#include "codecs/aac/encoder/stereo_coding.h"
#include "codecs/aac/encoder/threshold_rate_control.h"

namespace aacenc {

struct ChannelWork {
    float history[kHistoryLength];
    float spectrum[kFrameLines];
    int highBand;
    float predictionGain;
    QuantisedLines lines;
};

struct EncoderStream {
    bool configured = false;
    EncoderConfig config;
    int rateClass = 0;
    int codingPath = kGainSearchPath;
    bool lowRateGroup = false;
    bool crossMixActive = false;
    float inputGain = 1;
    bool lookAheadFlag = false;
    int sampleRate = 0;
    bool separateChannels = true;
    float mixA = 1;
    uint32_t frames = 0;

    bool firstFrame = true;
    int lookAhead = 0;
    int longOffsets[kMaxTableBands + 1];
    int shortOffsets[kShortTableBands + 1];
    int longBands = 0;
    int shortWidths[kShortTableBands];

    EncoderChannel channel[kMaxChannels];
    ChannelWork work[kMaxChannels];
    AttackDetector detector;
    WindowState windows[kMaxChannels];
    BitAllocation allocation;
    PsychoModel psycho;
    StereoMemory stereo;
    ThresholdBands bands[kMaxChannels];  // threshold path: allowed noise per coded band
    float mid[kFrameLines];
    float side[kFrameLines];
    uint8_t frame[kFrameBufferBytes];
};

EncoderStream& Stream();

// Classes by bit rate per channel: 1, 2, 0, -1, -2.
int RateClassOf(float bitRatePerChannel);
float InputGainOf(int rateClass, int sampleRate, int channels);

// Sets the separate-channels flag and the cross-mix factors from the block's level difference.
void DecideChannelCoupling(EncoderStream& s, const float* left, const float* right);

// Encodes one block already de-interleaved and scaled; returns the frame length in bytes.
uint32_t CodeFrame(EncoderStream& s, float* const* input);

}  // namespace aacenc
