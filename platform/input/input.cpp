// Mouse and keyboard routing, key state, characters, activation, the get-message hook, z-order and
// coordinate mapping.
#include "platform/input/input.h"

#include <utility>
#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <string_view>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/kernel/threads.h"
#include "platform/text/codepage.h"
#include "platform/user/user.h"
#include "platform/user/window_table.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/metrics.h"
#include "platform/loader/loader.h"
#include "platform/resources/resources.h"

using namespace platform;
using namespace platform::user;

namespace {

std::mutex g_stateLock;
std::array<bool, 256> g_keys{};     // as the devices are now (GetAsyncKeyState)
std::array<bool, 256> g_toggled{};
std::array<bool, 256> g_keysRead{};  // as of the last input message read (GetKeyState)
std::array<bool, 256> g_toggledRead{};
POINT g_cursor{0, 0};
HCURSOR g_cursorShape = nullptr;
DWORD g_messagePos = 0;

struct MouseState {
    HWND leaveTracked = nullptr;
    HWND lastUnder = nullptr;
    // Caption dragging: the window moves with the pointer while the left button is held.
    HWND dragging = nullptr;
    POINT dragOffset{0, 0};
    // Double clicks.
    HWND lastDownWindow = nullptr;
    UINT lastDownMessage = 0;
    uint64_t lastDownTime = 0;
    POINT lastDownPoint{0, 0};
};
MouseState g_mouse;

thread_local HWND t_active = nullptr;

struct Hook {
    HOOKPROC proc;
};
// A thread's hooks, newest first. Those still set when the thread ends go with it.
struct HookChain {
    std::vector<HHOOK> hooks;
    HookChain() = default;
    HookChain(const HookChain&) = delete;
    HookChain& operator=(const HookChain&) = delete;
    ~HookChain()
    {
        for (HHOOK hook : hooks)
            delete reinterpret_cast<Hook*>(hook);
    }
};
thread_local HookChain t_hooks;
thread_local HookChain t_filterHooks;  // WH_MSGFILTER

std::shared_ptr<Window> Find(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    return LookupWindowLocked(hwnd);
}

HWND TopLevelOf(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    auto window = LookupWindowLocked(hwnd);
    while (window && window->parent)
        window = LookupWindowLocked(window->parent);
    return window ? window->handle : nullptr;
}


WPARAM KeyFlags()
{
    std::lock_guard<std::mutex> guard(g_stateLock);
    WPARAM flags = 0;
    if (g_keys[VK_LBUTTON])
        flags |= MK_LBUTTON;
    if (g_keys[VK_RBUTTON])
        flags |= MK_RBUTTON;
    if (g_keys[0x04])
        flags |= MK_MBUTTON;
    if (g_keys[VK_SHIFT])
        flags |= MK_SHIFT;
    if (g_keys[VK_CONTROL])
        flags |= MK_CONTROL;
    return flags;
}

LPARAM PackPoint(POINT p)
{
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

void PostToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    PostInput(hwnd, message, wParam, lParam);
}

void CheckLeave(HWND under)
{
    if (g_mouse.leaveTracked && g_mouse.leaveTracked != under) {
        HWND tracked = std::exchange(g_mouse.leaveTracked, nullptr);
        PostToWindow(tracked, WM_MOUSELEAVE, 0, 0);
    }
    g_mouse.lastUnder = under;
}

// The window that the mouse message goes to: the capture, else the window under the point.
HWND MouseTarget(POINT screen, LRESULT& hit)
{
    HWND capture = GetCapture();
    if (capture) {
        hit = HTCLIENT;
        return capture;
    }
    HWND under = WindowFromPoint(screen);
    if (!under || !EnabledWithAncestors(under)) {
        hit = HTNOWHERE;
        return nullptr;
    }
    hit = SendMessageA(under, WM_NCHITTEST, 0, PackPoint(screen));
    // A window that is transparent to the mouse hands the point to its parent.
    while (hit == HTTRANSPARENT && (GetWindowLongA(under, GWL_STYLE) & WS_CHILD)) {
        under = GetParent(under);
        if (!under)
            return nullptr;
        hit = SendMessageA(under, WM_NCHITTEST, 0, PackPoint(screen));
    }
    return under;
}

// Every top-level window of the calling thread, hidden ones too, in z-order.
std::vector<HWND> ThreadTopLevels()
{
    std::vector<HWND> out;
    const DWORD thread = GetCurrentThreadId();
    std::lock_guard<std::mutex> guard(WindowLock());
    for (HWND top : TopLevelWindowsLocked()) {
        auto window = LookupWindowLocked(top);
        if (window && !window->messageOnly && !window->destroying && window->threadId == thread)
            out.push_back(top);
    }
    return out;
}

// WM_ACTIVATEAPP goes to every top-level window of the thread when its first window becomes active and
// when the last one stops being active.
void TellApp(bool active)
{
    for (HWND top : ThreadTopLevels())
        SendMessageA(top, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

// The unowned top-level window at the end of the window's chain of owners remembers it as the last of
// its family to be active.
void RememberActivePopup(HWND top)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    auto root = LookupWindowLocked(top);
    while (root && root->owner)
        if (auto owner = LookupWindowLocked(root->owner))
            root = owner;
        else
            break;
    if (root)
        root->lastActivePopup = top;
}

void Activate(HWND top, WORD how)
{
    if (!top || t_active == top)
        return;
    HWND previous = std::exchange(t_active, top);
    RememberActivePopup(top);
    if (!previous) {
        TellApp(true);
    } else if (IsWindow(previous)) {
        SendMessageA(previous, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(previous, WM_ACTIVATE, MAKELONG(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(top));
    }
    SendMessageA(top, WM_NCACTIVATE, TRUE, 0);
    SendMessageA(top, WM_ACTIVATE, MAKELONG(how, 0), reinterpret_cast<LPARAM>(previous));
    NotifyWindowEvent(top, WindowEvent::activated);
}

void Deactivate()
{
    HWND previous = std::exchange(t_active, nullptr);
    if (!previous)
        return;
    if (IsWindow(previous)) {
        SendMessageA(previous, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(previous, WM_ACTIVATE, MAKELONG(WA_INACTIVE, 0), 0);
    }
    TellApp(false);
}

// The window or one of the windows it owns, directly or through others.
bool OwnedBy(HWND hwnd, HWND owner)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    for (auto window = LookupWindowLocked(hwnd); window; window = LookupWindowLocked(window->owner))
        if (window->handle == owner)
            return true;
    return false;
}

// A window that can take the activation: there, shown and enabled.
bool CanActivate(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    auto window = LookupWindowLocked(hwnd);
    return window && !window->destroying && window->visible && window->enabled;
}

// The active window hides or goes: the activation passes to its owner when the owner can take it, so
// that the window a person was in before it (the one a box of the program belongs to) is active again.
void PassActivationOn(HWND hwnd, WindowEvent event)
{
    const HWND owner = GetWindow(hwnd, GW_OWNER);
    if (owner && CanActivate(owner))
        Activate(owner, WA_ACTIVE);
    else if (event == WindowEvent::destroying)
        t_active = nullptr;
}

void ForgetWindow(HWND hwnd, WindowEvent event)
{
    // A minimised window stops being active, and so do the windows it owns (which it hides).
    if (event == WindowEvent::minimized && t_active && OwnedBy(t_active, hwnd))
        Deactivate();
    if (event != WindowEvent::destroying && event != WindowEvent::hidden && event != WindowEvent::minimized)
        return;
    if (g_mouse.leaveTracked == hwnd)
        g_mouse.leaveTracked = nullptr;
    if (g_mouse.lastUnder == hwnd)
        g_mouse.lastUnder = nullptr;
    if (g_mouse.dragging == hwnd)
        g_mouse.dragging = nullptr;
    if (g_mouse.lastDownWindow == hwnd)
        g_mouse.lastDownWindow = nullptr;
    if (event == WindowEvent::destroying) {
        if (GetCapture() == hwnd)
            ReleaseCapture();
    }
    if ((event == WindowEvent::destroying || event == WindowEvent::hidden) && t_active == hwnd)
        PassActivationOn(hwnd, event);
}

// The key state that GetKeyState reports follows the input messages as the thread reads them, so a
// message sees the modifiers that were down when it was made.
void NoteReadInput(const MSG& msg)
{
    std::lock_guard<std::mutex> guard(g_stateLock);
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const size_t k = msg.wParam & 0xFF;
        if (!g_keysRead[k])
            g_toggledRead[k] = !g_toggledRead[k];
        g_keysRead[k] = true;
        break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        g_keysRead[msg.wParam & 0xFF] = false;
        break;
    default:
        if (msg.message >= WM_MOUSEMOVE && msg.message <= WM_MBUTTONUP) {
            g_keysRead[VK_LBUTTON] = (msg.wParam & MK_LBUTTON) != 0;
            g_keysRead[VK_RBUTTON] = (msg.wParam & MK_RBUTTON) != 0;
            g_keysRead[0x04] = (msg.wParam & MK_MBUTTON) != 0;
            if (msg.message == WM_LBUTTONUP)
                g_keysRead[VK_LBUTTON] = false;
            if (msg.message == WM_RBUTTONUP)
                g_keysRead[VK_RBUTTON] = false;
        }
        break;
    }
}

// A capture that ends leaves the pointer where it is: the window under it hears of it at once, as it
// would at the next move (a window that took the capture and let it go may be the one under it again).
void MoveAtCursor()
{
    POINT cursor{};
    GetCursorPos(&cursor);
    platform::input::MouseMove(cursor);
}

void RunGetMessageHooks(MSG* msg, bool removed)
{
    if (removed && msg)
        NoteReadInput(*msg);
    if (t_hooks.hooks.empty())
        return;
    const std::vector<HHOOK> hooks = t_hooks.hooks;
    for (HHOOK hook : hooks)
        reinterpret_cast<Hook*>(hook)->proc(HC_ACTION, removed ? 1 : 0, reinterpret_cast<LPARAM>(msg));
}

struct InputHooksRegistration {
    InputHooksRegistration()
    {
        AddWindowEventHook(ForgetWindow);
        SetMessageObserver(RunGetMessageHooks);
        SetCaptureReleasedHook(MoveAtCursor);
    }
} g_inputHooksRegistration;

}  // namespace

namespace platform::input {

void MouseMove(POINT screen)
{
    {
        std::lock_guard<std::mutex> guard(g_stateLock);
        g_cursor = screen;
        g_messagePos = MAKELONG(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
    }
    if (g_mouse.dragging) {
        RECT r{};
        GetWindowRect(g_mouse.dragging, &r);
        MoveWindow(g_mouse.dragging, screen.x - g_mouse.dragOffset.x, screen.y - g_mouse.dragOffset.y,
                   r.right - r.left, r.bottom - r.top, FALSE);
        return;
    }
    LRESULT hit = HTNOWHERE;
    HWND target = MouseTarget(screen, hit);
    CheckLeave(GetCapture() ? WindowFromPoint(screen) : target);
    if (!target)
        return;
    if (!GetCapture())
        SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELONG(static_cast<WORD>(hit), WM_MOUSEMOVE));
    if (hit != HTCLIENT) {
        PostToWindow(target, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), PackPoint(screen));
        return;
    }
    POINT client = screen;
    ScreenToClient(target, &client);
    PostToWindow(target, WM_MOUSEMOVE, KeyFlags(), PackPoint(client));
}

void MouseButton(POINT screen, Button button, bool down)
{
    const UINT vk = button == Button::left ? VK_LBUTTON : button == Button::right ? VK_RBUTTON : 0x04;
    {
        std::lock_guard<std::mutex> guard(g_stateLock);
        g_keys[vk] = down;
        g_cursor = screen;
    }
    if (!down && button == Button::left && g_mouse.dragging) {
        g_mouse.dragging = nullptr;
        return;
    }
    LRESULT hit = HTNOWHERE;
    HWND target = MouseTarget(screen, hit);
    if (!target)
        return;
    if (down) {
        // A pop-up that answers MA_NOACTIVATE (3) or MA_NOACTIVATEANDEAT (4) takes the press without
        // becoming active (an open drop-down list, a tool tip).
        HWND top = TopLevelOf(target);
        const LRESULT answer = SendMessageA(top, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELONG(static_cast<WORD>(hit), 0));
        if (answer != 3 && answer != 4)
            Activate(top, WA_CLICKACTIVE);
    }
    // Every non-client part hears the left button (a caption drag starts in the default handling) and the
    // right one (a self-framed title bar may offer a menu); the default handling does nothing with the right.
    if (hit != HTCLIENT) {
        if (button == Button::left)
            PostToWindow(target, down ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP, static_cast<WPARAM>(hit), PackPoint(screen));
        else if (button == Button::right)
            PostToWindow(target, down ? WM_NCRBUTTONDOWN : WM_NCRBUTTONUP, static_cast<WPARAM>(hit), PackPoint(screen));
        return;
    }
    UINT message = 0;
    switch (button) {
    case Button::left:
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case Button::right:
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    case Button::middle:
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    }
    if (down) {
        // A second press on the same window, soon and near enough, is a double click where the class asks.
        const uint64_t now = clock::NowMs();
        auto window = Find(target);
        const bool wantsDouble = window && (window->windowClass->style & CS_DBLCLKS);
        const bool isDouble = wantsDouble && g_mouse.lastDownWindow == target && g_mouse.lastDownMessage == message &&
                              now - g_mouse.lastDownTime <= GetDoubleClickTime() &&
                              std::abs(screen.x - g_mouse.lastDownPoint.x) <= 2 &&
                              std::abs(screen.y - g_mouse.lastDownPoint.y) <= 2;
        if (isDouble) {
            message += 2;  // WM_xBUTTONDBLCLK follows WM_xBUTTONDOWN by two
            g_mouse.lastDownWindow = nullptr;
        } else {
            g_mouse.lastDownWindow = target;
            g_mouse.lastDownMessage = message;
            g_mouse.lastDownTime = now;
            g_mouse.lastDownPoint = screen;
        }
    }
    POINT client = screen;
    ScreenToClient(target, &client);
    PostToWindow(target, message, KeyFlags(), PackPoint(client));
}

void MouseWheel(POINT screen, int delta)
{
    HWND target = GetFocus();
    if (!target) {
        LRESULT hit = HTNOWHERE;
        target = MouseTarget(screen, hit);
    }
    if (target)
        PostToWindow(target, WM_MOUSEWHEEL, MAKELONG(static_cast<WORD>(KeyFlags()), static_cast<WORD>(delta)),
                     PackPoint(screen));
}

void Key(UINT virtualKey, bool down)
{
    virtualKey &= 0xFF;
    bool alt = false;
    {
        std::lock_guard<std::mutex> guard(g_stateLock);
        alt = (g_keys[VK_MENU] || virtualKey == VK_MENU) && !g_keys[VK_CONTROL];
        if (down && !g_keys[virtualKey])
            g_toggled[virtualKey] = !g_toggled[virtualKey];
        g_keys[virtualKey] = down;
    }
    HWND target = GetFocus();
    if (!target)
        target = t_active;
    if (!target || !EnabledWithAncestors(target))
        return;
    // Keys typed with Alt (without Ctrl), and Alt itself, are system keys: the context bit tells Alt.
    const LPARAM context = alt ? static_cast<LPARAM>(0x20000000) : 0;
    const UINT message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    PostToWindow(target, message, virtualKey, (down ? 1 : static_cast<LPARAM>(0xC0000001u)) | context);
}

void DragByCaption(HWND hwnd, POINT screen)
{
    if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000))
        return;  // released before the press was handled
    HWND top = TopLevelOf(hwnd);
    RECT r{};
    if (!top || !GetWindowRect(top, &r))
        return;
    g_mouse.dragging = top;
    g_mouse.dragOffset = POINT{screen.x - r.left, screen.y - r.top};
}

