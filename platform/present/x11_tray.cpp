// The XEmbed system tray. Each icon is a small X window of its own, handed with a dock request to the tray
// manager, the owner of the selection _NET_SYSTEM_TRAY_S<screen>, which embeds it in its panel and maps it.
// The icon is drawn over the panel's background (ParentRelative) at the size the manager gives it, its
// transparent pixels left out through a clip mask. Presses and releases on it become the icon's callback
// messages; when the manager goes, its icons go with it and wait for the next manager, whose MANAGER
// announcement on the root window offers them to it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/present/x11_display.h"
#include "platform/present/x11_names.h"
#include "platform/shell/tray_host.h"
#include "platform/text/codepage.h"
#include "platform/present/x11_functions.h"

namespace platform::present {

namespace {

constexpr long kSystemTrayRequestDock = 0;
constexpr long kXEmbedVersion = 0;
constexpr long kXEmbedMapped = 1;
// The size an icon window starts at, until the manager gives it its own.
constexpr unsigned kXEmbedIconStartSize = 24;

struct XEmbedIcon {
    HWND window = nullptr;
    UINT id = 0;
    Window x = 0;
    HICON icon = nullptr;
    int width = static_cast<int>(kXEmbedIconStartSize);
    int height = static_cast<int>(kXEmbedIconStartSize);
    bool embedded = false;  // the manager reparented it into its panel
};

class XEmbedTrayHost final : public shell::TrayHost {
public:
    bool Add(const shell::TrayIconView& view) override;
    bool Change(const shell::TrayIconView& view) override;
    void Remove(HWND window, UINT id) override;

    void OnEvent(const XEvent& event);
    void OnRootMessage(const XEvent& event);
    void DisplayClosing(Display* display);

private:
    struct Atoms {
        Atom selection = 0;  // _NET_SYSTEM_TRAY_S<screen>
        Atom opcode = 0;
        Atom xembedInfo = 0;
        Atom windowPid = 0;
        Atom manager = 0;  // MANAGER: a tray manager took the selection
    };
    void InternAtoms(Display* display);
    void Describe(Display* display, Window window, const std::string& tip);
    void Draw(Display* display, const XEmbedIcon& icon);
    std::vector<XEmbedIcon>::iterator Find(HWND window, UINT id);
    // Destroys every icon window and reports the icons gone; with the display locked.
    void DropAll(Display* display);

