// BeginPaint and EndPaint: a DC clipped to the window's invalid area, the background erased through
// WM_ERASEBKGND, the area validated, and the presenter told when painting ends.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/window_surface.h"
#include "platform/input/input.h"
#include "platform/user/user.h"

namespace platform::gdi {
HDC MakeWindowDc(HWND hwnd, bool paint, bool wholeWindow);
}

using namespace platform::gdi;

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint)
{
    if (!paint)
        return nullptr;
    *paint = PAINTSTRUCT{};
    platform::user::PaintFrameIfDue(hwnd);
    RECT update{};
    const bool pending = GetUpdateRect(hwnd, &update, FALSE) != FALSE;
    RECT client{};
    GetClientRect(hwnd, &client);
    if (!pending)
        update = RECT{};
    IntersectRect(&update, &update, &client);
    ValidateRect(hwnd, nullptr);
    if (!IsRectEmpty(&update))
        platform::user::InvalidateChildrenUnder(hwnd, update);
    HDC dc = MakeWindowDc(hwnd, true, false);
    if (!dc)
        return nullptr;
    auto object = LookupDc(dc);
    // The DC draws only into the invalid area.
    RECT device = update;
    OffsetRect(&device, object->windowOffset.x, object->windowOffset.y);
    IntersectRect(&object->windowClip, &object->windowClip, &device);
    paint->hdc = dc;
    paint->rcPaint = update;
    paint->fErase = pending && !IsRectEmpty(&update) ? !SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)
                                                    : FALSE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    if (!paint)
        return FALSE;
    return ReleaseDC(hwnd, paint->hdc) ? TRUE : FALSE;
}