void DeactivateApp()
{
    Deactivate();
}

void Text(std::string_view cp932)
{
    HWND target = GetFocus();
    if (!target)
        return;
    for (unsigned char c : cp932)
        PostToWindow(target, WM_CHAR, c, 1);
}

void ResetInputState()
{
    {
        std::lock_guard<std::mutex> guard(g_stateLock);
        g_keys.fill(false);
        g_toggled.fill(false);
        g_keysRead.fill(false);
        g_toggledRead.fill(false);
        g_cursor = POINT{0, 0};
    }
    g_mouse = MouseState{};
    t_active = nullptr;
}

}  // namespace platform::input


BOOL TranslateMessage(const MSG* msg)
{
    // A key typed with Alt makes a system character (WM_SYSCHAR: menus and dialogs take it as a mnemonic).
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    bool shift = false;
    bool control = false;
    {
        std::lock_guard<std::mutex> guard(g_stateLock);
        shift = g_keysRead[VK_SHIFT];
        control = g_keysRead[VK_CONTROL];
    }
    const UINT vk = static_cast<UINT>(msg->wParam);
    int ch = -1;
    if (vk >= 'A' && vk <= 'Z')
        ch = control ? static_cast<int>(vk - 'A' + 1) : static_cast<int>(shift ? vk : vk + 32);
    else if (vk >= '0' && vk <= '9')
        ch = shift ? ")!\"#$%&'()"[vk - '0'] : static_cast<int>(vk);
    else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB || vk == VK_BACK)
        ch = static_cast<int>(vk == VK_RETURN ? '\r' : vk);
    else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        ch = static_cast<int>('0' + (vk - VK_NUMPAD0));  // Shift does not change a keypad digit
    else if (vk == VK_MULTIPLY || vk == VK_ADD || vk == VK_SUBTRACT || vk == VK_DECIMAL || vk == VK_DIVIDE)
        ch = "*+ -./"[vk - VK_MULTIPLY];  // the key between + and - (VK_SEPARATOR) is not one of these
    if (ch < 0)
        return FALSE;
    const UINT character = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    platform::user::PostCharacter(msg->hwnd, character, static_cast<WPARAM>(ch), msg->lParam);
    return TRUE;
}

