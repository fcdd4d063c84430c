// What the default window procedure does for the kit's messages: painting and erasing, hit testing,
// activation handing the focus on, control colours.
#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "platform/input/ime.h"
#include "platform/input/input.h"
#include "platform/user/user.h"
#include "platform/user/window_table.h"

using namespace platform;

namespace {

HBRUSH ClassBackground(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(user::WindowLock());
    auto window = user::LookupWindowLocked(hwnd);
    return window ? window->windowClass->background : nullptr;
}

bool KitDefaults(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        result = 0;
        return true;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = ClassBackground(hwnd);
        if (!brush) {
            result = 0;
            return true;
        }
        RECT client{};
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        result = 1;
        return true;
    }
    case WM_NCHITTEST:
        result = HTCLIENT;
        return true;
    case WM_SETCURSOR:
    case WM_MOUSEACTIVATE:
        result = 0;
        return true;
    case WM_ACTIVATE:
        // An activated window takes the focus unless it already holds it within.
        if (LOWORD(wParam) != WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus != hwnd && !IsChild(hwnd, focus))
                SetFocus(hwnd);
        }
        result = 0;
        return true;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        const bool edit = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(edit ? COLOR_WINDOW : COLOR_BTNFACE));
        result = reinterpret_cast<LRESULT>(GetSysColorBrush(edit ? COLOR_WINDOW : COLOR_BTNFACE));
        return true;
    }
    case WM_IME_COMPOSITION:
    case WM_IME_CHAR:
        return input::ImeDefault(hwnd, message, wParam, lParam, result);
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL: {
        // Unhandled, they go on to the parent.
        HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
        result = parent ? SendMessageA(parent, message, wParam, lParam) : 0;
        return true;
    }
    default:
        return false;
    }
}

void SurfaceEvents(HWND hwnd, user::WindowEvent event)
{
    const bool child = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) != 0;
    if (event == user::WindowEvent::destroying && !child) {
        gdi::DropSurface(hwnd);
        return;
    }
    // A hidden or moved child leaves its old place to the parent.
    if (child && (event == user::WindowEvent::hidden || event == user::WindowEvent::moved ||
                  event == user::WindowEvent::destroying)) {
        if (HWND parent = GetParent(hwnd))
            InvalidateRect(parent, nullptr, TRUE);
    }
    if (event == user::WindowEvent::enabled || event == user::WindowEvent::disabled)
        InvalidateRect(hwnd, nullptr, TRUE);
}

struct Registration {
    Registration()
    {
        user::SetDefWindowProcExtension(KitDefaults);
        user::AddWindowEventHook(SurfaceEvents);
    }
} g_registration;

}  // namespace
