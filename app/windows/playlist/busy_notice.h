// The small notice (dialog 144) shown over a window while a long operation runs: the owner is disabled,
// the notice holds the mouse and the wait cursor. At most one exists in the process.
#pragma once

#include "platform/mfc/afxwin.h"

inline constexpr UINT IDD_BUSY_NOTICE = 144;

class CBusyNoticeDlg : public CDialog {
public:
    static constexpr int kTextId = 1040;

    CBusyNoticeDlg(CWnd* owner, UINT textId, UINT captionId);
    bool HasCapture() const { return hasCapture_ != 0; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnCaptureChanged(CWnd* wnd);
    void OnWindowPosChanged(WINDOWPOS* position);
    DECLARE_MESSAGE_MAP()

private:
    CString caption_;
    CString text_;
    int hasCapture_ = 0;
};

// Disables the owner and shows the notice over it; nothing when one is shown.
void ShowBusyNotice(CWnd* owner, UINT textId, UINT captionId);
// Raises and enables the owner, ends the notice, its capture and its wait cursor; nothing when none.
void HideBusyNotice();
// The notice shown, null when none.
CBusyNoticeDlg* TheBusyNotice();
