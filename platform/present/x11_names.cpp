/*
 * Writes a window's title and icon name twice, as legacy and as EWMH properties.
 */
#include "platform/present/x11_names.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/present/x11_functions.h"

namespace platform::present::x11 {

void SetWindowNames(Display* display, Window window, const std::string& name)
{
    // The null hints leave the size hints set at the window's creation untouched.
    Xutf8SetWMProperties(display, window, name.c_str(), name.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    // The length is passed in bytes, without the terminating null; an empty name stores an empty
    // property.
    for (const char* property : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
        XChangeProperty(display, window, XInternAtom(display, property, False), utf8, 8, PropModeReplace, bytes,
                        static_cast<int>(name.size()));
}

}  // namespace platform::present::x11
