// The start-up picture: bitmap "STARTUP23" in a pop-up window owned by the main window, shown while
// the player window is made and gone when the tray window's start-up timer fires. One at a time.
#pragma once

#include "platform/mfc/afxwin.h"

class CSplashWnd : public CWnd {
public:
    // Set at start-up from the command line's splash switch.
    static void EnableSplash(bool allowed);
    // Shows the picture when splashes are allowed, none shows and the bitmap loads.
    static void ShowSplash(CWnd* parent);
    // Destroys the one shown and repaints the main window.
    static void HideSplash();
    // The one shown, or null.
    static CSplashWnd* Current();

protected:
    CSplashWnd() = default;
    ~CSplashWnd() override;
    BOOL Create(CWnd* parent);
    int OnCreate(LPCREATESTRUCT create);
    void OnPaint();
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    CBitmap bitmap_;
};
