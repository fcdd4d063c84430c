// The monitors of an X display, as RandR 1.5 reports them (XRRGetMonitors): the active ones, the primary
// first. Without RandR 1.5 (an old server, no libXrandr) there are none, and the presenter takes the whole
// root window as the one screen. Included after the X11 headers.
#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "platform/gdi/gdi_types.h"

namespace platform::present::x11 {

class MonitorWatch {
public:
    // Asks the server for notice of the monitors' changes on `root`. Call with the display locked.
    void Start(Display* display, Window root);
    // True for the events by which RandR announces a change of the screen, its outputs or its monitors.
    bool Announces(const XEvent& event) const;
    // The monitors, the primary first; empty without RandR 1.5. Call with the display locked.
    std::vector<RECT> Read(Display* display, Window root) const;

private:
    bool available_ = false;
    int eventBase_ = 0;
};

}  // namespace platform::present::x11
