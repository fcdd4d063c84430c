// DC attributes and the drawing calls: blits with raster operations, fills, frames, lines and pixels.
#include <utility>
#include <algorithm>
#include <cstdlib>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"

using namespace platform::gdi;

namespace {

// Looks the handle up and runs fn on the DC, or returns failure when there is none. The type of
// failure fixes the return type, so what fn returns is converted to it.
template <typename T, typename Fn>
T WithDc(HDC handle, T failure, Fn fn)
{
    auto dc = LookupDc(handle);
    if (!dc)
        return failure;
    return fn(*dc);
}

// Gives the colour of the selected brush. hollow is set for a hollow brush and also when no brush
// is found, where the pixel is 0. Rectangle skips its fill on hollow; the blits ignore the flag
// and use the pixel as their pattern.
uint32_t BrushPixel(const DcObject& dc, bool& hollow)
{
    auto brush = LookupAs<BrushObject>(dc.state.brush, OBJ_BRUSH);
    hollow = !brush || brush->hollow;
    return brush ? brush->pixel : 0;
}

// Puts the edges in order for negative sizes: x 10 with width -4 gives left 6 and right 10.
RECT Normalised(int x, int y, int width, int height)
{
    return RECT{std::min(x, x + width), std::min(y, y + height), std::max(x, x + width), std::max(y, y + height)};
}

}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    // Dropping the top byte keeps a stored colour from ever equalling CLR_INVALID, so the old
    // colour returned here can't be mistaken for a failure.
    return WithDc(dc, CLR_INVALID, [&](DcObject& d) { return std::exchange(d.state.textColor, color & 0xFFFFFF); });
}

COLORREF GetTextColor(HDC dc)
{
    return WithDc(dc, CLR_INVALID, [&](DcObject& d) { return d.state.textColor; });
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    return WithDc(dc, CLR_INVALID, [&](DcObject& d) { return std::exchange(d.state.bkColor, color & 0xFFFFFF); });
}

COLORREF GetBkColor(HDC dc)
{
    return WithDc(dc, CLR_INVALID, [&](DcObject& d) { return d.state.bkColor; });
}

int SetBkMode(HDC dc, int mode)
{
    return WithDc(dc, 0, [&](DcObject& d) { return std::exchange(d.state.bkMode, mode); });
}

int GetBkMode(HDC dc)
{
    return WithDc(dc, 0, [&](DcObject& d) { return d.state.bkMode; });
}

UINT SetTextAlign(HDC dc, UINT align)
{
    return WithDc(dc, 0u, [&](DcObject& d) { return std::exchange(d.state.textAlign, align); });
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous)
{
    return WithDc(dc, FALSE, [&](DcObject& d) {
        if (previous)
            *previous = d.state.viewportOrigin;
        d.state.viewportOrigin = POINT{x, y};
        return TRUE;
    });
}

BOOL GetViewportOrgEx(HDC dc, POINT* origin)
{
    return WithDc(dc, FALSE, [&](DcObject& d) {
        if (origin)
            *origin = d.state.viewportOrigin;
        return TRUE;
    });
}

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous)
{
    return WithDc(dc, FALSE, [&](DcObject& d) {
        if (previous)
            *previous = d.state.viewportOrigin;
        d.state.viewportOrigin.x += dx;
        d.state.viewportOrigin.y += dy;
        return TRUE;
    });
}

// No window origin is stored; it is kept as the negated viewport origin. Setting (5, 7) stores
// (-5, -7), which brings logical point (5, 7) to 0, 0. The call therefore replaces what
// SetViewportOrgEx set, and previous is negated back for the caller.
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous)
{
    return WithDc(dc, FALSE, [&](DcObject& d) {
        if (previous)
            *previous = POINT{-d.state.viewportOrigin.x, -d.state.viewportOrigin.y};
        d.state.viewportOrigin = POINT{-x, -y};
        return TRUE;
    });
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop)
{
    auto d = LookupDc(dst);
    if (!d)
        return FALSE;
    // A DC without a painter has nothing to draw on, and the call still reports success. The other
    // drawing calls here do the same.
    auto painter = PainterOf(*d);
    if (!painter)
        return TRUE;
    bool hollow = false;
    const uint32_t pattern = BrushPixel(*d, hollow);
    const RECT rect = Normalised(x, y, width, height);
    const unsigned code = (rop >> 16) & 0xFF;
    // The code byte is a truth table indexed by pattern (4), source (2) and destination (1). The
    // operation needs the source only if entries that differ in the source bit alone differ in
    // value. SRCCOPY, 0xCC, compares 0x33 with 0x00 and needs it; PATCOPY, 0xF0, compares 0x30
    // with 0x30 and doesn't.
    const bool usesSource = ((code >> 2) & 0x33) != (code & 0x33);
    // PatBlt relies on this branch: it passes a null source, which leads here whatever the
    // operation is.
    if (!usesSource || !src) {
        painter->PatternRect(rect, rop, pattern);
        return TRUE;
    }
    auto s = LookupDc(src);
    if (!s)
        return FALSE;
    Bitmap* source = TargetOf(*s);
    if (!source)
        return FALSE;
    // The source position is logical, while the source bitmap is addressed in its own pixels, so
    // the window offset and the viewport origin are both added.
    const POINT so{s->windowOffset.x + s->state.viewportOrigin.x, s->windowOffset.y + s->state.viewportOrigin.y};
    painter->Blit(rect, *source, srcX + so.x, srcY + so.y, rop, pattern);
    return TRUE;
}

