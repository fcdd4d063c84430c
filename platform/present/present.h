// Presenters show the surfaces of top-level windows and feed input back as messages. Headless (the
// default, and what tests use): nothing is shown; tests feed input through platform::input and read
// the surfaces. X11 (Xlib): every shown top-level window is a real X window; expose, mouse and keyboard
// events become messages on the thread that started the presenter.
#pragma once

#include <string>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi_types.h"
#include "platform/gdi/screen.h"
#include "platform/input/input.h"

namespace platform::present {

enum class Kind { headless, x11 };

// Picks X11 when DISPLAY is set and the display opens, else headless. Call on the thread that owns
// the windows, before showing any.
Kind Start();
Kind Current();
// True once an X window of the top-level window was exposed and its surface shown after that.
bool Presented(HWND topLevel);
// Closes the display (X11); windows stay, unshown.
void Stop();

// What a presenter shows of a top-level window: its surface with the caret drawn in.
bool Snapshot(HWND topLevel, gdi::Bitmap& out);
bool SavePng(HWND topLevel, const std::string& path);

}  // namespace platform::present

namespace platform::present::headless {

// Input helpers in screen coordinates; the caller pumps messages afterwards.
void Click(POINT screen, input::Button button = input::Button::left);
void ClickWindow(HWND hwnd, input::Button button = input::Button::left);  // at the window's centre
void Press(UINT virtualKey);                                              // down and up
void PressWith(UINT modifier, UINT virtualKey);                           // e.g. VK_SHIFT, VK_TAB

// The headless screen (tests): its size and work area. It starts as 1024x768, all of it work area.
void SetScreen(int width, int height, const RECT& workArea);
// Several monitors, the primary first (gdi::SetMonitors).
void SetMonitors(const std::vector<gdi::Monitor>& monitors);

}  // namespace platform::present::headless
