/*
 * Answers monitor queries by turning positions in the screen layer's monitor list into handles and
 * back. The lookups by point, rectangle and window meet in FromArea, and GetMonitorInfoA reverses
 * the mapping.
 */
#include <cstdint>

#include "platform/gdi/screen.h"
#include "platform/user/user.h"

namespace {

// Index plus one, so that the primary at index 0 gets handle 1 rather than null; a negative index
// gives null.
HMONITOR HandleOf(int index)
{
    return index < 0 ? nullptr : reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(index) + 1);
}

// A rectangle that lies on no monitor gives the primary's or the nearest one's handle, or none.
HMONITOR FromArea(const RECT& area, DWORD flags)
{
    if (const int index = platform::gdi::MonitorIndexOf(area, false); index >= 0)
        return HandleOf(index);
    if (flags == MONITOR_DEFAULTTOPRIMARY)
        return HandleOf(0);
    if (flags == MONITOR_DEFAULTTONEAREST)
        return HandleOf(platform::gdi::MonitorIndexOf(area, true));
    return nullptr;
}

}  // namespace

HMONITOR MonitorFromPoint(POINT point, DWORD flags)
{
    // The point becomes a one-by-one rectangle, as an empty one would overlap nothing.
    return FromArea(RECT{point.x, point.y, point.x + 1, point.y + 1}, flags);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags)
{
    return rect ? FromArea(*rect, flags) : nullptr;
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags)
{
    RECT r{};
    // Without a rectangle there is nothing to measure from, so even the nearest option gives the
    // primary.
    if (!GetWindowRect(hwnd, &r))
        return flags == MONITOR_DEFAULTTONULL ? nullptr : HandleOf(0);
    return FromArea(r, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info)
{
    if (!info || info->cbSize < sizeof(MONITORINFO) || !monitor)
        return FALSE;
    const auto index = reinterpret_cast<uintptr_t>(monitor) - 1;
    const std::vector<platform::gdi::Monitor> monitors = platform::gdi::Monitors();
    // Checked against the current list, so a handle beyond it fails.
    if (index >= monitors.size())
        return FALSE;
    info->rcMonitor = monitors[index].whole;
    info->rcWork = monitors[index].work;
    info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}
