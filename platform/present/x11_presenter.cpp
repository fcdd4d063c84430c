// The X11 presenter. One reader thread waits on the display's connection and hands each event to the
// windows' thread through a message-only window; everything that touches windows happens there.
// Surfaces go to their X windows with XPutImage whenever painting ends.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/gdi/screen.h"
#include "platform/gdi/window_surface.h"
#include "platform/menus/menus.h"
#include "platform/present/present.h"
#include "platform/text/codepage.h"
#include "platform/user/user.h"
#include "platform/user/window_table.h"
#include "platform/present/x11_display.h"
#include "platform/present/x11_keys.h"
#include "platform/present/x11_monitors.h"
#include "platform/present/x11_names.h"
#include "platform/present/x11_functions.h"

namespace platform::present {

namespace {

constexpr UINT kXEvent = WM_APP + 0x3F01;

struct X11 {
    Display* display = nullptr;
    Atom deleteWindow = 0;
    Atom windowPid = 0;    // _NET_WM_PID
    Atom motifHints = 0;   // _MOTIF_WM_HINTS
    Atom wmIcon = 0;
    Atom wmState = 0;
    Atom workArea = 0;        // _NET_WORKAREA
    Atom currentDesktop = 0;  // _NET_CURRENT_DESKTOP
    Window root = 0;
    int rootWidth = 0, rootHeight = 0;
    x11::MonitorWatch monitors;
    Cursor pointers[5] = {};  // by input::Pointer, made on first use
    input::Pointer shown = input::Pointer::arrow;
    HWND pump = nullptr;  // message-only window of the windows' thread
    std::mutex lock;
    std::unordered_map<HWND, Window> windows;
    std::unordered_map<Window, HWND> handles;
    std::unordered_set<HWND> exposed;    // the X window has been exposed once
    std::unordered_set<HWND> presented;  // and its surface put after that
    std::unordered_set<HWND> mapped;     // the server mapped the X window (it can take the input focus)
    std::deque<XEvent> events;  // read, not yet delivered
    bool deliveryPosted = false;  // a kXEvent is queued or being handled: the next one follows it
    HWND movedByServer = nullptr;  // windows' thread: the window taking a move the server made
    std::thread reader;
    int wakePipe[2] = {-1, -1};
    std::atomic<bool> stopping{false};
};

Kind g_kind = Kind::headless;
X11* g_x = nullptr;
std::atomic<x11::ForeignEventHandler> g_foreignEvents{nullptr};

void WakeReader()
{
    const char wake = 1;
    if (write(g_x->wakePipe[1], &wake, 1) < 0) {
        // A full pipe already wakes the reader.
    }
}

// Ends this thread's use of the display. A round trip made under the lock (XSync) reads the events that
// came in meanwhile into Xlib's own queue, where the reader's poll on the socket does not see them: the
// reader is woken to deliver them, or a click during a repaint would wait for the next event.
void UnlockDisplay()
{
    const bool queued = XEventsQueued(g_x->display, QueuedAlready) > 0;
    XUnlockDisplay(g_x->display);
    if (queued)
        WakeReader();
}

Window XWindowOf(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(g_x->lock);
    auto it = g_x->windows.find(hwnd);
    return it == g_x->windows.end() ? 0 : it->second;
}

HWND HandleOf(Window window)
{
    std::lock_guard<std::mutex> guard(g_x->lock);
    auto it = g_x->handles.find(window);
    return it == g_x->handles.end() ? nullptr : it->second;
}

void SetTitle(HWND hwnd, Window window)
{
    char text[512];
    GetWindowTextA(hwnd, text, sizeof text);
    auto utf8 = text::Cp932ToUtf8(text);
    const std::string title = utf8 ? *utf8 : std::string(text);
    XLockDisplay(g_x->display);
    x11::SetWindowNames(g_x->display, window, title);
    XFlush(g_x->display);
    UnlockDisplay();
}

// The window's icons as _NET_WM_ICON: every size of its big icon, then those of its small one that the big
// one lacks, each as width, height, then ARGB pixels. A window without pixels in either keeps none.
void SetIcon(HWND hwnd, Window window)
{
    std::vector<long> data;  // format 32 properties travel as longs
    std::vector<std::pair<int, int>> sizes;
    for (WPARAM which : {ICON_BIG, ICON_SMALL}) {
        HICON icon = reinterpret_cast<HICON>(SendMessageA(hwnd, WM_GETICON, which, 0));
        for (const input::IconImage& image : icon ? input::IconImages(icon) : std::vector<input::IconImage>{}) {
            if (std::find(sizes.begin(), sizes.end(), std::pair{image.width, image.height}) != sizes.end())
                continue;
            sizes.emplace_back(image.width, image.height);
            data.push_back(image.width);
            data.push_back(image.height);
            data.insert(data.end(), image.argb.begin(), image.argb.end());
        }
    }
    if (data.empty())
        return;
    XLockDisplay(g_x->display);
    XChangeProperty(g_x->display, window, g_x->wmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    XFlush(g_x->display);
    UnlockDisplay();
}

// Every X window of the program shows the pointer of the cursor set last.
void DefinePointer(Window window)
{
    static const unsigned int shapes[] = {68 /* left_ptr */, 152 /* xterm */, 150 /* watch */, 60 /* hand2 */,
                                          52 /* fleur */};
    const auto index = static_cast<size_t>(g_x->shown);
    if (!g_x->pointers[index])
        g_x->pointers[index] = XCreateFontCursor(g_x->display, shapes[index]);
    XDefineCursor(g_x->display, window, g_x->pointers[index]);
}

void OnCursorSet(HCURSOR cursor)
{
    if (!g_x || input::PointerOf(cursor) == g_x->shown)
        return;
    g_x->shown = input::PointerOf(cursor);
    std::vector<Window> windows;
    {
        std::lock_guard<std::mutex> guard(g_x->lock);
        for (auto& entry : g_x->windows)
            windows.push_back(entry.second);
    }
    XLockDisplay(g_x->display);
    for (Window window : windows)
        DefinePointer(window);
    XFlush(g_x->display);
    UnlockDisplay();
}

void Put(HWND topLevel, const RECT& area)
{
    Window window = XWindowOf(topLevel);
    gdi::Bitmap image;
    if (!window || !Snapshot(topLevel, image))
        return;
    RECT r{std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0), std::min<LONG>(area.right, image.Width()),
           std::min<LONG>(area.bottom, image.Height())};
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    XLockDisplay(g_x->display);
    const int screen = DefaultScreen(g_x->display);
    XImage* ximage = XCreateImage(g_x->display, DefaultVisual(g_x->display, screen), 24, ZPixmap, 0,
                                  reinterpret_cast<char*>(image.Row(0)), static_cast<unsigned>(image.Width()),
                                  static_cast<unsigned>(image.Height()), 32, image.Width() * 4);
    if (ximage) {
        GC gc = DefaultGC(g_x->display, screen);
        XPutImage(g_x->display, window, gc, ximage, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.right - r.left),
                  static_cast<unsigned>(r.bottom - r.top));
        ximage->data = nullptr;  // the bitmap owns the pixels
        XDestroyImage(ximage);
    }
    // A round trip: once Put returns, the server shows the pixels.
    XSync(g_x->display, False);
    UnlockDisplay();
    std::lock_guard<std::mutex> guard(g_x->lock);
    if (g_x->exposed.count(topLevel))
        g_x->presented.insert(topLevel);
}

void OnSurfaceChanged(HWND topLevel, const RECT& changed)
{
    if (g_x)
        Put(topLevel, changed);
}

// What the window manager and other clients read about a new X window, set before it is mapped: the
// program's name as WM_CLASS, the process id, the owner's X window for an owned window, and no decoration
// for a window that draws its own frame (one without a caption). Runs with the display locked.
void DescribeWindow(HWND hwnd, Window window)
{
    std::string name = program_invocation_short_name;
    std::string className = name;
    if (!className.empty())
        className[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(className[0])));
    XClassHint hint{name.data(), className.data()};
    XSetClassHint(g_x->display, window, &hint);
    const long pid = static_cast<long>(getpid());
    XChangeProperty(g_x->display, window, g_x->windowPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    HWND owner = GetWindow(hwnd, GW_OWNER);
    while (owner && (GetWindowLongA(owner, GWL_STYLE) & WS_CHILD))
        owner = GetParent(owner);
    if (Window ownerWindow = owner ? XWindowOf(owner) : 0)
        XSetTransientForHint(g_x->display, window, ownerWindow);
    if ((static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & WS_CAPTION) != WS_CAPTION) {
        // flags (decorations given), functions, decorations (none), input mode, status
        const long motif[5] = {2, 0, 0, 0, 0};
        XChangeProperty(g_x->display, window, g_x->motifHints, g_x->motifHints, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(motif), 5);
    }
}

void GiveInputFocus(Window window)
{
    XLockDisplay(g_x->display);
    XSetInputFocus(g_x->display, window, RevertToParent, CurrentTime);
    XFlush(g_x->display);
    UnlockDisplay();
}

// The active window holds the X input focus, so that keys reach it wherever the pointer is. A window the
// server has not mapped yet cannot take it: it gets it when its MapNotify arrives.
void FocusIfActive(HWND hwnd)
{
    Window window = XWindowOf(hwnd);
    bool mapped = false;
    {
        std::lock_guard<std::mutex> guard(g_x->lock);
        mapped = g_x->mapped.count(hwnd) > 0;
    }
    if (window && mapped && GetActiveWindow() == hwnd)
        GiveInputFocus(window);
}

// A tracked popup menu reads the keyboard, whichever window it belongs to: that window may be hidden (the
// tray icon's menu over a hidden player), so the menu's own X window takes the input focus once mapped,
// and gives it back to the active window when it goes.
bool IsMenuWindow(HWND hwnd)
{
    char name[16] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return std::strcmp(name, menus::kMenuWindowClass) == 0;
}

void NoteMapped(HWND hwnd, bool mapped)
{
    std::lock_guard<std::mutex> guard(g_x->lock);
    if (mapped)
        g_x->mapped.insert(hwnd);
    else
        g_x->mapped.erase(hwnd);
}

// A move the server made (the window manager placing or dragging the window, another client) becomes the
// window's own move. The server is asked where the window is now, so a notice of an older place is no move.
void FollowServerMove(HWND hwnd, Window window)
{
    int x = 0, y = 0;
    Window child = 0;
    XLockDisplay(g_x->display);
    const Bool known = XTranslateCoordinates(g_x->display, window, DefaultRootWindow(g_x->display), 0, 0, &x, &y, &child);
    UnlockDisplay();
    RECT r{};
    if (!known || !GetWindowRect(hwnd, &r) || (r.left == x && r.top == y))
        return;
    g_x->movedByServer = hwnd;
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    g_x->movedByServer = nullptr;
}

// The monitors and their work areas. The window manager announces one work area for the current desktop
// (_NET_WORKAREA: x, y, width, height per desktop), across all monitors; each monitor's is the part of it
// that lies on the monitor. With one monitor or none that RandR reports, the root window is the one screen.
void ReportScreen(int width, int height)
{
    g_x->rootWidth = width;
    g_x->rootHeight = height;
    RECT work{0, 0, width, height};
    auto cardinals = [](Window window, Atom property, long count, std::vector<long>& out) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        out.clear();
        if (XGetWindowProperty(g_x->display, window, property, 0, count, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success && data && format == 32)
            out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + items);
        if (data)
            XFree(data);
    };
    std::vector<long> desktop, areas;
    XLockDisplay(g_x->display);
    cardinals(g_x->root, g_x->currentDesktop, 1, desktop);
    cardinals(g_x->root, g_x->workArea, 4 * 64, areas);
    const std::vector<RECT> monitors = g_x->monitors.Read(g_x->display, g_x->root);
    UnlockDisplay();
    const size_t index = desktop.empty() ? 0 : static_cast<size_t>(std::max(desktop[0], 0L));
    if (areas.size() >= 4 * (index + 1)) {
        const long* a = &areas[4 * index];
        work = RECT{static_cast<LONG>(a[0]), static_cast<LONG>(a[1]), static_cast<LONG>(a[0] + a[2]),
                    static_cast<LONG>(a[1] + a[3])};
    }
    if (monitors.size() < 2) {
        gdi::SetScreen(width, height, work);
        return;
    }
    std::vector<gdi::Monitor> reported;
    for (const RECT& whole : monitors) {
        const RECT onIt{std::max(work.left, whole.left), std::max(work.top, whole.top), std::min(work.right, whole.right),
                        std::min(work.bottom, whole.bottom)};
        reported.push_back(gdi::Monitor{whole, onIt});  // an empty part is the whole monitor
    }
    gdi::SetMonitors(reported);
}

