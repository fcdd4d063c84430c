/*
 * Implements a sample window that draws its own title bar with help, minimise and close buttons,
 * and follows the mouse over them. FrameProc turns messages into calls that update a per-window
 * FrameState and redraw the bar. Drawing and hit testing both take their geometry from ButtonRect,
 * so they agree on where a button is. While a button holds the mouse capture, input arrives as
 * client messages; these are converted to screen coordinates and handled by the same functions as
 * the non-client ones. Buttons are numbered 0 help, 1 minimise, 2 close throughout.
 */
#include "tests/platform/kit/frame_sample.h"

#include <map>

namespace kit_frame {

namespace {

// Allocated once and never freed, so it outlives static destruction. A map keeps references valid
// when other entries are added, which callers holding a FrameState& depend on.
std::map<HWND, FrameState>& States()
{
    static auto* states = new std::map<HWND, FrameState>;
    return *states;
}

// A frame button's rectangle on the screen.
RECT ButtonRect(HWND hwnd, int button)
{
    static const int fromRight[3] = {kHelpFromRight, kMinFromRight, kCloseFromRight};
    RECT w{};
    GetWindowRect(hwnd, &w);
    const int left = w.right - fromRight[button];
    return RECT{left, w.top + 2, left + kButtonWidth, w.top + 2 + kButtonHeight};
}

// The buttons are tested first because they lie inside the bar. Under capture the point may be
// outside the window; it then counts as caption or client, neither of which is a button.
LRESULT FrameHitTest(HWND hwnd, POINT screen)
{
    static const LRESULT codes[3] = {HTHELP, HTMINBUTTON, HTCLOSE};
    for (int b = 0; b < 3; ++b) {
        RECT r = ButtonRect(hwnd, b);
        if (PtInRect(&r, screen))
            return codes[b];
    }
    RECT w{};
    GetWindowRect(hwnd, &w);
    return screen.y < w.top + kBarHeight ? HTCAPTION : HTCLIENT;
}

int ButtonOf(LRESULT hit)
{
    return hit == HTHELP ? 0 : hit == HTMINBUTTON ? 1 : hit == HTCLOSE ? 2 : -1;
}

void FillColour(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// The bar through the window DC with the client area excluded: a fill of the whole window shows only
// in the bar. Each button is blitted from a memory bitmap.
void DrawFrame(HWND hwnd)
{
    FrameState& s = StateOf(hwnd);
    HDC dc = GetWindowDC(hwnd);
    RECT window{}, client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    // Moves the client rectangle into the window DC's coordinates, whose origin is the window's
    // top left corner and not the client's.
    OffsetRect(&client, origin.x - window.left, origin.y - window.top);
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    RECT all{0, 0, window.right - window.left, window.bottom - window.top};
    FillColour(dc, all, s.active ? RGB(32, 64, 160) : RGB(128, 128, 136));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutA(dc, 4, 4, "Frame", 5);
    HDC memory = CreateCompatibleDC(dc);
    for (int b = 0; b < 3; ++b) {
        // The order sets the priority: an inactive window greys every button, and pressed wins
        // over hover.
        COLORREF look = !s.active          ? RGB(176, 176, 176)
                        : s.pressed[b]     ? RGB(96, 24, 24)
                        : s.hover[b]       ? RGB(255, 208, 64)
                                           : RGB(224, 224, 240);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, kButtonWidth, kButtonHeight);
        HGDIOBJ old = SelectObject(memory, bitmap);
        FillColour(memory, RECT{0, 0, kButtonWidth, kButtonHeight}, look);
        static const RECT marks[3] = {{7, 3, 11, 13}, {4, 10, 14, 13}, {4, 4, 14, 12}};  // "?", "_", "x"
        FillColour(memory, marks[b], RGB(0, 0, 0));
        RECT r = ButtonRect(hwnd, b);
        BitBlt(dc, r.left - window.left, r.top - window.top, kButtonWidth, kButtonHeight, memory, 0, 0, SRCCOPY);
        // The bitmap has to be out of the DC before it can be deleted.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(hwnd, dc);
}

bool AnyCaptured(const FrameState& s)
{
    return s.captured[0] || s.captured[1] || s.captured[2];
}

// The hit must be a button's, as ButtonOf gives -1 for others and that would index outside the
// arrays; both callers check. The capture brings the release here even if the mouse has left the
// window.
void ButtonDown(HWND hwnd, LRESULT hit)
{
    FrameState& s = StateOf(hwnd);
    const int b = ButtonOf(hit);
    s.pressed[b] = s.captured[b] = 1;
    s.hover[b] = 0;
    s.buttonDown = 1;
    SetCapture(hwnd);
    DrawFrame(hwnd);
}

void MouseMoveAt(HWND hwnd, POINT screen)
{
    FrameState& s = StateOf(hwnd);
    for (int b = 0; b < 3; ++b) {
        RECT r = ButtonRect(hwnd, b);
        // The other two buttons: for b = 2 these are 0 and 1.
        const bool othersCaptured = s.captured[(b + 1) % 3] || s.captured[(b + 2) % 3];
        if (PtInRect(&r, screen)) {
            if (s.captured[b] && s.buttonDown) {
                s.pressed[b] = 1;
                DrawFrame(hwnd);
            } else if ((!othersCaptured || !s.buttonDown) && !s.hover[b]) {
                // Hovering takes the capture too, so that the window still hears of the mouse
                // leaving the button.
                s.captured[b] = s.hover[b] = 1;
                SetCapture(hwnd);
                DrawFrame(hwnd);
            }
        } else if (s.hover[b] || s.pressed[b]) {
            // With the mouse button held the capture stays, so moving back onto the same button
            // presses it again.
            if (!s.buttonDown) {
                ReleaseCapture();
                s.captured[b] = 0;
            }
            s.hover[b] = s.pressed[b] = 0;
            DrawFrame(hwnd);
        }
    }
}

void ButtonUp(HWND hwnd, LRESULT hit)
{
    FrameState& s = StateOf(hwnd);
    s.buttonDown = 0;
    const int b = ButtonOf(hit);
    // Dragging off a button clears its pressed flag, so a release elsewhere does nothing.
    if (b < 0 || !s.pressed[b])
        return;
    s.pressed[b] = s.hover[b] = 0;
    DrawFrame(hwnd);
    // Posted and not sent, so the window is not destroyed while this call and FrameProc still hold
    // its state.
    if (b == 2)
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
    else if (b == 1)
        ShowWindow(hwnd, SW_MINIMIZE);
    else
        s.helps++;
}

POINT ScreenPoint(HWND hwnd, LPARAM lParam)
{
    // The casts to short keep the sign: 0xFFFB is -5, not 65531. Points on the bar have a negative
    // client y.
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ClientToScreen(hwnd, &p);
    return p;
}

LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    FrameState& s = StateOf(hwnd);
    switch (message) {
    case WM_NCCALCSIZE:
        // In both forms the rectangle comes in as the window and goes out as the client area, so
        // only the bar is taken from it.
        if (wParam)
            reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0].top += kBarHeight;
        else
            reinterpret_cast<RECT*>(lParam)->top += kBarHeight;
        return 0;
    case WM_NCPAINT:
        DrawFrame(hwnd);
        return 0;
    case WM_NCACTIVATE:
        s.active = wParam ? 1 : 0;
        DrawFrame(hwnd);
        return TRUE;
    case WM_NCHITTEST:
        return FrameHitTest(hwnd, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    case WM_NCLBUTTONDOWN:
        if (ButtonOf(static_cast<LRESULT>(wParam)) >= 0) {
            ButtonDown(hwnd, static_cast<LRESULT>(wParam));
            return 0;
        }
        break;
    case WM_NCMOUSEMOVE:
        MouseMoveAt(hwnd, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        break;
    case WM_NCLBUTTONUP:
        ButtonUp(hwnd, static_cast<LRESULT>(wParam));
        break;
    case WM_LBUTTONDOWN:
        // A hovered button already holds the capture, so a press on it arrives here and not as
        // WM_NCLBUTTONDOWN.
        if (AnyCaptured(s)) {
            const POINT p = ScreenPoint(hwnd, lParam);
            const LRESULT hit = FrameHitTest(hwnd, p);
            if (ButtonOf(hit) >= 0)
                ButtonDown(hwnd, hit);
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        if (AnyCaptured(s)) {
            MouseMoveAt(hwnd, ScreenPoint(hwnd, lParam));
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (AnyCaptured(s)) {
            // Only the capture flags are cleared; ButtonUp still needs the pressed flag to decide
            // whether to act.
            s.captured[0] = s.captured[1] = s.captured[2] = 0;
            ReleaseCapture();
            const POINT p = ScreenPoint(hwnd, lParam);
            ButtonUp(hwnd, FrameHitTest(hwnd, p));
            return 0;
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT client{};
        GetClientRect(hwnd, &client);
        FillColour(dc, client, RGB(240, 236, 220));
        FillColour(dc, RECT{0, 0, client.right, 2}, RGB(0, 128, 0));  // the client's first rows, under the bar
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_NCDESTROY:
        // From here s refers to an erased entry and must not be used.
        States().erase(hwnd);
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

const char* FrameClass()
{
    static const bool registered = [] {
        WNDCLASSA c{};
        c.lpfnWndProc = FrameProc;
        c.lpszClassName = "KitFrameSample";
        return RegisterClassA(&c) != 0;
    }();
    (void)registered;
    return "KitFrameSample";
}

HWND CreateFrameWindow(int x, int y, int width, int height, HWND owner)
{
    return CreateWindowExA(0, FrameClass(), "Frame", WS_POPUP | WS_CAPTION | WS_VISIBLE, x, y, width, height, owner,
                           nullptr, nullptr, nullptr);
}

// Adds a fresh state when the window has none, so asking about a destroyed window puts an entry
// back.
FrameState& StateOf(HWND hwnd)
{
    return States()[hwnd];
}

POINT ButtonCentre(HWND hwnd, int button)
{
    RECT r = ButtonRect(hwnd, button);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace kit_frame
