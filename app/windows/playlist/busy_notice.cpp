/*
 * Shows and ends a single modeless notice around a long operation. ShowBusyNotice disables the
 * owner and creates the dialog, whose OnInitDialog takes the mouse capture and starts the wait
 * cursor; HideBusyNotice undoes all of it. The notice and its owner are kept in two function
 * statics that must be set and cleared together.
 */
#include "app/windows/playlist/busy_notice.h"

#include <memory>

#include "platform/win32.h"
#include "platform/dialogs/dialogs.h"

namespace {

std::unique_ptr<CBusyNoticeDlg>& BusyNoticeSlot()
{
    static std::unique_ptr<CBusyNoticeDlg> notice;
    return notice;
}

CWnd*& BusyNoticeOwner()
{
    static CWnd* owner = nullptr;
    return owner;
}

const platform::dialogs::DialogTemplate& BusyNoticeTemplate()
{
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        d.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
        d.cx = 75;
        d.cy = 35;
        d.items.push_back({"Static", "", CBusyNoticeDlg::kTextId, 0, 0, 7, 7, 61, 20});
        return d;
    }();
    return dialog;
}

}  // namespace

BEGIN_MESSAGE_MAP(CBusyNoticeDlg, CDialog)
ON_WM_CAPTURECHANGED()
ON_WM_WINDOWPOSCHANGED()
END_MESSAGE_MAP()

CBusyNoticeDlg::CBusyNoticeDlg(CWnd* owner, UINT textId, UINT captionId) : CDialog(IDD_BUSY_NOTICE, owner)
{
    // The template has to be registered before Create looks it up by id, so the first notice
    // constructed does it.
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(IDD_BUSY_NOTICE)))
        platform::dialogs::RegisterDialogTemplate(IDD_BUSY_NOTICE, &BusyNoticeTemplate());
    text_.LoadString(textId);
    caption_.LoadString(captionId);
}

BOOL CBusyNoticeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(caption_);
    SetDlgItemText(kTextId, text_);
    CenterWindow(GetOwner());
    SetCapture();
    hasCapture_ = 1;
    BeginWaitCursor();
    ShowWindow(SW_SHOW);
    // RDW_UPDATENOW paints within this call instead of waiting for the message loop, which a long
    // operation may not run.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return TRUE;
}

void CBusyNoticeDlg::OnCaptureChanged(CWnd* wnd)
{
    // Capture that stays with this window keeps the flag; losing it clears the flag, which lets
    // OnWindowPosChanged take it back.
    if (wnd == nullptr || wnd->m_hWnd != m_hWnd)
        hasCapture_ = 0;
    CDialog::OnCaptureChanged(wnd);
}

void CBusyNoticeDlg::OnWindowPosChanged(WINDOWPOS* position)
{
    CDialog::OnWindowPosChanged(position);
    if (!hasCapture_ && IsWindowVisible()) {
        SetCapture();
        hasCapture_ = 1;
        ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    }
}

CBusyNoticeDlg* TheBusyNotice()
{
    return BusyNoticeSlot().get();
}

void ShowBusyNotice(CWnd* owner, UINT textId, UINT captionId)
{
    if (BusyNoticeSlot())
        return;
    if (owner != nullptr && owner->m_hWnd != nullptr)
        owner->EnableWindow(FALSE);
    BusyNoticeOwner() = owner;
    auto notice = std::make_unique<CBusyNoticeDlg>(owner, textId, captionId);
    // On failure the owner is enabled again and the slot stays empty, so a later HideBusyNotice
    // finds nothing to undo.
    if (!notice->Create(IDD_BUSY_NOTICE, owner)) {
        if (owner != nullptr && owner->m_hWnd != nullptr)
            owner->EnableWindow(TRUE);
        BusyNoticeOwner() = nullptr;
        return;
    }
    BusyNoticeSlot() = std::move(notice);
}

void HideBusyNotice()
{
    // Emptying the slot first means TheBusyNotice answers null, and a nested call returns at once,
    // while the windows below handle their messages.
    std::unique_ptr<CBusyNoticeDlg> notice = std::move(BusyNoticeSlot());
    if (!notice)
        return;
    CWnd* owner = BusyNoticeOwner();
    BusyNoticeOwner() = nullptr;
    if (owner != nullptr && owner->m_hWnd != nullptr) {
        ::SetWindowPos(owner->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // The owner must be enabled before the notice is destroyed; otherwise Windows can't
        // activate it and may bring another program's window forward.
        owner->EnableWindow(TRUE);
    }
    if (notice->m_hWnd != nullptr)
        notice->DestroyWindow();
    ReleaseCapture();
    // Balances the BeginWaitCursor in OnInitDialog; the C++ object outlives its window because the
    // unique_ptr owns it.
    notice->EndWaitCursor();
    notice.reset();
}