// The X windows keep the kit's z-order (topmost windows above the others). The server maps a window on
// top of the rest, and without a window manager nothing else orders them: a modal box that showed before
// its owner would stay under it. The rest are stacked under the kit's top window; that one is raised only
// when the kit raised a window, so a window shown behind others does not pull the program over another's.
void Restack(bool raiseTop)
{
    std::vector<HWND> order;
    {
        std::lock_guard<std::mutex> guard(user::WindowLock());
        for (int pass = 0; pass < 2; ++pass)
            for (HWND top : user::TopLevelWindowsLocked())
                if (auto window = user::LookupWindowLocked(top))
                    if (((window->exStyle & WS_EX_TOPMOST) != 0) == (pass == 0))
                        order.push_back(top);
    }
    std::vector<Window> windows;
    {
        std::lock_guard<std::mutex> guard(g_x->lock);
        for (HWND hwnd : order)
            if (auto it = g_x->windows.find(hwnd); it != g_x->windows.end())
                windows.push_back(it->second);
    }
    if (windows.empty())
        return;
    XLockDisplay(g_x->display);
    if (raiseTop)
        XRaiseWindow(g_x->display, windows.front());
    XRestackWindows(g_x->display, windows.data(), static_cast<int>(windows.size()));
    XFlush(g_x->display);
    UnlockDisplay();
}

