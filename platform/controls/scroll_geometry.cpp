// The geometry and drawing shared by every scroll bar of the kit. Arrows are as long as the metric
// (SM_CYVSCROLL/SM_CXHSCROLL) unless the bar is shorter than two of them; the thumb is as long as the
// page's share of the track but at least kMinThumb pixels; without a page it is SM_CYVTHUMB long; a
// track too short for a thumb, or a page that covers the whole range, shows none.
#include <algorithm>

#include "platform/controls/control_state.h"
#include "platform/controls/scroll_geometry.h"

namespace platform::controls {

namespace {
// Computes where the arrows, track and thumb of a bar lie and draws them, keeping no state between
// calls. ComputeScrollGeometry is the centre: drawing and PositionAtThumb build on its result, and
// HitScrollPart takes one as input. MaxScrollPos gives the upper end for clamping, for placing the
// thumb and for reading a position back from it, so the end of the thumb's travel matches the
// highest position.
constexpr int kMinThumb = 8;
}

int MaxScrollPos(const SCROLLINFO& info)
{
    const int page = static_cast<int>(info.nPage);
    // With 0 to 99 and a page of 20 the highest position is 80, which shows 80 to 99. std::max
    // keeps the result from falling below nMin, as std::clamp needs its bounds in order.
    return std::max(info.nMin, page > 0 ? info.nMax - page + 1 : info.nMax);
}

void ClampScrollInfo(SCROLLINFO& info)
{
    // Range, page and position are put right in this order because each limit depends on the one
    // before. For 0 to 9 with page 20 and position 5, the page becomes 10, the highest position 0
    // and the position 0.
    if (info.nMax < info.nMin)
        info.nMax = info.nMin;
    const long long range = static_cast<long long>(info.nMax) - info.nMin + 1;
    if (info.nPage > range)
        info.nPage = static_cast<UINT>(range);
    info.nPos = std::clamp(info.nPos, info.nMin, MaxScrollPos(info));
}

ScrollGeometry ComputeScrollGeometry(int length, const SCROLLINFO& info, int position)
{
    ScrollGeometry g;
    const int metric = GetSystemMetrics(SM_CYVSCROLL);
    g.arrow = std::min(metric, length / 2);
    g.trackStart = g.arrow;
    g.trackEnd = length - g.arrow;
    const int track = g.trackEnd - g.trackStart;
    const long long range = static_cast<long long>(info.nMax) - info.nMin + 1;
    // Leaving here keeps thumbStart and thumbEnd equal at 0, the sign for no thumb. It also
    // ensures that range is above 1 for the division and that track is at least kMinThumb for the
    // clamp below.
    if (range <= 1 || (info.nPage > 0 && info.nPage >= range) || track < kMinThumb)
        return g;
    int thumb = info.nPage > 0 ? static_cast<int>(track * static_cast<long long>(info.nPage) / range)
                               : GetSystemMetrics(SM_CYVTHUMB);
    thumb = std::clamp(thumb, kMinThumb, track);
    const int maxPos = MaxScrollPos(info);
    const int pos = std::clamp(position, info.nMin, maxPos);
    const long long span = static_cast<long long>(maxPos) - info.nMin;
    // Example with length 132 and arrows of 16: the track is 100, range 0 to 99 with page 20 gives
    // a thumb of 20, and position 40 of 80 gives offset 80 * 40 / 80 = 40, so the thumb runs from
    // 56 to 76.
    const int offset = span > 0 ? static_cast<int>((track - thumb) * (static_cast<long long>(pos) - info.nMin) / span) : 0;
    g.thumbStart = g.trackStart + offset;
    g.thumbEnd = g.thumbStart + thumb;
    return g;
}

int PositionAtThumb(int length, const SCROLLINFO& info, int thumbStart)
{
    const ScrollGeometry g = ComputeScrollGeometry(length, info, info.nMin);
    const int free = (g.trackEnd - g.trackStart) - (g.thumbEnd - g.thumbStart);
    const int maxPos = MaxScrollPos(info);
    // No thumb, or one that fills the track, leaves nothing to drag; the test also keeps a zero
    // out of the division below.
    if (g.thumbEnd == g.thumbStart || free <= 0)
        return info.nMin;
    const int offset = std::clamp(thumbStart - g.trackStart, 0, free);
    const long long span = static_cast<long long>(maxPos) - info.nMin;
    // Rounded to the nearest position, so that a thumb put back where it was shows the same position.
    return info.nMin + static_cast<int>((offset * span * 2 + free) / (2LL * free));
}

ScrollPart HitScrollPart(const ScrollGeometry& g, int along, int length)
{
    if (along < 0 || along >= length)
        return kNoPart;
    if (along < g.trackStart)
        return kFirstArrow;
    if (along >= g.trackEnd)
        return kSecondArrow;
    // The arrows are tested first, so they respond even when there is no thumb; the track then
    // does not.
    if (g.thumbEnd == g.thumbStart)
        return kNoPart;
    if (along < g.thumbStart)
        return kPageBefore;
    if (along >= g.thumbEnd)
        return kPageAfter;
    return kThumb;
}

namespace {

RECT Span(const RECT& bar, bool vertical, int from, int to)
{
    return vertical ? RECT{bar.left, bar.top + from, bar.right, bar.top + to}
                    : RECT{bar.left + from, bar.top, bar.left + to, bar.bottom};
}

// A small triangle pointing along `direction` (0 up, 1 down, 2 left, 3 right).
void DrawArrowGlyph(HDC dc, const RECT& r, int direction, bool enabled)
{
    const COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // Four rows of 1, 3, 5 and 7 pixels, from the tip to the base.
    for (int i = 0; i < 4; ++i)
        for (int j = -i; j <= i; ++j) {
            switch (direction) {
            case 0: SetPixelV(dc, cx + j, cy - 2 + i, ink); break;
            case 1: SetPixelV(dc, cx + j, cy + 1 - i, ink); break;
            case 2: SetPixelV(dc, cx - 2 + i, cy + j, ink); break;
            default: SetPixelV(dc, cx + 1 - i, cy + j, ink); break;
            }
        }
}

}  // namespace

void DrawScrollBar(HDC dc, const RECT& rect, bool vertical, const SCROLLINFO& info, int position, int pressedPart,
                   bool enabled)
{
    const int length = vertical ? rect.bottom - rect.top : rect.right - rect.left;
    const ScrollGeometry g = ComputeScrollGeometry(length, info, position);
    RECT track = Span(rect, vertical, g.trackStart, g.trackEnd);
    FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
    if (pressedPart == kPageBefore || pressedPart == kPageAfter) {
        RECT page = pressedPart == kPageBefore ? Span(rect, vertical, g.trackStart, g.thumbStart)
                                               : Span(rect, vertical, g.thumbEnd, g.trackEnd);
        FillRect(dc, &page, GetSysColorBrush(COLOR_3DDKSHADOW));
    }
    RECT first = Span(rect, vertical, 0, g.arrow);
    RECT second = Span(rect, vertical, g.trackEnd, length);
    DrawEdge(dc, &first, pressedPart == kFirstArrow ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
    DrawEdge(dc, &second, pressedPart == kSecondArrow ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
    // A bar with nothing to scroll greys its arrows like a disabled one.
    const bool active = enabled && g.thumbEnd > g.thumbStart;
    DrawArrowGlyph(dc, first, vertical ? 0 : 2, active);
    DrawArrowGlyph(dc, second, vertical ? 1 : 3, active);
    if (g.thumbEnd > g.thumbStart && enabled) {
        RECT thumb = Span(rect, vertical, g.thumbStart, g.thumbEnd);
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
}

}  // namespace platform::controls
