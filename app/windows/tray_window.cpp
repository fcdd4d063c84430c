/*
 * Keeps a hidden main window that starts the player window and links it to the notification icon,
 * the splash and the About box. Creating the window adds the icon and a hidden About box;
 * ShowStartup needs that window handle, and the seam must be set before it runs or no player is
 * made. A one-shot timer then removes the splash and posts the command that applies the start-up
 * settings. Later messages are handed to the player, whose object can outlive its window, so
 * handlers test both. Destroying this window removes the icon and the mark.
 */
#include "app/windows/tray_window.h"

#include <cstring>

#include "app/shell/module_path.h"
#include "app/shell/player_app.h"
#include "app/windows/splash_window.h"
#include "platform/shell/notify_icon.h"

namespace {

constexpr UINT kTrayTipString = 58762;
// Letter virtual-key codes equal the upper-case ASCII letters, so Shift and Caps Lock make no
// difference to the match.
constexpr UINT kKeysWithCtrl[] = {'P', 'S', 'B', 'F'};

PlayerWindowSeam& Seam()
{
    static PlayerWindowSeam seam;
    return seam;
}

bool IsPlayerShortcut(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP)
        return false;
    // The high bit of GetKeyState means the key is down. A letter released after Ctrl no longer
    // counts as a shortcut.
    if (!(GetKeyState(VK_CONTROL) & 0x8000))
        return false;
    for (UINT key : kKeysWithCtrl)
        if (msg.wParam == key)
            return true;
    return false;
}

}  // namespace

void SetPlayerWindowSeam(PlayerWindowSeam seam)
{
    Seam() = std::move(seam);
}

BEGIN_MESSAGE_MAP(CTrayWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_COMMAND(IDOK, OnStartUpSettings)
ON_COMMAND(ID_APP_ABOUT_BOX, OnAbout)
ON_MESSAGE(WM_WINDOWPOSCHANGED, OnWindowPosChangedMessage)
ON_MESSAGE(UM_PLAYER_CLOSED, OnPlayerClosed)
ON_MESSAGE(UM_TOGGLE_MINIMIZE, OnToggleMinimize)
ON_MESSAGE(UM_TRAY_NOTIFY, OnTrayNotify)
ON_MESSAGE(UM_OPEN_COMMAND_LINE, OnOpenCommandLine)
END_MESSAGE_MAP()

CTrayWnd::CTrayWnd(std::string markName) : markName_(std::move(markName))
{
    windowIcon_ = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(kWindowIconResource));
}

CTrayWnd::~CTrayWnd()
{
    // Destroying the window runs OnDestroy, which uses markName_ and about_, so it must happen
    // here while the members still exist.
    if (GetSafeHwnd())
        DestroyWindow();
    player_.reset();
}

BOOL CTrayWnd::Create()
{
    LPCSTR className = AfxRegisterWndClass(0);
    return CreateEx(0, className, "", 0, 0, 0, 0, 0, nullptr, nullptr);
}

int CTrayWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    trayIcon_ = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(kTrayIconResource));
    // iconShown_ stays false if the icon fails to load or the shell refuses it, and
    // OnToggleMinimize then minimises the player itself.
    if (trayIcon_)
        iconShown_ = NotifyIcon(NIM_ADD, trayIcon_) != FALSE;
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(windowIcon_));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(windowIcon_));
    about_.Create(IDD_ABOUTBOX, this);
    about_.ShowWindow(SW_HIDE);
    return 0;
}

void CTrayWnd::OnDestroy()
{
    // The shell finds the icon by window handle and id, so it is deleted while m_hWnd is still
    // valid.
    NotifyIcon(NIM_DELETE, nullptr);
    RemovePropA(m_hWnd, markName_.c_str());
    if (about_.GetSafeHwnd())
        about_.DestroyWindow();
    CWnd::OnDestroy();
}

BOOL CTrayWnd::NotifyIcon(DWORD message, HICON icon)
{
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = m_hWnd;
    data.uID = kTrayIconId;
    data.uFlags = NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = UM_TRAY_NOTIFY;
    CString tip;
    tip.LoadString(kTrayTipString);
    // The structure starts zeroed and the last byte is never copied over, so a tip that is too
    // long is cut but still terminated.
    std::strncpy(data.szTip, tip, sizeof data.szTip - 1);
    if (icon && icon != lastIcon_) {
        data.uFlags |= NIF_ICON;
        data.hIcon = icon;
        lastIcon_ = icon;
    }
    return Shell_NotifyIconA(message, &data);
}