void OnWindowEvent(HWND hwnd, user::WindowEvent event)
{
    if (!g_x || hwnd == g_x->pump)
        return;
    const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    if (style & WS_CHILD)
        return;
    Window window = XWindowOf(hwnd);
    switch (event) {
    case user::WindowEvent::shown: {
        if (window)
            break;
        RECT r{};
        GetWindowRect(hwnd, &r);
        XLockDisplay(g_x->display);
        const int screen = DefaultScreen(g_x->display);
        XSetWindowAttributes attributes{};
        attributes.background_pixel = BlackPixel(g_x->display, screen);
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                                KeyReleaseMask | StructureNotifyMask | LeaveWindowMask;
        // Popup menus (topmost tool windows) show where they are put, without a frame of the window manager.
        const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
        const bool unmanaged = (exStyle & WS_EX_TOOLWINDOW) && (exStyle & WS_EX_TOPMOST);
        attributes.override_redirect = unmanaged ? True : False;
        window = XCreateWindow(g_x->display, RootWindow(g_x->display, screen), r.left, r.top,
                               static_cast<unsigned>(std::max<LONG>(r.right - r.left, 1)),
                               static_cast<unsigned>(std::max<LONG>(r.bottom - r.top, 1)), 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWBackPixel | CWEventMask | CWOverrideRedirect,
                               &attributes);
        XSizeHints hints{};
        hints.flags = PPosition | USPosition;
        hints.x = r.left;
        hints.y = r.top;
        XSetWMNormalHints(g_x->display, window, &hints);
        XSetWMProtocols(g_x->display, window, &g_x->deleteWindow, 1);
        DescribeWindow(hwnd, window);
        DefinePointer(window);
        XMapWindow(g_x->display, window);
        XFlush(g_x->display);
        UnlockDisplay();
        {
            std::lock_guard<std::mutex> guard(g_x->lock);
            g_x->windows[hwnd] = window;
            g_x->handles[window] = hwnd;
        }
        SetTitle(hwnd, window);
        SetIcon(hwnd, window);
        Restack(false);
        break;
    }
    case user::WindowEvent::restacked:
        if (window)
            Restack(true);
        break;
    case user::WindowEvent::hidden:
    case user::WindowEvent::destroying:
        if (window) {
            XLockDisplay(g_x->display);
            XDestroyWindow(g_x->display, window);
            XFlush(g_x->display);
            UnlockDisplay();
            std::lock_guard<std::mutex> guard(g_x->lock);
            g_x->windows.erase(hwnd);
            g_x->handles.erase(window);
            g_x->exposed.erase(hwnd);
            g_x->presented.erase(hwnd);
            g_x->mapped.erase(hwnd);
        }
        if (window && IsMenuWindow(hwnd))
            if (HWND active = GetActiveWindow())
                FocusIfActive(active);
        break;
    case user::WindowEvent::activated:
        FocusIfActive(hwnd);
        break;
    case user::WindowEvent::moved:
        if (window && g_x->movedByServer != hwnd) {
            RECT r{};
            GetWindowRect(hwnd, &r);
            XLockDisplay(g_x->display);
            XMoveResizeWindow(g_x->display, window, r.left, r.top, static_cast<unsigned>(std::max<LONG>(r.right - r.left, 1)),
                              static_cast<unsigned>(std::max<LONG>(r.bottom - r.top, 1)));
            XFlush(g_x->display);
            UnlockDisplay();
        }
        break;
    case user::WindowEvent::textChanged:
        if (window)
            SetTitle(hwnd, window);
        break;
    case user::WindowEvent::iconChanged:
        if (window)
            SetIcon(hwnd, window);
        break;
    case user::WindowEvent::minimized:
    case user::WindowEvent::restored:
        if (window) {
            XLockDisplay(g_x->display);
            if (event == user::WindowEvent::minimized)
                XIconifyWindow(g_x->display, window, DefaultScreen(g_x->display));
            else
                XMapWindow(g_x->display, window);
            XFlush(g_x->display);
            UnlockDisplay();
        }
        break;
    default:
        break;
    }
    (void)style;
}

