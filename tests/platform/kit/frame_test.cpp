// Windows that draw their own frame, and window states: the non-client messages with their parameters
// and order, positions, activation, minimising with owned windows, system commands and the system menu.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/png_file.h"
#include "platform/kernel/clock.h"
#include "platform/present/present.h"
#include "platform/resources/resource_pack.h"
#include "platform/timers/timers.h"
#include "platform/win32.h"
#include "tests/platform/kit/frame_sample.h"
#include "tests/support/golden_image.h"

namespace {

using platform::input::Button;
using platform::input::MouseButton;
using platform::input::MouseMove;
using platform::test::PumpUntilIdle;

// The probe: a window that logs the messages of the protocol as text, answers WM_NCHITTEST with the hit
// asked for (kDefaultHit: the default answer) and reserves a bar of `bar` rows at its top.
constexpr LRESULT kDefaultHit = -100;
// ProbeProc adds to this through LogLine. All probe windows share the one list, so a test can
// check the order of messages between windows as well as within one.
std::vector<std::string> g_log;
LRESULT g_hit = kDefaultHit;
// Read at each WM_NCCALCSIZE, for child and owned probes too. A new value changes nothing for an
// existing window until its size is worked out again.
int g_bar = 0;
bool g_keepPlace = false;  // WM_WINDOWPOSCHANGING answers SWP_NOMOVE

// Reads at most 15 characters and the closing zero, which is ample for the one-letter names that
// the tests give their probes.
std::string WindowName(HWND hwnd)
{
    char text[16] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

// Both halves go through short so that points left of or above the origin keep their sign: a low
// word of 0xFFF6 reads as -10, not 65526. WM_SIZE uses the same text for its width and height.
std::string PointText(LPARAM lParam)
{
    return std::to_string(static_cast<short>(LOWORD(lParam))) + "," + std::to_string(static_cast<short>(HIWORD(lParam)));
}

// The four numbers are edges, not a size: a 200x120 window at 100,100 reads "100,100,300,220".
std::string RectText(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Gives "x,y widthxheight flags", with the flags in the order of the table and not of their bits.
// A flag that is not in the table is left out without notice, and with no known flag the text ends
// in a space after the size. The expected logs compare whole strings, so a change to the table or
// its order changes them.
std::string PosText(const WINDOWPOS& pos)
{
    static const std::pair<UINT, const char*> names[] = {
        {SWP_NOSIZE, "NOSIZE"},         {SWP_NOMOVE, "NOMOVE"},         {SWP_NOZORDER, "NOZORDER"},
        {SWP_NOREDRAW, "NOREDRAW"},     {SWP_NOACTIVATE, "NOACTIVATE"}, {SWP_FRAMECHANGED, "FRAMECHANGED"},
        {SWP_SHOWWINDOW, "SHOWWINDOW"}, {SWP_HIDEWINDOW, "HIDEWINDOW"},
    };
    std::string flags;
    // The bar goes before a name only when one is already there, so two set bits give
    // "NOSIZE|NOMOVE" with none at either end.
    for (auto [bit, name] : names)
        if (pos.flags & bit)
            flags += (flags.empty() ? "" : "|") + std::string(name);
    return std::to_string(pos.x) + "," + std::to_string(pos.y) + " " + std::to_string(pos.cx) + "x" +
           std::to_string(pos.cy) + " " + flags;
}

void LogLine(HWND hwnd, const std::string& text)
{
    g_log.push_back(WindowName(hwnd) + ": " + text);
}

// Logs a message first and then hands it to DefWindowProcA, so messages that the default handling
// sends in turn come after it in the log. Only WM_NCCALCSIZE and a forced WM_NCHITTEST are
// answered here, and WM_WINDOWPOSCHANGING may be altered on its way. The tests compare complete
// logs, so logging one more message here means going through their expected lists.
LRESULT ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCALCSIZE:
        // With wParam set, the three rectangles are the proposed window, the old window and the
        // old client area. The first one is also the answer: what it holds on return becomes the
        // new client area.
        if (wParam) {
            auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
            LogLine(hwnd, "NCCALCSIZE new " + RectText(params->rgrc[0]) + " old " + RectText(params->rgrc[1]) + " client " +
                          RectText(params->rgrc[2]));
            // The log line above must come first, since this overwrites the rectangle it prints.
            // With a bar of 20, the window 100,100,320,240 gets the client area 100,120,320,240,
            // which is 220x120.
            params->rgrc[0].top += g_bar;
        } else {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            LogLine(hwnd, "NCCALCSIZE " + RectText(*rect));
            rect->top += g_bar;
        }
        // Returning here keeps DefWindowProcA from taking anything more off, so the client area is
        // the window less the bar, whatever border or caption the style asks for.
        return 0;
    case WM_NCHITTEST:
        // A forced code holds for all points of all probes. The marker -100 is no code of the
        // system's own, which start at -2, so it can't be mistaken for a real answer.
        if (g_hit != kDefaultHit)
            return g_hit;
        break;
    case WM_NCPAINT:
        LogLine(hwnd, "NCPAINT " + std::to_string(wParam));
        break;
    case WM_NCACTIVATE:
        LogLine(hwnd, "NCACTIVATE " + std::to_string(wParam));
        break;
    case WM_ACTIVATE:
        LogLine(hwnd, "ACTIVATE " + std::to_string(LOWORD(wParam)));
        break;
    case WM_ACTIVATEAPP:
        LogLine(hwnd, "ACTIVATEAPP " + std::to_string(wParam));
        break;
    case WM_SHOWWINDOW:
        LogLine(hwnd, "SHOWWINDOW " + std::to_string(wParam) + " " + std::to_string(lParam));
        break;
    case WM_WINDOWPOSCHANGING:
        // The structure is changed in place before it is logged, so the POSCHANGING line already
        // shows NOMOVE. The default handling then gets the changed flags too.
        if (g_keepPlace)
            reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOMOVE;
        LogLine(hwnd, "POSCHANGING " + PosText(*reinterpret_cast<WINDOWPOS*>(lParam)));
        break;
    case WM_WINDOWPOSCHANGED:
        LogLine(hwnd, "POSCHANGED " + PosText(*reinterpret_cast<WINDOWPOS*>(lParam)));
        break;
    case WM_MOVE:
        LogLine(hwnd, "MOVE " + PointText(lParam));
        break;
    case WM_SIZE:
        LogLine(hwnd, "SIZE " + std::to_string(wParam) + " " + PointText(lParam));
        break;
    case WM_PAINT:
        LogLine(hwnd, "PAINT");
        break;
    case WM_ERASEBKGND:
        LogLine(hwnd, "ERASEBKGND");
        break;
    case WM_SETCURSOR:
        // For WM_SETCURSOR the low word is the hit code. It is read as a signed number because
        // some hit codes are negative.
        LogLine(hwnd, "SETCURSOR " + std::to_string(static_cast<short>(LOWORD(lParam))));
        break;
    case WM_NCMOUSEMOVE:
        // In the non-client mouse messages wParam is the hit code and lParam a point on the
        // screen. The client messages further down carry points relative to the client area, so
        // one spot gives two different pairs of numbers.
        LogLine(hwnd, "NCMOUSEMOVE " + std::to_string(wParam) + " " + PointText(lParam));
        break;
    case WM_NCLBUTTONDOWN:
        LogLine(hwnd, "NCLBUTTONDOWN " + std::to_string(wParam) + " " + PointText(lParam));
        break;
    case WM_NCLBUTTONUP:
        LogLine(hwnd, "NCLBUTTONUP " + std::to_string(wParam) + " " + PointText(lParam));
        break;
    case WM_NCRBUTTONDOWN:
        LogLine(hwnd, "NCRBUTTONDOWN " + std::to_string(wParam) + " " + PointText(lParam));
        break;
    case WM_NCRBUTTONUP:
        LogLine(hwnd, "NCRBUTTONUP " + std::to_string(wParam) + " " + PointText(lParam));
        break;
    case WM_RBUTTONDOWN:
        LogLine(hwnd, "RBUTTONDOWN " + PointText(lParam));
        break;
    case WM_RBUTTONUP:
        LogLine(hwnd, "RBUTTONUP " + PointText(lParam));
        break;
    case WM_MOUSEMOVE:
        LogLine(hwnd, "MOUSEMOVE " + PointText(lParam));
        break;
    case WM_LBUTTONDOWN:
        LogLine(hwnd, "LBUTTONDOWN " + PointText(lParam));
        break;
    case WM_LBUTTONUP:
        LogLine(hwnd, "LBUTTONUP " + PointText(lParam));
        break;
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam tells that Alt was down when the key was pressed.
        LogLine(hwnd, "SYSKEYDOWN " + std::to_string(wParam) + ((lParam & 0x20000000) ? " alt" : ""));
        break;
    case WM_SYSCOMMAND:
        // Printed in decimal: SC_CLOSE (0xF060) reads 61536, SC_MINIMIZE (0xF020) 61472 and
        // SC_RESTORE (0xF120) 61728.
        LogLine(hwnd, "SYSCOMMAND " + std::to_string(wParam));
        break;
    case WM_CLOSE:
        LogLine(hwnd, "CLOSE");
        break;
    case WM_DESTROY:
        LogLine(hwnd, "DESTROY");
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The static local registers the class on the first call only; later calls just return the name.
// The class sets no cursor and no background brush.
const char* ProbeClass()
{
    static const bool registered = [] {
        WNDCLASSA c{};
        c.lpfnWndProc = ProbeProc;
        c.lpszClassName = "KitFrameProbe";
        return RegisterClassA(&c) != 0;
    }();
    (void)registered;
    return "KitFrameProbe";
}

// The default style lacks WS_VISIBLE, so a probe starts hidden unless the caller asks otherwise.
// The caller has to see to its end, by passing it to Keep or by destroying it.
HWND Probe(const char* name, int x, int y, int width, int height, DWORD style = WS_POPUP, HWND owner = nullptr)
{
    return CreateWindowExA(0, ProbeClass(), name, style, x, y, width, height, owner, nullptr, nullptr, nullptr);
}

// Moves the lines out and leaves the log empty, so each call gives what came since the one before.
// Tests also call it without using the result, to drop the messages of their set-up.
std::vector<std::string> TakeLog()
{
    return std::exchange(g_log, {});
}

// Holds what the window tests share: a known start for the input state and for the probe's
// settings, and a list of windows to destroy at the end. SelfFramed builds on it, so its tests get
// the same set-up and clean-up.
class Frames : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock();
        platform::input::ResetInputState();
        // The probe's settings are globals and outlive a test. Several tests end with a bar or a
        // hit code still set, so they are put back here for the next one.
        g_log.clear();
        g_hit = kDefaultHit;
        g_bar = 0;
        g_keepPlace = false;
    }
    void TearDown() override
    {
        // A window may be gone by now: a test can have closed it, and destroying an owner takes
        // its owned windows with it. Owners are created first and so come first in the list, which
        // makes the IsWindow check necessary.
        for (HWND hwnd : windows_)
            if (IsWindow(hwnd))
                DestroyWindow(hwnd);
        // Messages still waiting are handled before the input state is reset. Lines that the
        // destruction adds to the log stay there until the next SetUp clears it.
        PumpUntilIdle();
        platform::input::ResetInputState();
    }
    // Returns the handle it was given, so that it can be wrapped around the call that creates the
    // window.
    HWND Keep(HWND hwnd)
    {
        windows_.push_back(hwnd);
        return hwnd;
    }
    std::vector<HWND> windows_;
};

TEST_F(Frames, TheClientAreaIsWhatNcCalcSizeAnswersAndChildrenAndPointsLiveInIt)
{
    // Must be set before the window is created, because creation already asks for the client area.
    // The window covers 100,100 to 300,220, so 20 rows of bar leave a client area of 200x100 that
    // starts at 100,120.
    g_bar = 20;
    HWND a = Keep(Probe("a", 100, 100, 200, 120));
    // Creation uses the plain form with a single rectangle, logged before the bar is taken off.
    // The window is hidden, so no showing or activation follows.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"a: NCCALCSIZE 100,100,300,220"}));
    RECT client{};
    GetClientRect(a, &client);
    EXPECT_EQ(RectText(client), "0,0,200,100");
    POINT origin{0, 0};
    ClientToScreen(a, &origin);
    EXPECT_EQ(origin.x, 100);
    EXPECT_EQ(origin.y, 120);
    // The child's 0,0 is the parent's client origin, so it lands at 100,120 on the screen, below
    // the bar. It is a probe itself and takes the bar from its own 10 rows too, but the checks
    // look only at its window rectangle and at hits on it.
    HWND child = CreateWindowExA(0, ProbeClass(), "c", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, nullptr, nullptr, nullptr);
    RECT r{};
    GetWindowRect(child, &r);
    EXPECT_EQ(RectText(r), "100,120,110,130");
    ShowWindow(a, SW_SHOW);
    EXPECT_EQ(WindowFromPoint(POINT{105, 125}), child);
    EXPECT_EQ(WindowFromPoint(POINT{105, 105}), a);  // the bar is the window's own, whatever lies below
    // This call takes client coordinates: 5,5 is the screen point 105,125 that was tried above.
    EXPECT_EQ(ChildWindowFromPoint(a, POINT{5, 5}), child);
    TakeLog();

    // A new size asks again with the new, old and old client rectangles; WM_SIZE tells the client's size.
    MoveWindow(a, 100, 100, 220, 140, FALSE);
    // The position stays the same, so NOMOVE is added and no WM_MOVE follows. NOREDRAW comes from
    // the FALSE given to MoveWindow. The client's height is 140 less the bar of 20, hence
    // "220,120".
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                          "a: POSCHANGING 100,100 220x140 NOMOVE|NOZORDER|NOREDRAW|NOACTIVATE",
                          "a: NCCALCSIZE new 100,100,320,240 old 100,100,300,220 client 100,120,300,220",
                          "a: POSCHANGED 100,100 220x140 NOMOVE|NOZORDER|NOREDRAW|NOACTIVATE",
                          "a: SIZE 0 220,120",
                      }));
    // An answer outside the window is cut to it.
    g_bar = 500;
    // A new g_bar takes effect only through a change of size, hence the move back to 200x120. The
    // answered top of 100 + 500 = 600 lies below the bottom edge at 220, so the client keeps its
    // 200 columns and has no rows.
    MoveWindow(a, 100, 100, 200, 120, FALSE);
    GetClientRect(a, &client);
    EXPECT_EQ(RectText(client), "0,0,200,0");
}