    std::mutex lock_;
    Display* atomsOf_ = nullptr;
    Atoms atoms_;
    Window manager_ = 0;  // the manager that holds the icons
    std::vector<XEmbedIcon> icons_;
};

XEmbedTrayHost& XEmbedHost()
{
    static XEmbedTrayHost host;
    return host;
}

void XEmbedOnForeignEvent(const XEvent& event)
{
    XEmbedHost().OnEvent(event);
}

void XEmbedTrayHost::InternAtoms(Display* display)
{
    if (atomsOf_ == display)
        return;
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    atoms_.selection = XInternAtom(display, selection.c_str(), False);
    atoms_.opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
    atoms_.xembedInfo = XInternAtom(display, "_XEMBED_INFO", False);
    atoms_.windowPid = XInternAtom(display, "_NET_WM_PID", False);
    atoms_.manager = XInternAtom(display, "MANAGER", False);
    atomsOf_ = display;
    x11::SetForeignEventHandler(XEmbedOnForeignEvent);
}

// The tip is the icon window's name; the class and process say whose icon it is.
void XEmbedTrayHost::Describe(Display* display, Window window, const std::string& tip)
{
    auto utf8 = text::Cp932ToUtf8(tip);
    const std::string name = utf8 ? *utf8 : tip;
    std::string program = program_invocation_short_name;
    std::string className = program;
    if (!className.empty())
        className[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(className[0])));
    XClassHint hint{program.data(), className.data()};
    XSetClassHint(display, window, &hint);
    x11::SetWindowNames(display, window, name);
    const long pid = static_cast<long>(getpid());
    XChangeProperty(display, window, atoms_.windowPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
}

std::vector<XEmbedIcon>::iterator XEmbedTrayHost::Find(HWND window, UINT id)
{
    return std::find_if(icons_.begin(), icons_.end(),
                        [&](const XEmbedIcon& icon) { return icon.window == window && icon.id == id; });
}

bool XEmbedTrayHost::Add(const shell::TrayIconView& view)
{
    Display* display = x11::LockDisplay();
    if (!display)
        return false;
    std::lock_guard<std::mutex> guard(lock_);
    InternAtoms(display);
    const Window manager = XGetSelectionOwner(display, atoms_.selection);
    if (manager == None || (manager_ != 0 && manager != manager_)) {
        // No tray, or a new manager while icons sit with one that is going: it announces itself and the
        // old one's icons are dropped when it goes.
        x11::UnlockDisplay();
        return false;
    }
    manager_ = manager;
    // Its end is heard as a DestroyNotify.
    XSelectInput(display, manager, StructureNotifyMask);
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = ParentRelative;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    XEmbedIcon icon;
    icon.window = view.window;
    icon.id = view.id;
    icon.icon = view.icon;
    icon.x = XCreateWindow(display, RootWindow(display, screen), 0, 0, kXEmbedIconStartSize, kXEmbedIconStartSize, 0,
                           CopyFromParent, InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
    Describe(display, icon.x, view.tip);
    const long info[2] = {kXEmbedVersion, kXEmbedMapped};
    XChangeProperty(display, icon.x, atoms_.xembedInfo, atoms_.xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    XEvent dock{};
    dock.xclient.type = ClientMessage;
    dock.xclient.window = manager;
    dock.xclient.message_type = atoms_.opcode;
    dock.xclient.format = 32;
    dock.xclient.data.l[0] = CurrentTime;
    dock.xclient.data.l[1] = kSystemTrayRequestDock;
    dock.xclient.data.l[2] = static_cast<long>(icon.x);
    XSendEvent(display, manager, False, NoEventMask, &dock);
    XSync(display, False);
    icons_.push_back(icon);
    x11::UnlockDisplay();
    return true;
}

bool XEmbedTrayHost::Change(const shell::TrayIconView& view)
{
    Display* display = x11::LockDisplay();
    if (!display)
        return false;
    bool known = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = Find(view.window, view.id);
        if (found != icons_.end()) {
            known = true;
            found->icon = view.icon;
            Describe(display, found->x, view.tip);
            Draw(display, *found);
        }
    }
    x11::UnlockDisplay();
    return known;
}

void XEmbedTrayHost::Remove(HWND window, UINT id)
{
    Display* display = x11::LockDisplay();
    if (!display)
        return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = Find(window, id);
        if (found != icons_.end()) {
            // The manager hears the window's end and takes it out of its panel.
            XDestroyWindow(display, found->x);
            XFlush(display);
            icons_.erase(found);
            if (icons_.empty())
                manager_ = 0;
        }
    }
    x11::UnlockDisplay();
}

// The picture nearest the window's size (the smallest at least as large, else the largest), scaled to a
// square that fits the window and centred in it. Runs with the display locked.
void XEmbedTrayHost::Draw(Display* display, const XEmbedIcon& icon)
{
    XClearWindow(display, icon.x);
    const std::vector<input::IconImage> images = icon.icon ? input::IconImages(icon.icon) : std::vector<input::IconImage>{};
    const int side = std::min(icon.width, icon.height);
    if (images.empty() || side <= 0) {
        XFlush(display);
        return;
    }
    const input::IconImage* chosen = &images.front();
    for (const input::IconImage& image : images)  // largest first
        if (image.width >= side && image.height >= side)
            chosen = &image;
    std::vector<uint32_t> pixels(static_cast<size_t>(side) * static_cast<size_t>(side));
    const size_t maskStride = static_cast<size_t>(side + 7) / 8;
    std::vector<char> mask(maskStride * static_cast<size_t>(side), 0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int sx = x * chosen->width / side;
            const int sy = y * chosen->height / side;
            const uint32_t argb = chosen->argb[static_cast<size_t>(sy) * static_cast<size_t>(chosen->width) + static_cast<size_t>(sx)];
            pixels[static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)] = argb & 0xFFFFFFu;
            if ((argb >> 24) >= 0x80)
                mask[static_cast<size_t>(y) * maskStride + static_cast<size_t>(x / 8)] |= static_cast<char>(1 << (x % 8));
        }
    }
    const int screen = DefaultScreen(display);
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(side),
                                 static_cast<unsigned>(side), 32, side * 4);
    if (image) {
        const int left = (icon.width - side) / 2;
        const int top = (icon.height - side) / 2;
        Pixmap clip = XCreateBitmapFromData(display, icon.x, mask.data(), static_cast<unsigned>(side),
                                            static_cast<unsigned>(side));
        GC gc = XCreateGC(display, icon.x, 0, nullptr);
        XSetClipMask(display, gc, clip);
        XSetClipOrigin(display, gc, left, top);
        XPutImage(display, icon.x, gc, image, 0, 0, left, top, static_cast<unsigned>(side), static_cast<unsigned>(side));
        XFreeGC(display, gc);
        XFreePixmap(display, clip);
        image->data = nullptr;  // the vector owns the pixels
        XDestroyImage(image);
    }
    XFlush(display);
}

