// What the default window procedure does for the kit's messages: painting and erasing, hit testing,
// activation handing the focus on, control colours.
#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "platform/input/ime.h"
#include "platform/input/input.h"
#include "platform/menus/menus.h"
#include "platform/user/user.h"
#include "platform/user/window_table.h"

using namespace platform;

namespace {

// Null both for a window that is gone and for a class without a brush. The lock is let go on
// return, so the caller fills without holding it.
HBRUSH ClassBackground(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(user::WindowLock());
    auto window = user::LookupWindowLocked(hwnd);
    return window ? window->windowClass->background : nullptr;
}

// A point of the window outside its client area (a window without a non-client part has none).
bool InNonClientPart(HWND hwnd, POINT screen)
{
    std::lock_guard<std::mutex> guard(user::WindowLock());
    auto window = user::LookupWindowLocked(hwnd);
    if (!window || !user::HasNonClientPart(*window))
        return false;
    // Only the size of the client rectangle is used, placed at its screen origin, with the right
    // and bottom edges excluded: with the origin at x 50 and a width of 100, x 149 is inside and x
    // 150 is outside.
    const POINT origin = user::ClientOriginLocked(*window);
    const RECT& c = window->client;
    return screen.x < origin.x || screen.y < origin.y || screen.x >= origin.x + c.right - c.left ||
           screen.y >= origin.y + c.bottom - c.top;
}

// Tells whether the window's system menu has its close item greyed or disabled. The menu handle is
// copied under the lock and asked about after the lock is released. A window without a system menu
// counts as state 0, so closing goes ahead.
bool CloseGreyed(HWND hwnd)
{
    HMENU menu = nullptr;
    {
        std::lock_guard<std::mutex> guard(user::WindowLock());
        if (auto window = user::LookupWindowLocked(hwnd))
            menu = window->systemMenu;
    }
    const UINT state = menu ? GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) : 0;
    // GetMenuState answers 0xFFFFFFFF for an item the menu lacks. That value has every bit set, so
    // without the first test a missing close item would pass for a greyed one.
    return state != 0xFFFFFFFF && (state & (MF_GRAYED | MF_DISABLED)) != 0;
}

// Climbs while the window has WS_CHILD, so a top-level window answers itself and null stays null.
HWND TopLevel(HWND hwnd)
{
    while (hwnd && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD))
        hwnd = GetParent(hwnd);
    return hwnd;
}

