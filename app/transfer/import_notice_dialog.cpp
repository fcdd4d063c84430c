/*
 * Shows a modal notice that gives one file's path with the text for its code, and hands the state
 * of its check box back to the window that opened it. The layout is a template built in code; the
 * constructor registers it, so it is known before DoModal needs it. OnInitDialog places the window
 * and fills in the texts. OnOK sends the box's state before it ends the dialog, so the parent has
 * handled it by the time DoModal returns.
 */
#include "app/transfer/import_notice_dialog.h"

#include "app/cd/import_check/import_messages.h"
#include "app/shell/app_strings.h"
#include "app/transfer/file_convert_dialog.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/menus/menus.h"

namespace transfer {

namespace {

// Registration takes the address of this object, so it is a static built on the first call and
// kept for the rest of the program.
const platform::dialogs::DialogTemplate& NoticeTemplate()
{
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        d.cx = 360;
        d.cy = 150;
        d.pixels = true;
        d.items.push_back({"Static", "", CImportNoticeDlg::kMessage, SS_LEFT, 0, 12, 12, 336, 70});
        // "Don't show this from next time".
        d.items.push_back({"Button", "\x8e\x9f\x89\xf1\x82\xa9\x82\xe7\x95\x5c\x8e\xa6\x82\xb5\x82\xc8\x82\xa2",
                           CImportNoticeDlg::kDontShow, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 12, 90, 220, 20});
        d.items.push_back({"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 264, 88, 84, 26});
        return d;
    }();
    return dialog;
}

}  // namespace

void RegisterNoticeTemplate()
{
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(CImportNoticeDlg::kTemplate)))
        platform::dialogs::RegisterDialogTemplate(CImportNoticeDlg::kTemplate, &NoticeTemplate());
}

}  // namespace transfer

CImportNoticeDlg::CImportNoticeDlg(CWnd* parent, const std::string& path, int code)
    : CDialog(kTemplate, parent), parent_(parent), path_(path), code_(code)
{
    transfer::RegisterNoticeTemplate();
}

CString CImportNoticeDlg::MessageFor(const std::string& path, int code)
{
    CString text;
    // The text found by its id serves as the format and must have a place for exactly one string,
    // the path.
    text.Format(static_cast<UINT>(cd_import::NoticeTextId(code)), path.c_str());
    return text;
}

BOOL CImportNoticeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Over the conversion dialog's parent (the player) when it has one.
    CWnd* over = parent_ != nullptr && parent_->GetParent() != nullptr ? parent_->GetParent() : parent_;
    CenterWindow(over);
    if (CMenu* menu = GetSystemMenu(FALSE))
        menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    SetWindowText(LoadAppString(cd_import::kImportCaptionText).c_str());
    SetDlgItemText(kMessage, MessageFor(path_, code_));
    return TRUE;
}

void CImportNoticeDlg::OnOK()
{
    const int checked = IsDlgButtonChecked(kDontShow) == BST_CHECKED ? 1 : 0;
    if (parent_ != nullptr && parent_->m_hWnd)
        parent_->SendMessage(UM_NOTICE_DONT_SHOW, static_cast<WPARAM>(checked), 0);
    EndDialog(IDOK);
}
