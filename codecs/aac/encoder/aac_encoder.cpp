/*
 * Sets up an AAC encoder and feeds it blocks of interleaved 16-bit samples. One process-wide
 * EncoderStream holds all state, so AacEncoderStart must succeed before frames are coded, and
 * calls must not overlap. AacEncodeFrames checks each list entry and passes it to AacEncodeFrame,
 * which scales and separates the channels, settles their coupling and lets CodeFrame build the
 * frame in the stream's own buffer.
 */
#include "codecs/aac/encoder/aac_encoder.h"

#include <cmath>
#include <cstring>

#include "codecs/aac/common/band_tables.h"
#include "codecs/aac/common/sampling_rates.h"
#include "codecs/aac/encoder/encoder_stream.h"

namespace aacenc {

constexpr int kMinReservoir = 64;

EncoderStream& Stream()
{
    static EncoderStream stream;
    return stream;
}

// Limits are inclusive, and the class numbers do not follow the rate: from low to high they run 1,
// 2, 0, -1, -2. Stereo at 128000 gives 64000 per channel, class 0.
int RateClassOf(float perChannel)
{
    if (perChannel <= 40000.0f)
        return 1;
    if (perChannel <= 56000.0f)
        return 2;
    if (perChannel <= 70000.0f)
        return 0;
    if (perChannel <= 90000.0f)
        return -1;
    return -2;
}

// Every gain is below 1. The default case serves class -2; the channel count matters only in class
// 2 at rates other than 32000.
float InputGainOf(int rateClass, int sampleRate, int channels)
{
    const bool low = sampleRate == 32000;
    switch (rateClass) {
    case 1: return low ? 0.922f : 0.861f;
    case 2: return low ? 0.944f : (channels == 1 ? 0.955f : 0.9825f);
    case 0: return low ? 0.971f : 0.9825f;
    case -1: return 0.9825f;
    default: return 0.988f;
    }
}

namespace {

// Level difference of the two channels in dB, 100 when either is silent.
float LevelDifference(const float* left, const float* right)
{
    float el = 0, er = 0;
    for (int t = 0; t < kFrameLines; ++t) {
        el += left[t] * left[t];
        er += right[t] * right[t];
    }
    // Also keeps zero out of the division. A lone sample of 1 at gain 0.861 has energy 0.74 and
    // counts as silence.
    if (el < 1.0f || er < 1.0f)
        return 100.0f;
    // The larger energy goes on top, so the result is never negative and does not tell which
    // channel is louder.
    return 10.0f * std::log10(el > er ? el / er : er / el);
}

// b of the cross-mix for a level difference above 20 dB, kept to five significant digits.
float CrossMixShare(int idx)
{
    double b = std::pow(10.0, (0.75 * idx - 62.0) / 20.0);
    // Moves five digits in front of the point before rounding: idx 0 gives 10^-3.1, scale 10^8 and
    // the result 0.00079433.
    double scale = std::pow(10.0, 4 - static_cast<int>(std::floor(std::log10(b))));
    return static_cast<float>(std::round(b * scale) / scale);
}

}  // namespace

// Sets the separate-channels flag and the cross-mix factors for this block.
void DecideChannelCoupling(EncoderStream& s, const float* left, const float* right)
{
    // The value 100 sends mono and half-silent pairs into the separate branch below; in mono the
    // right block is not read.
    const float d = s.config.channels == 2 ? LevelDifference(left, right) : 100.0f;
    if (s.config.channels == 1 || d > 60.0f) {
        s.separateChannels = true;
        s.mixA = 1;
        s.config.crossMix = 0;
        return;
    }
    s.separateChannels = false;
    // Outside class 1 the mix factors keep the values they had.
    if (s.rateClass != 1)
        return;
    if (d <= 20.0f) {
        s.mixA = 0.9756f;
        s.config.crossMix = 0.025f;
    } else {
        // d lies above 20 and up to 60 here, so idx runs from 39 down to 0 and the share shrinks
        // as the level difference grows.
        const int idx = static_cast<int>(60.0f - d);
        s.config.crossMix = CrossMixShare(idx);
        // Keeps mixA * (1 + crossMix) at 1, as the fixed pair above does to four digits: 1 / 1.025
        // = 0.9756.
        s.mixA = 1.0f / (1.0f + s.config.crossMix);
    }
}

}  // namespace aacenc

