// Every drawing of the kit goes through a Painter: it holds the target bitmap, the clip rectangle (in
// the target's pixels) and the origin that logical coordinates are moved by, so that the DC calls, the
// controls and the presenters never repeat clipping or translation.
#pragma once

#include <cstdint>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi_types.h"

namespace platform::gdi {

// A coverage mask of one glyph (or any shape): 0 leaves the target, 255 paints it fully.
struct AlphaMask {
    int width = 0;
    int height = 0;
    const uint8_t* alpha = nullptr;
};

class Painter {
public:
    explicit Painter(Bitmap& target);

    Bitmap& Target() { return target_; }
    // Origin: logical (0, 0) lands on this target pixel.
    void SetOrigin(POINT origin) { origin_ = origin; }
    POINT Origin() const { return origin_; }
    // Clip in target pixels, always within the target.
    void SetClip(const RECT& deviceClip);
    void IntersectClip(const RECT& deviceClip);
    const RECT& Clip() const { return clip_; }
    RECT ToDevice(const RECT& logical) const;

    void FillRect(const RECT& logical, uint32_t pixel);
    // A raster operation with a solid pattern over a rectangle (PatBlt).
    void PatternRect(const RECT& logical, DWORD rop, uint32_t pattern);
    // The source's pixels at srcX, srcY onto dst with the ternary raster operation.
    void Blit(const RECT& logicalDst, const Bitmap& src, int srcX, int srcY, DWORD rop, uint32_t pattern);
    // Nearest-neighbour scaling of the source rectangle onto dst (mirrors with negative sizes).
    void StretchBlit(const RECT& logicalDst, const Bitmap& src, const RECT& srcRect, DWORD rop, uint32_t pattern);
    // The source's pixels except those equal to the transparent one.
    void TransparentBlit(const RECT& logicalDst, const Bitmap& src, int srcX, int srcY, uint32_t transparent);
    void SetPixel(int x, int y, uint32_t pixel);
    // A line from (x0, y0) up to but not including (x1, y1), `width` pixels thick; dash 0 solid, 1 dash, 2 dot.
    void Line(int x0, int y0, int x1, int y1, uint32_t pixel, int width, int dash = 0);
    // The mask at logical x, y blended in the colour.
    void Mask(int x, int y, const AlphaMask& mask, uint32_t pixel);

private:
    bool ClipDevice(RECT& r) const;

    Bitmap& target_;
    RECT clip_{};
    POINT origin_{0, 0};
};

// One pixel through a ternary raster operation (pattern P, source S, destination D).
uint32_t ApplyRop(DWORD rop, uint32_t p, uint32_t s, uint32_t d);

}  // namespace platform::gdi
