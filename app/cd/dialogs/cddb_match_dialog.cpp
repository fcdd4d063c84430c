/*
 * Shows the discs a look-up matched and hands the picked one back as a number counted from 1. The
 * constructor sees that the template is registered; SetCandidates has to come before DoModal,
 * because OnInitDialog fills the list from the candidates as the window opens. Rows are added in
 * candidate order, and OnOK relies on this when it turns the selected row into the number it
 * writes through the caller's pointer.
 */
#include "app/cd/dialogs/cddb_match_dialog.h"

#include "app/shell/app_strings.h"
#include "app/shell/text_utilities.h"
#include "platform/controls/common_controls.h"
#include "platform/dialogs/dialogs.h"

namespace {

// Kept in a static because registration takes its address, which must stay valid after this
// function returns.
const platform::dialogs::DialogTemplate& MatchTemplate()
{
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        d.cx = 191;
        d.cy = 155;
        d.title = "Orvella";
        // "リストの中から一致するものを選択して「OK」を押してください。\n一致するものがなければ、
        // 「キャンセル」を押してください。"
        d.items.push_back({"Static",
                           "\x83\x8A\x83\x58\x83\x67\x82\xCC\x92\x86\x82\xA9\x82\xE7\x88\xEA\x92\x76\x82\xB7\x82\xE9"
                           "\x82\xE0\x82\xCC\x82\xF0\x91\x49\x91\xF0\x82\xB5\x82\xC4\x81\x75\x4F\x4B\x81\x76\x82\xF0"
                           "\x89\x9F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81\x42\n\x88\xEA\x92\x76\x82\xB7"
                           "\x82\xE9\x82\xE0\x82\xCC\x82\xAA\x82\xC8\x82\xAF\x82\xEA\x82\xCE\x81\x41\x81\x75\x83\x4C"
                           "\x83\x83\x83\x93\x83\x5A\x83\x8B\x81\x76\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x82\xAD\x82\xBE"
                           "\x82\xB3\x82\xA2\x81\x42",
                           -1, SS_LEFT, 0, 7, 7, 177, 24});
        d.items.push_back({WC_LISTVIEWA, "", CCDDBMatchDlg::kList,
                           LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0, 7, 34, 177, 94});
        d.items.push_back({"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 41, 134, 50, 14});
        d.items.push_back({"Button", "\x83\x4C\x83\x83\x83\x93\x83\x5A\x83\x8B", IDCANCEL, WS_TABSTOP, 0, 100, 134,
                           50, 14});
        return d;
    }();
    return dialog;
}

}  // namespace

CCDDBMatchDlg::CCDDBMatchDlg(CWnd* parent) : CDialog(kTemplate, parent)
{
    // The base class has been given just the id so far; the template itself must be registered by
    // the time DoModal creates the window.
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(kTemplate)))
        platform::dialogs::RegisterDialogTemplate(kTemplate, &MatchTemplate());
}

// The result pointer is stored as it is, so the caller's variable must live until the dialog has
// ended. Null is allowed: OnOK then writes nothing.
void CCDDBMatchDlg::SetCandidates(const CDDBDiscTexts& candidates, int* result)
{
    candidates_ = candidates;
    result_ = result;
}

void CCDDBMatchDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kList, list_);
}

BOOL CCDDBMatchDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches list_ to its control; the list cannot be
    // used before this.
    CDialog::OnInitDialog();
    list_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    CRect client;
    list_.GetClientRect(&client);
    list_.InsertColumn(0, LoadAppString(58894).c_str(), LVCFMT_LEFT, client.Width() / 2);
    list_.InsertColumn(1, LoadAppString(58777).c_str(), LVCFMT_LEFT, client.Width() / 2);
    for (size_t i = 0; i < candidates_.size(); ++i) {
        // The template sets no sorting style, so row i stays candidate i, as the numbering in OnOK
        // requires.
        const int row = list_.InsertItem(static_cast<int>(i), candidates_[i].title.c_str());
        list_.SetItemText(row, 1, candidates_[i].artist.c_str());
    }
    CenterWindow(GetParent());
    // Frees a mouse capture still held by a window of this thread, which would otherwise keep
    // receiving the dialog's mouse input.
    ReleaseCapture();
    return TRUE;
}

void CCDDBMatchDlg::OnOK()
{
    // The search starts before the first row and gives -1 when nothing is selected; the user is
    // then told so and the dialog stays open.
    const int selected = list_.GetNextItem(-1, LVNI_SELECTED);
    if (selected < 0) {
        ShowMessageById(m_hWnd, 58896, 58762, MB_OK);
        return;
    }
    // Row 0 is reported as 1 and row 2 as 3, which leaves 0 free to mean that nothing was chosen.
    if (result_ != nullptr)
        *result_ = selected + 1;
    EndDialog(IDOK);
}
