/*
 * Holds the process-wide list of monitors and answers which one a rectangle belongs to. The first
 * entry is the one ScreenRect and WorkArea report. Public functions lock g_screenLock, directly or
 * through one another, and hand out copies, so results stay valid when the arrangement changes.
 * The list is never empty: it starts with the headless screen, and SetMonitors falls back to that
 * for an empty list.
 */
#include "platform/gdi/screen.h"

#include <algorithm>
#include <mutex>

namespace platform::gdi {

namespace {

constexpr RECT kHeadlessScreen{0, 0, kHeadlessScreenWidth, kHeadlessScreenHeight};

// Not recursive: code that holds it must not call the public functions below.
std::mutex g_screenLock;

// Under g_screenLock. Made on first use, so that a static initialiser elsewhere may ask for the screen.
std::vector<Monitor>& Arrangement()
{
    static std::vector<Monitor> monitors{Monitor{kHeadlessScreen, kHeadlessScreen}};
    return monitors;
}

// Moves [low, high) into [first, last) where it fits; a span longer than the range starts at `first`.
void Fit(LONG& low, LONG& high, LONG first, LONG last)
{
    const LONG length = high - low;
    // Moving 90 to 120 into 0 to 100 gives min(90, 70) = 70, so 70 to 100. The outer max comes
    // last so that a span that is too long keeps its start visible.
    const LONG start = std::max(first, std::min(low, last - length));
    low = start;
    high = start + length;
}

long long Overlap(const RECT& a, const RECT& b)
{
    const long long width = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    // Both sides are tested because two negative ones would multiply to a positive area.
    return width > 0 && height > 0 ? width * height : 0;
}

// How far apart two rectangles are along each axis, squared and added; 0 when they touch or overlap.
long long Distance(const RECT& a, const RECT& b)
{
    const long long dx = std::max<long long>({0, b.left - a.right, a.left - b.right});
    const long long dy = std::max<long long>({0, b.top - a.bottom, a.top - b.bottom});
    return dx * dx + dy * dy;
}

// Makes a monitor at least one pixel in size, and replaces a work area that is empty or reaches
// outside it with the whole monitor.
Monitor Checked(const Monitor& m)
{
    const RECT whole{m.whole.left, m.whole.top, std::max(m.whole.right, m.whole.left + 1),
                     std::max(m.whole.bottom, m.whole.top + 1)};
    const RECT& work = m.work;
    const bool fits = work.left >= whole.left && work.top >= whole.top && work.right <= whole.right &&
                      work.bottom <= whole.bottom && work.left < work.right && work.top < work.bottom;
    return Monitor{whole, fits ? work : whole};
}

// The caller holds g_screenLock. The largest overlap wins and ties go to the earlier monitor.
// Without any overlap the result is -1, or the closest monitor if nearest is set.
int IndexLocked(const RECT& area, bool nearest)
{
    int best = -1;
    long long bestOverlap = 0;
    for (size_t i = 0; i < Arrangement().size(); ++i)
        if (const long long overlap = Overlap(area, Arrangement()[i].whole); overlap > bestOverlap) {
            best = static_cast<int>(i);
            bestOverlap = overlap;
        }
    if (best >= 0 || !nearest)
        return best;
    best = 0;
    long long bestDistance = Distance(area, Arrangement().front().whole);
    for (size_t i = 1; i < Arrangement().size(); ++i)
        if (const long long distance = Distance(area, Arrangement()[i].whole); distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    return best;
}

}  // namespace

RECT ScreenRect()
{
    std::lock_guard<std::mutex> guard(g_screenLock);
    return Arrangement().front().whole;
}

RECT WorkArea()
{
    std::lock_guard<std::mutex> guard(g_screenLock);
    return Arrangement().front().work;
}

std::vector<Monitor> Monitors()
{
    std::lock_guard<std::mutex> guard(g_screenLock);
    return Arrangement();
}

// The bounding box of all monitors; it may start at negative coordinates and include gaps that no
// monitor covers.
RECT VirtualScreen()
{
    std::lock_guard<std::mutex> guard(g_screenLock);
    RECT all = Arrangement().front().whole;
    for (const Monitor& m : Arrangement()) {
        all.left = std::min(all.left, m.whole.left);
        all.top = std::min(all.top, m.whole.top);
        all.right = std::max(all.right, m.whole.right);
        all.bottom = std::max(all.bottom, m.whole.bottom);
    }
    return all;
}

int MonitorIndexOf(const RECT& area, bool nearest)
{
    std::lock_guard<std::mutex> guard(g_screenLock);
    return IndexLocked(area, nearest);
}

Monitor MonitorOf(const RECT& area)
{
    std::lock_guard<std::mutex> guard(g_screenLock);
    // With nearest set and a list that is never empty, the index cannot be -1.
    return Arrangement()[static_cast<size_t>(IndexLocked(area, true))];
}

Monitor MonitorAt(POINT point)
{
    // A one-pixel rectangle overlaps just the monitors that contain the point.
    return MonitorOf(RECT{point.x, point.y, point.x + 1, point.y + 1});
}

void SetScreen(int width, int height, const RECT& workArea)
{
    SetMonitors({Monitor{RECT{0, 0, width, height}, workArea}});
}

void SetMonitors(const std::vector<Monitor>& monitors)
{
    std::vector<Monitor> checked;
    for (const Monitor& m : monitors)
        checked.push_back(Checked(m));
    if (checked.empty())
        checked.push_back(Monitor{kHeadlessScreen, kHeadlessScreen});
    // Checking is done before the lock is taken, so readers wait only for the exchange and never
    // see a half-built list.
    std::lock_guard<std::mutex> guard(g_screenLock);
    Arrangement() = std::move(checked);
}

RECT KeepWithinWorkArea(const RECT& window, const RECT& near)
{
    // The monitor is chosen by near, not by the window, so the window may move to another monitor.
    // Its size is kept.
    const RECT area = MonitorOf(near).work;
    RECT placed = window;
    Fit(placed.left, placed.right, area.left, area.right);
    Fit(placed.top, placed.bottom, area.top, area.bottom);
    return placed;
}

}  // namespace platform::gdi
