// A small XEmbed system tray for the tests: it takes the selection _NET_SYSTEM_TRAY_S<screen>, announces
// itself with MANAGER, and embeds each window that asks to dock in a row of 28x28 slots of its panel (a grey
// strip at the bottom right of the screen). It reports on stdout, one line each:
//   ready                       the selection is held
//   docked WINDOW X Y           an icon window (decimal id) was embedded; X Y is its slot's centre on the screen
//   refused WINDOW              a dock request for a window without _XEMBED_INFO
//   undocked WINDOW             an embedded window was destroyed or taken out
// It ends on SIGTERM or when its display closes; the icons then go back to the root window (its save set).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr long kRequestDock = 0;
constexpr long kEmbeddedNotify = 0;
constexpr long kXEmbedMappedFlag = 1;
constexpr int kSlot = 28;
constexpr int kPanelWidth = 8 * kSlot;

struct Panel {
    Display* display = nullptr;
    Window window = 0;
    int x = 0;
    int y = 0;
    Atom selection = 0, opcode = 0, manager = 0, xembed = 0, xembedInfo = 0, orientation = 0;
    std::vector<Window> icons;
};

void Report(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool ReadXEmbedInfo(Panel& panel, Window icon, long& flags)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(panel.display, icon, panel.xembedInfo, 0, 2, False, AnyPropertyType, &type,
                                         &format, &count, &after, &data) == Success;
    const bool valid = read && data && format == 32 && count >= 2;
    if (valid)
        flags = reinterpret_cast<long*>(data)[1];
    if (data)
        XFree(data);
    return valid;
}

void Dock(Panel& panel, Window icon)
{
    long flags = 0;
    XSelectInput(panel.display, icon, StructureNotifyMask | PropertyChangeMask);
    if (!ReadXEmbedInfo(panel, icon, flags)) {
        Report("refused " + std::to_string(icon));
        return;
    }
    const int slot = static_cast<int>(panel.icons.size());
    panel.icons.push_back(icon);
    XAddToSaveSet(panel.display, icon);
    XReparentWindow(panel.display, icon, panel.window, slot * kSlot, 0);
    XResizeWindow(panel.display, icon, kSlot, kSlot);
    XEvent notify{};
    notify.xclient.type = ClientMessage;
    notify.xclient.window = icon;
    notify.xclient.message_type = panel.xembed;
    notify.xclient.format = 32;
    notify.xclient.data.l[0] = CurrentTime;
    notify.xclient.data.l[1] = kEmbeddedNotify;
    notify.xclient.data.l[3] = static_cast<long>(panel.window);
    notify.xclient.data.l[4] = 0;
    XSendEvent(panel.display, icon, False, NoEventMask, &notify);
    if (flags & kXEmbedMappedFlag)
        XMapRaised(panel.display, icon);
    XSync(panel.display, False);
    Report("docked " + std::to_string(icon) + " " + std::to_string(panel.x + slot * kSlot + kSlot / 2) + " " +
           std::to_string(panel.y + kSlot / 2));
}

void Undock(Panel& panel, Window icon)
{
    for (auto it = panel.icons.begin(); it != panel.icons.end(); ++it) {
        if (*it == icon) {
            panel.icons.erase(it);
            Report("undocked " + std::to_string(icon));
            return;
        }
    }
}

}  // namespace

int main()
{
    Panel panel;
    panel.display = XOpenDisplay(nullptr);
    if (!panel.display) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    // Requests about an icon window that has just gone fail on their own.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const int screen = DefaultScreen(panel.display);
    const Window root = RootWindow(panel.display, screen);
    panel.selection = XInternAtom(panel.display, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
    panel.opcode = XInternAtom(panel.display, "_NET_SYSTEM_TRAY_OPCODE", False);
    panel.manager = XInternAtom(panel.display, "MANAGER", False);
    panel.xembed = XInternAtom(panel.display, "_XEMBED", False);
    panel.xembedInfo = XInternAtom(panel.display, "_XEMBED_INFO", False);
    panel.orientation = XInternAtom(panel.display, "_NET_SYSTEM_TRAY_ORIENTATION", False);

    panel.x = DisplayWidth(panel.display, screen) - kPanelWidth;
    panel.y = DisplayHeight(panel.display, screen) - kSlot;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x808080;
    attributes.override_redirect = True;
    attributes.event_mask = SubstructureNotifyMask;
    panel.window = XCreateWindow(panel.display, root, panel.x, panel.y, kPanelWidth, kSlot, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask,
                                 &attributes);
    const long horizontal = 0;
    XChangeProperty(panel.display, panel.window, panel.orientation, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&horizontal), 1);
    XMapWindow(panel.display, panel.window);

    XSetSelectionOwner(panel.display, panel.selection, panel.window, CurrentTime);
    if (XGetSelectionOwner(panel.display, panel.selection) != panel.window) {
        std::fprintf(stderr, "another tray holds the selection\n");
        return 1;
    }
    XEvent announce{};
    announce.xclient.type = ClientMessage;
    announce.xclient.window = root;
    announce.xclient.message_type = panel.manager;
    announce.xclient.format = 32;
    announce.xclient.data.l[0] = CurrentTime;
    announce.xclient.data.l[1] = static_cast<long>(panel.selection);
    announce.xclient.data.l[2] = static_cast<long>(panel.window);
    XSendEvent(panel.display, root, False, StructureNotifyMask, &announce);
    XSync(panel.display, False);
    Report("ready");

    for (;;) {
        XEvent event;
        XNextEvent(panel.display, &event);
        switch (event.type) {
        case ClientMessage:
            if (event.xclient.message_type == panel.opcode && event.xclient.data.l[1] == kRequestDock)
                Dock(panel, static_cast<Window>(event.xclient.data.l[2]));
            break;
        case DestroyNotify:
            Undock(panel, event.xdestroywindow.window);
            break;
        case ReparentNotify:
            if (event.xreparent.parent != panel.window)
                Undock(panel, event.xreparent.window);
            break;
        case SelectionClear:
            return 0;
        default:
            break;
        }
    }
}
