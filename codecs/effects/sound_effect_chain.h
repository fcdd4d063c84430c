// The three effects as the PCM rate converter applies them to its stereo output: reverb, surround and
// equaliser in turn, each on the block split into two channels of doubles and written back to 16 bits
// (truncated toward zero) before the next one runs.
//
// Not thread-safe: the owner serialises Configure and SetEnabled against ProcessBlock, so that new
// settings are taken over between blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/effects/effect_block.h"
#include "codecs/effects/graphic_equalizer.h"
#include "codecs/effects/reverb_effect.h"
#include "codecs/effects/surround_effect.h"

namespace codecs {

class SoundEffectChain {
public:
    static constexpr size_t kBlockFrames = kEffectBlockLength;

    // Takes over one settings record: reverb preset and level, surround filter, then the ten band gain
    // indices. Settings out of range are refused (preset, filter) or clamped (gains) by the effects;
    // false when any was, or when `bands` is null (the band gains then stay as they were).
    bool Configure(const int bands[GraphicEqualizer::kBandCount], int reverbPreset, int reverbLevel,
                   int surroundFilter);

    // Effects run only while enabled (nonzero); off at construction.
    void SetEnabled(int on) { enabled_ = on; }
    bool Enabled() const { return enabled_ != 0; }

    // Processes interleaved stereo 16-bit frames in place, in blocks of 1024 frames; a shorter last
    // block is padded with silence for the effects and written back as long as it was. Does nothing
    // while disabled.
    void ProcessBlock(int16_t* frames, size_t frameCount);

    ReverbEffect& Reverb() { return reverb_; }
    SurroundEffect& Surround() { return surround_; }
    GraphicEqualizer& Equalizer() { return equalizer_; }

private:
    void ProcessWholeBlock(int16_t* frames, size_t frameCount);
    void Split(const int16_t* frames, size_t frameCount);
    void Join(int16_t* frames, size_t frameCount) const;

    int enabled_ = 0;
    ReverbEffect reverb_;
    SurroundEffect surround_;
    GraphicEqualizer equalizer_;
    EffectBlock left_{};
    EffectBlock right_{};
};

}  // namespace codecs
