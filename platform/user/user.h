// The user services of the layer: window classes and windows, per-thread message queues, posted and sent
// messages, and window and thread timers, all on the layer's clock. Windows of another process of the
// same user are reached by FindWindow and PostMessage/SendMessage over a local socket.
#pragma once

#include "platform/user/user_types.h"

ATOM RegisterClassA(const WNDCLASSA* windowClass);
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
// Fills the record of a registered class (lpszClassName points at the caller's name); FALSE with
// ERROR_CLASS_DOES_NOT_EXIST otherwise.
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* windowClass);
int GetClassNameA(HWND hwnd, LPSTR buffer, int size);
// Fields of a window's class: GCLP_HMODULE (the registering module), GCL_STYLE, GCLP_HCURSOR,
// GCLP_HBRBACKGROUND, GCW_ATOM.
constexpr int GCLP_HBRBACKGROUND = -10;
constexpr int GCLP_HCURSOR = -12;
constexpr int GCLP_HMODULE = -16;
constexpr int GCL_STYLE = -26;
constexpr int GCW_ATOM = -32;
constexpr int GCL_HMODULE = GCLP_HMODULE;
ULONG_PTR GetClassLongPtrA(HWND hwnd, int index);
inline ULONG_PTR GetClassLongPtr(HWND hwnd, int index) { return GetClassLongPtrA(hwnd, index); }
inline DWORD GetClassLong(HWND hwnd, int index) { return static_cast<DWORD>(GetClassLongPtrA(hwnd, index)); }
inline BOOL GetClassInfo(HINSTANCE i, LPCSTR name, WNDCLASSA* c) { return GetClassInfoA(i, name, c); }
inline int GetClassName(HWND hwnd, LPSTR buffer, int size) { return GetClassNameA(hwnd, buffer, size); }
inline ATOM RegisterClass(const WNDCLASSA* c) { return RegisterClassA(c); }
inline ATOM RegisterClassEx(const WNDCLASSEXA* c) { return RegisterClassExA(c); }
inline BOOL UnregisterClass(LPCSTR name, HINSTANCE instance) { return UnregisterClassA(name, instance); }

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
inline HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                           int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowExA(exStyle, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLongA(HWND hwnd, int index);
LONG SetWindowLongA(HWND hwnd, int index, LONG value);
inline LONG_PTR GetWindowLongPtr(HWND hwnd, int index) { return GetWindowLongPtrA(hwnd, index); }
inline LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) { return SetWindowLongPtrA(hwnd, index, value); }
inline LONG GetWindowLong(HWND hwnd, int index) { return GetWindowLongA(hwnd, index); }
inline LONG SetWindowLong(HWND hwnd, int index, LONG value) { return SetWindowLongA(hwnd, index, value); }

HWND GetDesktopWindow();
HWND GetParent(HWND hwnd);
HWND GetWindow(HWND hwnd, UINT relation);
BOOL IsChild(HWND parent, HWND hwnd);
// Top-level windows of this process, then of the user's other processes.
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
inline HWND FindWindow(LPCSTR className, LPCSTR windowName) { return FindWindowA(className, windowName); }

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE value);
HANDLE GetPropA(HWND hwnd, LPCSTR name);
HANDLE RemovePropA(HWND hwnd, LPCSTR name);
inline BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE value) { return SetPropA(hwnd, name, value); }
inline HANDLE GetProp(HWND hwnd, LPCSTR name) { return GetPropA(hwnd, name); }
inline HANDLE RemoveProp(HWND hwnd, LPCSTR name) { return RemovePropA(hwnd, name); }

BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
int GetWindowTextA(HWND hwnd, LPSTR buffer, int size);
inline BOOL SetWindowText(HWND hwnd, LPCSTR text) { return SetWindowTextA(hwnd, text); }
inline int GetWindowText(HWND hwnd, LPSTR buffer, int size) { return GetWindowTextA(hwnd, buffer, size); }

BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
LRESULT DispatchMessageA(const MSG* msg);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
UINT RegisterWindowMessageA(LPCSTR name);
// Waits for objects or for input of the kinds in wakeMask (QS_*) on the calling thread's queue.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask);
BOOL InSendMessage();
// Blocks until the calling thread has input (present input counts, so a loop cannot miss a wake-up).
BOOL WaitMessage();
inline BOOL PostMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return PostMessageA(h, m, w, l); }
inline LRESULT SendMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return SendMessageA(h, m, w, l); }
inline BOOL PostThreadMessage(DWORD t, UINT m, WPARAM w, LPARAM l) { return PostThreadMessageA(t, m, w, l); }
inline BOOL GetMessage(MSG* msg, HWND h, UINT first, UINT last) { return GetMessageA(msg, h, first, last); }
inline BOOL PeekMessage(MSG* msg, HWND h, UINT first, UINT last, UINT remove)
{
    return PeekMessageA(msg, h, first, last, remove);
}
inline LRESULT DispatchMessage(const MSG* msg) { return DispatchMessageA(msg); }
inline LRESULT DefWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }
inline LRESULT CallWindowProc(WNDPROC p, HWND h, UINT m, WPARAM w, LPARAM l) { return CallWindowProcA(p, h, m, w, l); }
inline UINT RegisterWindowMessage(LPCSTR name) { return RegisterWindowMessageA(name); }

