#include "platform/gdi/screen.h"

#include <algorithm>
#include <mutex>

namespace platform::gdi {

namespace {

struct Screen {
    RECT whole{0, 0, kHeadlessScreenWidth, kHeadlessScreenHeight};
    RECT work{0, 0, kHeadlessScreenWidth, kHeadlessScreenHeight};
};

std::mutex g_screenLock;
Screen g_screen;

// Moves [low, high) into [first, last) where it fits; a span longer than the range starts at `first`.
void Fit(LONG& low, LONG& high, LONG first, LONG last)
{
    const LONG length = high - low;
    const LONG start = std::max(first, std::min(low, last - length));
    low = start;
    high = start + length;
}

}  // namespace

RECT ScreenRect()
{
    std::lock_guard<std::mutex> guard(g_screenLock);
    return g_screen.whole;
}

RECT WorkArea()
{
    std::lock_guard<std::mutex> guard(g_screenLock);
    return g_screen.work;
}

void SetScreen(int width, int height, const RECT& workArea)
{
    const RECT whole{0, 0, std::max(width, 1), std::max(height, 1)};
    const bool fits = workArea.left >= whole.left && workArea.top >= whole.top && workArea.right <= whole.right &&
                      workArea.bottom <= whole.bottom && workArea.left < workArea.right && workArea.top < workArea.bottom;
    std::lock_guard<std::mutex> guard(g_screenLock);
    g_screen.whole = whole;
    g_screen.work = fits ? workArea : whole;
}

RECT KeepWithinWorkArea(const RECT& window)
{
    const RECT area = WorkArea();
    RECT placed = window;
    Fit(placed.left, placed.right, area.left, area.right);
    Fit(placed.top, placed.bottom, area.top, area.bottom);
    return placed;
}

}  // namespace platform::gdi
