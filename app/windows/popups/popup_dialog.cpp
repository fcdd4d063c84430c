/*
 * Runs the life of a pop-up window: created hidden, shown by a timer, hidden by its buttons and
 * destroyed when playback or its owner ends it. ShowDelayed starts the timer and OnTimer hands
 * over to the derived ShowNow, with showPending_ telling whether the timer still runs.
 */
#include "app/windows/popups/popup_dialog.h"

CPopupDlg::CPopupDlg(UINT templateId, const platform::dialogs::DialogTemplate& dialogTemplate, CWnd* owner)
    : CDialog(templateId), owner_(owner), templateId_(templateId)
{
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(templateId)))
        platform::dialogs::RegisterDialogTemplate(templateId, &dialogTemplate);
}

void CPopupDlg::Shutdown()
{
    ListenEvents(0);
    if (m_hWnd)
        DestroyWindow();
}

void CPopupDlg::AttachEventManager(IEventManager* events)
{
    // A later manager does not replace the first; the call then only renews the listening.
    if (listening_.Manager() == nullptr && events != nullptr) {
        listener_ = MakeListener();
        listening_.Attach(events, listener_.get());
    }
    ListenEvents(1);
}

void CPopupDlg::ListenEvents(int listen)
{
    listening_.Listen(listen != 0);
}

bool CPopupDlg::ShowDelayed()
{
    // Asking again during the delay starts the full second anew.
    if (showPending_)
        KillTimer(kShowTimer);
    if (!m_hWnd && !Create(templateId_))
        return false;
    ShowWindow(SW_HIDE);
    SetTimer(kShowTimer, kShowDelayMs);
    showPending_ = 1;
    return true;
}

BOOL CPopupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const bool empty = windowRect_.right <= windowRect_.left || windowRect_.bottom <= windowRect_.top;
    // Otherwise the place remembered from the last closing is used again.
    if ((empty || reposition_) && owner_ && owner_->m_hWnd) {
        reposition_ = 0;
        PlaceBesideOwner(windowRect_);
    }
    SetWindowPos(nullptr, windowRect_.left, windowRect_.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

void CPopupDlg::OnOK()
{
    ShowWindow(SW_HIDE);
}

void CPopupDlg::OnCancel()
{
    // The close box hides the window until the next end of playback destroys it.
    ShowWindow(SW_HIDE);
}

void CPopupDlg::OnTimer(UINT_PTR id)
{
    if (id == kShowTimer) {
        ShowNow();
        KillTimer(kShowTimer);
        showPending_ = 0;
    }
    Default();
}

void CPopupDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // Clears the flag with the timer, so the next ShowDelayed starts clean.
    if (showPending_) {
        KillTimer(kShowTimer);
        showPending_ = 0;
    }
}
