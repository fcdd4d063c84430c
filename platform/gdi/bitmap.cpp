/*
 * Allocates and clears the pixel block, sets up its row addressing for either row order, and
 * converts single rows between 24-bit and 32-bit pixels.
 */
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
    // Row 0 is the last row in memory and the stride steps backwards. At 4 by 3, top_ is at pixel
    // 8 and stride_ is -4, so Row(2) reaches pixel 0.
    if (bottomUp && height_ > 0) {
        stride_ = -width_;
        top_ = pixels_.data() + static_cast<ptrdiff_t>(height_ - 1) * width_;
    }
}

void Bitmap::Fill(uint32_t pixel)
{
    std::fill(pixels_.begin(), pixels_.end(), pixel);
}

void UnpackRow24(const uint8_t* bgr, uint32_t* out, int width)
{
    for (int x = 0; x < width; ++x, bgr += 3)
        out[x] = (static_cast<uint32_t>(bgr[2]) << 16) | (static_cast<uint32_t>(bgr[1]) << 8) | bgr[0];
}

void PackRow24(const uint32_t* in, uint8_t* bgr, int width)
{
    for (int x = 0; x < width; ++x, bgr += 3) {
        bgr[0] = static_cast<uint8_t>(in[x]);
        bgr[1] = static_cast<uint8_t>(in[x] >> 8);
        bgr[2] = static_cast<uint8_t>(in[x] >> 16);
    }
}

}  // namespace platform::gdi
