// Rectangle regions, the DC's clip, and rectangle arithmetic.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"

using namespace platform::gdi;

// Computes a * b / c, rounded to nearest. 7 * 3 / 2 is 10.5 and gives 11; -7 * 3 / 2 gives -11. A
// zero divisor and a result outside int both give -1, which is also a possible true result.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // Product and divisor are widened before any sign change, so even INT32_MIN can be negated.
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t size = product < 0 ? -product : product;
    const int64_t divisor = c < 0 ? -static_cast<int64_t>(c) : c;
    const int64_t magnitude = (size + divisor / 2) / divisor;  // half away from zero
    const int64_t quotient = (product < 0) != (c < 0) ? -magnitude : magnitude;
    if (quotient > INT32_MAX || quotient < INT32_MIN)
        return -1;
    return static_cast<int>(quotient);
}

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(RECT* rect)
{
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL CopyRect(RECT* dst, const RECT* src)
{
    if (!dst || !src)
        return FALSE;
    *dst = *src;
    return TRUE;
}

BOOL OffsetRect(RECT* rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

// Moves each side by the given amount, so the width grows by 2 * dx. Negative amounts shrink, and
// may leave an inverted rectangle, which counts as empty.
BOOL InflateRect(RECT* rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

// Null and inverted rectangles count as empty too.
BOOL IsRectEmpty(const RECT* rect)
{
    return !rect || rect->left >= rect->right || rect->top >= rect->bottom;
}

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    // Worked out in a local, so dst may be one of the inputs, as BeginPaint and the clip functions
    // use it.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // Without overlap dst becomes all zeros instead of an inverted rectangle.
    if (IsRectEmpty(&r)) {
        *dst = RECT{};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    // Empty inputs are left out; otherwise a zeroed rectangle would stretch the union to the
    // origin.
    if (IsRectEmpty(a)) {
        *dst = IsRectEmpty(b) ? RECT{} : *b;
    } else if (IsRectEmpty(b)) {
        *dst = *a;
    } else {
        *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    }
    return !IsRectEmpty(dst);
}

// The result must be one rectangle, so a hole or a corner cut leaves a unchanged. {0, 0, 10, 10}
// less {6, 0, 20, 10} is cut at {6, 0, 10, 10} and leaves {0, 0, 6, 10}. dst may be a, but not b,
// which is read after dst has been written.
BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    *dst = *a;
    RECT cut{};
    if (!IntersectRect(&cut, a, b))
        return !IsRectEmpty(dst);
    // Only a cut that spans a whole side shrinks the rectangle.
    if (cut.top == a->top && cut.bottom == a->bottom) {
        if (cut.left == a->left)
            dst->left = cut.right;
        else if (cut.right == a->right)
            dst->right = cut.left;
    } else if (cut.left == a->left && cut.right == a->right) {
        if (cut.top == a->top)
            dst->top = cut.bottom;
        else if (cut.bottom == a->bottom)
            dst->bottom = cut.top;
    }
    if (IsRectEmpty(dst)) {
        *dst = RECT{};
        return FALSE;
    }
    return TRUE;
}

// The right and bottom edges are outside, so adjoining rectangles never share a point.
BOOL PtInRect(const RECT* rect, POINT point)
{
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    auto region = std::make_shared<RegionObject>();
    // Corners may come in any order and are sorted.
    region->rect = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    return InsertObject(region);
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

BOOL SetRectRgn(HRGN handle, int left, int top, int right, int bottom)
{
    auto region = LookupAs<RegionObject>(handle, OBJ_REGION);
    if (!region)
        return FALSE;
    region->rect = RECT{left, top, right, bottom};
    return TRUE;
}

namespace {

// A region here is one rectangle, so its kind is only empty or simple.
int Kind(const RECT& r)
{
    return IsRectEmpty(&r) ? NULLREGION : SIMPLEREGION;
}

}  // namespace

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode)
{
    auto d = LookupAs<RegionObject>(dst, OBJ_REGION);
    auto ra = LookupAs<RegionObject>(a, OBJ_REGION);
    auto rb = LookupAs<RegionObject>(b, OBJ_REGION);
    // RGN_COPY does not use b, so an invalid handle is accepted there and only there.
    if (!d || !ra || (mode != RGN_COPY && !rb))
        return ERROR;
    // Collected in a local so that dst may also be a or b, and so that an unsupported mode leaves
    // dst untouched.
    RECT out{};
    switch (mode) {
    case RGN_COPY:
        out = ra->rect;
        break;
    case RGN_AND:
        IntersectRect(&out, &ra->rect, &rb->rect);
        break;
    case RGN_OR:
        // Regions are rectangles: the union is its bounding box.
        UnionRect(&out, &ra->rect, &rb->rect);
        break;
    case RGN_DIFF:
        // When the remainder is not one rectangle, a comes through whole.
        SubtractRect(&out, &ra->rect, &rb->rect);
        break;
    default:
        return ERROR;
    }
    d->rect = out;
    return Kind(out);
}

int GetRgnBox(HRGN handle, RECT* rect)
{
    auto region = LookupAs<RegionObject>(handle, OBJ_REGION);
    if (!region || !rect)
        return ERROR;
    *rect = region->rect;
    return Kind(*rect);
}

BOOL PtInRegion(HRGN handle, int x, int y)
{
    auto region = LookupAs<RegionObject>(handle, OBJ_REGION);
    return region && PtInRect(&region->rect, POINT{x, y});
}

int SelectClipRgn(HDC dc, HRGN handle)
{
    auto d = LookupDc(dc);
    if (!d)
        return ERROR;
    if (!handle) {
        // A null handle removes the clip set by the program.
        d->state.userClip.reset();
        return SIMPLEREGION;
    }
    auto region = LookupAs<RegionObject>(handle, OBJ_REGION);
    if (!region)
        return ERROR;
    // Region coordinates are device coordinates of the window (not moved by the viewport origin).
    RECT r = region->rect;
    OffsetRect(&r, d->windowOffset.x, d->windowOffset.y);
    // The DC keeps a copy of the rectangle, so later changes to the region do not reach it.
    d->state.userClip = r;
    return Kind(r);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    auto d = LookupDc(dc);
    if (!d)
        return ERROR;
    // The arguments are logical, so both the viewport origin and the window offset are added to
    // reach the coordinates userClip is held in.
    const POINT o{d->windowOffset.x + d->state.viewportOrigin.x, d->windowOffset.y + d->state.viewportOrigin.y};
    RECT r{left + o.x, top + o.y, right + o.x, bottom + o.y};
    if (d->state.userClip)
        IntersectRect(&r, &*d->state.userClip, &r);
    // An empty overlap is stored as an empty clip; it does not clear userClip, which would mean no
    // clip.
    d->state.userClip = r;
    return Kind(r);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom)
{
    auto d = LookupDc(dc);
    if (!d)
        return ERROR;
    // Works from the painter's resulting clip rather than userClip, which may not be set.
    auto painter = PainterOf(*d);
    if (!painter)
        return NULLREGION;
    const POINT o{d->windowOffset.x + d->state.viewportOrigin.x, d->windowOffset.y + d->state.viewportOrigin.y};
    const RECT excluded{left + o.x, top + o.y, right + o.x, bottom + o.y};
    const RECT clip = painter->Clip();
    RECT overlap{};
    if (!IntersectRect(&overlap, &clip, &excluded))
        return Kind(clip);
    RECT rest{};
    SubtractRect(&rest, &clip, &excluded);
    // The rectangles overlap but nothing was cut, so the remainder is not one rectangle. The clip
    // stays as it was and the caller is told COMPLEXREGION.
    if (EqualRect(&rest, &clip))
        return COMPLEXREGION;
    d->state.userClip = rest;
    return Kind(rest);
}

int GetClipBox(HDC dc, RECT* rect)
{
    auto d = LookupDc(dc);
    if (!d || !rect)
        return ERROR;
    auto painter = PainterOf(*d);
    if (!painter) {
        *rect = RECT{};
        return NULLREGION;
    }
    RECT r = painter->Clip();
    // The painter's clip is in target pixels; taking the origin away gives logical coordinates,
    // the reverse of Painter::ToDevice.
    OffsetRect(&r, -painter->Origin().x, -painter->Origin().y);
    *rect = r;
    return Kind(r);
}
