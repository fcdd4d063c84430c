// Records shared by the encoder's layers: the stream configuration, the per-channel coding record
// and the process-wide stream state that every layer reads and updates.
#pragma once

#include <cstdint>

#include "codecs/aac/common/huffman_codebooks.h"

namespace aacenc {

constexpr int kFrameLines = 1024;
constexpr int kShortLines = 128;
constexpr int kMaxBands = 120;
constexpr int kMaxCodewords = 5120;
constexpr int kMaxChannels = 2;
constexpr int kMaxLookAhead = 192;
constexpr int kHistoryLength = 3072 + kMaxLookAhead;
// Largest frame: the decoder buffer of both channels, rounded up with room for fill slack.
constexpr int kFrameBufferBytes = 6144 * kMaxChannels / 8 + 64;

enum WindowSequence : int {
    kOnlyLong = 0,
    kLongStart = 1,
    kEightShort = 2,
    kLongStop = 3,
};

enum ElementKind : int {
    kSingleChannel = 0,
    kPairFirst = 1,
    kLowFrequency = 3,
    kPairSecond = 8,
};

enum CodingPath : int {
    kThresholdPath = 0,
    kGainSearchPath = 1,
};

// Codebook numbers of section_data; the standard's own from the shared tables.
constexpr int kZeroBook = 0;
constexpr int kEscapeBook = codecs::aac::kEscapeBook;
constexpr int kIntensityBook2 = codecs::aac::kIntensityBook2;  // out of phase
constexpr int kIntensityBook = codecs::aac::kIntensityBook;    // in phase
inline bool IsIntensity(int book) { return book == kIntensityBook || book == kIntensityBook2; }

constexpr int kNoAttack = 1;
constexpr int kAttack = 2;

struct EncoderConfig {
    int32_t headerKind = 1;
    int32_t crcOn = 0;
    int32_t channels = 0;
    int32_t channelMapCount = 0;
    int32_t channelMap[8] = {};
    int32_t frameChannels = 0;
    int32_t samplingIndex = 0;
    float bitRate = 0;
    int32_t altTuning = 0;
    float crossMix = 0;
};

struct EncoderChannel {
    int elementKind = kSingleChannel;
    int elementTag = 0;
    int commonWindow = 0;
    int partner = 0;
    int sideShare = 0;
    int codewordCount = 0;
    uint32_t codewordValues[kMaxCodewords];
    int codewordLengths[kMaxCodewords];
    int scaleFactors[kMaxBands];
    int sectionBooks[kMaxBands];
    int bandCount = 0;
    int bandOffsets[kMaxBands + 1];
    int windowSequence = kOnlyLong;
    int windowShape = 0;
    int globalGain = 0;
    int tableBands = 0;
    int maxSfb = 0;
    int groupCount = 1;
    int groupLengths[8] = {8};
    int tnsPresent = 0;
    int msMaskPresent = 0;
    int msUsed[kMaxBands];
    int intensityOn = 0;
    int intensityBand[kMaxBands];
    int intensityPhase[kMaxBands];
    int intensityStart = 0;
    int sideBits = 0;
    int peakLine[kMaxBands];
};

}  // namespace aacenc
