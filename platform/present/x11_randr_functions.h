// The RandR functions the X11 presenter calls to read the monitors, loaded with libXrandr when the display
// is opened (platform/loader/lazy_symbols.h). Included after the X11 and RandR headers.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/loader/lazy_symbols.h"

#define XRRFreeMonitors ORVELLA_LAZY(ORVELLA_XRANDR_SONAME, XRRFreeMonitors)
#define XRRGetMonitors ORVELLA_LAZY(ORVELLA_XRANDR_SONAME, XRRGetMonitors)
#define XRRQueryExtension ORVELLA_LAZY(ORVELLA_XRANDR_SONAME, XRRQueryExtension)
#define XRRQueryVersion ORVELLA_LAZY(ORVELLA_XRANDR_SONAME, XRRQueryVersion)
#define XRRSelectInput ORVELLA_LAZY(ORVELLA_XRANDR_SONAME, XRRSelectInput)
