// A self-framed window as the program's skinned windows are written: it reserves a title bar of its own
// (WM_NCCALCSIZE), paints it with frame buttons (help, minimise, close) through the window DC with the
// client area excluded, follows activation, and tracks its buttons with the mouse capture. Its actions:
// close posts WM_CLOSE, minimise minimises it, help counts.
#pragma once

#include "platform/win32.h"

namespace kit_frame {

constexpr int kBarHeight = 20;
constexpr int kButtonWidth = 18;
constexpr int kButtonHeight = 16;
// Frame buttons, left to right, in window coordinates: help, minimise, close (their left edges from
// the window's right edge).
constexpr int kHelpFromRight = 62;
constexpr int kMinFromRight = 42;
constexpr int kCloseFromRight = 22;

struct FrameState {
    int active = 0;
    int hover[3] = {};    // help, minimise, close
    int pressed[3] = {};
    int captured[3] = {};
    int buttonDown = 0;
    int helps = 0;
};

const char* FrameClass();
// A shown self-framed window at (x, y) of the given size (the bar included).
HWND CreateFrameWindow(int x, int y, int width, int height, HWND owner = nullptr);
FrameState& StateOf(HWND hwnd);
// The centre of a frame button (0 help, 1 minimise, 2 close) on the screen.
POINT ButtonCentre(HWND hwnd, int button);

}  // namespace kit_frame
