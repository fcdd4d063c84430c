// The names of an X window as window managers and task bars read them. Included after the X11 headers.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace platform::present::x11 {

// Names `window` (the window and its icon) with the UTF-8 text `name`: the EWMH names _NET_WM_NAME and
// _NET_WM_ICON_NAME as UTF8_STRING, which window managers prefer, and the legacy WM_NAME and WM_ICON_NAME
// for those that read only these. The caller holds the display.
void SetWindowNames(Display* display, Window window, const std::string& name);

}  // namespace platform::present::x11