SHORT GetKeyState(int key)
{
    std::lock_guard<std::mutex> guard(g_stateLock);
    const int k = key & 0xFF;
    return static_cast<SHORT>((g_keysRead[k] ? 0x8000 : 0) | (g_toggledRead[k] ? 1 : 0));
}

SHORT GetAsyncKeyState(int key)
{
    std::lock_guard<std::mutex> guard(g_stateLock);
    return static_cast<SHORT>(g_keys[key & 0xFF] ? 0x8000 : 0);
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track)
{
    if (!track)
        return FALSE;
    if (track->dwFlags & TME_CANCEL) {
        if (g_mouse.leaveTracked == track->hwndTrack)
            g_mouse.leaveTracked = nullptr;
        return TRUE;
    }
    if (!(track->dwFlags & TME_LEAVE))
        return TRUE;
    // A window that the pointer is not over hears at once that it left.
    if (g_mouse.lastUnder != track->hwndTrack) {
        PostMessageA(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
        return TRUE;
    }
    g_mouse.leaveTracked = track->hwndTrack;
    return TRUE;
}

HHOOK SetWindowsHookExA(int kind, HOOKPROC proc, HINSTANCE, DWORD)
{
    if ((kind != WH_GETMESSAGE && kind != WH_MSGFILTER) || !proc)
        return FailWith(ERROR_INVALID_PARAMETER, HHOOK(nullptr));
    auto* hook = new Hook{proc};
    HHOOK handle = reinterpret_cast<HHOOK>(hook);
    auto& chain = (kind == WH_MSGFILTER ? t_filterHooks : t_hooks).hooks;
    chain.insert(chain.begin(), handle);
    return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    for (auto* chain : {&t_hooks.hooks, &t_filterHooks.hooks}) {
        auto it = std::find(chain->begin(), chain->end(), hook);
        if (it == chain->end())
            continue;
        chain->erase(it);
        delete reinterpret_cast<Hook*>(hook);
        return TRUE;
    }
    return FALSE;
}

BOOL CallMsgFilterA(MSG* msg, int code)
{
    if (!msg || t_filterHooks.hooks.empty())
        return FALSE;
    const std::vector<HHOOK> hooks = t_filterHooks.hooks;
    for (HHOOK hook : hooks)
        if (reinterpret_cast<Hook*>(hook)->proc(code, 0, reinterpret_cast<LPARAM>(msg)))
            return TRUE;
    return FALSE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags)
{
    if (!IsWindow(hwnd))
        return FALSE;
    RECT area{};
    const RECT* part = rect;
    if (!part && region && GetRgnBox(region, &area) != ERROR)
        part = &area;
    if ((flags & RDW_INVALIDATE) && (flags & RDW_FRAME))
        InvalidateFrame(hwnd);
    if (flags & RDW_INVALIDATE)
        InvalidateRect(hwnd, part, (flags & RDW_ERASE) != 0);
    if (flags & RDW_VALIDATE)
        ValidateRect(hwnd, part);
    if (flags & RDW_UPDATENOW) {
        UpdateWindow(hwnd);
        PaintFrameIfDue(hwnd);
    }
    return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement)
{
    RECT rect{};
    if (!placement || !GetWindowRect(hwnd, &rect))
        return FALSE;
    placement->flags = 0;
    placement->showCmd = IsIconic(hwnd) ? SW_SHOWMINIMIZED : IsWindowVisible(hwnd) ? SW_SHOWNORMAL : SW_HIDE;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    placement->rcNormalPosition = rect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement)
{
    if (!placement || !IsWindow(hwnd))
        return FALSE;
    const RECT& r = placement->rcNormalPosition;
    MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    ShowWindow(hwnd, placement->showCmd == SW_HIDE ? SW_HIDE : SW_SHOW);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM)
{
    // Every hook of the thread runs in turn; the chain needs no hand-off.
    return 0;
}

HWND SetActiveWindow(HWND hwnd)
{
    HWND previous = t_active;
    if (hwnd && !IsWindow(hwnd))
        return nullptr;
    if (!hwnd) {
        Deactivate();
        return previous;
    }
    Activate(TopLevelOf(hwnd), WA_ACTIVE);
    return previous;
}

HWND GetActiveWindow()
{
    return t_active;
}

HWND GetLastActivePopup(HWND owner)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    auto window = LookupWindowLocked(owner);
    if (!window)
        return nullptr;
    // Only an unowned top-level window keeps the track of its family.
    if (window->parent || window->owner)
        return owner;
    // A popup disabled for a run of its own still counts: it is the window a question belongs to.
    auto popup = LookupWindowLocked(window->lastActivePopup);
    if (!popup || popup->destroying || !popup->visible)
        return owner;
    for (auto w = popup; w; w = LookupWindowLocked(w->owner))
        if (w->handle == owner)
            return popup->handle;
    return owner;  // given to another owner since
}

