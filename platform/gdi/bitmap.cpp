#include "platform/gdi/bitmap.h"

#include <algorithm>

namespace platform::gdi {

Bitmap::Bitmap(int width, int height, bool bottomUp)
{
    Reset(width, height, bottomUp);
}

void Bitmap::Reset(int width, int height, bool bottomUp)
{
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<size_t>(width_) * height_, 0);
    stride_ = width_;
    top_ = pixels_.data();
    if (bottomUp && height_ > 0) {
        stride_ = -width_;
        top_ = pixels_.data() + static_cast<ptrdiff_t>(height_ - 1) * width_;
    }
}

void Bitmap::Fill(uint32_t pixel)
{
    std::fill(pixels_.begin(), pixels_.end(), pixel);
}

}  // namespace platform::gdi
