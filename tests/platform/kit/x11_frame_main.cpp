// A self-framed window (the frame sample: its own title bar with help, minimise and close buttons) as a
// real X window, with an icon of two sizes, for the xdotool test around it under a window manager. Once
// the window shows, the program prints "ready <x> <y> <x> <y>": the minimise and close buttons' centres
// relative to the window's top-left corner; then "minimized" and "restored" whenever the window's state
// changes, and "end" when the window is gone.
//
//   kit_x11_frame <work folder>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/png_file.h"
#include "platform/present/present.h"
#include "platform/resources/resource_pack.h"
#include "platform/resources/resources.h"
#include "platform/user/user.h"
#include "tests/platform/kit/frame_sample.h"

namespace {

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// A square of one colour as PNG bytes, through a file of the work folder.
std::string SquarePng(const std::string& folder, int size, uint32_t pixel)
{
    platform::gdi::Bitmap square(size, size);
    square.Fill(pixel);
    const std::string path = folder + "/icon" + std::to_string(size) + ".png";
    if (!platform::gdi::WritePng(square, path))
        return {};
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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
    if (argc != 2) {
        std::fprintf(stderr, "usage: kit_x11_frame <work folder>\n");
        return 2;
    }
    if (platform::present::Start() != platform::present::Kind::x11) {
        std::fprintf(stderr, "no X display\n");
        return 77;
    }
    platform::resources::PackWriter pack;
    pack.Add(3, 128, SquarePng(argv[1], 32, 0x00206080) + SquarePng(argv[1], 16, 0x0040A0C0));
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
            Say("ready " + Offset(window, 1) + " " + Offset(window, 2));
        }
        if ((IsIconic(window) != FALSE) != iconic) {
            iconic = !iconic;
            Say(iconic ? "minimized" : "restored");
        }
    }
    Say("end");
    platform::present::Stop();
    return 0;
}
