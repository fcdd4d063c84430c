// The screen as the X11 presenter reports it, and two boxes placed on it, for the script that checks them
// on the X server. The program prints the screen ("screen W H" and the work area's left top right bottom)
// and waits for a line on its input; then, as the script has announced a work area on the root window, it
// waits until the work area changes and prints it ("work left top right bottom"); then shows a box without
// an owner, prints "unowned x y width height" and waits for a line on its
// input; then shows a box owned by a window that shows only while the box is up (as the player shows
// behind a box of its start), prints "owned x y width height okX okY" once both show, and prints
// "answered <result>" when the box is answered (the script clicks its OK). It waits for a line again; as
// the script has split the screen into two monitors, it waits until the monitors change and prints them
// ("monitors count, the virtual screen's x y width height, the screen's width height, the work area's left
// top right bottom") and then a menu opened across the seam ("menu left top right bottom"), and ends.
//
//   kit_x11_screen <work folder>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/gdi/gdi.h"
#include "platform/menus/menus.h"
#include "platform/present/present.h"
#include "platform/user/user.h"
#include "tests/platform/kit/sample_dialog.h"
#include "tests/platform/kit/x11_kit_program.h"

namespace {

void AwaitLine()
{
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        std::exit(1);
}

std::string Place(HWND hwnd)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + " " +
           std::to_string(r.bottom - r.top);
}

}  // namespace

int main(int argc, char** argv)
{
    (void)argv;
    if (const int code = kit_x11::BeginKitProgram(argc, "kit_x11_screen"); code >= 0)
        return code;
    auto workArea = [] {
        RECT work{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        return work;
    };
    auto text = [](const RECT& r) {
        return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
               std::to_string(r.bottom);
    };
    const RECT first = workArea();
    kit_x11::Say("screen " + std::to_string(GetSystemMetrics(SM_CXSCREEN)) + " " +
                 std::to_string(GetSystemMetrics(SM_CYSCREEN)) + " " + text(first));
    AwaitLine();
    // The root's property change arrives as an X event, delivered through the thread's messages.
    RECT now = workArea();
    while (EqualRect(&now, &first)) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        else
            WaitMessage();
        now = workArea();
    }
    kit_x11::Say("work " + text(now));

    platform::dialogs::SetModalIdleHandler([](HWND box) {
        if (platform::present::Presented(box)) {
            kit_x11::Say("unowned " + Place(box));
            AwaitLine();
            EndDialog(box, IDOK);
            return;
        }
        WaitMessage();
    });
    DialogBoxIndirectParamA(nullptr, &kit_sample::SampleDialog(), nullptr, kit_sample::SampleProc, 0);

    HWND owner = kit_sample::CreateOwner(340, 312, 600, 400);
    ShowWindow(owner, SW_HIDE);
    platform::dialogs::SetModalIdleHandler([owner, stage = 0](HWND box) mutable {
        if (stage == 0 && platform::present::Presented(box)) {
            stage = 1;
            ShowWindow(owner, SW_SHOWNA);
        } else if (stage == 1 && platform::present::Presented(owner)) {
            stage = 2;
            RECT ok{};
            GetWindowRect(GetDlgItem(box, IDOK), &ok);
            kit_x11::Say("owned " + Place(box) + " " + std::to_string((ok.left + ok.right) / 2) + " " +
                         std::to_string((ok.top + ok.bottom) / 2));
        }
        WaitMessage();
    });
    const INT_PTR result = DialogBoxIndirectParamA(nullptr, &kit_sample::SampleDialog(), owner, kit_sample::SampleProc, 0);
    kit_x11::Say("answered " + std::to_string(result));
    AwaitLine();

    while (GetSystemMetrics(SM_CMONITORS) < 2) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        else
            WaitMessage();
    }
    kit_x11::Say("monitors " + std::to_string(GetSystemMetrics(SM_CMONITORS)) + " " +
                 std::to_string(GetSystemMetrics(SM_XVIRTUALSCREEN)) + " " +
                 std::to_string(GetSystemMetrics(SM_YVIRTUALSCREEN)) + " " +
                 std::to_string(GetSystemMetrics(SM_CXVIRTUALSCREEN)) + " " +
                 std::to_string(GetSystemMetrics(SM_CYVIRTUALSCREEN)) + " " + std::to_string(GetSystemMetrics(SM_CXSCREEN)) +
                 " " + std::to_string(GetSystemMetrics(SM_CYSCREEN)) + " " + text(workArea()));
    // A menu opened just right of the seam, aligned to end left of it, is kept on the monitor it opens on.
    ShowWindow(owner, SW_SHOW);
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 1, "\x8d\xc4\x90\xb6");  // "再生"
    AppendMenuA(menu, MF_STRING, 2, "\x92\xe2\x8e\x7e");  // "停止"
    platform::dialogs::SetModalIdleHandler([&text](HWND popup) {
        if (platform::present::Presented(popup)) {
            RECT r{};
            GetWindowRect(popup, &r);
            kit_x11::Say("menu " + text(r));
            EndMenu();
            return;
        }
        WaitMessage();
    });
    TrackPopupMenu(menu, TPM_RIGHTALIGN, 650, 500, 0, owner, nullptr);
    platform::dialogs::SetModalIdleHandler(nullptr);
    DestroyMenu(menu);
    kit_x11::Say("end");
    DestroyWindow(owner);
    platform::present::Stop();
    return 0;
}
