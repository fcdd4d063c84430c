// The order in which one frame passes through the encoder's layers.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "codecs/aac/encoder/band_layout.h"
#include "codecs/aac/encoder/bitstream_writer.h"
#include "codecs/aac/encoder/encoder_stream.h"
#include "codecs/aac/encoder/filter_bank.h"
#include "codecs/aac/encoder/gain_search_rate_control.h"
#include "codecs/aac/encoder/quantiser.h"

namespace aacenc {
namespace {

void StartFirstFrame(EncoderStream& s)
{
    DeriveAllocationConstants(s.allocation);
    for (ChannelWork& w : s.work)
        std::fill(std::begin(w.history), std::end(w.history), 0.0f);
    // Both values stay within kMaxLookAhead, so 3072 + lookAhead samples still fit the history
    // array.
    s.lookAhead = s.lookAheadFlag ? (s.sampleRate == 32000 ? 160 : 192) : 0;
    s.firstFrame = false;
}

// Mixes in place, so the caller's input blocks change. With a = 0.8 and b = 0.5, a sample pair of
// 1 and 0 becomes 0.8 and 0.4.
void CrossMix(EncoderStream& s, float* left, float* right)
{
    const float a = s.mixA, b = s.config.crossMix;
    for (int t = 0; t < kFrameLines; ++t) {
        // Both samples are read before either is written, since each output needs the other
        // channel's unmixed value.
        const float l = left[t], r = right[t];
        left[t] = a * (l + b * r);
        right[t] = a * (r + b * l);
    }
}

// Has to run before a channel is coded: the gain search recognises intensity bands by these books
// and leaves them alone, while the other bands start from the zero book.
void SetIntensityBooks(EncoderChannel& ch)
{
    for (int b = 0; b < ch.bandCount; ++b)
        ch.sectionBooks[b] = ch.intensityOn && ch.intensityBand[b]
                                 ? (ch.intensityPhase[b] ? kIntensityBook2 : kIntensityBook)
                                 : kZeroBook;
}

}  // namespace

uint32_t CodeFrame(EncoderStream& s, float* const* input)
{
    if (s.firstFrame)
        StartFirstFrame(s);
    const int channels = s.config.channels;
    const bool pair = channels == 2;
    if (pair && !s.separateChannels && s.crossMixActive)
        CrossMix(s, input[0], input[1]);

    // History, attack detection and window sequences.
    int attacks[kMaxChannels] = {kNoAttack, kNoAttack};
    const int D = s.lookAhead;
    for (int c = 0; c < channels; ++c) {
        float* h = s.work[c].history;
        // Drops the oldest 1024 samples; the ranges overlap, hence memmove. The new block then
        // ends at 3072 + D, which for D = 192 is exactly the 3264 samples the array holds.
        std::memmove(h, h + 1024, sizeof(float) * static_cast<size_t>(2048 + D));
        std::copy(input[c], input[c] + kFrameLines, h + D + 2048);
        // The detector is handed the whole array and so can set either channel's entry; the stored
        // attack states are therefore replaced only after the loop.
        attacks[c] = s.windows[c].attack;
        // The detector reads from sample 1024 on, whereas the filter bank starts at sample 0, so
        // an attack can be noticed before its block is transformed.
        s.work[c].predictionGain =
            DetectAttack(s.detector, h + 1024, c, channels, s.rateClass, s.sampleRate, attacks);
    }
    for (int c = 0; c < channels; ++c)
        s.windows[c].attack = attacks[c];
    int sequences[kMaxChannels];
    DecideWindowSequences(s.windows, channels, s.lowRateGroup, sequences);

    // Filter bank and bandwidth.
    for (int c = 0; c < channels; ++c) {
        EncoderChannel& e = s.channel[c];
        ChannelWork& w = s.work[c];
        e.windowSequence = sequences[c];
        e.windowShape = 0;
        e.tableBands = e.windowSequence == kEightShort ? kShortTableBands : s.longBands;
        AnalysisFilterBank(w.history, e.windowSequence, w.spectrum);
        BandLimitResult limit =
            LimitBandwidth(w.spectrum, e.windowSequence, channels, s.rateClass, s.sampleRate, e.tableBands);
        e.maxSfb = limit.maxSfb;
        w.highBand = limit.highBand;
    }
    // With equal sequences both channels use the same band table, so the larger maxSfb suits both
    // and neither loses bands. Otherwise the counts may refer to different tables and stay
    // separate.
    if (pair && s.channel[0].windowSequence == s.channel[1].windowSequence)
        s.channel[0].maxSfb = s.channel[1].maxSfb = std::max(s.channel[0].maxSfb, s.channel[1].maxSfb);
    for (int c = 0; c < channels; ++c) {
        EncoderChannel& e = s.channel[c];
        if (e.windowSequence == kEightShort) {
            GroupShortWindows(s.work[c].spectrum, e.maxSfb, s.shortWidths, s.rateClass, &e.groupCount,
                              e.groupLengths);
        } else {
            e.groupCount = 1;
            e.groupLengths[0] = 8;
        }
        // Channel records survive from frame to frame, and the stereo decisions below are skipped
        // for a single channel, so the previous frame's flags have to be cleared here.
        std::fill(e.msUsed, e.msUsed + kMaxBands, 0);
        std::fill(e.intensityBand, e.intensityBand + kMaxBands, 0);
        std::fill(e.intensityPhase, e.intensityPhase + kMaxBands, 0);
        e.intensityOn = 0;
        e.msMaskPresent = 0;
        e.commonWindow = 0;
    }

    // Stereo decisions.
    const StereoInput stereoIn{s.rateClass, s.codingPath, s.lowRateGroup, s.separateChannels,
                               s.detector.pairRise, s.sampleRate, s.config.bitRate, s.longOffsets,
                               s.shortOffsets};
    if (pair) {
        DecideMidSide(s.channel, s.work[0].spectrum, s.work[1].spectrum, s.mid, s.side, stereoIn, s.stereo);
        const int highBand[2] = {s.work[0].highBand, s.work[1].highBand};
        if (s.lowRateGroup)
            DecideIntensity(s.channel, s.work[0].spectrum, s.work[1].spectrum, stereoIn, highBand);
        else
            s.channel[1].intensityStart = s.channel[1].maxSfb;
    }

    // Coding path preparation.
    float split;
    const float gains[kMaxChannels] = {s.work[0].predictionGain, s.work[1].predictionGain};
    if (s.codingPath == kThresholdPath) {
        ThresholdFrame f{channels, s.rateClass, {s.work[0].spectrum, s.work[1].spectrum}, s.mid, s.side, gains,
                         s.longOffsets, s.shortOffsets};
        split = PrepareThresholdPath(s.psycho, s.channel, f, s.bands);
    } else {
        // This preparation reads the mid/side mask and the intensity flag set above, and lays out
        // the bands that the coding loop below works on.
        GainSearchFrame f{channels, s.rateClass, {s.work[0].spectrum, s.work[1].spectrum}, s.mid, s.side,
                          s.longOffsets, s.shortOffsets};
        split = PrepareGainSearchPath(s.channel, f);
    }
    if (pair && s.lowRateGroup) {
        if (s.channel[1].intensityOn) {
            const bool threshold = s.codingPath == kThresholdPath;
            // Only PrepareThresholdPath is handed the bands, so the gain search path passes null
            // instead of ratios that were not computed.
            ProcessIntensity(s.channel, s.work[0].spectrum, s.work[1].spectrum,
                             threshold ? s.bands[0].ratio : nullptr, threshold ? s.bands[1].ratio : nullptr);
        } else {
            s.channel[1].intensityStart = s.channel[1].maxSfb;
        }
        // Replaces the split returned by the preparation, which was computed before intensity
        // processing.
        split = LowRateSplitFactor(s.channel, s.work[0].spectrum, s.work[1].spectrum, s.rateClass);
    }

    // Per channel: header bits, budget, quantisation and coding.
    const RoundingRamp& ramp = SelectRamp(s.codingPath, s.sampleRate, s.rateClass);
    int unspent[kMaxChannels] = {0, 0};
    for (int c = 0; c < channels; ++c) {
        EncoderChannel& e = s.channel[c];
        ChannelWork& w = s.work[c];
        SetIntensityBooks(e);
        // Channel 0 has to come first, because its call also sets the header share of channel 1.
        const int header = ChannelHeaderBits(s.channel, c);
        const int budget = ChannelBitBudget(s.allocation, e.windowSequence, e.groupCount, split, header, c);
        if (s.codingPath == kThresholdPath) {
            const ChannelCoding coding{c, s.rateClass, budget, split, w.predictionGain, &ramp};
            unspent[c] = CodeChannelThreshold(e, w.spectrum, s.bands[c], coding, w.lines);
        } else {
            unspent[c] = CodeChannelGainSearch(e, w.spectrum, budget, w.predictionGain, ramp, w.lines);
        }
    }
    const int fillBits = ReturnUnspentBits(s.allocation, unspent);
    // A length of 0 is passed on to the caller, and the frame is still counted.
    const size_t length = WriteFrame(s.frame, sizeof(s.frame), fillBits, s.channel, channels, s.config, s.allocation);
    ++s.frames;
    return static_cast<uint32_t>(length);
}

}  // namespace aacenc
