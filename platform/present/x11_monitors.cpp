/*
 * Reads the monitor layout through RandR and recognises the events that announce its changes.
 * Start has to run first: it sets the availability flag and event base that the other two methods
 * depend on.
 */
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

#include "platform/present/x11_monitors.h"
#include "platform/present/x11_randr_functions.h"

namespace platform::present::x11 {

void MonitorWatch::Start(Display* display, Window root)
{
    int errorBase = 0, major = 0, minor = 0;
    // The order matters: the library is checked before any XRR call, and the version is asked only
    // once the extension is found. XRRGetMonitors needs 1.5, so 1.4 fails and 2.0 passes.
    available_ = lazy::Available(ORVELLA_XRANDR_SONAME) && XRRQueryExtension(display, &eventBase_, &errorBase) &&
                 XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 5));
    if (available_)
        XRRSelectInput(display, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
}

bool MonitorWatch::Announces(const XEvent& event) const
{
    return available_ && (event.type == eventBase_ + RRScreenChangeNotify || event.type == eventBase_ + RRNotify);
}

std::vector<RECT> MonitorWatch::Read(Display* display, Window root) const
{
    std::vector<RECT> monitors;
    if (!available_)
        return monitors;
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count);
    if (!info)
        return monitors;
    int primary = -1;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& m = info[i];
        if (m.width <= 0 || m.height <= 0)
            continue;
        // Records the position in the result, not in info, as skipped entries shift it.
        if (m.primary && primary < 0)
            primary = static_cast<int>(monitors.size());
        monitors.push_back(RECT{m.x, m.y, m.x + m.width, m.y + m.height});
    }
    XRRFreeMonitors(info);
    // Moves the primary to the front and keeps the others in order: {A, B, C} with primary 2
    // becomes {C, A, B}.
    if (primary > 0)
        std::rotate(monitors.begin(), monitors.begin() + primary, monitors.begin() + primary + 1);
    return monitors;
}

}  // namespace platform::present::x11