BOOL SetForegroundWindow(HWND hwnd)
{
    BringWindowToTop(hwnd);
    SetActiveWindow(hwnd);
    return TRUE;
}

HWND GetForegroundWindow()
{
    return t_active;
}

BOOL BringWindowToTop(HWND hwnd)
{
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags)
{
    return ChangeWindowPos(hwnd, after, x, y, width, height, flags) ? TRUE : FALSE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD)
{
    return rect ? TRUE : FALSE;
}

HWND GetTopWindow(HWND hwnd)
{
    return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD);
}

HWND GetNextWindow(HWND hwnd, UINT relation)
{
    return GetWindow(hwnd, relation);
}

HWND GetDlgItem(HWND dialog, int id)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    auto window = LookupWindowLocked(dialog);
    if (!window)
        return nullptr;
    for (HWND child : window->children) {
        auto c = LookupWindowLocked(child);
        if (c && static_cast<int>(c->id) == id)
            return child;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    return static_cast<int>(GetWindowLongPtrA(hwnd, GWLP_ID));
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    std::lock_guard<std::mutex> guard(g_stateLock);
    *point = g_cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    std::lock_guard<std::mutex> guard(g_stateLock);
    g_cursor = POINT{x, y};
    return TRUE;
}

namespace {

// Cursors and icons, one table: a cursor shows one of the presenters' pointer shapes; an icon has
// pixels (the system's own icons have none). Handles index the table and live as long as the process.
struct Picture {
    std::string key;
    platform::input::Pointer pointer = platform::input::Pointer::arrow;
    std::vector<platform::input::IconImage> images;  // an icon's sizes, largest first
};
std::mutex g_pictureLock;
std::vector<Picture>& Pictures()
{
    static auto* pictures = new std::vector<Picture>;
    return *pictures;
}
constexpr uintptr_t kPictureBase = 0x7F000;
std::atomic<platform::input::CursorListener> g_cursorListener{nullptr};

std::string PictureKey(const char* kind, HINSTANCE module, LPCSTR name)
{
    std::string key = std::string(kind) + std::to_string(reinterpret_cast<uintptr_t>(module)) + ":";
    if (IS_INTRESOURCE(name))
        return key + "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    return key + name;
}

HANDLE Intern(Picture picture)
{
    std::lock_guard<std::mutex> guard(g_pictureLock);
    auto& pictures = Pictures();
    auto it = std::find_if(pictures.begin(), pictures.end(), [&](const Picture& p) { return p.key == picture.key; });
    if (it == pictures.end()) {
        pictures.push_back(std::move(picture));
        it = pictures.end() - 1;
    }
    return reinterpret_cast<HANDLE>(kPictureBase + static_cast<uintptr_t>(it - pictures.begin()));
}

const Picture* PictureOf(HANDLE handle)
{
    const auto index = reinterpret_cast<uintptr_t>(handle) - kPictureBase;
    auto& pictures = Pictures();
    return index < pictures.size() ? &pictures[index] : nullptr;
}

platform::input::Pointer PointerNamed(std::string_view name)
{
    using platform::input::Pointer;
    static const std::pair<std::string_view, Pointer> names[] = {
        {"arrow", Pointer::arrow}, {"ibeam", Pointer::ibeam}, {"wait", Pointer::wait},
        {"hand", Pointer::hand},   {"drag", Pointer::drag},
    };
    for (auto [text, pointer] : names)
        if (name == text)
            return pointer;
    return Pointer::arrow;
}

// The pictures of an icon resource: one packed DIB or PNG, or PNGs one after another (each ends with its
// IEND chunk). A PNG cut short is left whole to the decoder, which refuses it.
std::vector<std::string_view> IconParts(std::string_view bytes)
{
    constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.substr(0, 8) != kSignature)
        return {bytes};
    std::vector<std::string_view> parts;
    while (!bytes.empty()) {
        size_t at = 8;
        bool ended = false;
        while (!ended && at + 12 <= bytes.size()) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
            const uint64_t length = uint64_t{p[0]} << 24 | uint64_t{p[1]} << 16 | uint64_t{p[2]} << 8 | p[3];
            ended = bytes.substr(at + 4, 4) == "IEND";
            if (length > bytes.size() - at - 12)
                break;
            at += 12 + static_cast<size_t>(length);
        }
        if (!ended || at > bytes.size())
            at = bytes.size();
        parts.push_back(bytes.substr(0, at));
        bytes.remove_prefix(at);
    }
    return parts;
}

}  // namespace

