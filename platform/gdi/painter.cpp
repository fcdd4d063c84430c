/*
 * Rasterises into a Bitmap of 32-bit pixels holding 0xRRGGBB. Rectangle drawings move their
 * logical rectangle by the origin with ToDevice, cut it to the clip with ClipDevice, and then
 * write rows through raw pointers with no further bounds checks on the target. That holds only
 * because SetClip keeps any non-empty clip inside the bitmap, so a new drawing method must go
 * through the same two steps. Mixing of pattern, source and destination is left to ApplyRop, while
 * plain copies and fills take faster row-wise paths.
 */
#include "platform/gdi/painter.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>

namespace platform::gdi {

// The operation is an eight-entry truth table. The common codes are answered directly and the rest
// are built up term by term: 0x5A has bits 1, 3, 4 and 6 set, which are the rows where pattern and
// destination differ, so it gives p ^ d.
uint32_t ApplyRop(DWORD rop, uint32_t p, uint32_t s, uint32_t d)
{
    // Only bits 16 to 23 choose the operation; the low word of the code plays no part.
    const unsigned code = (rop >> 16) & 0xFF;
    switch (code) {
    case 0xCC:
        return s;
    case 0x88:
        return s & d;
    case 0xEE:
        return s | d;
    case 0x66:
        return s ^ d;
    case 0xF0:
        return p;
    case 0x55:
        return ~d & 0xFFFFFF;
    case 0x00:
        return 0;
    case 0xFF:
        return 0xFFFFFF;
    default:
        break;
    }
    // Bit i of the code is the result for pattern, source, destination bits (i >> 2, i >> 1, i) & 1.
    uint32_t result = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!(code & (1u << i)))
            continue;
        // A term has ones exactly at the pixel bits whose three inputs match row i, so all colour
        // bits are worked out at once and the terms never overlap.
        uint32_t term = (i & 4 ? p : ~p) & (i & 2 ? s : ~s) & (i & 1 ? d : ~d);
        result |= term;
    }
    // The complements also set the unused top byte, which must not reach the bitmap.
    return result & 0xFFFFFF;
}

// Keeps a reference, so the bitmap must outlive the painter. The clip comes from the size at this
// moment and does not follow a later resize.
Painter::Painter(Bitmap& target) : target_(target)
{
    clip_ = RECT{0, 0, target.Width(), target.Height()};
}

void Painter::SetClip(const RECT& deviceClip)
{
    clip_.left = std::max<LONG>(deviceClip.left, 0);
    clip_.top = std::max<LONG>(deviceClip.top, 0);
    clip_.right = std::min<LONG>(deviceClip.right, target_.Width());
    clip_.bottom = std::min<LONG>(deviceClip.bottom, target_.Height());
    // A clip wholly outside the target comes out inverted and is collapsed to zero size. With a
    // width of 100, a clip from 120 to 150 becomes 120 to 120, which draws nothing.
    if (clip_.right < clip_.left)
        clip_.right = clip_.left;
    if (clip_.bottom < clip_.top)
        clip_.bottom = clip_.top;
}

void Painter::IntersectClip(const RECT& deviceClip)
{
    RECT r{std::max(clip_.left, deviceClip.left), std::max(clip_.top, deviceClip.top),
           std::min(clip_.right, deviceClip.right), std::min(clip_.bottom, deviceClip.bottom)};
    // Two clips that do not meet give an inverted rectangle here; SetClip turns it into an empty
    // one.
    SetClip(r);
}

RECT Painter::ToDevice(const RECT& logical) const
{
    return RECT{logical.left + origin_.x, logical.top + origin_.y, logical.right + origin_.x,
                logical.bottom + origin_.y};
}

// Cuts r in place and tells whether anything is left. An inverted rectangle counts as nothing, so
// negative sizes draw nothing except in StretchBlit, which sorts the edges first.
bool Painter::ClipDevice(RECT& r) const
{
    r.left = std::max(r.left, clip_.left);
    r.top = std::max(r.top, clip_.top);
    r.right = std::min(r.right, clip_.right);
    r.bottom = std::min(r.bottom, clip_.bottom);
    return r.left < r.right && r.top < r.bottom;
}

void Painter::FillRect(const RECT& logical, uint32_t pixel)
{
    RECT r = ToDevice(logical);
    if (!ClipDevice(r))
        return;
    // One row is filled, the others are copies of it.
    const size_t bytes = static_cast<size_t>(r.right - r.left) * sizeof(uint32_t);
    // ClipDevice has made sure of at least one row and one column, so the top row exists and can
    // serve as the model for the others.
    const uint32_t* first = target_.Row(r.top) + r.left;
    std::fill(target_.Row(r.top) + r.left, target_.Row(r.top) + r.right, pixel);
    for (int y = r.top + 1; y < r.bottom; ++y)
        std::memcpy(target_.Row(y) + r.left, first, bytes);
}

