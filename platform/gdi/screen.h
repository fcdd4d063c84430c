// The display the windows show on: its size and its work area (the part that panels and docks leave
// free), as the presenter reports them. Headless, a fixed screen of kHeadlessScreenWidth x
// kHeadlessScreenHeight whose work area is all of it.
#pragma once

#include "platform/gdi/gdi_types.h"

namespace platform::gdi {

constexpr int kHeadlessScreenWidth = 1024;
constexpr int kHeadlessScreenHeight = 768;

// The whole screen, origin at (0, 0).
RECT ScreenRect();
RECT WorkArea();
// The presenter's report. A work area that is empty or reaches past the screen is the whole screen.
void SetScreen(int width, int height, const RECT& workArea);

// Where a window of the rectangle's size goes so that it lies within the work area: moved, never sized.
// A window larger than the work area keeps its top-left corner (and its caption) on it.
RECT KeepWithinWorkArea(const RECT& window);

}  // namespace platform::gdi