namespace platform::input {

Pointer PointerOf(HCURSOR cursor)
{
    std::lock_guard<std::mutex> guard(g_pictureLock);
    const Picture* picture = PictureOf(cursor);
    return picture ? picture->pointer : Pointer::arrow;
}

std::vector<IconImage> IconImages(HICON icon)
{
    std::lock_guard<std::mutex> guard(g_pictureLock);
    const Picture* picture = PictureOf(icon);
    return picture ? picture->images : std::vector<IconImage>{};
}

bool IconPixels(HICON icon, int& width, int& height, std::vector<uint32_t>& argb)
{
    const std::vector<IconImage> images = IconImages(icon);
    if (images.empty())
        return false;
    const int size = GetSystemMetrics(SM_CXICON);
    auto chosen = std::find_if(images.begin(), images.end(), [size](const IconImage& i) { return i.width == size; });
    const IconImage& image = chosen != images.end() ? *chosen : images.front();
    width = image.width;
    height = image.height;
    argb = image.argb;
    return true;
}

void SetCursorListener(CursorListener listener)
{
    g_cursorListener = listener;
}

}  // namespace platform::input

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous = std::exchange(g_cursorShape, cursor);
    if (auto listener = g_cursorListener.load(); listener && previous != cursor)
        listener(cursor);
    return previous;
}