// Unlike BitBlt, this needs a valid source DC even for an operation that ignores the source. The
// rectangles are passed on without ordering their edges, so a negative width leaves right smaller
// than left.
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop)
{
    auto d = LookupDc(dst);
    auto s = LookupDc(src);
    if (!d || !s)
        return FALSE;
    auto painter = PainterOf(*d);
    Bitmap* source = TargetOf(*s);
    if (!painter || !source)
        return TRUE;
    bool hollow = false;
    const uint32_t pattern = BrushPixel(*d, hollow);
    const POINT so{s->windowOffset.x + s->state.viewportOrigin.x, s->windowOffset.y + s->state.viewportOrigin.y};
    painter->StretchBlit(RECT{x, y, x + width, y + height}, *source,
                         RECT{srcX + so.x, srcY + so.y, srcX + so.x + srcWidth, srcY + so.y + srcHeight}, rop,
                         pattern);
    return TRUE;
}

BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                    int srcHeight, UINT transparent)
{
    if (width != srcWidth || height != srcHeight)
        return FALSE;  // the kit's callers never scale here
    auto d = LookupDc(dst);
    auto s = LookupDc(src);
    if (!d || !s)
        return FALSE;
    auto painter = PainterOf(*d);
    Bitmap* source = TargetOf(*s);
    if (!painter || !source)
        return TRUE;
    // The key colour arrives as a COLORREF and is turned into pixel order, the order the source
    // bitmap holds.
    painter->TransparentBlit(RECT{x, y, x + width, y + height}, *source, srcX, srcY, ToPixel(transparent));
    return TRUE;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop)
{
    return BitBlt(dc, x, y, width, height, nullptr, 0, 0, rop);
}

namespace {

// A brush given as a system colour index + 1, as window classes and FillRect take them.
uint32_t BrushArgument(HBRUSH brush, bool& hollow)
{
    hollow = false;
    const auto value = reinterpret_cast<uintptr_t>(brush);
    // Values from 1 to COLOR_WINDOWCOUNT are taken as colours and never looked up as handles: 6
    // means GetSysColor(5), COLOR_WINDOW. The offset of one keeps 0 free for a null brush, which
    // falls through to the lookup.
    if (value > 0 && value <= COLOR_WINDOWCOUNT)
        return ToPixel(GetSysColor(static_cast<int>(value - 1)));
    auto object = LookupAs<BrushObject>(brush, OBJ_BRUSH);
    hollow = !object || object->hollow;
    return object ? object->pixel : 0;
}

}  // namespace

// Returns 0 only for a bad DC or a null rectangle. A hollow brush or a DC without a painter draws
// nothing and still returns 1.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    auto d = LookupDc(dc);
    if (!d || !rect)
        return 0;
    bool hollow = false;
    const uint32_t pixel = BrushArgument(brush, hollow);
    if (auto painter = PainterOf(*d); painter && !hollow)
        painter->FillRect(*rect, pixel);
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    auto d = LookupDc(dc);
    if (!d || !rect)
        return 0;
    bool hollow = false;
    const uint32_t pixel = BrushArgument(brush, hollow);
    auto painter = PainterOf(*d);
    // An empty or reversed rectangle has to stop here, because the strips below are built from
    // single edges and would still paint outside it.
    if (!painter || hollow || rect->right <= rect->left || rect->bottom <= rect->top)
        return 1;
    const RECT& r = *rect;
    // Four strips one pixel thick, all inside the rectangle. They overlap at the corners, which
    // does no harm with a solid colour.
    painter->FillRect(RECT{r.left, r.top, r.right, r.top + 1}, pixel);
    painter->FillRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, pixel);
    painter->FillRect(RECT{r.left, r.top, r.left + 1, r.bottom}, pixel);
    painter->FillRect(RECT{r.right - 1, r.top, r.right, r.bottom}, pixel);
    return 1;
}