using namespace aacenc;

// Returns 1 on success and 0 on refusal. All refusals come before the stream is touched, so an
// earlier configuration survives a refused call.
int AacEncoderStart(int32_t flags, int32_t bitRate, int32_t sampleRate, int32_t channels)
{
    if (channels != 1 && channels != 2)
        return 0;
    const float rate = static_cast<float>(bitRate);
    if (!(rate > 0.0f) || rate > static_cast<float>(channels) * 288000.0f)
        return 0;
    if (sampleRate != 32000 && sampleRate != 44100 && sampleRate != 48000)
        return 0;
    // The decoder buffer holds 6144 bits per channel. A mean frame that leaves it less than
    // kMinReservoir bits overruns it (and the frame buffer) as soon as the reservoir moves:
    // refuse such rates.
    const int meanFrameBits = static_cast<int>(rate * 1024.0f / static_cast<float>(sampleRate) + 0.5f);
    // Mono at 48000 Hz passes up to 285000 bit/s, where the mean frame is 6080 bits and exactly 64
    // remain; 288000 would leave none.
    if (6144 * channels - meanFrameBits < kMinReservoir)
        return 0;

    EncoderStream& s = Stream();
    s.configured = true;
    s.sampleRate = sampleRate;
    EncoderConfig& c = s.config;
    // Back to defaults first, so that no setting of an earlier start lingers in fields not
    // assigned below.
    c = EncoderConfig{};
    c.samplingIndex = codecs::aac::SamplingIndexOf(static_cast<uint32_t>(sampleRate));
    c.bitRate = rate;
    c.channels = channels;
    c.channelMapCount = channels;
    c.frameChannels = channels;
    for (int i = 0; i < channels; ++i)
        c.channelMap[i] = i;
    c.headerKind = 1;
    c.crcOn = 0;
    c.altTuning = 0;

    s.rateClass = RateClassOf(rate / static_cast<float>(channels));
    // The condition is the whole "or": class 1 takes the threshold path whatever the flags say,
    // other classes only when bit 0 is set.
    s.codingPath = s.rateClass == 1 || (flags & 1) ? kThresholdPath : kGainSearchPath;
    s.inputGain = InputGainOf(s.rateClass, sampleRate, channels);
    s.lowRateGroup = s.rateClass == 1 || s.rateClass == 2;
    s.crossMixActive = s.rateClass == 1;
    s.lookAheadFlag = (flags & 2) != 0;
    s.separateChannels = true;
    s.mixA = 1;
    s.frames = 0;

    // First-frame flags of every layer.
    s.firstFrame = true;
    ResetAttackDetector(s.detector);
    ResetPsychoModel(s.psycho, s.rateClass, sampleRate);
    s.stereo = StereoMemory{};
    for (WindowState& w : s.windows)
        w = WindowState{};

    for (int ch = 0; ch < kMaxChannels; ++ch) {
        EncoderChannel& e = s.channel[ch];
        e.elementTag = 0;
        e.windowShape = 0;
        e.msMaskPresent = 0;
        e.commonWindow = 0;
        e.intensityOn = 0;
        e.windowSequence = kOnlyLong;
    }
    if (channels == 1) {
        s.channel[0].elementKind = kSingleChannel;
    } else {
        s.channel[0].elementKind = kPairFirst;
        s.channel[0].partner = 1;
        s.channel[1].elementKind = kPairSecond;
        s.channel[1].partner = 0;
    }
    StartBitAllocation(s.allocation, rate, sampleRate, channels, c.crcOn);

    const codecs::aac::BandTable longTable = codecs::aac::LongBands(c.samplingIndex);
    const codecs::aac::BandTable shortTable = codecs::aac::ShortBands(c.samplingIndex);
    s.longBands = longTable.count;
    // One more offset than bands, since the last one marks the end of the final band.
    for (int b = 0; b <= longTable.count; ++b)
        s.longOffsets[b] = longTable.offsets[b];
    for (int b = 0; b <= shortTable.count && b <= kShortTableBands; ++b)
        s.shortOffsets[b] = shortTable.offsets[b];
    // Needs the offsets copied just above: each width is the distance to the next offset.
    for (int b = 0; b < kShortTableBands; ++b)
        s.shortWidths[b] = s.shortOffsets[b + 1] - s.shortOffsets[b];
    return 1;
}

