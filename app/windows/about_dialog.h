// The About box (dialog 100): made hidden with the tray window and shown on request; its close button
// hides it again, so it can be shown any number of times.
#pragma once

#include "platform/mfc/afxwin.h"

inline constexpr UINT IDD_ABOUTBOX = 100;

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    // Shows or hides label 1056 and gives the focus to the close button.
    void SetMoveLinkVisible(bool show);

    static constexpr int kTextId = 1043;
    static constexpr int kFirstLinkId = 1044;
    static constexpr int kSecondLinkId = 1045;
    static constexpr int kMoveLinkId = 1056;
    static constexpr int kLogoId = 1076;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    CBitmap logo_;
};