void Painter::PatternRect(const RECT& logical, DWORD rop, uint32_t pattern)
{
    // PATCOPY ignores the destination, so the row copies of FillRect can replace the pixel loop.
    // There is no source here, and the other operations see it as 0.
    if (rop == PATCOPY) {
        FillRect(logical, pattern);
        return;
    }
    RECT r = ToDevice(logical);
    if (!ClipDevice(r))
        return;
    for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* row = target_.Row(y);
        for (int x = r.left; x < r.right; ++x)
            row[x] = ApplyRop(rop, pattern, 0, row[x]);
    }
}

void Painter::Blit(const RECT& logicalDst, const Bitmap& src, int srcX, int srcY, DWORD rop, uint32_t pattern)
{
    // The unclipped rectangle is kept because it ties target pixels to source pixels; measuring
    // from the clipped one would shift the picture.
    RECT whole = ToDevice(logicalDst);
    RECT r = whole;
    if (!ClipDevice(r))
        return;
    // The part of the destination whose source lies outside the source bitmap is left as it was: a blit
    // from a bitmap smaller than the rectangle draws only what the bitmap has.
    const int dx = srcX - whole.left;
    const int dy = srcY - whole.top;
    // dx and dy turn a target position into a source position. With the destination at 10 and srcX
    // 3, dx is -7, so target column 12 reads source column 5, and a source 20 wide limits the
    // right edge to 27.
    r.left = std::max<LONG>(r.left, -dx);
    r.top = std::max<LONG>(r.top, -dy);
    r.right = std::min<LONG>(r.right, src.Width() - dx);
    r.bottom = std::min<LONG>(r.bottom, src.Height() - dy);
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* row = target_.Row(y);
        const uint32_t* srow = src.Row(y + dy);
        if (rop == SRCCOPY) {
            std::copy(srow + r.left + dx, srow + r.right + dx, row + r.left);
            continue;
        }
        for (int x = r.left; x < r.right; ++x)
            row[x] = ApplyRop(rop, pattern, srow[x + dx], row[x]);
    }
}

void Painter::StretchBlit(const RECT& logicalDst, const Bitmap& src, const RECT& srcRect, DWORD rop,
                          uint32_t pattern)
{
    RECT whole = ToDevice(logicalDst);
    const long dw = whole.right - whole.left;
    const long dh = whole.bottom - whole.top;
    const long sw = srcRect.right - srcRect.left;
    const long sh = srcRect.bottom - srcRect.top;
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0)
        return;
    // Negative sizes mirror: normalise the destination and flip the mapping.
    const bool flipX = (dw < 0) != (sw < 0);
    // Two negative sizes cancel out: an axis is mirrored only when the signs of destination and
    // source differ.
    const bool flipY = (dh < 0) != (sh < 0);
    RECT d{std::min(whole.left, whole.right), std::min(whole.top, whole.bottom), std::max(whole.left, whole.right),
           std::max(whole.top, whole.bottom)};
    const long adw = std::labs(dw), adh = std::labs(dh), asw = std::labs(sw), ash = std::labs(sh);
    const long sx0 = std::min(srcRect.left, srcRect.right);
    const long sy0 = std::min(srcRect.top, srcRect.bottom);
    RECT r = d;
    if (!ClipDevice(r))
        return;
    for (int y = r.top; y < r.bottom; ++y) {
        long iy = y - d.top;
        if (flipY)
            iy = adh - 1 - iy;
        // Positions count from the unclipped destination, so clipping does not change which source
        // pixel is picked. Stretching 4 rows to 8, row 5 reads source row 5 * 4 / 8 = 2.
        const long sy = sy0 + iy * ash / adh;
        const bool rowInside = sy >= 0 && sy < src.Height();
        uint32_t* row = target_.Row(y);
        for (int x = r.left; x < r.right; ++x) {
            long ix = x - d.left;
            if (flipX)
                ix = adw - 1 - ix;
            const long sx = sx0 + ix * asw / adw;
            // Outside the source bitmap the source reads as 0 and still goes through the
            // operation, whereas Blit leaves such pixels alone.
            const uint32_t s = rowInside && sx >= 0 && sx < src.Width() ? src.At(static_cast<int>(sx), static_cast<int>(sy)) : 0;
            row[x] = rop == SRCCOPY ? s : ApplyRop(rop, pattern, s, row[x]);
        }
    }
}