// PAINT stands before NCPAINT in the lists because the probe logs it on arrival, before the
// default handling paints. What counts is that NCPAINT comes before ERASEBKGND and that it is
// missing when there is no bar or when only the client is redrawn. Its wParam of 1 stands for the
// whole frame.
TEST_F(Frames, TheFramePaintsFirstThroughTheWindowDcWhenItIsDue)
{
    struct Case {
        const char* what;
        int bar;
        std::function<void(HWND)> act;
        std::vector<std::string> expected;
    } cases[] = {
        {"showing a framed window", 20, [](HWND w) { ShowWindow(w, SW_SHOW); },
         {"w: SHOWWINDOW 1 0", "w: POSCHANGING 10,10 80x60 NOSIZE|NOMOVE|NOZORDER|NOACTIVATE|SHOWWINDOW",
          "w: POSCHANGED 10,10 80x60 NOSIZE|NOMOVE|NOZORDER|NOACTIVATE|SHOWWINDOW", "w: ACTIVATEAPP 1",
          "w: NCACTIVATE 1", "w: ACTIVATE 1", "w: PAINT", "w: NCPAINT 1", "w: ERASEBKGND"}},
        {"showing a window without a frame", 0, [](HWND w) { ShowWindow(w, SW_SHOW); },
         {"w: SHOWWINDOW 1 0", "w: POSCHANGING 10,10 80x60 NOSIZE|NOMOVE|NOZORDER|NOACTIVATE|SHOWWINDOW",
          "w: POSCHANGED 10,10 80x60 NOSIZE|NOMOVE|NOZORDER|NOACTIVATE|SHOWWINDOW", "w: ACTIVATEAPP 1",
          "w: NCACTIVATE 1", "w: ACTIVATE 1", "w: PAINT", "w: ERASEBKGND"}},
        {"a redraw of the frame", 20,
         [](HWND w) {
             ShowWindow(w, SW_SHOW);
             PumpUntilIdle();
             // The messages of showing the window are dropped, so that only those of the redraw
             // are compared.
             TakeLog();
             RedrawWindow(w, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
         },
         {"w: PAINT", "w: NCPAINT 1", "w: ERASEBKGND"}},
        {"a redraw of the client only", 20,
         [](HWND w) {
             ShowWindow(w, SW_SHOW);
             PumpUntilIdle();
             TakeLog();
             // The same call as in the case before but without RDW_FRAME, and so without NCPAINT.
             RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
         },
         {"w: PAINT", "w: ERASEBKGND"}},
    };
    for (const Case& c : cases) {
        // The bar is set before the window is made, as creation asks for it. The TakeLog after
        // that drops the messages of creation and also the DESTROY line of the case before.
        g_bar = c.bar;
        HWND w = Probe("w", 10, 10, 80, 60);
        TakeLog();
        c.act(w);
        PumpUntilIdle();
        EXPECT_EQ(TakeLog(), c.expected) << c.what;
        // Destroyed within the loop rather than kept, so that each case starts without an active
        // window and showing the next one brings ACTIVATEAPP again.
        DestroyWindow(w);
    }
}

TEST_F(Frames, ExcludeClipRectCutsTheClipOnlyWhereARectangleRemains)
{
    // Each case starts from the full clip of a fresh 10x10 canvas. Excluding -5,6,20,20 takes away
    // rows 6 to 9 and leaves rows 0 to 5, so 6 rows and 10 columns get paint. The answer tells the
    // kind of clip that remains: none, one rectangle or more than one.
    struct Case {
        RECT excluded;
        int answer;
        int paintedRows;  // rows of the 10x10 canvas that a fill reaches
        int paintedColumns;
    } cases[] = {
        {{0, 0, 10, 3}, SIMPLEREGION, 7, 10},   // a band across the top
        {{-5, 6, 20, 20}, SIMPLEREGION, 6, 10}, // across the bottom, beyond the edges
        {{0, 0, 4, 10}, SIMPLEREGION, 10, 6},   // down the left side
        {{3, 3, 6, 6}, COMPLEXREGION, 10, 10},  // a hole: the clip stays
        {{0, 0, 10, 10}, NULLREGION, 0, 0},     // everything
        {{20, 20, 30, 30}, SIMPLEREGION, 10, 10},  // nothing of the clip
    };
    for (const Case& c : cases) {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, 10, 10);
        HGDIOBJ old = SelectObject(dc, bitmap);
        EXPECT_EQ(ExcludeClipRect(dc, c.excluded.left, c.excluded.top, c.excluded.right, c.excluded.bottom), c.answer)
            << RectText(c.excluded);
        RECT all{0, 0, 10, 10};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const platform::gdi::Bitmap& pixels = *platform::gdi::PixelsOf(bitmap);
        int rows = 0, columns = 0;
        for (int i = 0; i < 10; ++i) {
            bool row = false, column = false;
            for (int j = 0; j < 10; ++j) {
                // One pair of loops counts both ways: At(j, i) walks along row i and At(i, j) down
                // column i. A single white pixel is enough for a row or a column to count, which
                // relies on a new bitmap not being white.
                row = row || pixels.At(j, i) == 0xFFFFFF;
                column = column || pixels.At(i, j) == 0xFFFFFF;
            }
            rows += row;
            columns += column;
        }
        EXPECT_EQ(rows, c.paintedRows) << RectText(c.excluded);
        EXPECT_EQ(columns, c.paintedColumns) << RectText(c.excluded);
        // The bitmap is taken out of the DC first, since a bitmap must not be deleted while it is
        // selected.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
}

TEST_F(Frames, ActivationTellsTheFrameAndTheApplication)
{
    HWND a = Keep(Probe("a", 0, 0, 50, 50, WS_POPUP | WS_VISIBLE));
    Keep(Probe("b", 100, 0, 50, 50, WS_POPUP | WS_VISIBLE));
    PumpUntilIdle();
    TakeLog();
    // Each step starts from the activation that the one before left, so their order matters. On
    // the way in, ACTIVATEAPP comes before NCACTIVATE and ACTIVATE; on the way out it comes after
    // them. Between two windows of the program it is not sent at all. ACTIVATE carries 1 for a
    // call, 2 for a click and 0 for the loss.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> expected;
    } steps[] = {
        {"the first active window", [&] { SetActiveWindow(a); },
         {"b: ACTIVATEAPP 1", "a: ACTIVATEAPP 1", "a: NCACTIVATE 1", "a: ACTIVATE 1"}},
        {"a click on another", [&] { MouseButton(POINT{110, 10}, Button::left, true); },
         {"a: NCACTIVATE 0", "a: ACTIVATE 0", "b: NCACTIVATE 1", "b: ACTIVATE 2", "b: LBUTTONDOWN 10,10"}},
        {"the person moves to another program", [] { platform::input::DeactivateApp(); },
         {"b: NCACTIVATE 0", "b: ACTIVATE 0", "b: ACTIVATEAPP 0", "a: ACTIVATEAPP 0"}},
    };
    for (const Step& step : steps) {
        step.act();
        PumpUntilIdle();
        EXPECT_EQ(TakeLog(), step.expected) << step.what;
    }
    // Releases the button that the second step left held, so that the test doesn't end with it
    // down.
    MouseButton(POINT{110, 10}, Button::left, false);
}