// pcm must hold kFrameLines samples per channel, and frame must have room for whatever length
// CodeFrame returns, as no size is checked here.
int AacEncodeFrame(const int16_t* pcm, uint32_t /*bytes*/, uint8_t* frame, uint32_t* frameLength)
{
    EncoderStream& s = Stream();
    const int channels = s.config.channels;
    static float block[kMaxChannels][kFrameLines];
    for (int t = 0; t < kFrameLines; ++t)
        for (int c = 0; c < channels; ++c)
            block[c][t] = s.inputGain * static_cast<float>(pcm[t * channels + c]);
    // Has to precede CodeFrame, which receives the flag and mix factors of this same block through
    // s. Levels are measured after the input gain.
    DecideChannelCoupling(s, block[0], block[1]);
    float* input[kMaxChannels] = {block[0], block[1]};
    const uint32_t length = CodeFrame(s, input);
    std::memcpy(frame, s.frame, length);
    *frameLength = length;
    return 1;
}

int AacEncodeFrames(AspFrameList* in, AspFrameList* out)
{
    if (in->count > in->capacity || in->count > out->capacity)
        return kAspFrameListTooSmall;
    // Counts finished frames only, so after an error it tells how many output entries are valid.
    out->count = 0;
    const uint32_t count = in->count;
    EncoderStream& s = Stream();
    // 1024 samples of 2 bytes per channel: 2048 bytes in mono, 4096 in stereo. Shorter blocks are
    // refused, not padded.
    const uint32_t blockBytes = static_cast<uint32_t>(s.config.channels) * 2048u;
    int result = kAspFrameListDone;
    for (uint32_t i = 0; i < count; ++i) {
        const AspFrameEntry& src = in->entries[i];
        AspFrameEntry& dst = out->entries[i];
        if (!s.configured || !src.data || !dst.data || src.length > src.capacity || src.length != blockBytes) {
            result = kAspFrameListError;
            break;
        }
        // The entry's bytes are little-endian samples; copy them so that no alignment is assumed.
        static int16_t pcm[kMaxChannels * kFrameLines];
        // The low byte comes first: 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives -1.
        for (uint32_t k = 0; k < blockBytes / 2; ++k)
            pcm[k] = static_cast<int16_t>(static_cast<uint16_t>(src.data[2 * k] | (src.data[2 * k + 1] << 8)));
        static uint8_t frame[kFrameBufferBytes];
        uint32_t length = 0;
        AacEncodeFrame(pcm, blockBytes, frame, &length);
        // The length is known only after coding, so the frame goes to a local buffer first and is
        // copied once it is known to fit.
        if (length == 0 || length > dst.capacity) {
            result = kAspFrameListError;
            break;
        }
        std::memcpy(dst.data, frame, length);
        dst.length = length;
        dst.flags = kAspFrameWholeFrame;
        ++out->count;
    }
    // Reports the number of input entries, after an error too; comparing it with count shows how
    // many were left undone.
    out->capacity = count;
    return result;
}
