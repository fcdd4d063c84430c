// The Xlib functions the X11 presenter calls, loaded with libX11 when the first window is presented
// (platform/loader/lazy_symbols.h). Included after the X11 headers.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/loader/lazy_symbols.h"

// Each macro sends a plain Xlib call through ORVELLA_LAZY. A macro is not expanded again inside
// its own expansion, so the name passed as the second argument stays the function's own. The X
// headers have to come first, or these macros would rewrite their prototypes.
#define XChangeProperty ORVELLA_LAZY(ORVELLA_X11_SONAME, XChangeProperty)
#define XCloseDisplay ORVELLA_LAZY(ORVELLA_X11_SONAME, XCloseDisplay)
#define XCreateFontCursor ORVELLA_LAZY(ORVELLA_X11_SONAME, XCreateFontCursor)
// XDestroyImage needs no entry: it is an Xutil.h macro that calls through a pointer held in the
// XImage.
#define XCreateImage ORVELLA_LAZY(ORVELLA_X11_SONAME, XCreateImage)
#define XCreateWindow ORVELLA_LAZY(ORVELLA_X11_SONAME, XCreateWindow)
#define XDefineCursor ORVELLA_LAZY(ORVELLA_X11_SONAME, XDefineCursor)
#define XDestroyWindow ORVELLA_LAZY(ORVELLA_X11_SONAME, XDestroyWindow)
// With QueuedAlready this counts events without reading the socket, which is how UnlockDisplay
// finds those that a round trip left in Xlib's queue.
#define XEventsQueued ORVELLA_LAZY(ORVELLA_X11_SONAME, XEventsQueued)
#define XFlush ORVELLA_LAZY(ORVELLA_X11_SONAME, XFlush)
#define XFree ORVELLA_LAZY(ORVELLA_X11_SONAME, XFree)
#define XGetWindowProperty ORVELLA_LAZY(ORVELLA_X11_SONAME, XGetWindowProperty)
#define XIconifyWindow ORVELLA_LAZY(ORVELLA_X11_SONAME, XIconifyWindow)
// Start calls this before XOpenDisplay, because XLockDisplay relies on the thread support it sets
// up.
#define XInitThreads ORVELLA_LAZY(ORVELLA_X11_SONAME, XInitThreads)
#define XInternAtom ORVELLA_LAZY(ORVELLA_X11_SONAME, XInternAtom)
#define XLockDisplay ORVELLA_LAZY(ORVELLA_X11_SONAME, XLockDisplay)
#define XLookupString ORVELLA_LAZY(ORVELLA_X11_SONAME, XLookupString)
#define XMapWindow ORVELLA_LAZY(ORVELLA_X11_SONAME, XMapWindow)
#define XMoveResizeWindow ORVELLA_LAZY(ORVELLA_X11_SONAME, XMoveResizeWindow)
#define XNextEvent ORVELLA_LAZY(ORVELLA_X11_SONAME, XNextEvent)
#define XOpenDisplay ORVELLA_LAZY(ORVELLA_X11_SONAME, XOpenDisplay)
#define XPending ORVELLA_LAZY(ORVELLA_X11_SONAME, XPending)
#define XPutImage ORVELLA_LAZY(ORVELLA_X11_SONAME, XPutImage)
#define XSetClassHint ORVELLA_LAZY(ORVELLA_X11_SONAME, XSetClassHint)
// The handler belongs to the whole process, not to one display, so setting it affects other Xlib
// connections too.
#define XSetErrorHandler ORVELLA_LAZY(ORVELLA_X11_SONAME, XSetErrorHandler)
#define XSetInputFocus ORVELLA_LAZY(ORVELLA_X11_SONAME, XSetInputFocus)
#define XSetTransientForHint ORVELLA_LAZY(ORVELLA_X11_SONAME, XSetTransientForHint)
#define XSetWMNormalHints ORVELLA_LAZY(ORVELLA_X11_SONAME, XSetWMNormalHints)
#define XSetWMProtocols ORVELLA_LAZY(ORVELLA_X11_SONAME, XSetWMProtocols)
#define XSync ORVELLA_LAZY(ORVELLA_X11_SONAME, XSync)
#define XTranslateCoordinates ORVELLA_LAZY(ORVELLA_X11_SONAME, XTranslateCoordinates)
#define XUnlockDisplay ORVELLA_LAZY(ORVELLA_X11_SONAME, XUnlockDisplay)
#define Xutf8SetWMProperties ORVELLA_LAZY(ORVELLA_X11_SONAME, Xutf8SetWMProperties)