namespace platform::user {

// The windowing kit extends the default window procedure (painting, erasing, hit testing, the keyboard
// and mouse defaults): the extension answers true when it handled the message.
using DefWindowProcExtension = bool (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
void SetDefWindowProcExtension(DefWindowProcExtension extension);

// What happened to a window, for the kit's surfaces, input state and presenters. Hooks run on the
// window's thread after the change, without locks held.
// `activated`: the window became its thread's active window (after WM_ACTIVATE). `restacked`: its place
// among its siblings changed (the windows it owns come along above it).
enum class WindowEvent {
    shown, hidden, moved, destroying, textChanged, enabled, disabled, minimized, restored, iconChanged, activated,
    restacked
};
using WindowEventHook = void (*)(HWND hwnd, WindowEvent event);
void AddWindowEventHook(WindowEventHook hook);
void NotifyWindowEvent(HWND hwnd, WindowEvent event);

// The one path of every change of a window's place, size, z-order and visibility (SetWindowPos, MoveWindow,
// ShowWindow): WM_SHOWWINDOW (lParam showStatus) when the visibility changes, WM_WINDOWPOSCHANGING (the
// window may change the WINDOWPOS), the change, WM_NCCALCSIZE when the size or frame changed, then
// WM_WINDOWPOSCHANGED. Nothing is sent when nothing changes.
bool ChangeWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags, LPARAM showStatus = 0);

// The non-client part of a window is painted (WM_NCPAINT, wParam 1: all of it) when it is due: after the
// window was shown, sized or its frame changed (SWP_FRAMECHANGED, RedrawWindow with RDW_FRAME), by the
// next BeginPaint (before WM_ERASEBKGND) or UpdateWindow. Windows without a non-client part never hear it.
void InvalidateFrame(HWND hwnd);
void PaintFrameIfDue(HWND hwnd);

// The kit draws a window over its children's place: the shown children that `area` (the window's client
// coordinates) covers are made invalid there, to be painted after it. InvalidateRect does it for the area
// it adds, BeginPaint for the area it paints (a child painted between the two would stay covered).
void InvalidateChildrenUnder(HWND hwnd, const RECT& area);

// Runs on the creating thread once a new window exists, before it hears WM_NCCREATE (the framework
// attaches its window objects here, as a computer-based-training hook would).
using CreateWindowHook = void (*)(HWND hwnd, const CREATESTRUCTA& create);
void SetCreateWindowHook(CreateWindowHook hook);

// Runs after ReleaseCapture gave up a capture that a window held: the input layer makes a mouse move at
// the cursor, so that the window now under it hears of the pointer it missed while the capture lasted.
using CaptureReleasedHook = void (*)();
void SetCaptureReleasedHook(CaptureReleasedHook hook);

// Posts a message of the devices (the kit's mouse and keyboard input) to a window of this process. A
// mouse message among them reaches its window only if that window can still take input when it is read.
bool PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Posts a character that TranslateMessage made of a key. It goes ahead of the devices' input still
// queued, as the system hands out posted messages before input: the key's characters reach the window
// before a click or a key that followed the key.
bool PostCharacter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The window and every window it lies in are enabled: else it takes no mouse or keyboard input and
// cannot hold the focus.
bool EnabledWithAncestors(HWND hwnd);

// Sees every message that GetMessage or PeekMessage hands out (the kit's get-message hooks).
using MessageObserver = void (*)(MSG* msg, bool removed);
void SetMessageObserver(MessageObserver observer);

}  // namespace platform::user

// Monitors (platform/gdi/screen.h): a handle names a monitor of the current arrangement, the primary's
// handle first; after the monitors change, an older handle may name another monitor or none.
struct HMONITOR__;
using HMONITOR = HMONITOR__*;
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;
struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
// The monitor that holds the point, that the rectangle or the window overlaps most; else as `flags` say.
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
// cbSize must be set; FALSE for a handle that names no monitor.
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);
inline BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) { return GetMonitorInfoA(monitor, info); }