void CTrayWnd::ShowStartup()
{
    SetForegroundWindow();
    CSplashWnd::ShowSplash(this);
    CCommandLineInfo info;
    if (CWinApp* app = AfxGetApp())
        app->ParseCommandLine(info);
    const std::string startFile = shell::LongPathOf(static_cast<LPCSTR>(info.m_strFileName));
    if (Seam().create)
        player_ = Seam().create(this, startFile);
    SetTimer(TIMER_STARTUP, kStartUpDelayMs);
}

void CTrayWnd::OnTimer(UINT_PTR id)
{
    if (id != TIMER_STARTUP) {
        CWnd::OnTimer(id);
        return;
    }
    // A window timer repeats until killed; without this the start-up settings would be applied
    // again every 2000 ms.
    KillTimer(TIMER_STARTUP);
    CSplashWnd::HideSplash();
    // IDOK maps to OnStartUpSettings. Posting it lets this handler return first.
    PostMessage(WM_COMMAND, IDOK, 0);
}

void CTrayWnd::OnStartUpSettings()
{
    if (player_ && player_->GetSafeHwnd() && Seam().applyStartUpSettings)
        Seam().applyStartUpSettings(*player_);
}

void CTrayWnd::OnAbout()
{
    if (!about_.GetSafeHwnd() || about_.IsWindowVisible())
        return;
    about_.SetMoveLinkVisible(true);
    about_.CenterWindow(player_ && player_->GetSafeHwnd() ? player_.get() : nullptr);
    about_.ShowWindow(SW_RESTORE);
    // Shown, it comes above the player it is centred on and takes the activation, or the player would
    // keep the clicks and keys meant for it.
    about_.SetForegroundWindow();
}

LRESULT CTrayWnd::OnWindowPosChangedMessage(WPARAM, LPARAM)
{
    // The tray window never shows.
    if (IsWindowVisible())
        ShowWindow(SW_HIDE);
    // The message does not reach the default procedure, which would otherwise send WM_SIZE and
    // WM_MOVE.
    return 0;
}

LRESULT CTrayWnd::OnPlayerClosed(WPARAM, LPARAM)
{
    DestroyWindow();
    return 0;
}

LRESULT CTrayWnd::OnToggleMinimize(WPARAM, LPARAM)
{
    // Minimising the tray window hides the player, which only the icon brings back. Without an icon the
    // player itself is minimised, so that the desktop shows it as a minimised window to restore.
    if (!iconShown_ && player_ && player_->GetSafeHwnd()) {
        if (player_->IsIconic()) {
            player_->ShowWindow(SW_RESTORE);
            player_->SetForegroundWindow();
            return SW_RESTORE;
        }
        player_->ShowWindow(SW_MINIMIZE);
        return SW_MINIMIZE;
    }
    LRESULT result;
    // The hidden window's own minimised state is the toggle's memory: not iconic gives
    // SW_MINIMIZE, and the next call finds it iconic and gives SW_RESTORE.
    if (IsIconic()) {
        ShowWindow(SW_RESTORE);
        if (player_ && player_->GetSafeHwnd() && player_->IsWindowVisible())
            SetForegroundWindow();
        result = SW_RESTORE;
    } else {
        ShowWindow(SW_MINIMIZE);
        result = SW_MINIMIZE;
    }
    // Both ShowWindow calls can make the tray window visible, so this queues another pass through
    // the handler that hides it.
    PostMessage(WM_WINDOWPOSCHANGED, 0, 0);
    return result;
}

LRESULT CTrayWnd::OnTrayNotify(WPARAM wParam, LPARAM lParam)
{
    if (player_ && player_->GetSafeHwnd())
        player_->PostMessage(UM_TRAY_NOTIFY, wParam, lParam);
    return 0;
}

LRESULT CTrayWnd::OnOpenCommandLine(WPARAM wParam, LPARAM lParam)
{
    // While a modal dialog of the player window runs (the player disabled), the hand-over is dropped.
    if (player_ && player_->GetSafeHwnd() && player_->IsWindowEnabled())
        player_->SendMessage(UM_OPEN_COMMAND_LINE, wParam, lParam);
    return 0;
}

BOOL CTrayWnd::PreTranslateMessage(MSG* msg)
{
    // The player's answer is final for these keys; the base class does not see them while the
    // player has a window.
    if (IsPlayerShortcut(*msg) && player_ && player_->GetSafeHwnd())
        return player_->PreTranslateMessage(msg);
    return CWnd::PreTranslateMessage(msg);
}