// The window manager marks an iconified window's WM_STATE IconicState (3); other unmappings (a
// reparenting, a change of desktop) leave it.
bool Iconified(Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XLockDisplay(g_x->display);
    const bool read = XGetWindowProperty(g_x->display, window, g_x->wmState, 0, 2, False, g_x->wmState, &type, &format,
                                         &count, &after, &data) == Success;
    const bool iconic = read && data && format == 32 && count >= 1 && reinterpret_cast<long*>(data)[0] == 3;
    if (data)
        XFree(data);
    UnlockDisplay();
    return iconic;
}

// Runs on the windows' thread: one X event becomes input or painting.
void Deliver(XEvent& event)
{
    HWND hwnd = HandleOf(event.xany.window);
    if (event.xany.window == g_x->root) {
        if (event.type == ConfigureNotify)
            ReportScreen(event.xconfigure.width, event.xconfigure.height);
        else if ((event.type == PropertyNotify &&
                  (event.xproperty.atom == g_x->workArea || event.xproperty.atom == g_x->currentDesktop)) ||
                 g_x->monitors.Announces(event))
            ReportScreen(g_x->rootWidth, g_x->rootHeight);
        else if (event.type == ClientMessage)
            x11::TrayRootMessage(event);
        return;
    }
    if (!hwnd) {
        if (x11::ForeignEventHandler handler = g_foreignEvents.load())
            handler(event);
        return;
    }
    RECT frame{};
    GetWindowRect(hwnd, &frame);
    auto screenPoint = [&](int x, int y) { return POINT{frame.left + x, frame.top + y}; };
    switch (event.type) {
    case Expose: {
        // The surface already holds the picture: show it again.
        RECT area{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                  event.xexpose.y + event.xexpose.height};
        {
            std::lock_guard<std::mutex> guard(g_x->lock);
            g_x->exposed.insert(hwnd);
        }
        Put(hwnd, area);
        break;
    }
    case MotionNotify:
        input::MouseMove(screenPoint(event.xmotion.x, event.xmotion.y));
        break;
    case ButtonPress:
    case ButtonRelease: {
        const POINT p = screenPoint(event.xbutton.x, event.xbutton.y);
        const bool down = event.type == ButtonPress;
        if (event.xbutton.button == Button4 || event.xbutton.button == Button5) {
            if (down)
                input::MouseWheel(p, event.xbutton.button == Button4 ? 120 : -120);
            break;
        }
        input::MouseMove(p);
        input::MouseButton(p, event.xbutton.button == Button3 ? input::Button::right
                              : event.xbutton.button == Button2 ? input::Button::middle
                                                                : input::Button::left,
                           down);
        break;
    }
    case KeyPress:
    case KeyRelease: {
        char utf8[32] = {};
        KeySym sym = 0;
        const int length = XLookupString(&event.xkey, utf8, sizeof utf8 - 1, &sym, nullptr);
        const UINT vk = x11::VirtualKey(sym);
        if (vk) {
            input::Key(vk, event.type == KeyPress);
        } else if (event.type == KeyPress) {
            // XLookupString's text is in the locale's charset (Latin-1 under the C locale): only its control
            // characters are taken; printable text comes from the keysym.
            const bool control = length == 1 && static_cast<unsigned char>(utf8[0]) < 0x20;
            const std::string typed = control ? std::string(1, utf8[0]) : x11::TypedText(sym);
            if (!typed.empty())
                input::Text(typed);
        }
        break;
    }
    case ConfigureNotify:
        FollowServerMove(hwnd, event.xconfigure.window);
        break;
    // The window manager iconified or brought back a window (the kit's own minimising and restoring come
    // back here too, and change nothing then).
    case UnmapNotify:
        NoteMapped(hwnd, false);
        if (!IsIconic(hwnd) && IsWindowVisible(hwnd) && Iconified(event.xunmap.window))
            PostMessageA(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        break;
    case MapNotify:
        NoteMapped(hwnd, true);
        if (IsIconic(hwnd))
            PostMessageA(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        FocusIfActive(hwnd);
        if (IsMenuWindow(hwnd))
            GiveInputFocus(event.xmap.window);
        break;
    case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) == g_x->deleteWindow)
            PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    default:
        break;
    }
}

