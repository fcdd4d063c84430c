// Internal: window classes and window objects. One object model for every window of the process: the
// hidden windows of the libraries and the shown windows of the windowing kit alike (class, parent and
// children in z-order, rectangle, styles, visibility, focus and capture, invalid area, properties).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/user/user_types.h"

namespace platform::user {

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    int windowExtra = 0;
    std::vector<uint8_t> classExtra;
    int windows = 0;  // live windows of the class
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> windowClass;
    DWORD threadId = 0;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // null for top-level and message-only windows
    HWND owner = nullptr;
    bool messageOnly = false;
    std::vector<HWND> children;  // top of the z-order first
    RECT rect{};                 // in the parent's client coordinates (screen for top-level windows)
    RECT client{};               // the client area in window coordinates (WM_NCCALCSIZE's answer)
    bool visible = false;
    bool enabled = true;
    std::string text;
    UINT_PTR id = 0;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    std::vector<uint8_t> extra;  // the class's window extra bytes, at least pointer-sized slots
    std::vector<std::pair<std::string, HANDLE>> properties;
    bool needsPaint = false;
    RECT invalid{};
    bool frameInvalid = true;    // WM_NCPAINT is due (only for a window with a non-client part)
    bool minimized = false;
    bool hiddenByOwner = false;  // hidden while its owner is minimised, shown again on restore
    HMENU systemMenu = nullptr;
    HICON icons[2] = {nullptr, nullptr};  // WM_SETICON: ICON_SMALL, ICON_BIG
    bool destroying = false;
    // Of an unowned top-level window: the window of its family (itself or one it owns, directly or
    // through others) that was active last (GetLastActivePopup).
    HWND lastActivePopup = nullptr;
};

// Guards both tables and every window's fields. Never held while a window procedure or another service
// runs, and never taken while a queue's lock is held.
std::mutex& WindowLock();

std::shared_ptr<Window> LookupWindowLocked(HWND hwnd);
// The top-level windows (neither child nor message-only), top of the z-order first.
std::vector<HWND>& TopLevelWindowsLocked();
// The siblings list that holds a window (its parent's children, or the top-level list), or null.
std::vector<HWND>* SiblingsLocked(const Window& window);
// The window and every descendant, for message filters.
void CollectFamilyLocked(HWND hwnd, std::vector<HWND>& out);

std::shared_ptr<WindowClass> LookupClassLocked(LPCSTR nameOrAtom);
std::vector<std::shared_ptr<WindowClass>>& ClassesLocked();
std::unordered_map<uintptr_t, std::shared_ptr<Window>>& WindowsLocked();

// The window's rectangle on the screen, and its client area's top-left corner there.
RECT ScreenRectLocked(const Window& window);
POINT ClientOriginLocked(const Window& window);
// The client area leaves part of the window to the non-client area.
bool HasNonClientPart(const Window& window);

// The pseudo handle of the desktop, parent of the top-level windows for GetWindow.
HWND DesktopHandle();

// Remote windows (of another process) have handles of their own range.
bool IsRemoteHandle(HWND hwnd);

}  // namespace platform::user

namespace platform::user {

// The first top-level window of this process (message-only windows excluded) whose class and title
// match; null matches anything.
HWND FindLocalTopLevelWindow(LPCSTR className, LPCSTR windowName);
// The local top-level window after `after` in z-order (the first for null); null at the end.
HWND NextLocalTopLevelWindow(HWND after);

}  // namespace platform::user