// The casts to short keep the sign, since screen coordinates left of or above the origin are
// negative: a low word of 0xFFF6 becomes -10, not 65526.
POINT PointOf(LPARAM lParam)
{
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// Returning true means the message is dealt with and its answer is in result; false leaves it to
// the caller. Several cases send further messages to this window or its parent, so the procedure
// can be entered again before it returns, and no case holds the window lock while sending.
bool KitDefaults(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_PAINT: {
        // Nothing is drawn, but the pair must run: BeginPaint validates the update region, and
        // without that WM_PAINT would keep coming.
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        result = 0;
        return true;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = ClassBackground(hwnd);
        // An answer of 0 tells the sender that the background was not erased, as happens for a
        // class without a brush.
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
        // The kit draws no frame: what lies outside the client area is nowhere until the window says.
        result = InNonClientPart(hwnd, PointOf(lParam)) ? HTNOWHERE : HTCLIENT;
        return true;
    case WM_NCLBUTTONDOWN:
        if (wParam == static_cast<WPARAM>(HTCAPTION))
            input::DragByCaption(hwnd, PointOf(lParam));
        result = 0;
        return true;
    case WM_NCACTIVATE:
        result = TRUE;
        return true;
    case WM_WINDOWPOSCHANGED: {
        // The place and size as the window's own messages: the client area's origin and size.
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        RECT client{};
        GetClientRect(hwnd, &client);
        if (pos && !(pos->flags & SWP_NOMOVE)) {
            POINT origin{0, 0};
            ClientToScreen(hwnd, &origin);
            // WM_MOVE gives a child's place in its parent's client coordinates and a top-level
            // window's in screen coordinates, so only a child's origin is mapped back.
            if (HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr)
                ScreenToClient(parent, &origin);
            // Each coordinate is cut to 16 bits, so -5 travels as 0xFFFB and the receiver has to
            // read it back as a signed short.
            SendMessageA(hwnd, WM_MOVE, 0, MAKELONG(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
        }
        if (pos && !(pos->flags & SWP_NOSIZE))
            SendMessageA(hwnd, WM_SIZE, IsIconic(hwnd) ? SIZE_MINIMIZED : SIZE_RESTORED,
                         MAKELONG(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
        result = 0;
        return true;
    }
    case WM_SYSCOMMAND:
        // The low four bits of a WM_SYSCOMMAND wParam are reserved for the system, so they are
        // masked off before comparing: 0xF062 is still SC_CLOSE, 0xF060.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            if (!CloseGreyed(hwnd))
                SendMessageA(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        default:
            break;
        }
        result = 0;
        return true;
    // Bit 29 of lParam says Alt is held and bit 30 that the key was already down. A first press
    // (0x20000000) therefore posts the command, while the repeats of a held key (0x60000000) do
    // not.
    case WM_SYSKEYDOWN:
        // Alt+F4 asks the top-level window to close, through its message loop.
        if (wParam == VK_F4 && (lParam & 0x20000000) && !(lParam & 0x40000000))
            PostMessageA(TopLevel(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        result = 0;
        return true;
    case WM_SETCURSOR: {
        // A child's parent decides first; then the class cursor over the client area, the arrow elsewhere.
        HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
        // A parent that leaves the message to this code sets its own cursor and answers 0, so the
        // child's class cursor is set after it and wins. A nonzero answer from the parent ends the
        // matter.
        if (parent && SendMessageA(parent, WM_SETCURSOR, wParam, lParam)) {
            result = TRUE;
            return true;
        }
        // The hit-test code is read as signed because HTTRANSPARENT and HTERROR are negative. Over
        // the client area, a class without a cursor leaves the current one as it is.
        if (static_cast<short>(LOWORD(lParam)) == HTCLIENT) {
            if (HCURSOR cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(hwnd, GCLP_HCURSOR)))
                SetCursor(cursor);
        } else {
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        }
        result = 0;
        return true;
    }
    case WM_MOUSEACTIVATE:
        result = 0;
        return true;
    case WM_SETICON:
    case WM_GETICON: {
        // Slot 1 holds the big icon and slot 0 the small one. Every wParam other than ICON_BIG
        // uses slot 0, but only a WM_GETICON with ICON_SMALL2 falls back to the big icon when that
        // slot is empty.
        const size_t which = wParam == ICON_BIG ? 1 : 0;
        HICON previous = nullptr;
        {
            std::lock_guard<std::mutex> guard(user::WindowLock());
            if (auto window = user::LookupWindowLocked(hwnd)) {
                previous = window->icons[which];
                if (message == WM_SETICON)
                    window->icons[which] = reinterpret_cast<HICON>(lParam);
                else if (!previous && wParam == ICON_SMALL2)
                    previous = window->icons[1];
            }
        }
        // The event goes out after the lock is released, so that hooks can look the window up
        // themselves. Setting the icon already held announces nothing.
        if (message == WM_SETICON && previous != reinterpret_cast<HICON>(lParam))
            user::NotifyWindowEvent(hwnd, user::WindowEvent::iconChanged);
        result = reinterpret_cast<LRESULT>(previous);
        return true;
    }
    // Only the low word is the activation state; the high word tells whether the window is
    // minimised. When a child such as an edit field already has the focus, it keeps it.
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
        // The text background and the returned brush must use the same system colour, or the text
        // would stand in boxes of another shade. Edit fields and list boxes take the window
        // colour, the other kinds the button face.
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
        // A parent that does not handle it either comes back here and passes it to its own parent,
        // until a top-level window answers 0. The answer then returns through the whole chain.
        result = parent ? SendMessageA(parent, message, wParam, lParam) : 0;
        return true;
    }
    default:
        return false;
    }
}

// Keeps surfaces and invalid areas in step with window events. A surface is dropped only when a
// top-level window is destroyed; a child's destruction goes on to the repaint of its parent.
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
        // The event does not carry the old rectangle, so the parent's whole client area is
        // invalidated, with erasing.
        if (HWND parent = GetParent(hwnd))
            InvalidateRect(parent, nullptr, TRUE);
    }
    if (event == user::WindowEvent::enabled || event == user::WindowEvent::disabled)
        InvalidateRect(hwnd, nullptr, TRUE);
}

// The constructor of the one static object installs both hooks during static initialisation, so
// nothing has to call into this code. The two registration functions must therefore work before
// main begins.
struct DefaultsRegistration {
    DefaultsRegistration()
    {
        user::SetDefWindowProcExtension(KitDefaults);
        user::AddWindowEventHook(SurfaceEvents);
    }
} g_defaultsRegistration;

}  // namespace