// X events are delivered one per kXEvent, and the next kXEvent is posted behind the messages that this
// one made: a press that moves the focus has moved it before the keys typed after it are routed.
LRESULT PumpProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kXEvent) {
        XEvent event;
        {
            std::lock_guard<std::mutex> guard(g_x->lock);
            if (g_x->events.empty()) {
                g_x->deliveryPosted = false;
                return 0;
            }
            event = g_x->events.front();
            g_x->events.pop_front();
        }
        Deliver(event);
        std::lock_guard<std::mutex> guard(g_x->lock);
        if (g_x->events.empty())
            g_x->deliveryPosted = false;
        else
            PostMessageA(g_x->pump, kXEvent, 0, 0);
        return 0;
    }
    (void)wParam;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void ReadEvents()
{
    const int fd = ConnectionNumber(g_x->display);
    while (!g_x->stopping) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {g_x->wakePipe[0], POLLIN, 0}};
        XLockDisplay(g_x->display);
        int pending = XPending(g_x->display);
        while (pending-- > 0) {
            XEvent event;
            XNextEvent(g_x->display, &event);
            std::lock_guard<std::mutex> guard(g_x->lock);
            g_x->events.push_back(event);
            if (!g_x->deliveryPosted) {
                g_x->deliveryPosted = true;
                PostMessageA(g_x->pump, kXEvent, 0, 0);
            }
        }
        XUnlockDisplay(g_x->display);
        if (poll(fds, 2, -1) < 0)
            break;
        if (fds[1].revents & POLLIN) {
            char drained[64];
            if (read(g_x->wakePipe[0], drained, sizeof drained) < 0)
                break;
        }
    }
}

}  // namespace

