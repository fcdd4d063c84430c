// Internal: where a scroll bar's arrows, track and thumb lie, for the "ScrollBar" control and the bars
// that controls draw inside their own client area (the list view). Lengths are along the bar.
#pragma once

#include "platform/controls/controls.h"

namespace platform::controls {

struct ScrollGeometry {
    int arrow = 0;       // length of each arrow
    int trackStart = 0;  // the track lies between the arrows
    int trackEnd = 0;
    int thumbStart = 0;  // thumbStart == thumbEnd: no thumb
    int thumbEnd = 0;
};

// The highest position the information allows: nMax - nPage + 1 with a page, nMax without.
int MaxScrollPos(const SCROLLINFO& info);
// Clamps page and position as SetScrollInfo does.
void ClampScrollInfo(SCROLLINFO& info);
ScrollGeometry ComputeScrollGeometry(int length, const SCROLLINFO& info, int position);
// The position whose thumb starts at thumbStart (the inverse of the thumb placement), clamped.
int PositionAtThumb(int length, const SCROLLINFO& info, int thumbStart);
// Draws a bar (vertical or not) into rect: arrows, track and thumb in the system colours.
void DrawScrollBar(HDC dc, const RECT& rect, bool vertical, const SCROLLINFO& info, int position, int pressedPart,
                   bool enabled);

// Parts of a bar, as hit testing names them.
enum ScrollPart { kNoPart = 0, kFirstArrow, kSecondArrow, kPageBefore, kPageAfter, kThumb };
ScrollPart HitScrollPart(const ScrollGeometry& g, int along, int length);

// Window scroll bars (SB_HORZ, SB_VERT) of controls that draw them themselves: the information and
// whether the program hid the bar.
bool WindowScrollBarHidden(HWND hwnd, int bar);

}  // namespace platform::controls
