// The caret: one per thread, in a window's client coordinates; the presenters draw it inverted.
#include <algorithm>

#include "platform/gdi/window_surface.h"
#include "platform/input/input.h"
#include "platform/user/user.h"

namespace {

// A null `hwnd` means the thread has no caret, and `hideCount` 0 means it is shown.
struct Caret {
    HWND hwnd = nullptr;
    int width = 1;
    int height = 1;
    POINT position{0, 0};
    int hideCount = 1;  // a new caret is hidden until ShowCaret
};
thread_local Caret t_caret;

// Reports the whole visible client area, not just the caret's rectangle, so one call after a move
// covers both the old and the new place.
void Repaint()
{
    if (!t_caret.hwnd)
        return;
    platform::gdi::WindowPlacement place;
    if (platform::gdi::PlaceWindow(t_caret.hwnd, place))
        platform::gdi::NoteSurfaceChanged(place.topLevel, place.clip);
}

}  // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height)
{
    if (!IsWindow(hwnd))
        return FALSE;
    DestroyCaret();
    // A size of zero or less becomes 1, as CaretInSurface would otherwise find an empty rectangle
    // and never show the caret.
    t_caret = Caret{hwnd, std::max(width, 1), std::max(height, 1), POINT{0, 0}, 1};
    return TRUE;
}

BOOL DestroyCaret()
{
    if (!t_caret.hwnd)
        return FALSE;
    const bool shown = t_caret.hideCount == 0;
    Caret old = t_caret;
    t_caret = Caret{};
    if (shown) {
        std::swap(t_caret, old);
        Repaint();
        t_caret = Caret{};
    }
    return TRUE;
}

// Hiding is counted: after two HideCaret calls it takes two calls here to show the caret again,
// and further calls change nothing. A null window stands for whichever one has the caret.
BOOL ShowCaret(HWND hwnd)
{
    if (!t_caret.hwnd || (hwnd && hwnd != t_caret.hwnd))
        return FALSE;
    if (t_caret.hideCount > 0 && --t_caret.hideCount == 0)
        Repaint();
    return TRUE;
}

BOOL HideCaret(HWND hwnd)
{
    if (!t_caret.hwnd || (hwnd && hwnd != t_caret.hwnd))
        return FALSE;
    // Only the step from shown to hidden changes the picture; deeper hiding just counts.
    if (t_caret.hideCount++ == 0)
        Repaint();
    return TRUE;
}

BOOL SetCaretPos(int x, int y)
{
    if (!t_caret.hwnd)
        return FALSE;
    t_caret.position = POINT{x, y};
    if (t_caret.hideCount == 0)
        Repaint();
    return TRUE;
}

BOOL GetCaretPos(POINT* point)
{
    if (!point || !t_caret.hwnd)
        return FALSE;
    *point = t_caret.position;
    return TRUE;
}

namespace platform::input {

// Looks at the calling thread's caret only. `out` may have been written even when the answer is
// false, so use it only on true.
bool CaretInSurface(HWND topLevel, RECT& out)
{
    if (!t_caret.hwnd || t_caret.hideCount > 0 || !IsWindowVisible(t_caret.hwnd))
        return false;
    gdi::WindowPlacement place;
    if (!gdi::PlaceWindow(t_caret.hwnd, place) || place.topLevel != topLevel)
        return false;
    // With the client area at (30, 40) in the surface, a 1 by 16 caret at (3, 5) covers (33, 45)
    // to (34, 61) before clipping.
    RECT r{place.offset.x + t_caret.position.x, place.offset.y + t_caret.position.y,
           place.offset.x + t_caret.position.x + t_caret.width, place.offset.y + t_caret.position.y + t_caret.height};
    out = RECT{std::max(r.left, place.clip.left), std::max(r.top, place.clip.top), std::min(r.right, place.clip.right),
               std::min(r.bottom, place.clip.bottom)};
    return out.left < out.right && out.top < out.bottom;
}

}  // namespace platform::input