void Painter::TransparentBlit(const RECT& logicalDst, const Bitmap& src, int srcX, int srcY, uint32_t transparent)
{
    RECT whole = ToDevice(logicalDst);
    RECT r = whole;
    if (!ClipDevice(r))
        return;
    for (int y = r.top; y < r.bottom; ++y) {
        const int sy = y - whole.top + srcY;
        // Rows and columns outside the source are skipped and keep the target's pixels.
        if (sy < 0 || sy >= src.Height())
            continue;
        uint32_t* row = target_.Row(y);
        const uint32_t* srow = src.Row(sy);
        for (int x = r.left; x < r.right; ++x) {
            const int sx = x - whole.left + srcX;
            if (sx >= 0 && sx < src.Width() && srow[sx] != transparent)
                row[x] = srow[sx];
        }
    }
}

void Painter::SetPixel(int x, int y, uint32_t pixel)
{
    // Translates and clips by itself, as a single point needs no rectangle.
    x += origin_.x;
    y += origin_.y;
    if (x >= clip_.left && x < clip_.right && y >= clip_.top && y < clip_.bottom)
        target_.Row(y)[x] = pixel;
}

void Painter::Line(int x0, int y0, int x1, int y1, uint32_t pixel, int width, int dash)
{
    // Bresenham; the end point is not drawn.
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    // dy is held negative so that one error value serves both axes. From (0, 0) to (3, 1) the
    // error starts at 3 - 1 = 2 and the pixels drawn are (0, 0), (1, 0) and (2, 1).
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    width = std::max(width, 1);
    // An even width puts the extra pixel to the right and below: width 4 covers x - 1 to x + 2.
    const int before = (width - 1) / 2;
    for (int step = 0; x0 != x1 || y0 != y1; ++step) {
        // Dashes count steps, not length: six on and three off for dash 1, every other step for
        // the remaining non-zero values.
        const bool on = dash == 0 || (dash == 1 ? (step % 9) < 6 : (step % 2) == 0);
        if (on) {
            if (width == 1)
                SetPixel(x0, y0, pixel);
            else
                FillRect(RECT{x0 - before, y0 - before, x0 - before + width, y0 - before + width}, pixel);
        }
        // Both tests must use the error from before this step; when both hold, the step is
        // diagonal.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

namespace {

// (v + 127) / 255 without a division; exact for every v up to 255 * 255.
inline uint32_t RoundedDiv255(uint32_t v)
{
    const uint32_t t = v + 127;
    // For v = 32640, which is 128 * 255, t is 32767 and (32767 + 1 + 127) >> 8 gives 128.
    return (t + 1 + (t >> 8)) >> 8;
}

// The same for two values at once, one in each 16-bit half.
inline uint32_t RoundedDiv255Pair(uint32_t v)
{
    const uint32_t t = v + 0x007F007F;
    // The largest half is 65025 + 127 + 1 + 254 = 65407, below 65536, so the low half never
    // carries into the high one. The inner mask removes the bits that the shift brings down from
    // the upper half.
    return ((t + 0x00010001 + ((t >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
}

}  // namespace

void Painter::Mask(int x, int y, const AlphaMask& mask, uint32_t pixel)
{
    RECT whole = ToDevice(RECT{x, y, x + mask.width, y + mask.height});
    RECT r = whole;
    if (!ClipDevice(r))
        return;
    // Red and blue blend side by side in the two 16-bit halves of one word, green on its own.
    const uint32_t srcRB = pixel & 0x00FF00FF, srcG = (pixel >> 8) & 0xFF;
    for (int py = r.top; py < r.bottom; ++py) {
        uint32_t* row = target_.Row(py);
        // The pointer is moved back by whole.left so that it can be indexed with the target
        // column. Mask rows are packed, mask.width bytes apart.
        const uint8_t* a = mask.alpha + static_cast<size_t>(py - whole.top) * mask.width - whole.left;
        for (int px = r.left; px < r.right; ++px) {
            const uint32_t alpha = a[px];
            if (alpha == 0)
                continue;
            if (alpha == 255) {
                row[px] = pixel;
                continue;
            }
            const uint32_t d = row[px];
            const uint32_t inv = 255 - alpha;
            // The weights add up to 255, so each channel sum is at most 255 * 255 and fits its
            // 16-bit half.
            const uint32_t rb = RoundedDiv255Pair(srcRB * alpha + (d & 0x00FF00FF) * inv);
            const uint32_t gg = RoundedDiv255(srcG * alpha + ((d >> 8) & 0xFF) * inv);
            row[px] = rb | (gg << 8);
        }
    }
}

}  // namespace platform::gdi