TEST_F(Frames, EveryHitCodeGetsTheNonClientMouseMessages)
{
    g_bar = 20;
    // The client area starts at 100,120, so the points 150,110 and 160,110 used below lie in the
    // bar. As client coordinates they are 50,-10 and 60,-10, which is what the HTCLIENT case
    // expects.
    HWND w = Keep(Probe("w", 100, 100, 200, 120, WS_POPUP | WS_VISIBLE));
    SetActiveWindow(w);
    PumpUntilIdle();
    struct Case {
        LRESULT hit;
        std::vector<std::string> expected;
    } cases[] = {
        {HTCLOSE, {"w: SETCURSOR 20", "w: NCMOUSEMOVE 20 150,110", "w: NCLBUTTONDOWN 20 150,110", "w: SETCURSOR 20",
                   "w: NCMOUSEMOVE 20 160,110", "w: NCLBUTTONUP 20 160,110"}},
        {HTMINBUTTON, {"w: SETCURSOR 8", "w: NCMOUSEMOVE 8 150,110", "w: NCLBUTTONDOWN 8 150,110", "w: SETCURSOR 8",
                       "w: NCMOUSEMOVE 8 160,110", "w: NCLBUTTONUP 8 160,110"}},
        {HTHELP, {"w: SETCURSOR 21", "w: NCMOUSEMOVE 21 150,110", "w: NCLBUTTONDOWN 21 150,110", "w: SETCURSOR 21",
                  "w: NCMOUSEMOVE 21 160,110", "w: NCLBUTTONUP 21 160,110"}},
        {HTBORDER, {"w: SETCURSOR 18", "w: NCMOUSEMOVE 18 150,110", "w: NCLBUTTONDOWN 18 150,110", "w: SETCURSOR 18",
                    "w: NCMOUSEMOVE 18 160,110", "w: NCLBUTTONUP 18 160,110"}},
        // The default answer outside the client area.
        {kDefaultHit, {"w: SETCURSOR 0", "w: NCMOUSEMOVE 0 150,110", "w: NCLBUTTONDOWN 0 150,110", "w: SETCURSOR 0",
                       "w: NCMOUSEMOVE 0 160,110", "w: NCLBUTTONUP 0 160,110"}},
        {HTCLIENT, {"w: SETCURSOR 1", "w: MOUSEMOVE 50,-10", "w: LBUTTONDOWN 50,-10", "w: SETCURSOR 1",
                    "w: MOUSEMOVE 60,-10", "w: LBUTTONUP 60,-10"}},
    };
    for (const Case& c : cases) {
        // The probe reads the code at each hit test, so one window can serve all the cases.
        g_hit = c.hit;
        TakeLog();
        MouseMove(POINT{150, 110});
        // Each step is pumped on its own, so the window has handled the move before the press
        // comes, and the press before the pointer moves on.
        PumpUntilIdle();
        MouseButton(POINT{150, 110}, Button::left, true);
        PumpUntilIdle();
        MouseMove(POINT{160, 110});
        PumpUntilIdle();
        MouseButton(POINT{160, 110}, Button::left, false);
        PumpUntilIdle();
        EXPECT_EQ(TakeLog(), c.expected) << c.hit;
        RECT r{};
        GetWindowRect(w, &r);
        EXPECT_EQ(RectText(r), "100,100,300,220") << c.hit << ": only a caption drags";
    }
}

