// Linked into the tests of the program's windows: every box and modal dialog the code under test shows
// (a dialog whose owner it disables, or one framed or centred as a box) lies within the screen's work area and stays
// above the owner it disables, whatever shows or comes to the front meanwhile. A breach fails the test
// that is running. Modeless pop-ups that follow a window the person moved (the lyrics under the player)
// go where that window is, and are not held here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dialogs/dialogs.h"
#include "platform/gdi/screen.h"
#include "platform/user/user.h"

namespace {

bool IsTopLevelDialog(HWND hwnd)
{
    char name[16] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return std::strcmp(name, "#32770") == 0 && !(GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD);
}

std::string Title(HWND hwnd)
{
    char text[256] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

// True when `lower` comes after `upper` among the top-level windows.
bool Above(HWND upper, HWND lower)
{
    for (HWND hwnd = GetWindow(upper, GW_HWNDNEXT); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT))
        if (hwnd == lower)
            return true;
    return false;
}

void CheckWithinWorkArea(HWND dialog)
{
    RECT r{};
    GetWindowRect(dialog, &r);
    const RECT work = platform::gdi::MonitorOf(r).work;
    if (r.left < work.left || r.top < work.top || r.right > work.right || r.bottom > work.bottom)
        ADD_FAILURE() << "the dialog \"" << Title(dialog) << "\" shows at (" << r.left << "," << r.top << ")-("
                      << r.right << "," << r.bottom << "), not within the work area of its monitor (" << work.left << ","
                      << work.top << ")-(" << work.right << "," << work.bottom << ")";
}

void CheckModalBoxesOnTop()
{
    for (HWND hwnd = GetWindow(GetDesktopWindow(), GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) {
        if (!IsWindowVisible(hwnd) || !IsTopLevelDialog(hwnd))
            continue;
        HWND owner = GetWindow(hwnd, GW_OWNER);
        if (owner && IsWindowVisible(owner) && !IsWindowEnabled(owner) && !Above(hwnd, owner))
            ADD_FAILURE() << "the modal box \"" << Title(hwnd) << "\" is under the window \"" << Title(owner)
                          << "\" it disables";
    }
}

void OnWindowEvent(HWND hwnd, platform::user::WindowEvent event)
{
    using platform::user::WindowEvent;
    if (event == WindowEvent::shown && IsTopLevelDialog(hwnd)) {
        HWND owner = GetWindow(hwnd, GW_OWNER);
        const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
        if ((owner && !IsWindowEnabled(owner)) || (style & (DS_MODALFRAME | DS_CENTER)))
            CheckWithinWorkArea(hwnd);
    }
    if ((event == WindowEvent::shown || event == WindowEvent::restacked) && !(GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD))
        CheckModalBoxesOnTop();
}

const bool g_installed = [] {
    platform::user::AddWindowEventHook(OnWindowEvent);
    return true;
}();

}  // namespace
