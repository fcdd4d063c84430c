// For the test programs that show the program's windows on a real X display and report to a driving
// script on stdout, one line per step: the start-up every one of them does, the lines they print and
// their message loop.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "platform/present/present.h"
#include "platform/user/user.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"

namespace x11_test {

// Takes the work folder from the command line, starts the X presenter and keeps the registry inside the
// work folder. Returns -1 to go on, or the exit code: 2 for a wrong command line, 77 (skipped) without
// an X display.
inline int BeginX11Program(int argc, char** argv, const char* name, std::string& work)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <work folder>\n", name);
        return 2;
    }
    work = argv[1];
    if (platform::present::Start() != platform::present::Kind::x11) {
        std::fprintf(stderr, "no X display\n");
        return 77;
    }
    platform::registry::SetStorageFolder(work + "/registry");
    platform::profile::SetRegistryKey("Tavo", "OrvellaV2");
    return -1;
}

inline void SayLine(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// "<head>x y width height", the window's rectangle on the screen.
inline void SayWindowRect(HWND window, const char* head = "")
{
    RECT r{};
    GetWindowRect(window, &r);
    std::printf("%s%d %d %d %d\n", head, static_cast<int>(r.left), static_cast<int>(r.top),
                static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top));
    std::fflush(stdout);
}

// True while the window or one of its shown children waits to be painted: a line saying what the window
// looks like waits until this is false, so that a screenshot taken on it shows that look. A hidden window
// paints nothing, whatever it has marked.
inline bool PaintPending(HWND window)
{
    if (!IsWindowVisible(window))
        return false;
    RECT area{};
    if (GetUpdateRect(window, &area, FALSE))
        return true;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (PaintPending(child))
            return true;
    return false;
}

// Runs the thread's messages through the window's accelerators and dialog keys until WM_QUIT, or until
// *stop is set. A message that `handled` takes goes nowhere else.
template <class Window>
void RunMessageLoop(Window& window, const std::function<bool(const MSG&)>& handled = nullptr,
                    const bool* stop = nullptr)
{
    MSG msg;
    while ((stop == nullptr || !*stop) && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (handled && handled(msg))
            continue;
        if (!window.PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

// A hidden top-level window of its own class, to own the program's window and take its notices.
inline HWND CreateOwnerWindow(const char* className, WNDPROC proc)
{
    WNDCLASSA ownerClass{};
    ownerClass.lpfnWndProc = proc;
    ownerClass.lpszClassName = className;
    RegisterClassA(&ownerClass);
    return CreateWindowExA(0, className, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace x11_test
