// Scroll information of windows: SB_CTL goes to the "ScrollBar" control through its SBM_* messages;
// SB_HORZ and SB_VERT are kept here per window (the kit draws no non-client bars, so a control that
// wants visible bars draws them inside its client area and asks WindowScrollBarHidden).
#include <map>
#include <mutex>

#include "platform/controls/control_state.h"
#include "platform/controls/scroll_geometry.h"
#include "platform/user/user.h"

namespace {

using namespace platform::controls;

// Implements the window scroll functions in two ways: for SB_CTL they pass the request on to the
// control window, and for SB_HORZ and SB_VERT they work on a table with one WindowBars per window.
// An entry appears at the first SetScrollInfo or ShowScrollBar and goes when the window is
// destroyed. g_lock guards the table and is not held while a message is sent. The position and
// range functions are built on SetScrollInfo and GetScrollInfo.
struct WindowBars {
    SCROLLINFO info[2]{};
    bool hidden[2]{};
};

// The state below is never destroyed: a process that did not use it pages in no destructors at exit.
std::mutex g_lock;
auto& g_bars = *new std::map<HWND, WindowBars>;

void ForgetDestroyed(HWND hwnd, platform::user::WindowEvent event)
{
    if (event != platform::user::WindowEvent::destroying)
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    g_bars.erase(hwnd);
}

// Registered during static initialization, after g_bars above it exists. Without the hook, entries
// of destroyed windows would stay, and a new window given the same handle value would inherit
// their ranges and hidden flags.
struct WindowBarHooks {
    WindowBarHooks() { platform::user::AddWindowEventHook(ForgetDestroyed); }
} g_windowBarHooks;

bool IsWindowBar(int bar)
{
    // SB_HORZ is 0 and SB_VERT is 1, so a bar that passes here can index the two-element arrays;
    // SB_CTL and SB_BOTH cannot.
    return bar == SB_HORZ || bar == SB_VERT;
}

}  // namespace

namespace platform::controls {

bool WindowScrollBarHidden(HWND hwnd, int bar)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = g_bars.find(hwnd);
    // A window without an entry counts as not hidden. IsWindowBar must stand before the array
    // access.
    return found != g_bars.end() && IsWindowBar(bar) && found->second.hidden[bar];
}

}  // namespace platform::controls

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    if (!info || !IsWindow(hwnd))
        return 0;
    if (bar == SB_CTL)
        return static_cast<int>(SendMessageA(hwnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(info)));
    if (!IsWindowBar(bar))
        return 0;
    int position = 0;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // A first call creates a zeroed entry with range 0 to 0, so a position of 5 set before any
        // range is clamped to 0.
        SCROLLINFO& kept = g_bars[hwnd].info[bar];
        if (info->fMask & SIF_RANGE) {
            kept.nMin = info->nMin;
            kept.nMax = info->nMax;
        }
        if (info->fMask & SIF_PAGE)
            kept.nPage = info->nPage;
        if (info->fMask & SIF_POS)
            kept.nPos = info->nPos;
        ClampScrollInfo(kept);
        position = kept.nPos;
    }
    if (redraw)
        InvalidateRect(hwnd, nullptr, FALSE);
    return position;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info)
{
    if (!info || !IsWindow(hwnd))
        return FALSE;
    if (bar == SB_CTL)
        return static_cast<BOOL>(SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    if (!IsWindowBar(bar))
        return FALSE;
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = g_bars.find(hwnd);
    // A window without an entry reads as all zeros, and the call still succeeds.
    const SCROLLINFO kept = found == g_bars.end() ? SCROLLINFO{} : found->second.info[bar];
    if (info->fMask & SIF_RANGE) {
        info->nMin = kept.nMin;
        info->nMax = kept.nMax;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = kept.nPage;
    if (info->fMask & SIF_POS)
        info->nPos = kept.nPos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = kept.nTrackPos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int position, BOOL redraw)
{
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd, bar, &info);
    const int previous = info.nPos;
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(hwnd, bar, &info, redraw);
    return previous;
}

int GetScrollPos(HWND hwnd, int bar)
{
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL redraw)
{
    SCROLLINFO info{sizeof info, SIF_RANGE, minimum, maximum, 0, 0, 0};
    SetScrollInfo(hwnd, bar, &info, redraw);
    return IsWindow(hwnd);
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minimum, int* maximum)
{
    SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
    const BOOL ok = GetScrollInfo(hwnd, bar, &info);
    if (minimum)
        *minimum = info.nMin;
    if (maximum)
        *maximum = info.nMax;
    return ok;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    if (!IsWindow(hwnd))
        return FALSE;
    if (bar == SB_CTL)
        return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        WindowBars& bars = g_bars[hwnd];
        for (int b : {SB_HORZ, SB_VERT})
            if (bar == b || bar == SB_BOTH) {
                // hidden and show being equal means the flag is about to flip: hidden and asked to
                // show, or visible and asked to hide. It must be read before the next line
                // overwrites it.
                changed = changed || bars.hidden[b] == (show != FALSE);
                bars.hidden[b] = !show;
            }
    }
    // The lock is already released here, as a WM_SIZE handler may call WindowScrollBarHidden,
    // which takes the same non-recursive mutex.
    if (changed) {
        // The room of the bars changes: the window lays itself out again as after a size change.
        RECT client{};
        GetClientRect(hwnd, &client);
        SendMessageA(hwnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows)
{
    // Only ESB_DISABLE_BOTH disables the control; any other value, including one that names a
    // single arrow, enables it.
    if (bar == SB_CTL)
        return EnableWindow(hwnd, arrows != ESB_DISABLE_BOTH), TRUE;
    return IsWindow(hwnd);
}
