// The one pixel store of the kit: 32-bit pixels 0x00RRGGBB (B, G, R, X in memory, as a 32-bit DIB and an
// X11 TrueColor image hold them). Rows run top-down; a bottom-up DIB section keeps its memory order and a
// negative stride.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/types.h"

namespace platform::gdi {

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, bool bottomUp = false);
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    uint32_t* Row(int y) { return top_ + static_cast<ptrdiff_t>(y) * stride_; }
    const uint32_t* Row(int y) const { return top_ + static_cast<ptrdiff_t>(y) * stride_; }
    uint32_t At(int x, int y) const { return Row(y)[x]; }
    // The memory block in its own order (bottom row first for a bottom-up bitmap).
    uint32_t* Bits() { return pixels_.data(); }
    bool BottomUp() const { return stride_ < 0; }
    // Resizes, keeping nothing; new pixels are black.
    void Reset(int width, int height, bool bottomUp = false);
    void Fill(uint32_t pixel);

private:
    int width_ = 0;
    int height_ = 0;
    ptrdiff_t stride_ = 0;
    uint32_t* top_ = nullptr;
    std::vector<uint32_t> pixels_;
};

// Rows of 24-bit DIBs: B, G, R bytes per pixel, each row padded to four bytes.
constexpr size_t Stride24(int width)
{
    return (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
}
void UnpackRow24(const uint8_t* bgr, uint32_t* out, int width);
void PackRow24(const uint32_t* in, uint8_t* bgr, int width);

// COLORREF (0x00BBGGRR) to pixel (0x00RRGGBB) and back.
constexpr uint32_t ToPixel(COLORREF c)
{
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF ToColor(uint32_t p)
{
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

}  // namespace platform::gdi