TEST_F(Frames, TheRightButtonOutsideTheClientAreaGetsTheNonClientRightButtonMessages)
{
    g_bar = 20;
    HWND w = Keep(Probe("w", 100, 100, 200, 120, WS_POPUP | WS_VISIBLE));
    SetActiveWindow(w);
    PumpUntilIdle();
    // ProbeProc has no case for the middle button, so the empty list there says that a middle
    // press does not turn up as one of the left, right or client messages that it does log.
    struct Case {
        LRESULT hit;
        Button button;
        std::vector<std::string> expected;
    } cases[] = {
        {HTCAPTION, Button::right, {"w: NCRBUTTONDOWN 2 150,110", "w: NCRBUTTONUP 2 150,110"}},
        {HTCLOSE, Button::right, {"w: NCRBUTTONDOWN 20 150,110", "w: NCRBUTTONUP 20 150,110"}},
        {HTCAPTION, Button::middle, {}},
        {HTCLIENT, Button::right, {"w: RBUTTONDOWN 50,-10", "w: RBUTTONUP 50,-10"}},
    };
    for (const Case& c : cases) {
        g_hit = c.hit;
        MouseMove(POINT{150, 110});
        PumpUntilIdle();
        TakeLog();
        MouseButton(POINT{150, 110}, c.button, true);
        MouseButton(POINT{150, 110}, c.button, false);
        PumpUntilIdle();
        std::vector<std::string> buttons;
        // Cursor and movement lines are beside the point here. Searching for "MOUSEMOVE" finds the
        // NCMOUSEMOVE lines as well.
        for (const std::string& line : TakeLog())
            if (line.find("SETCURSOR") == std::string::npos && line.find("MOUSEMOVE") == std::string::npos)
                buttons.push_back(line);
        EXPECT_EQ(buttons, c.expected) << c.hit;
        RECT r{};
        GetWindowRect(w, &r);
        EXPECT_EQ(RectText(r), "100,100,300,220") << c.hit << ": the right button drags nothing";
    }
}

TEST_F(Frames, ACaptionDragsInTheDefaultHandlingAndTheCaptureTakesClientMessages)
{
    g_bar = 20;
    HWND w = Keep(Probe("w", 100, 100, 200, 120, WS_POPUP | WS_VISIBLE));
    SetActiveWindow(w);
    PumpUntilIdle();
    g_hit = HTCAPTION;
    MouseMove(POINT{150, 110});
    MouseButton(POINT{150, 110}, Button::left, true);
    PumpUntilIdle();
    // The press has been handled and its lines are dropped, so the drag is under way before the
    // pointer moves.
    TakeLog();
    MouseMove(POINT{180, 130});
    PumpUntilIdle();
    MouseButton(POINT{180, 130}, Button::left, false);
    PumpUntilIdle();
    // The pointer went 30 to the right and 20 down, which takes the window from 100,100 to
    // 130,120. WM_MOVE tells the client's origin, 20 rows lower at 130,140. No mouse message is
    // logged for the move or the release, because the drag uses them up.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"w: POSCHANGING 130,120 200x120 NOSIZE|NOZORDER|NOREDRAW|NOACTIVATE",
                                                "w: POSCHANGED 130,120 200x120 NOSIZE|NOZORDER|NOREDRAW|NOACTIVATE",
                                                "w: MOVE 130,140"}));
    // After the release the pointer moves over the caption again.
    MouseMove(POINT{185, 130});
    PumpUntilIdle();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"w: SETCURSOR 2", "w: NCMOUSEMOVE 2 185,130"}));

    // A press released before the window handles it drags nothing.
    MouseButton(POINT{185, 130}, Button::left, true);
    // Press and release are both waiting before anything is pumped, so the button is already up
    // when the window gets the press. The move to 60,60 then leaves the window where the drag put
    // it.
    MouseButton(POINT{185, 130}, Button::left, false);
    MouseMove(POINT{60, 60});
    PumpUntilIdle();
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(RectText(r), "130,120,330,240");

    // With the capture, every point is the client's, the bar's too (negative rows).
    SetCapture(w);
    TakeLog();
    MouseMove(POINT{140, 125});
    PumpUntilIdle();
    // The client's origin is at 130,140 by now, so 140,125 becomes 10,-15. The hit code is still
    // HTCAPTION, yet no SETCURSOR or NCMOUSEMOVE comes, as the capture goes round the hit test.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"w: MOUSEMOVE 10,-15"}));
    ReleaseCapture();
}

TEST_F(Frames, PositionsAreToldBeforeAndAfterEachChange)
{
    // There is no bar here, so the client area equals the window and MOVE and SIZE repeat its
    // numbers.
    HWND w = Keep(Probe("w", 10, 10, 80, 60));
    HWND other = Keep(Probe("o", 0, 0, 10, 10));
    TakeLog();
    // The cases build on one another, each starting from the place the last one left. The flags in
    // the log are partly worked out: a move that keeps 80x60 gains NOSIZE, and one that changes
    // neither place nor size sends nothing. With NOMOVE and NOSIZE the zeros passed in are
    // replaced by the real values, such as 0,0 90x70.
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> expected;
    } cases[] = {
        {"a move", [&] { MoveWindow(w, 20, 30, 80, 60, FALSE); },
         {"w: POSCHANGING 20,30 80x60 NOSIZE|NOZORDER|NOREDRAW|NOACTIVATE",
          "w: POSCHANGED 20,30 80x60 NOSIZE|NOZORDER|NOREDRAW|NOACTIVATE", "w: MOVE 20,30"}},
        {"a move and a size", [&] { SetWindowPos(w, nullptr, 0, 0, 90, 70, SWP_NOZORDER); },
         {"w: POSCHANGING 0,0 90x70 NOZORDER", "w: NCCALCSIZE new 0,0,90,70 old 20,30,100,90 client 20,30,100,90",
          "w: POSCHANGED 0,0 90x70 NOZORDER", "w: MOVE 0,0", "w: SIZE 0 90,70"}},
        {"nothing changes", [&] { MoveWindow(w, 0, 0, 90, 70, FALSE); }, {}},
        {"showing", [&] { SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW); },
         {"w: SHOWWINDOW 1 0", "w: POSCHANGING 0,0 90x70 NOSIZE|NOMOVE|NOZORDER|SHOWWINDOW",
          "w: POSCHANGED 0,0 90x70 NOSIZE|NOMOVE|NOZORDER|SHOWWINDOW", "w: PAINT", "w: ERASEBKGND"}},
        {"the z-order", [&] { SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); },
         {"w: POSCHANGING 0,0 90x70 NOSIZE|NOMOVE|NOACTIVATE", "w: POSCHANGED 0,0 90x70 NOSIZE|NOMOVE|NOACTIVATE",
          "w: PAINT", "w: ERASEBKGND"}},
        {"hiding", [&] { ShowWindow(w, SW_HIDE); },
         {"w: SHOWWINDOW 0 0", "w: POSCHANGING 0,0 90x70 NOSIZE|NOMOVE|NOZORDER|NOACTIVATE|HIDEWINDOW",
          "w: POSCHANGED 0,0 90x70 NOSIZE|NOMOVE|NOZORDER|NOACTIVATE|HIDEWINDOW"}},
        {"a window that keeps its place", [&] {
             // The setting can be taken back straight after the call because the position messages
             // are sent within it. The probe's NOMOVE is obeyed: POSCHANGING proposes 50,50 and
             // POSCHANGED reports 0,0.
             g_keepPlace = true;
             MoveWindow(w, 50, 50, 90, 70, FALSE);
             g_keepPlace = false;
         },
         {"w: POSCHANGING 50,50 90x70 NOSIZE|NOMOVE|NOZORDER|NOREDRAW|NOACTIVATE",
          "w: POSCHANGED 0,0 90x70 NOSIZE|NOMOVE|NOZORDER|NOREDRAW|NOACTIVATE"}},
    };
    for (const Case& c : cases) {
        c.act();
        PumpUntilIdle();
        EXPECT_EQ(TakeLog(), c.expected) << c.what;
    }
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(RectText(r), "0,0,90,70");
    // After HWND_BOTTOM, either the window lies directly below the other one or nothing lies below
    // it.
    EXPECT_EQ(GetWindow(other, GW_HWNDNEXT) == w || GetWindow(w, GW_HWNDNEXT) == nullptr, true);
}

