/*
 * Cuts interleaved stereo into blocks and passes each through three stages that hand over their
 * results in the caller's 16-bit buffer. Each stage splits that buffer into left_ and right_,
 * filters them and joins them back, so the next one starts from truncated samples. The filter
 * histories live in the effects and carry on from block to block.
 */
#include "codecs/effects/sound_effect_chain.h"

#include <algorithm>

namespace codecs {

bool SoundEffectChain::Configure(const int bands[GraphicEqualizer::kBandCount], int reverbPreset,
                                 int reverbLevel, int surroundFilter)
{
    int gains[GraphicEqualizer::kBandCount];
    if (bands != nullptr)
        std::copy(bands, bands + GraphicEqualizer::kBandCount, gains);
    bool accepted = reverb_.SelectPreset(reverbPreset);
    reverb_.SetLevel(reverbLevel);
    // The call stands before "&& accepted" so that a refused preset cannot short-circuit it; the
    // same holds for the gains below.
    accepted = surround_.SelectFilter(surroundFilter) && accepted;
    // Without band gains the equaliser keeps its current ones.
    if (bands == nullptr)
        return false;
    accepted = equalizer_.SetBandGains(gains) && accepted;
    return accepted;
}

void SoundEffectChain::Split(const int16_t* frames, size_t frameCount)
{
    for (size_t n = 0; n < frameCount; ++n) {
        left_[n] = frames[2 * n];
        right_[n] = frames[2 * n + 1];
    }
    // The effects filter all 1024 entries, so the rest is zeroed on each split, which also clears
    // what an earlier stage left there.
    std::fill(left_.begin() + frameCount, left_.end(), 0.0);
    std::fill(right_.begin() + frameCount, right_.end(), 0.0);
}

// The effects clamp their output to the 16-bit range, so the conversion only truncates.
void SoundEffectChain::Join(int16_t* frames, size_t frameCount) const
{
    for (size_t n = 0; n < frameCount; ++n) {
        frames[2 * n] = static_cast<int16_t>(ClampToPcm16(left_[n]));
        frames[2 * n + 1] = static_cast<int16_t>(ClampToPcm16(right_[n]));
    }
}

void SoundEffectChain::ProcessWholeBlock(int16_t* frames, size_t frameCount)
{
    Split(frames, frameCount);
    reverb_.ApplyLeft(left_);
    reverb_.ApplyRight(right_);
    Join(frames, frameCount);

    Split(frames, frameCount);
    surround_.Apply(left_, right_);
    Join(frames, frameCount);

    Split(frames, frameCount);
    equalizer_.ApplyLeft(left_);
    equalizer_.ApplyRight(right_);
    Join(frames, frameCount);
}

void SoundEffectChain::ProcessBlock(int16_t* frames, size_t frameCount)
{
    if (!enabled_ || frames == nullptr)
        return;
    while (frameCount > 0) {
        size_t n = std::min(frameCount, kBlockFrames);
        ProcessWholeBlock(frames, n);
        // A frame is two samples; 2500 frames run as 1024, 1024 and 452.
        frames += 2 * n;
        frameCount -= n;
    }
}

}  // namespace codecs
