// The X11 presenter's connection, shared with the layer's other X clients inside libplatform (the system
// tray's icon windows). Included after the X11 headers.
#pragma once

#include <X11/Xlib.h>

namespace platform::present::x11 {

// The presenter's display, locked for the caller; null (and nothing locked) when X11 is not presenting.
// Every LockDisplay that answers a display is followed by UnlockDisplay.
Display* LockDisplay();
void UnlockDisplay();

// Events of X windows that belong to no kit window come here, one at a time on the windows' thread, in the
// order the server sent them. One handler: the system tray's.
using ForeignEventHandler = void (*)(const XEvent& event);
void SetForeignEventHandler(ForeignEventHandler handler);

// The presenter closes its display: the tray forgets its icon windows (implemented by the tray).
void TrayDisplayClosing(Display* display);
// A client message sent to the root window (a tray manager's MANAGER announcement), on the windows' thread
// (implemented by the tray).
void TrayRootMessage(const XEvent& event);

}  // namespace platform::present::x11