Kind Start()
{
    if (g_x)
        return g_kind;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return g_kind = Kind::headless;
    if (!lazy::Available(ORVELLA_X11_SONAME))
        return g_kind = Kind::headless;
    XInitThreads();
    Display* connection = XOpenDisplay(nullptr);
    if (!connection)
        return g_kind = Kind::headless;
    g_x = new X11;
    g_x->display = connection;
    g_x->deleteWindow = XInternAtom(connection, "WM_DELETE_WINDOW", False);
    g_x->windowPid = XInternAtom(connection, "_NET_WM_PID", False);
    g_x->motifHints = XInternAtom(connection, "_MOTIF_WM_HINTS", False);
    // A request about a window the server has just let go (a focus given as the window is unmapped) fails
    // on its own; Xlib's default answer to any error would end the process.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    g_x->wmIcon = XInternAtom(connection, "_NET_WM_ICON", False);
    g_x->wmState = XInternAtom(connection, "WM_STATE", False);
    g_x->workArea = XInternAtom(connection, "_NET_WORKAREA", False);
    g_x->currentDesktop = XInternAtom(connection, "_NET_CURRENT_DESKTOP", False);
    g_x->root = DefaultRootWindow(connection);
    // The root's size changes (a new resolution), its work area's, the monitors' and a tray manager's
    // announcement (sent with StructureNotifyMask) come in as events.
    XSelectInput(connection, g_x->root, StructureNotifyMask | PropertyChangeMask);
    g_x->monitors.Start(connection, g_x->root);
    if (pipe(g_x->wakePipe) != 0) {
        XCloseDisplay(connection);
        delete g_x;
        g_x = nullptr;
        return g_kind = Kind::headless;
    }
    WNDCLASSA c{};
    c.lpfnWndProc = PumpProc;
    c.lpszClassName = "OrvellaX11Pump";
    RegisterClassA(&c);
    g_x->pump = CreateWindowExA(0, c.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    gdi::SetSurfaceListener(OnSurfaceChanged);
    user::AddWindowEventHook(OnWindowEvent);
    input::SetCursorListener(OnCursorSet);
    ReportScreen(DisplayWidth(connection, DefaultScreen(connection)), DisplayHeight(connection, DefaultScreen(connection)));
    g_x->reader = std::thread(ReadEvents);
    return g_kind = Kind::x11;
}

bool Presented(HWND topLevel)
{
    if (!g_x)
        return false;
    std::lock_guard<std::mutex> guard(g_x->lock);
    return g_x->presented.count(topLevel) > 0;
}

Kind Current()
{
    return g_kind;
}

void Stop()
{
    if (!g_x)
        return;
    g_x->stopping = true;
    WakeReader();
    g_x->reader.join();
    gdi::SetSurfaceListener(nullptr);
    input::SetCursorListener(nullptr);
    x11::TrayDisplayClosing(g_x->display);
    {
        std::lock_guard<std::mutex> guard(g_x->lock);
        for (auto& [hwnd, window] : g_x->windows)
            XDestroyWindow(g_x->display, window);
    }
    XCloseDisplay(g_x->display);
    close(g_x->wakePipe[0]);
    close(g_x->wakePipe[1]);
    DestroyWindow(g_x->pump);
    gdi::SetScreen(gdi::kHeadlessScreenWidth, gdi::kHeadlessScreenHeight,
                   RECT{0, 0, gdi::kHeadlessScreenWidth, gdi::kHeadlessScreenHeight});
    // The window event hook stays registered and does nothing without a display.
    X11* gone = g_x;
    g_x = nullptr;
    delete gone;
    g_kind = Kind::headless;
}

namespace x11 {

Display* LockDisplay()
{
    if (!g_x)
        return nullptr;
    XLockDisplay(g_x->display);
    return g_x->display;
}

void UnlockDisplay()
{
    present::UnlockDisplay();
}

void SetForeignEventHandler(ForeignEventHandler handler)
{
    g_foreignEvents = handler;
}

}  // namespace x11

}  // namespace platform::present
