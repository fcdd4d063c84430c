#include "codecs/aac/decoder/filter_bank.h"

#include <cstring>

#include "codecs/aac/common/windows.h"

namespace codecs::aac {

namespace {
// Where the short windows sit inside a long-start or long-stop transition: 448 lines flat,
// 128 lines of short window slope, 448 lines flat.
constexpr int kTransitionFlat = (kFrameLength - kShortLength) / 2;
}  // namespace

FilterBank::FilterBank() : long_(2 * kFrameLength), short_(2 * kShortLength) {}

void FilterBank::WindowLong(const WindowInfo& info, int previousShape)
{
    float* z = frame_;
    const int n = kFrameLength;
    // Left half: the long rising window of the previous shape, or for long-stop the short
    // rising window of the previous shape between 448 zeros and 448 ones.
    if (info.windowSequence == kLongStopSequence) {
        const float* rise = ShortWindow(static_cast<WindowShape>(previousShape));
        for (int i = 0; i < kTransitionFlat; ++i)
            z[i] = 0.0f;
        for (int i = 0; i < kShortLength; ++i)
            z[kTransitionFlat + i] *= rise[i];
    } else {
        const float* rise = LongWindow(static_cast<WindowShape>(previousShape));
        for (int i = 0; i < n; ++i)
            z[i] *= rise[i];
    }
    // Right half: the long falling window of the current shape, or for long-start 448 ones, the
    // short falling window of the current shape and 448 zeros.
    float* right = z + n;
    if (info.windowSequence == kLongStartSequence) {
        const float* fall = ShortWindow(static_cast<WindowShape>(info.windowShape));
        for (int i = 0; i < kShortLength; ++i)
            right[kTransitionFlat + i] *= fall[kShortLength - 1 - i];
        for (int i = kTransitionFlat + kShortLength; i < n; ++i)
            right[i] = 0.0f;
    } else {
        const float* fall = LongWindow(static_cast<WindowShape>(info.windowShape));
        for (int i = 0; i < n; ++i)
            right[i] *= fall[n - 1 - i];
    }
}

void FilterBank::WindowShort(const ChannelSlot& slot, int previousShape)
{
    std::memset(frame_, 0, sizeof(frame_));
    const float* current = ShortWindow(static_cast<WindowShape>(slot.info.windowShape));
    for (int w = 0; w < kMaxWindows; ++w) {
        short_.Inverse(slot.coef + w * kShortLength, shortOut_);
        const float* rise = w == 0 ? ShortWindow(static_cast<WindowShape>(previousShape)) : current;
        float* z = frame_ + kTransitionFlat + w * kShortLength;
        for (int i = 0; i < kShortLength; ++i)
            z[i] += shortOut_[i] * rise[i];
        for (int i = 0; i < kShortLength; ++i)
            z[kShortLength + i] += shortOut_[kShortLength + i] * current[kShortLength - 1 - i];
    }
}

void FilterBank::Synthesize(ChannelSlot* slot)
{
    const int previousShape = slot->previousShape;
    if (slot->info.windowSequence == kEightShortSequence) {
        WindowShort(*slot, previousShape);
    } else {
        long_.Inverse(slot->coef, frame_);
        WindowLong(slot->info, previousShape);
    }
    for (int i = 0; i < kFrameLength; ++i) {
        slot->output[i] = slot->overlap[i] + frame_[i];
        slot->overlap[i] = frame_[kFrameLength + i];
    }
    slot->previousShape = slot->info.windowShape;
}

}  // namespace codecs::aac