void XEmbedTrayHost::DropAll(Display* display)
{
    for (const XEmbedIcon& icon : icons_)
        XDestroyWindow(display, icon.x);
    XFlush(display);
    icons_.clear();
    manager_ = 0;
}

// On the windows' thread.
void XEmbedTrayHost::OnEvent(const XEvent& event)
{
    Display* display = x11::LockDisplay();
    if (!display)
        return;
    std::unique_lock<std::mutex> guard(lock_);
    if (event.type == DestroyNotify && manager_ != 0 && event.xdestroywindow.window == manager_) {
        DropAll(display);
        guard.unlock();
        x11::UnlockDisplay();
        shell::TrayHostGone(*this);
        return;
    }
    auto found = std::find_if(icons_.begin(), icons_.end(),
                              [&](const XEmbedIcon& icon) { return icon.x == event.xany.window; });
    if (found == icons_.end()) {
        guard.unlock();
        x11::UnlockDisplay();
        return;
    }
    HWND window = found->window;
    UINT id = found->id;
    UINT mouse = 0;
    POINT screen{};
    switch (event.type) {
    case Expose:
        if (event.xexpose.count == 0)
            Draw(display, *found);
        break;
    case ConfigureNotify:
        if (event.xconfigure.width != found->width || event.xconfigure.height != found->height) {
            found->width = event.xconfigure.width;
            found->height = event.xconfigure.height;
            Draw(display, *found);
        }
        break;
    case ReparentNotify:
        if (event.xreparent.parent != RootWindow(display, DefaultScreen(display))) {
            found->embedded = true;
        } else if (found->embedded) {
            // The manager ended and gave the window back to the root: it would show there as a window of
            // its own. Its panel is gone, so every icon is.
            DropAll(display);
            guard.unlock();
            x11::UnlockDisplay();
            shell::TrayHostGone(*this);
            return;
        }
        break;
    case ButtonPress:
    case ButtonRelease: {
        const bool down = event.type == ButtonPress;
        screen = POINT{event.xbutton.x_root, event.xbutton.y_root};
        switch (event.xbutton.button) {
        case Button1:
            mouse = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            break;
        case Button2:
            mouse = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            break;
        case Button3:
            mouse = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    guard.unlock();
    x11::UnlockDisplay();
    if (mouse)
        shell::TrayIconClicked(window, id, screen, {mouse});
}

// A tray manager that starts announces itself to the root window (MANAGER, the selection in data.l[1]):
// icons waiting for a tray are offered to it. On the windows' thread; the atoms are known once an icon
// was added, and without one nothing waits.
void XEmbedTrayHost::OnRootMessage(const XEvent& event)
{
    bool announced = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        announced = atomsOf_ != nullptr && event.xclient.message_type == atoms_.manager &&
                    static_cast<Atom>(event.xclient.data.l[1]) == atoms_.selection;
    }
    if (announced)
        shell::TrayHostAppeared();
}

void XEmbedTrayHost::DisplayClosing(Display* display)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!icons_.empty()) {
        DropAll(display);
        shell::TrayHostGone(*this, true);
    }
    atomsOf_ = nullptr;
}

}  // namespace

namespace x11 {

void TrayDisplayClosing(Display* display)
{
    XEmbedHost().DisplayClosing(display);
}

void TrayRootMessage(const XEvent& event)
{
    XEmbedHost().OnRootMessage(event);
}

}  // namespace x11

}  // namespace platform::present

namespace platform::shell {

TrayHost& XEmbedTray()
{
    return present::XEmbedHost();
}

}  // namespace platform::shell
