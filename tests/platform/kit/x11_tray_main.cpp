// A window with a tray icon under X11, for the script that drives it through the test tray and the test
// status-notifier watcher. It adds icon 128 (a dark blue square, 32 and 16 pixels) with the tip "first tip"
// and prints, one line each:
//   added <result>            the add's answer (1 or 0); with 0 the program ends, unless it was started with
//                             "late": then it waits for a tray that comes later to take the icon
//   click <mouse message>     each callback message's lParam, in hex (0x201 left down, 0x202 left up...)
//   at <x> <y>                the cursor when a button's up message arrives
//   modified <result>         after the left button's up: icon 129 (an orange square, 32 pixels), tip
//                             "second tip"
//   menu shown                after the middle button's up: a popup menu of the hidden window shows at the
//                             cursor, as a tray icon's menu does
//   menu <result>             when that menu ends (0: cancelled)
//   deleted <result>          after the right button's up; then the program ends
//   end
//
//   kit_x11_tray <work folder> [late]
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dialogs/dialogs.h"
#include "platform/menus/menus.h"
#include "platform/present/present.h"
#include "platform/resources/resource_pack.h"
#include "platform/resources/resources.h"
#include "platform/shell/notify_icon.h"
#include "platform/user/user.h"
#include "tests/platform/kit/x11_kit_program.h"

namespace {

constexpr UINT kTrayCallback = WM_APP + 5;
constexpr UINT kTrayId = 3;

BOOL Notify(HWND window, DWORD message, UINT icon, const char* tip)
{
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = kTrayId;
    data.uFlags = NIF_MESSAGE | NIF_TIP | (icon ? NIF_ICON : 0);
    data.uCallbackMessage = kTrayCallback;
    data.hIcon = icon ? LoadIconA(nullptr, MAKEINTRESOURCEA(icon)) : nullptr;
    std::strncpy(data.szTip, tip, sizeof data.szTip - 1);
    return Shell_NotifyIconA(message, &data);
}

// A menu of the window (which never shows) at the cursor, made foreground first as a tray icon's menu is.
void ShowMenu(HWND window)
{
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 1, "first");
    AppendMenuA(menu, MF_STRING, 2, "second");
    POINT cursor{};
    GetCursorPos(&cursor);
    SetForegroundWindow(window);
    bool shown = false;
    platform::dialogs::SetModalIdleHandler([&shown](HWND menuWindow) {
        if (!shown && platform::present::Presented(menuWindow)) {
            shown = true;
            kit_x11::Say("menu shown");
        }
        WaitMessage();
    });
    const BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window, nullptr);
    platform::dialogs::SetModalIdleHandler(nullptr);
    DestroyMenu(menu);
    kit_x11::Say("menu " + std::to_string(chosen));
}

LRESULT CALLBACK TrayOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kTrayCallback || wParam != kTrayId)
        return DefWindowProcA(window, message, wParam, lParam);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(lParam));
    kit_x11::Say(std::string("click ") + hex);
    const UINT mouse = static_cast<UINT>(lParam);
    if (mouse == WM_LBUTTONUP || mouse == WM_MBUTTONUP || mouse == WM_RBUTTONUP) {
        POINT cursor{};
        GetCursorPos(&cursor);
        kit_x11::Say("at " + std::to_string(cursor.x) + " " + std::to_string(cursor.y));
    }
    if (mouse == WM_LBUTTONUP)
        kit_x11::Say("modified " + std::to_string(Notify(window, NIM_MODIFY, 129, "second tip")));
    if (mouse == WM_MBUTTONUP)
        ShowMenu(window);
    if (mouse == WM_RBUTTONUP) {
        kit_x11::Say("deleted " + std::to_string(Notify(window, NIM_DELETE, 0, "")));
        DestroyWindow(window);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool late = argc == 3 && std::strcmp(argv[2], "late") == 0;
    if (const int early = kit_x11::BeginKitProgram(late ? 2 : argc, "kit_x11_tray"); early >= 0)
        return early;
    platform::resources::PackWriter pack;
    pack.Add(3, 128, kit_x11::SquarePng(argv[1], 32, 0x00206080) + kit_x11::SquarePng(argv[1], 16, 0x00206080));
    pack.Add(3, 129, kit_x11::SquarePng(argv[1], 32, 0x00C04020));
    platform::resources::RegisterProgramPack(pack.Bytes());

    WNDCLASSA c{};
    c.lpfnWndProc = TrayOwnerProc;
    c.lpszClassName = "KitTrayOwner";
    RegisterClassA(&c);
    HWND window = CreateWindowExA(0, c.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    const BOOL added = Notify(window, NIM_ADD, 128, "first tip");
    kit_x11::Say("added " + std::to_string(added));
    MSG msg;
    while ((added || late) && IsWindow(window) && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (IsWindow(window))
        DestroyWindow(window);
    kit_x11::Say("end");
    platform::present::Stop();
    return 0;
}