TEST_F(Frames, MinimisingHidesTheOwnedWindowsAndRestoringShowsThemAgain)
{
    HWND owner = Keep(Probe("o", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE));
    HWND shown = Keep(Probe("s", 10, 10, 50, 50, WS_POPUP | WS_VISIBLE, owner));
    HWND hidden = Keep(Probe("h", 20, 20, 50, 50, WS_POPUP, owner));
    HWND other = Keep(Probe("x", 200, 0, 50, 50, WS_POPUP | WS_VISIBLE));
    // The active window is the owned one, not the one about to be minimised, so this also shows
    // that an owned window gives up its activation when its owner goes.
    SetActiveWindow(shown);
    PumpUntilIdle();
    TakeLog();

    ShowWindow(owner, SW_MINIMIZE);
    PumpUntilIdle();
    // ACTIVATEAPP reaches the windows from front to back, the last created first. The 1 after
    // "SHOWWINDOW 0" tells that the owner is closing, and the 3 on restoring that it is opening
    // again. The owned window that was hidden already gets no SHOWWINDOW.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                          "s: NCACTIVATE 0", "s: ACTIVATE 0", "x: ACTIVATEAPP 0", "h: ACTIVATEAPP 0", "s: ACTIVATEAPP 0",
                          "o: ACTIVATEAPP 0", "s: SHOWWINDOW 0 1",
                          "s: POSCHANGING 10,10 50x50 NOSIZE|NOMOVE|NOZORDER|NOACTIVATE|HIDEWINDOW",
                          "s: POSCHANGED 10,10 50x50 NOSIZE|NOMOVE|NOZORDER|NOACTIVATE|HIDEWINDOW"}));
    EXPECT_TRUE(IsIconic(owner));
    // Minimised is not hidden: the window keeps its visible style and adds WS_MINIMIZE.
    EXPECT_TRUE(IsWindowVisible(owner));
    EXPECT_TRUE(GetWindowLongA(owner, GWL_STYLE) & WS_MINIMIZE);
    EXPECT_FALSE(IsWindowVisible(shown));
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), nullptr);  // a minimised window is not on the screen
    WINDOWPLACEMENT placement{};
    GetWindowPlacement(owner, &placement);
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    ShowWindow(owner, SW_MINIMIZE);  // again: nothing more
    PumpUntilIdle();
    EXPECT_TRUE(TakeLog().empty());

    ShowWindow(owner, SW_RESTORE);
    PumpUntilIdle();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"s: SHOWWINDOW 1 3",
                                                "s: POSCHANGING 10,10 50x50 NOSIZE|NOMOVE|NOZORDER|NOACTIVATE|SHOWWINDOW",
                                                "s: POSCHANGED 10,10 50x50 NOSIZE|NOMOVE|NOZORDER|NOACTIVATE|SHOWWINDOW",
                                                // SW_RESTORE makes the window the active one again.
                                                "x: ACTIVATEAPP 1", "h: ACTIVATEAPP 1", "s: ACTIVATEAPP 1",
                                                "o: ACTIVATEAPP 1", "o: NCACTIVATE 1", "o: ACTIVATE 1",
                                                "o: PAINT", "o: ERASEBKGND", "s: PAINT", "s: ERASEBKGND"}));
    EXPECT_FALSE(IsIconic(owner));
    EXPECT_TRUE(IsWindowVisible(shown));
    // Restoring shows only what minimising had hidden, so the window that was never shown stays
    // out of sight.
    EXPECT_FALSE(IsWindowVisible(hidden));

    // An owned window hidden on purpose while its owner was minimised stays hidden.
    ShowWindow(owner, SW_MINIMIZE);
    ShowWindow(shown, SW_HIDE);
    ShowWindow(owner, SW_RESTORE);
    EXPECT_FALSE(IsWindowVisible(shown));
    (void)other;
}

