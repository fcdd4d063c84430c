// The notification area: Shell_NotifyIcon adds, changes and deletes a window's icons; a click on one
// posts the icon's callback message to its window (wParam the icon id, lParam the mouse message).
// Headless, a recorder stands for the tray host: tests read the icons and click them. Under X11 an icon
// goes to a status-notifier watcher on the session bus, else to the XEmbed system tray; without either an
// add fails and a program goes without its icon. Such an icon, and one whose host went away, waits for a
// host: it shows when a tray or a watcher appears later (a change or a delete of it still answers FALSE,
// as for an icon that is not shown, but is kept or done).
#pragma once

#include <string>
#include <vector>

#include "platform/user/user.h"

constexpr DWORD NIM_ADD = 0x0;
constexpr DWORD NIM_MODIFY = 0x1;
constexpr DWORD NIM_DELETE = 0x2;
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;

struct NOTIFYICONDATAA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[64];
};
using NOTIFYICONDATA = NOTIFYICONDATAA;

// FALSE when there is no tray host, when an added icon exists already, or when a changed or deleted one
// does not.
BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data);
inline BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATAA* data) { return Shell_NotifyIconA(message, data); }

namespace platform::shell::test {

struct TrayIcon {
    HWND window;
    UINT id;
    UINT callbackMessage;  // 0 without NIF_MESSAGE
    HICON icon;
    std::string tip;  // code page 932
};

// The icons shown, oldest first (an icon goes with its window).
std::vector<TrayIcon> TrayIcons();
// Whether the headless tray host is there (it is unless a test says otherwise); icons go with it.
void SetTrayHost(bool present);
// A click on the icon: posts its callback message with `mouseMessage` (WM_LBUTTONUP, WM_RBUTTONUP...);
// false when there is no such icon or it has no callback message.
bool ClickTrayIcon(HWND window, UINT id, UINT mouseMessage);

}  // namespace platform::shell::test
