// The inverse filter bank: IMDCT of each window, windowing by sequence and shape, overlap-add.
#pragma once

#include "codecs/aac/common/mdct.h"
#include "codecs/aac/decoder/channel_state.h"

namespace codecs::aac {

class FilterBank {
public:
    FilterBank();

    // Turns the slot's 1024 coefficients into 1024 output samples and updates its overlap state
    // and window-shape memory.
    void Synthesize(ChannelSlot* slot);

private:
    void WindowLong(const WindowInfo& info, int previousShape);
    void WindowShort(const ChannelSlot& slot, int previousShape);

    Mdct long_;
    Mdct short_;
    float frame_[2 * kFrameLength];   // the windowed 2048-sample span of this frame
    float shortOut_[2 * kShortLength];
};

}  // namespace codecs::aac