HCURSOR GetCursor()
{
    return g_cursorShape;
}

HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name)
{
    using platform::input::Pointer;
    Picture picture;
    picture.key = PictureKey("cursor", module, name);
    if (!module && IS_INTRESOURCE(name) && reinterpret_cast<uintptr_t>(name) >= 32512) {
        switch (reinterpret_cast<uintptr_t>(name)) {
        case 32513:
            picture.pointer = Pointer::ibeam;
            break;
        case 32514:
            picture.pointer = Pointer::wait;
            break;
        case 32649:
            picture.pointer = Pointer::hand;
            break;
        default:
            break;
        }
    } else if (HRSRC found = FindResourceA(module, name, RT_CURSOR)) {
        // A cursor resource names the pointer shape that shows it.
        const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
        picture.pointer = PointerNamed(std::string_view(data, SizeofResource(module, found)));
    }
    return Intern(std::move(picture));
}

HICON LoadIconA(HINSTANCE module, LPCSTR name)
{
    Picture picture;
    picture.key = PictureKey("icon", module, name);
    const bool systemIcon = !module && IS_INTRESOURCE(name) && reinterpret_cast<uintptr_t>(name) >= 32512;
    if (!systemIcon) {
        // An icon resource is a picture as bitmaps are (PNG or a packed DIB), shown opaque, or several
        // PNGs one after another, one for each size. A module without the icon gets one without pixels, as
        // a system icon is.
        HRSRC found = FindResourceA(module, name, RT_ICON);
        if (!found)
            return Intern(std::move(picture));
        const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
        const std::string_view bytes(data, SizeofResource(module, found));
        for (std::string_view part : IconParts(bytes)) {
            HBITMAP bitmap = part.substr(0, 4) == "\x89PNG" ? platform::resources::BitmapFromPng(part)
                                                            : platform::resources::BitmapFromDib(part);
            const platform::gdi::Bitmap* pixels = bitmap ? platform::gdi::PixelsOf(bitmap) : nullptr;
            if (!pixels) {
                if (bitmap)
                    DeleteObject(bitmap);
                return FailWith(ERROR_INVALID_PARAMETER, HICON(nullptr));
            }
            platform::input::IconImage image;
            image.width = pixels->Width();
            image.height = pixels->Height();
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x)
                    image.argb.push_back(0xFF000000u | pixels->At(x, y));
            DeleteObject(bitmap);
            picture.images.push_back(std::move(image));
        }
        std::stable_sort(picture.images.begin(), picture.images.end(),
                         [](const auto& a, const auto& b) { return a.width * a.height > b.width * b.height; });
    }
    return Intern(std::move(picture));
}

