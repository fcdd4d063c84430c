// A self-framed window (the frame sample: its own title bar with help, minimise and close buttons) as a
// real X window, with an icon of two sizes, for the xdotool test around it under a window manager. Once
// the window shows, the program prints "ready <x> <y> <x> <y>": the minimise and close buttons' centres
// relative to the window's top-left corner; then "minimized" and "restored" whenever the window's state
// changes, and "end" when the window is gone.
//
//   kit_x11_frame <work folder>
#include <cstdio>
#include <string>

#include "platform/present/present.h"
#include "platform/resources/resource_pack.h"
#include "platform/resources/resources.h"
#include "platform/user/user.h"
#include "tests/platform/kit/frame_sample.h"
#include "tests/platform/kit/x11_kit_program.h"

namespace {

std::string Offset(HWND window, int button)
{
    RECT r{};
    GetWindowRect(window, &r);
    const POINT centre = kit_frame::ButtonCentre(window, button);
    return std::to_string(centre.x - r.left) + " " + std::to_string(centre.y - r.top);
}

}  // namespace

int main(int argc, char** argv)
{
    if (const int early = kit_x11::BeginKitProgram(argc, "kit_x11_frame"); early >= 0)
        return early;
    platform::resources::PackWriter pack;
    pack.Add(3, 128, kit_x11::SquarePng(argv[1], 32, 0x00206080) + kit_x11::SquarePng(argv[1], 16, 0x0040A0C0));
    platform::resources::RegisterProgramPack(pack.Bytes());

    HWND window = CreateWindowExA(0, kit_frame::FrameClass(), "kit frame", WS_POPUP | WS_VISIBLE, 120, 100, 260, 160,
                                  nullptr, nullptr, nullptr, nullptr);
    HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(128));
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    bool announced = false, iconic = false;
    MSG msg;
    while (IsWindow(window) && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        if (!IsWindow(window))
            break;
        if (!announced && platform::present::Presented(window)) {
            announced = true;
            kit_x11::Say("ready " + Offset(window, 1) + " " + Offset(window, 2));
        }
        if ((IsIconic(window) != FALSE) != iconic) {
            iconic = !iconic;
            kit_x11::Say(iconic ? "minimized" : "restored");
        }
    }
    kit_x11::Say("end");
    platform::present::Stop();
    return 0;
}
