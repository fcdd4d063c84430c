// The display the windows show on, as the presenter reports it: its monitors, each with its work area (the
// part that panels and docks leave free), the primary first. The primary monitor is "the screen" of the
// metrics; the rectangle around all of them is the virtual screen. Headless, one monitor of
// kHeadlessScreenWidth x kHeadlessScreenHeight whose work area is all of it, unless a test sets others.
#pragma once

#include <vector>

#include "platform/gdi/gdi_types.h"

namespace platform::gdi {

constexpr int kHeadlessScreenWidth = 1024;
constexpr int kHeadlessScreenHeight = 768;

struct Monitor {
    RECT whole;
    RECT work;
};

// The primary monitor, and its work area.
RECT ScreenRect();
RECT WorkArea();
// Every monitor, the primary first; never empty.
std::vector<Monitor> Monitors();
// The rectangle around all the monitors.
RECT VirtualScreen();
// The monitor a rectangle overlaps most; one that overlaps none (or an empty rectangle) belongs to the
// monitor nearest to it. Ties go to the earlier monitor, the primary first.
Monitor MonitorOf(const RECT& area);
Monitor MonitorAt(POINT point);
// The place in Monitors() of the monitor an area overlaps most; with none overlapped, of the nearest one
// when `nearest`, else -1.
int MonitorIndexOf(const RECT& area, bool nearest);

// The presenter's report: one monitor with its origin at (0, 0), or several. A work area that is empty or
// reaches past its monitor is the whole monitor; an empty list is the headless screen.
void SetScreen(int width, int height, const RECT& workArea);
void SetMonitors(const std::vector<Monitor>& monitors);

// Where a window of the rectangle's size goes so that it lies within the work area of the monitor of
// `near` (MonitorOf): moved, never sized. A window larger than the work area keeps its top-left corner
// (and its caption) on it.
RECT KeepWithinWorkArea(const RECT& window, const RECT& near);

}  // namespace platform::gdi