BOOL InvertRect(HDC dc, const RECT* rect)
{
    if (!rect)
        return FALSE;
    // DSTINVERT needs neither brush nor source, and a second call on the same rectangle restores
    // the pixels.
    return PatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

BOOL DrawFocusRect(HDC dc, const RECT* rect)
{
    auto d = LookupDc(dc);
    if (!d || !rect)
        return FALSE;
    auto painter = PainterOf(*d);
    if (!painter)
        return TRUE;
    // A dotted frame drawn with XOR, so that a second call takes it away.
    const RECT& r = *rect;
    // Inverts one pixel. Each pixel of the frame may be hit only once per call, because a second
    // inversion would cancel the first; the loops below are arranged around that.
    auto dot = [&](int x, int y) {
        RECT one{x, y, x + 1, y + 1};
        painter->PatternRect(one, DSTINVERT, 0);
    };
    // The guard on the bottom row keeps a rectangle one pixel high from inverting the same row
    // twice.
    for (int x = r.left; x < r.right; x += 2) {
        dot(x, r.top);
        if (r.bottom - 1 > r.top)
            dot(x, r.bottom - 1);
    }
    // Starts two rows down because the top row already holds the corner dot, and stops before the
    // bottom row for the same reason. For 0, 0, 5, 5 the top and bottom rows get x 0, 2 and 4, and
    // the sides get y 2 only.
    for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
        dot(r.left, y);
        if (r.right - 1 > r.left)
            dot(r.right - 1, y);
    }
    return TRUE;
}

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags)
{
    auto d = LookupDc(dc);
    if (!d || !rect)
        return FALSE;
    auto painter = PainterOf(*d);
    if (!painter)
        return TRUE;
    // A working copy that shrinks with each ring; the caller's rectangle stays as it was.
    RECT r = *rect;
    // Draws a ring one pixel thick and moves r inside it. The top and left lines stop a pixel
    // short, so the bottom and right colour owns the two shared corners: in 0 to 10 the top line
    // covers x 0 to 8 and the right column is x 9.
    auto ring = [&](uint32_t topLeft, uint32_t bottomRight) {
        painter->FillRect(RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
        painter->FillRect(RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
        painter->FillRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
        painter->FillRect(RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
        InflateRect(&r, -1, -1);
    };
    const uint32_t light = ToPixel(GetSysColor(COLOR_3DLIGHT));
    const uint32_t highlight = ToPixel(GetSysColor(COLOR_BTNHIGHLIGHT));
    const uint32_t shadow = ToPixel(GetSysColor(COLOR_BTNSHADOW));
    const uint32_t dark = ToPixel(GetSysColor(COLOR_3DDKSHADOW));
    // The outer ring has to come first because each ring shrinks r. With no outer bit set, the
    // inner ring lands on the outermost pixels. If both raised and sunken bits are given, raised
    // wins.
    if (edge & BDR_RAISEDOUTER)
        ring(light, dark);
    else if (edge & BDR_SUNKENOUTER)
        ring(shadow, highlight);
    if (edge & BDR_RAISEDINNER)
        ring(highlight, shadow);
    else if (edge & BDR_SUNKENINNER)
        ring(dark, light);
    // r is now what the rings left over: after two rings in 0 to 10 the middle fills 2 to 8.
    if (flags & BF_MIDDLE)
        painter->FillRect(r, ToPixel(GetSysColor(COLOR_BTNFACE)));
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    auto d = LookupDc(dc);
    if (!d)
        return FALSE;
    auto painter = PainterOf(*d);
    if (!painter)
        return TRUE;
    bool hollow = false;
    const uint32_t fill = BrushPixel(*d, hollow);
    // The fill covers the whole rectangle and must come before the outline, which is painted over
    // its edges.
    if (!hollow)
        painter->FillRect(RECT{left, top, right, bottom}, fill);
    auto pen = LookupAs<PenObject>(d->state.pen, OBJ_PEN);
    if (pen && pen->style != PS_NULL) {
        const uint32_t p = ToPixel(pen->color);
        // The pen's full width lies inside the rectangle: width 2 in 0 to 10 covers rows 0 and 1
        // and rows 8 and 9.
        const int w = pen->width;
        painter->FillRect(RECT{left, top, right, top + w}, p);
        painter->FillRect(RECT{left, bottom - w, right, bottom}, p);
        painter->FillRect(RECT{left, top, left + w, bottom}, p);
        painter->FillRect(RECT{right - w, top, right, bottom}, p);
    }
    return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous)
{
    return WithDc(dc, FALSE, [&](DcObject& d) {
        if (previous)
            *previous = d.state.position;
        d.state.position = POINT{x, y};
        return TRUE;
    });
}

BOOL LineTo(HDC dc, int x, int y)
{
    auto d = LookupDc(dc);
    if (!d)
        return FALSE;
    auto pen = LookupAs<PenObject>(d->state.pen, OBJ_PEN);
    auto painter = PainterOf(*d);
    if (painter && pen && pen->style != PS_NULL) {
        // Dash code passed to the painter: 1 for PS_DASH, 2 for PS_DOT and 0 for the other styles.
        const int dash = pen->style == PS_DASH ? 1 : pen->style == PS_DOT ? 2 : 0;
        painter->Line(d->state.position.x, d->state.position.y, x, y, ToPixel(pen->color), pen->width, dash);
    }
    // The position moves even when nothing was drawn, so a chain of lines continues from the right
    // point under a null pen.
    d->state.position = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    POINT saved{};
    // LineTo draws from the DC's current position, so that is moved to the first point and put
    // back at the end. Three points give two lines and leave the caller's position unchanged.
    MoveToEx(dc, points[0].x, points[0].y, &saved);
    for (int i = 1; i < count; ++i)
        LineTo(dc, points[i].x, points[i].y);
    MoveToEx(dc, saved.x, saved.y, nullptr);
    return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    auto d = LookupDc(dc);
    if (!d)
        return CLR_INVALID;
    if (auto painter = PainterOf(*d))
        painter->SetPixel(x, y, ToPixel(color));
    // Returns the colour asked for, also when there was no painter. The mask keeps it apart from
    // CLR_INVALID, the value SetPixelV tests for.
    return color & 0xFFFFFF;
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color)
{
    return SetPixel(dc, x, y, color) == CLR_INVALID ? FALSE : TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    auto d = LookupDc(dc);
    if (!d)
        return CLR_INVALID;
    auto painter = PainterOf(*d);
    if (!painter)
        return CLR_INVALID;
    const POINT o = painter->Origin();
    const RECT& c = painter->Clip();
    const int px = x + o.x, py = y + o.y;
    // The clip rectangle is compared in target pixels, after the origin is added, with right and
    // bottom exclusive. The test must come before At, which does no range check of its own.
    if (px < c.left || px >= c.right || py < c.top || py >= c.bottom)
        return CLR_INVALID;
    return ToColor(painter->Target().At(px, py));
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT, DWORD rop)
{
    const WORD depth = info ? info->bmiHeader.biBitCount : 0;
    // Only uncompressed-size layouts of 24 and 32 bits per pixel are read, and the width must be
    // positive. The height may be negative, which marks rows stored top-down.
    if (!bits || !info || (depth != 32 && depth != 24) || info->bmiHeader.biWidth <= 0)
        return 0;
    auto d = LookupDc(dc);
    if (!d)
        return 0;
    const int w = info->bmiHeader.biWidth;
    const int h = std::abs(info->bmiHeader.biHeight);
    // Multiplied in 64 bits so that large header values can't overflow. The limit is 67108864
    // pixels: 8192 by 8192 just passes.
    if (static_cast<int64_t>(w) * h > (1 << 26))
        return 0;
    Bitmap source(w, h, info->bmiHeader.biHeight > 0);
    if (depth == 24) {
        // Rows in memory order, converted while copying.
        const auto* rows = static_cast<const uint8_t*>(bits);
        // Row counts from the top of the picture while the input is in memory order, so a
        // bottom-up image is turned round: with h 3, the first row in memory goes to Row(2).
        // Stride24 steps over the padding, 16 bytes for a width of 5.
        for (int row = 0; row < h; ++row)
            UnpackRow24(rows + row * Stride24(w), source.Row(source.BottomUp() ? h - 1 - row : row), w);
    } else {
        // Rows of 32-bit pixels have no padding and Bits() has the same memory order as the input,
        // so one copy serves both row orders.
        std::copy(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + static_cast<size_t>(w) * h,
                  source.Bits());
    }
    if (auto painter = PainterOf(*d)) {
        bool hollow = false;
        painter->StretchBlit(RECT{x, y, x + width, y + height}, source,
                             RECT{srcX, srcY, srcX + srcWidth, srcY + srcHeight}, rop, BrushPixel(*d, hollow));
    }
    return height;
}

// Draws at equal source and destination size, so nothing is scaled. StretchDIBits returns the
// height on success; a nonzero result is turned into the number of lines given by the caller.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage)
{
    return StretchDIBits(dc, x, y, static_cast<int>(width), static_cast<int>(height), srcX, srcY,
                         static_cast<int>(width), static_cast<int>(height), bits, info, usage, SRCCOPY)
               ? static_cast<int>(lines)
               : 0;
}
