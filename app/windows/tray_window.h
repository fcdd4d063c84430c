// The hidden tray window: the program's main window. It owns the notification-area icon, the player
// window and the About box, carries the single-instance mark, passes a second start's hand-over to the
// player window and ends the program when the player window goes.
//
// The player window is made through a seam the program sets (tests set a stand-in): the tray window
// only creates it, forwards messages to it and has it apply its start-up settings.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/windows/about_dialog.h"
#include "platform/mfc/afxwin.h"

inline constexpr UINT UM_PLAYER_CLOSED = 0x465;   // to the tray window
inline constexpr UINT UM_TRAY_NOTIFY = 0x46B;     // the icon's callback message
inline constexpr UINT UM_TOGGLE_MINIMIZE = 0x47A;
inline constexpr UINT_PTR TIMER_STARTUP = 2;
inline constexpr UINT kStartUpDelayMs = 2000;
inline constexpr UINT ID_APP_ABOUT_BOX = 32773;
inline constexpr UINT kTrayIconId = 1;
inline constexpr UINT kTrayIconResource = 143;
inline constexpr UINT kWindowIconResource = 128;

struct PlayerWindowSeam {
    // Makes the player window (dialog 658, owned by the main window) with its start file ("" for none);
    // null when it could not be made.
    std::function<std::unique_ptr<CWnd>(CWnd* tray, const std::string& startFile)> create;
    // Applies the profile's start-up choices to it.
    std::function<void(CWnd& player)> applyStartUpSettings;
};
void SetPlayerWindowSeam(PlayerWindowSeam seam);

class CTrayWnd : public CWnd {
public:
    // `markName`: the property of the single-instance mark, removed when the window goes.
    explicit CTrayWnd(std::string markName);
    ~CTrayWnd() override;

    BOOL Create();
    // Splash, player window, start-up timer.
    void ShowStartup();
    BOOL PreTranslateMessage(MSG* msg) override;

    CWnd* Player() const { return player_.get(); }
    // Whether the notification area took the icon (a desktop without a tray host has none).
    bool HasTrayIcon() const { return iconShown_; }
    CAboutDlg& About() { return about_; }

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnDestroy();
    void OnTimer(UINT_PTR id);
    void OnStartUpSettings();
    void OnAbout();
    LRESULT OnWindowPosChangedMessage(WPARAM, LPARAM);
    LRESULT OnPlayerClosed(WPARAM, LPARAM);
    LRESULT OnToggleMinimize(WPARAM, LPARAM);
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenCommandLine(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // Adds, changes or deletes the icon; the icon is passed only when it differs from the last one.
    BOOL NotifyIcon(DWORD message, HICON icon);

    std::string markName_;
    std::unique_ptr<CWnd> player_;
    CAboutDlg about_;
    HICON windowIcon_ = nullptr;
    HICON trayIcon_ = nullptr;
    HICON lastIcon_ = nullptr;
    bool iconShown_ = false;
};