TEST_F(Frames, SystemCommandsCloseAndMinimiseUnlessTheSystemMenuGreysClose)
{
    // Greying Close does not hold back the WM_SYSCOMMAND, which is logged in both cases; it only
    // keeps the default handling from going on to WM_CLOSE. In the key cases 18 is Alt and 115 is
    // F4.
    struct Case {
        const char* what;
        bool greyed;
        std::function<void(HWND)> act;
        std::vector<std::string> expected;
        bool closed;
    } cases[] = {
        {"the close request", false, [](HWND w) { PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0); },
         {"w: SYSCOMMAND 61536", "w: CLOSE", "w: DESTROY"}, true},
        {"the close request, Close greyed", true, [](HWND w) { PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0); },
         {"w: SYSCOMMAND 61536"}, false},
        {"Alt+F4", false,
         [](HWND) {
             platform::input::Key(VK_MENU, true);
             platform::input::Key(VK_F4, true);
         },
         {"w: SYSKEYDOWN 18 alt", "w: SYSKEYDOWN 115 alt", "w: SYSCOMMAND 61536", "w: CLOSE", "w: DESTROY"}, true},
        {"Alt+F4, Close greyed", true,
         [](HWND) {
             // The keys name no window. They reach the probe because the loop made it the active
             // one.
             platform::input::Key(VK_MENU, true);
             platform::input::Key(VK_F4, true);
         },
         {"w: SYSKEYDOWN 18 alt", "w: SYSKEYDOWN 115 alt", "w: SYSCOMMAND 61536"}, false},
        {"minimise and restore", true,
         [](HWND w) {
             PostMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
             // The pump lets the window minimise before the check and before the restore is
             // posted. Close is greyed in this case, which shows that the other commands don't
             // depend on it.
             PumpUntilIdle();
             EXPECT_TRUE(IsIconic(w));
             PostMessageA(w, WM_SYSCOMMAND, SC_RESTORE, 0);
         },
         {"w: SYSCOMMAND 61472", "w: NCACTIVATE 0", "w: ACTIVATE 0", "w: ACTIVATEAPP 0", "w: SYSCOMMAND 61728",
          "w: ACTIVATEAPP 1", "w: NCACTIVATE 1", "w: ACTIVATE 1", "w: PAINT", "w: ERASEBKGND"},
         false},
    };
    for (const Case& c : cases) {
        platform::input::ResetInputState();
        HWND w = Probe("w", 0, 0, 50, 50, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
        if (c.greyed) {
            // The call answers the item's former state, or -1 for an unknown item, so MF_ENABLED
            // proves that Close was in the menu and not greyed before.
            EXPECT_EQ(EnableMenuItem(GetSystemMenu(w, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
        }
        SetActiveWindow(w);
        PumpUntilIdle();
        TakeLog();
        c.act(w);
        PumpUntilIdle();
        EXPECT_EQ(TakeLog(), c.expected) << c.what;
        EXPECT_EQ(IsWindow(w) == FALSE, c.closed) << c.what;
        // The keys are let go after each case, also where none was pressed, so that Alt is not
        // still held when the next case begins.
        platform::input::Key(VK_F4, false);
        platform::input::Key(VK_MENU, false);
        if (IsWindow(w))
            DestroyWindow(w);
    }
}

TEST_F(Frames, TheSystemMenuOffersTheStandardCommandsAndReverts)
{
    HWND w = Keep(Probe("w", 0, 0, 50, 50));
    HMENU menu = GetSystemMenu(w, FALSE);
    ASSERT_NE(menu, nullptr);
    // The window keeps its own copy of the menu, so asking again gives the same handle, and
    // changes made through it last.
    EXPECT_EQ(GetSystemMenu(w, FALSE), menu);
    // The 0 is the identifier of the separator above Close.
    const UINT expected[] = {SC_RESTORE, SC_MOVE, SC_MINIMIZE, 0, SC_CLOSE};
    ASSERT_EQ(GetMenuItemCount(menu), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(GetMenuItemID(menu, i), expected[i]) << i;
    EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    // TRUE throws the window's copy away and answers null. The old handle is dead from then on,
    // and the next request with FALSE makes a new menu in which Close is enabled again. Callers
    // must fetch the handle anew after a revert.
    EXPECT_EQ(GetSystemMenu(w, TRUE), nullptr);
    EXPECT_FALSE(IsMenu(menu));
    EXPECT_EQ(GetMenuState(GetSystemMenu(w, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

// 10 * 96 / 72 is 13.33 and gives 13; 7 / 2 is 3.5 and gives 4; 5 * 3 / -2 is -7.5 and gives -8.
// The product may exceed 32 bits as long as the quotient fits: 0x7FFFFFFF * 2 / 2 works, while
// 0x40000000 * 8 / 3 is about 2.86 billion and fails. A result of -1 can also be a true quotient,
// so it alone doesn't prove a failure.
TEST(WindowArithmetic, MulDivRoundsHalfAwayFromZeroAndFailsWithMinusOne)
{
    struct Case {
        int a, b, c, expected;
    } cases[] = {
        {9, 96, 72, 12},  {10, 96, 72, 13},  {7, 1, 2, 4},        {-7, 1, 2, -4},     {7, -1, 2, -4},
        {-7, -1, 2, 4},   {5, 3, -2, -8},    {1, 1, 0, -1},       {0, 5, 3, 0},       {0x7FFFFFFF, 2, 2, 0x7FFFFFFF},
        {0x7FFFFFFF, 2, 1, -1},              {0x40000000, 8, 3, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
}

// The kit adds no border or caption around the client area, even for styles that carry them on the
// system. A window that wants a bar takes it from its own rectangle through WM_NCCALCSIZE. A null
// rectangle is answered with FALSE.
TEST(WindowArithmetic, AdjustWindowRectExLeavesTheRectangleForEveryStyle)
{
    const DWORD styles[] = {WS_POPUP, WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_OVERLAPPEDWINDOW, WS_CHILD | WS_BORDER};
    const DWORD exStyles[] = {0, WS_EX_CLIENTEDGE, WS_EX_TOOLWINDOW};
    for (DWORD style : styles)
        for (DWORD exStyle : exStyles) {
            RECT r{10, 20, 110, 220};
            EXPECT_TRUE(AdjustWindowRectEx(&r, style, FALSE, exStyle));
            EXPECT_EQ(RectText(r), "10,20,110,220") << std::hex << style << " " << exStyle;
        }
    EXPECT_FALSE(AdjustWindowRectEx(nullptr, WS_POPUP, FALSE, 0));
}

// The self-framed sample: its frame buttons act through the kit's non-client messages and capture.
class SelfFramed : public Frames {};

TEST_F(SelfFramed, FrameButtonsActOnlyWhenReleasedOverThemselves)
{
    using kit_frame::ButtonCentre;
    // The button indexes are those of FrameState: 0 help, 1 minimise, 2 close. leaveBeforeRelease
    // moves the pointer off the held button, and comeBack, which counts only together with it,
    // brings it back before the release.
    struct Case {
        const char* what;
        int button;
        bool leaveBeforeRelease;
        bool comeBack;
        bool acts;
    } cases[] = {
        {"a click on close", 2, false, false, true},
        {"close pressed, left and released elsewhere", 2, true, false, false},
        {"close pressed, left and come back", 2, true, true, true},
        {"a click on help", 0, false, false, true},
        {"a click on minimise", 1, false, false, true},
    };
    for (const Case& c : cases) {
        HWND w = Keep(kit_frame::CreateFrameWindow(100, 100, 200, 120));
        SetActiveWindow(w);
        PumpUntilIdle();
        const POINT at = ButtonCentre(w, c.button);
        // Runs one input action and pumps, so that the state read after it already reflects that
        // action.
        auto step = [](auto fn) {
            fn();
            PumpUntilIdle();
        };
        step([&] { MouseMove(at); });
        EXPECT_EQ(kit_frame::StateOf(w).hover[c.button], 1) << c.what;
        step([&] { MouseButton(at, Button::left, true); });
        EXPECT_EQ(kit_frame::StateOf(w).pressed[c.button], 1) << c.what;
        // The capture lets the window follow the pointer outside the button and learn of a release
        // that happens elsewhere.
        EXPECT_EQ(GetCapture(), w) << c.what;
        if (c.leaveBeforeRelease) {
            // The point 120,160 lies in the client area, well below the 20 rows of the bar. The
            // button stops looking pressed although the mouse button is still down.
            step([&] { MouseMove(POINT{120, 160}); });
            EXPECT_EQ(kit_frame::StateOf(w).pressed[c.button], 0) << c.what;
        }
        // The release happens on the frame button unless the pointer left for good. In the case
        // that comes back, the move in the next line is the one that returns it.
        const POINT release = c.leaveBeforeRelease && !c.comeBack ? POINT{120, 160} : at;
        step([&] { MouseMove(release); });
        step([&] { MouseButton(release, Button::left, false); });
        // The click's capture ends at the release; a button still under the pointer hovers again.
        const bool hovers = IsWindow(w) && kit_frame::StateOf(w).hover[c.button] == 1;
        // After a click on help or minimise the button hovers again and holds the capture. After a
        // click on close the window is gone, so nothing hovers, and a pointer that stayed away
        // hovers nothing either. IsWindow is asked first because the state may be read only while
        // the window exists.
        EXPECT_EQ(hovers, !c.leaveBeforeRelease || c.comeBack ? c.button != 2 : false) << c.what;
        EXPECT_EQ(GetCapture(), hovers ? w : nullptr) << c.what;
        // Each button has its own sign of having acted: close destroys the window, minimise makes
        // it iconic and help raises its count to 1.
        const bool acted = c.button == 2   ? !IsWindow(w)
                           : c.button == 1 ? IsIconic(w) != FALSE
                                           : kit_frame::StateOf(w).helps == 1;
        EXPECT_EQ(acted, c.acts) << c.what;
        if (IsWindow(w))
            DestroyWindow(w);
    }
}

TEST_F(SelfFramed, TheMinimiseButtonHidesTheOwnedWindowUntilRestore)
{
    HWND w = Keep(kit_frame::CreateFrameWindow(100, 100, 200, 120));
    // Starts at 320, to the right of the frame's edge at 300, so it cannot cover the button that
    // is clicked.
    HWND owned = Keep(Probe("p", 320, 100, 50, 50, WS_POPUP | WS_VISIBLE, w));
    SetActiveWindow(w);
    PumpUntilIdle();
    const POINT at = kit_frame::ButtonCentre(w, 1);
    MouseMove(at);
    PumpUntilIdle();
    MouseButton(at, Button::left, true);
    PumpUntilIdle();
    MouseButton(at, Button::left, false);
    PumpUntilIdle();
    EXPECT_TRUE(IsIconic(w));
    EXPECT_FALSE(IsWindowVisible(owned));
    EXPECT_EQ(kit_frame::StateOf(w).active, 0);
    ShowWindow(w, SW_RESTORE);
    PumpUntilIdle();
    EXPECT_TRUE(IsWindowVisible(owned));
}

TEST_F(SelfFramed, AModalBoxOpenedWhileAFrameButtonIsHoveredTakesTheClick)
{
    HWND w = Keep(kit_frame::CreateFrameWindow(100, 100, 200, 120));
    SetActiveWindow(w);
    PumpUntilIdle();
    MouseMove(kit_frame::ButtonCentre(w, 2));
    PumpUntilIdle();
    ASSERT_EQ(GetCapture(), w);  // the hovered button tracks the pointer
    // Starts as the window and not as null, so that the null expected at the end can only come
    // from the handler having run.
    HWND captureInBox = w;
    bool clicked = false;
    // The handler acts while the box is open. On its first call it clicks OK; if the box is still
    // there on a second call, it ends it with IDCANCEL, so a lost click gives a failed check
    // instead of a test that hangs.
    platform::dialogs::SetModalIdleHandler([&](HWND box) {
        if (clicked) {
            EndDialog(box, IDCANCEL);  // the click went elsewhere (a second one would get through)
            return;
        }
        clicked = true;
        captureInBox = GetCapture();
        RECT r{};
        GetWindowRect(GetDlgItem(box, IDOK), &r);
        // GetWindowRect answers in screen coordinates, which is what the mouse functions take, so
        // the middle of the button needs no conversion.
        const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        MouseButton(at, Button::left, true);
        MouseButton(at, Button::left, false);
    });
    const int answer = MessageBoxA(w, "text", "caption", MB_OKCANCEL);
    // The handler holds references to local variables of this test and must be taken out before
    // they go.
    platform::dialogs::SetModalIdleHandler(nullptr);
    EXPECT_EQ(captureInBox, nullptr);  // the disabled owner lost it
    EXPECT_EQ(answer, IDOK);
    // The pointer was over the close button when the box opened, so a click that went to the frame
    // would have destroyed the window.
    EXPECT_TRUE(IsWindow(w));
}

TEST_F(SelfFramed, TheFramePaintsOnlyTheBarThroughTheWindowDc)
{
    HWND w = Keep(kit_frame::CreateFrameWindow(100, 100, 200, 120));
    PumpUntilIdle();
    SendMessageA(w, WM_NCPAINT, 1, 0);  // the whole window is filled, with the client area excluded
    platform::gdi::Bitmap shot;
    ASSERT_TRUE(platform::present::Snapshot(w, shot));
    EXPECT_EQ(shot.At(5, kit_frame::kBarHeight), 0x008000u);       // the client's first row, green
    // The snapshot includes the bar, so row 19 is the bar's last and row 20 the client's first.
    // Nothing here activates the window, hence the inactive colour.
    EXPECT_EQ(shot.At(5, kit_frame::kBarHeight - 1), 0x808088u);   // the bar of an inactive window
}

// The self-framed window's looks: active, inactive, a frame button under the pointer and one held
// down, one above the other.
TEST_F(SelfFramed, LooksAsItsGoldenImageInEachState)
{
    constexpr int kWidth = 200, kHeight = 80;
    struct Look {
        const char* what;
        std::function<void(HWND)> act;
    } looks[] = {
        {"active", [](HWND w) { SetActiveWindow(w); }},
        {"inactive", [](HWND) {}},
        {"close under the pointer",
         [](HWND w) {
             SetActiveWindow(w);
             MouseMove(kit_frame::ButtonCentre(w, 2));
         }},
        {"minimise held down",
         [](HWND w) {
             SetActiveWindow(w);
             MouseMove(kit_frame::ButtonCentre(w, 1));
             PumpUntilIdle();
             // The button stays down while the picture is taken, as the pressed look lasts only
             // that long.
             MouseButton(kit_frame::ButtonCentre(w, 1), Button::left, true);
         }},
    };
    // The 4 is the number of looks. One more look needs a taller image here and a new golden
    // image.
    platform::gdi::Bitmap all(kWidth, kHeight * 4);
    int row = 0;
    for (const Look& look : looks) {
        // The windows open in the same place each time, so pointer and button left from one look
        // must not carry over into the next.
        platform::input::ResetInputState();
        HWND w = kit_frame::CreateFrameWindow(100, 100, kWidth, kHeight);
        PumpUntilIdle();
        look.act(w);
        PumpUntilIdle();
        platform::gdi::Bitmap shot;
        ASSERT_TRUE(platform::present::Snapshot(w, shot)) << look.what;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                all.Row(row * kHeight + y)[x] = shot.At(x, y);
        ++row;
        // The held button is released at 0,0, away from the frame button, so the minimise action
        // doesn't run before the window is destroyed.
        MouseButton(POINT{0, 0}, Button::left, false);
        PumpUntilIdle();
        DestroyWindow(w);
    }
    EXPECT_TRUE(test_support::MatchesGolden(all, "kit/self_framed_window.png"));
}

// 24-bit DIB sections: the caller's rows (B, G, R, padded to four bytes) and the kit's 32-bit pixels are
// converted row by row whenever the kit uses the section.
TEST(DibSections, TwentyFourBitRowsReachTheKitAndDrawingReachesThem)
{
    for (const int sign : {1, -1}) {  // bottom-up and top-down
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 3;
        // A positive height makes the section bottom-up and a negative one top-down. The bytes in
        // memory are written the same way in both rounds; only the screen row they belong to
        // changes.
        info.bmiHeader.biHeight = 2 * sign;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(section, nullptr);
        auto* bytes = static_cast<uint8_t*>(bits);
        const size_t stride = 12;  // 3 x 3 bytes, padded to 4
        // The caller paints the first row in memory red and the second blue (rows in memory order).
        for (int x = 0; x < 3; ++x) {
            // The bytes are blue, green, red, so 00 00 ff is red and ff 00 00 is blue. memcpy with
            // a length is needed because the values contain zeros.
            std::memcpy(bytes + x * 3, "\x00\x00\xff", 3);
            std::memcpy(bytes + stride + x * 3, "\xff\x00\x00", 3);
        }
        HDC source = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(source, section);
        const int firstRowOnScreen = sign > 0 ? 1 : 0;  // a bottom-up section's first memory row is its last
        EXPECT_EQ(GetPixel(source, 1, firstRowOnScreen), RGB(255, 0, 0)) << sign;
        EXPECT_EQ(GetPixel(source, 1, 1 - firstRowOnScreen), RGB(0, 0, 255)) << sign;
        // Drawing into the section reaches its memory once the DC lets it go; the caller's later writes win
        // on their rows.
        RECT left{0, 0, 1, 2};
        FillRect(source, &left, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SelectObject(source, old);
        // Only the first column was filled, so the first pixel in memory is white now and the
        // second still red. The check comes after the section has left the DC, because the drawing
        // is written back at that point.
        EXPECT_EQ(std::memcmp(bytes, "\xff\xff\xff\x00\x00\xff", 6), 0) << sign;
        // One pixel of the second memory row turns green while no DC holds the section. Selecting
        // it again must pick this up and still keep the white pixel drawn into the other row.
        std::memcpy(bytes + stride, "\x00\xff\x00", 3);
        SelectObject(source, section);
        EXPECT_EQ(GetPixel(source, 0, 1 - firstRowOnScreen), RGB(0, 255, 0)) << sign;
        EXPECT_EQ(GetPixel(source, 0, firstRowOnScreen), RGB(255, 255, 255)) << sign;
        BITMAP described{};
        ASSERT_EQ(GetObjectA(section, sizeof described, &described), static_cast<int>(sizeof described));
        EXPECT_EQ(described.bmBitsPixel, 24);
        EXPECT_EQ(described.bmWidthBytes, 12);
        // The section reports the very pointer that the caller was given, and its own 24-bit
        // layout, not the 32-bit pixels the kit draws on.
        EXPECT_EQ(described.bmBits, bits);
        SelectObject(source, old);
        DeleteDC(source);
        DeleteObject(section);
    }
}

TEST(DibSections, StretchDIBitsTakesTwentyFourBitRows)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;  // bottom-up: the first row in memory is the lower one
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // Two pixels take 6 bytes and are padded to 8. The first row is red and, being the lower one,
    // shows at y 1; the second is green and shows at y 0.
    const uint8_t rows[16] = {0, 0, 255, 0, 0, 255, 0, 0, /* row 2 */ 0, 255, 0, 0, 255, 0, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(dc, 2, 2);
    HGDIOBJ old = SelectObject(dc, target);
    // The answer is the number of rows copied.
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 2, 2, rows, &info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 255, 0));
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
}

// Icons from a module's icon resources and the windows that carry them; cursors as pointer shapes.
TEST_F(Frames, IconsComeFromIconResourcesAndWindowsKeepThemBySize)
{
    platform::resources::PackWriter pack;
    // A 40-byte bitmap header written byte by byte, lowest byte first. The height of -2 is FE FF
    // FF FF, which is why bytes 9 to 11 are filled as well.
    std::string dib(40, '\0');
    dib[0] = 40;
    dib[4] = 2;                       // width 2
    dib[8] = static_cast<char>(-2);   // height -2: top-down
    dib[9] = dib[10] = dib[11] = static_cast<char>(0xFF);
    dib[12] = 1;
    dib[14] = 24;
    // Two rows of 8 bytes: red, green and two bytes of padding, then blue, white and padding. The
    // length is given because the text would otherwise end at its first zero byte.
    dib += std::string("\x00\x00\xff\x00\xff\x00\x00\x00\xff\x00\x00\xff\xff\xff\x00\x00", 16);
    pack.Add(3, 128, dib);
    pack.Add(1, "HAND_CURSOR", "hand");
    platform::resources::RegisterProgramPack(pack.Bytes());

    HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(128));
    ASSERT_NE(icon, nullptr);
    // Loading the same icon twice gives the same handle, so it is shared between its users.
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(128)), icon);
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    ASSERT_TRUE(platform::input::IconPixels(icon, width, height, argb));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(argb, (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
    // An unknown number still gives a handle that is not null. Only IconPixels tells that there is
    // no picture behind it, and the same goes for the system's own icon.
    HICON missing = LoadIconA(nullptr, MAKEINTRESOURCEA(143));
    EXPECT_NE(missing, nullptr);
    EXPECT_FALSE(platform::input::IconPixels(missing, width, height, argb));
    HICON system = LoadIconA(nullptr, IDI_APPLICATION);
    EXPECT_NE(system, nullptr);
    EXPECT_FALSE(platform::input::IconPixels(system, width, height, argb));

    HWND w = Keep(Probe("w", 0, 0, 20, 20));
    // WM_SETICON answers the icon it replaces: 0 the first time, and the old big icon when it is
    // cleared below. Clearing the big one leaves the small one in place, which ICON_SMALL2 finds
    // too.
    EXPECT_EQ(SendMessageA(w, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_EQ(SendMessageA(w, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(system)), 0);
    EXPECT_EQ(SendMessageA(w, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(icon));
    EXPECT_EQ(SendMessageA(w, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(system));
    EXPECT_EQ(SendMessageA(w, WM_SETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(icon));
    EXPECT_EQ(SendMessageA(w, WM_GETICON, ICON_SMALL2, 0), reinterpret_cast<LRESULT>(system));
    // The program pack outlives the test, so an empty one takes its place.
    platform::resources::RegisterProgramPack({});
}

// The PNG bytes of a square of one colour.
std::string SquarePng(int size, uint32_t pixel)
{
    platform::gdi::Bitmap square(size, size);
    square.Fill(pixel);
    // The size is part of the name, so squares of different sizes don't overwrite each other's
    // file.
    const std::string path = ::testing::TempDir() + "kit_icon_" + std::to_string(size) + ".png";
    EXPECT_TRUE(platform::gdi::WritePng(square, path));
    // Opened as binary, since the bytes of a PNG must arrive unchanged.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An icon resource of several PNGs holds each size, largest first; one cut short loads no icon.
TEST_F(Frames, AnIconResourceOfSeveralPngsKeepsEverySize)
{
    // Each size has its own colour, so the first pixel tells which of the pictures was chosen.
    const std::string small = SquarePng(16, 0x0000FF00), big = SquarePng(32, 0x00FF0000), odd = SquarePng(24, 0x000000FF);
    platform::resources::PackWriter pack;
    // The smaller picture comes first in the resource, so the order expected below comes from
    // sorting and not from the bytes. Resource 131 has no 32-pixel picture and falls back to its
    // largest, 24.
    pack.Add(3, 130, small + big);
    pack.Add(3, 131, odd + small);
    pack.Add(3, 132, big + small.substr(0, small.size() / 2));
    platform::resources::RegisterProgramPack(pack.Bytes());

    struct Case {
        int id;
        std::vector<int> sizes;  // largest first
        int shown;               // the size IconPixels answers: the system's 32, else the largest
        uint32_t shownPixel;
    } cases[] = {
        {130, {32, 16}, 32, 0xFFFF0000},
        {131, {24, 16}, 24, 0xFF0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(c.id));
        ASSERT_NE(icon, nullptr);
        std::vector<int> sizes;
        for (const platform::input::IconImage& image : platform::input::IconImages(icon)) {
            EXPECT_EQ(image.width, image.height);
            EXPECT_EQ(image.argb.size(), static_cast<size_t>(image.width * image.height));
            sizes.push_back(image.width);
        }
        EXPECT_EQ(sizes, c.sizes);
        int width = 0, height = 0;
        std::vector<uint32_t> argb;
        ASSERT_TRUE(platform::input::IconPixels(icon, width, height, argb));
        EXPECT_EQ(width, c.shown);
        EXPECT_EQ(argb.front(), c.shownPixel);
    }
    // A damaged resource gives null although its first picture is whole. That differs from an
    // unknown number, which gives a handle without pixels.
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(132)), nullptr);
    platform::resources::RegisterProgramPack({});
}

// Kept outside the test so that the cursor listener can reach it without capturing anything.
std::vector<platform::input::Pointer> g_pointersShown;

TEST_F(Frames, CursorsArePointerShapesAndTheDefaultSetsTheClassCursor)
{
    using platform::input::Pointer;
    platform::resources::PackWriter pack;
    pack.Add(1, "HAND_CURSOR", "hand");
    pack.Add(1, "DRAG_ARROW", "drag");
    platform::resources::RegisterProgramPack(pack.Bytes());
    // The system's cursors are asked for by identifier and the program's by name. A name that is
    // not in the pack gives the arrow, not a failure.
    struct Case {
        HINSTANCE module;
        LPCSTR name;
        Pointer pointer;
    } cases[] = {
        {nullptr, IDC_ARROW, Pointer::arrow}, {nullptr, IDC_IBEAM, Pointer::ibeam},
        {nullptr, IDC_WAIT, Pointer::wait},   {nullptr, IDC_HAND, Pointer::hand},
        {nullptr, "HAND_CURSOR", Pointer::hand}, {nullptr, "DRAG_ARROW", Pointer::drag},
        {nullptr, "NO_SUCH_CURSOR", Pointer::arrow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::input::PointerOf(LoadCursorA(c.module, c.name)), c.pointer);

    // A class with the hand cursor: the pointer over its client area is the hand, over its bar the arrow.
    WNDCLASSA handClass{};
    // The class has no procedure of its own, so it is the default handling of WM_SETCURSOR that
    // puts up the class cursor.
    handClass.lpfnWndProc = DefWindowProcA;
    handClass.hCursor = LoadCursorA(nullptr, IDC_HAND);
    handClass.lpszClassName = "KitFrameHand";
    RegisterClassA(&handClass);
    HWND w = Keep(CreateWindowExA(0, "KitFrameHand", "h", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr,
                                  nullptr, nullptr));
    g_pointersShown.clear();
    platform::input::SetCursorListener([](HCURSOR cursor) { g_pointersShown.push_back(platform::input::PointerOf(cursor)); });
    // Sets a cursor other than the hand first, so that the move over the window makes a change the
    // listener is told of.
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    MouseMove(POINT{10, 10});
    PumpUntilIdle();
    EXPECT_EQ(platform::input::PointerOf(GetCursor()), Pointer::hand);
    MouseMove(POINT{12, 10});  // the same cursor again: not told twice
    PumpUntilIdle();
    // The listener is taken out before the list is compared, so cursor changes in later tests
    // don't reach it.
    platform::input::SetCursorListener(nullptr);
    EXPECT_EQ(g_pointersShown, (std::vector<Pointer>{Pointer::wait, Pointer::hand}));
    (void)w;
    platform::resources::RegisterProgramPack({});
}

}  // namespace
