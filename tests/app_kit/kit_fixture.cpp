/*
 * Supplies the window setup and simulated mouse input that the control tests build on. SetUp
 * switches to the manual clock, resets the input state, loads the bitmap library and registers the
 * window classes before it creates the parent. Scroll messages and commands end in ParentProc,
 * sent there directly or relayed by PaneProc, and are kept in static vectors, since a window
 * procedure has no test object at hand. The vectors outlive a test, so SetUp empties them once the
 * new window has settled.
 */
#include "tests/app_kit/kit_fixture.h"

#include "app/kit/kit_classes.h"

namespace kit_test {

std::vector<Sent> KitTest::sent_;
std::vector<RECT> KitTest::painted_;
std::vector<POINT> KitTest::clicks_;
HWND KitTest::destroyOnStep_ = nullptr;

LRESULT CALLBACK KitTest::ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_VSCROLL:
    case WM_HSCROLL:
        sent_.push_back({message, LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam))});
        if (destroyOnStep_) {
            // std::exchange clears the handle before DestroyWindow runs, so a later scroll message
            // cannot destroy the same window a second time.
            DestroyWindow(std::exchange(destroyOnStep_, nullptr));
        }
        return 0;
    case WM_COMMAND:
        sent_.push_back({WM_COMMAND, HIWORD(wParam), LOWORD(wParam)});
        return 0;
    case WM_LBUTTONDOWN:
        clicks_.push_back(POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        painted_.push_back(paint.rcPaint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

LRESULT CALLBACK KitTest::PaneProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_VSCROLL || message == WM_HSCROLL || message == WM_COMMAND)
        return SendMessageA(GetParent(hwnd), message, wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void KitTest::SetUp()
{
    platform::clock::UseManualClock();
    platform::input::ResetInputState();
    bitmaps_ = LoadLibraryA("kestrelBmpJp.dll");
    ASSERT_NE(bitmaps_, nullptr);
    // The static initialiser runs once per process, because registering a class name again would
    // fail in the tests that follow.
    static const bool registered = [] {
        WNDCLASSA c{};
        c.lpfnWndProc = ParentProc;
        c.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
        c.lpszClassName = "KitTestParent";
        WNDCLASSA pane = c;
        pane.lpfnWndProc = PaneProc;
        pane.lpszClassName = "KitTestPane";
        return RegisterClassA(&c) && RegisterClassA(&pane) && RegisterFocusRadioButtonClass() && RegisterScrollTextClass() &&
               RegisterStaticBitmapClass() && RegisterOwnerDrawScrollBarClass();
    }();
    ASSERT_TRUE(registered);
    parent_ = CreateWindowExA(0, "KitTestParent", "kit", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300, nullptr, nullptr, nullptr,
                              nullptr);
    SetActiveWindow(parent_);
    // Pumping first lets the paint and other messages of creation arrive, so that the clears below
    // drop them.
    Pump();
    sent_.clear();
    painted_.clear();
    clicks_.clear();
}

void KitTest::MakePane()
{
    pane_ = CreateWindowExA(0, "KitTestPane", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, parent_, nullptr, nullptr, nullptr);
    Pump();
}

void KitTest::TearDown()
{
    // Destroying the parent takes its child windows with it, and this happens before the bitmap
    // library is freed.
    DestroyWindow(parent_);
    Pump();
    SystemParametersInfoA(SPI_SETKEYBOARDSPEED, 31, nullptr, 0);
    if (bitmaps_)
        FreeLibrary(bitmaps_);
}

namespace {
POINT ToScreen(HWND hwnd, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
}
}  // namespace

void KitTest::Press(HWND hwnd, int x, int y)
{
    platform::input::MouseMove(ToScreen(hwnd, x, y));
    Pump();
    platform::input::MouseButton(ToScreen(hwnd, x, y), platform::input::Button::left, true);
    Pump();
}

void KitTest::Release(HWND hwnd, int x, int y)
{
    platform::input::MouseButton(ToScreen(hwnd, x, y), platform::input::Button::left, false);
    Pump();
}

void KitTest::Move(HWND hwnd, int x, int y)
{
    platform::input::MouseMove(ToScreen(hwnd, x, y));
    Pump();
}

}  // namespace kit_test