namespace {

bool ClientOrigin(HWND hwnd, POINT& origin)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    auto window = LookupWindowLocked(hwnd);
    if (!window)
        return false;
    origin = ClientOriginLocked(*window);
    return true;
}

}  // namespace

BOOL ScreenToClient(HWND hwnd, POINT* point)
{
    POINT origin{};
    if (!point || !ClientOrigin(hwnd, origin))
        return FALSE;
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    POINT origin{};
    if (!point || !ClientOrigin(hwnd, origin))
        return FALSE;
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    POINT a{}, b{};
    if (from)
        ClientOrigin(from, a);
    if (to)
        ClientOrigin(to, b);
    const LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

namespace {

// Group boxes and statics that do not notify let the mouse through to what lies beneath them.
bool TransparentToMouse(const Window& w)
{
    const std::string& name = w.windowClass->name;
    if (lstrcmpiA(name.c_str(), "Button") == 0)
        return (w.style & 0xF) == 0x7;  // BS_GROUPBOX
    if (lstrcmpiA(name.c_str(), "Static") == 0)
        return (w.style & 0x100) == 0;  // without SS_NOTIFY
    return false;
}

// The deepest shown child of `hwnd` under the screen point; children show only within the client area.
HWND DeepestLocked(HWND hwnd, POINT screen)
{
    auto window = LookupWindowLocked(hwnd);
    if (!window)
        return hwnd;
    const POINT origin = ClientOriginLocked(*window);
    const RECT& client = window->client;
    if (screen.x < origin.x || screen.y < origin.y || screen.x >= origin.x + client.right - client.left ||
        screen.y >= origin.y + client.bottom - client.top)
        return hwnd;
    for (HWND child : window->children) {
        auto c = LookupWindowLocked(child);
        if (!c || !c->visible || (c->exStyle & WS_EX_TRANSPARENT) || TransparentToMouse(*c))
            continue;
        RECT r = c->rect;
        if (screen.x >= origin.x + r.left && screen.x < origin.x + r.right && screen.y >= origin.y + r.top &&
            screen.y < origin.y + r.bottom)
            return DeepestLocked(child, screen);
    }
    return hwnd;
}

}  // namespace

HWND WindowFromPoint(POINT screen)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    // Topmost windows first, then the others, each in z-order.
    for (int pass = 0; pass < 2; ++pass) {
        for (HWND top : TopLevelWindowsLocked()) {
            auto window = LookupWindowLocked(top);
            if (!window || !window->visible || window->minimized || window->messageOnly || window->destroying)
                continue;
            if (((window->exStyle & WS_EX_TOPMOST) != 0) != (pass == 0))
                continue;
            const RECT& r = window->rect;
            if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom)
                return DeepestLocked(top, screen);
        }
    }
    return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT client)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    auto window = LookupWindowLocked(parent);
    if (!window)
        return nullptr;
    if (client.x < 0 || client.y < 0 || client.x >= window->client.right - window->client.left ||
        client.y >= window->client.bottom - window->client.top)
        return nullptr;
    for (HWND child : window->children) {
        auto c = LookupWindowLocked(child);
        if (c && client.x >= c->rect.left && client.x < c->rect.right && client.y >= c->rect.top &&
            client.y < c->rect.bottom)
            return child;
    }
    return parent;
}

DWORD GetMessagePos()
{
    std::lock_guard<std::mutex> guard(g_stateLock);
    return g_messagePos;
}

BOOL MessageBeep(UINT)
{
    return TRUE;
}
