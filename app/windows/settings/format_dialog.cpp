/*
 * Takes the user through formatting a memory card: a question, a second question, the work and its
 * result. OnInitDialog sets up the question; OnYes does the rest around one blocking call to the
 * owner's FormatCard. The stages share one template and differ in which controls are shown. The
 * owner must outlive the dialog, which asks it for the drive and the formatting.
 */
#include "app/windows/settings/format_dialog.h"

#include "app/windows/settings/setting_dialog.h"
#include "app/windows/settings/settings_templates.h"

namespace {

constexpr UINT kCaptionHead = 58751;
constexpr UINT kCaptionTail = 58752;
constexpr UINT kQuestion = 58753;
constexpr UINT kSecondQuestion = 58910;
constexpr UINT kWorkingCaption = 58757;
constexpr UINT kWorking = 58758;
constexpr UINT kFailedCaption = 58754;
constexpr UINT kLockFailed = 58893;
constexpr UINT kFailed = 58756;
constexpr UINT kDoneCaption = 58759;
constexpr UINT kRefused = 58892;
constexpr UINT kDone = 58760;

// The letter of the card drive being formatted, kept for the whole program.
char g_formatDriveLetter = 0;

}  // namespace

BEGIN_MESSAGE_MAP(CFormatDlg, CDialog)
ON_BN_CLICKED(CFormatDlg::kYes, OnYes)
ON_BN_CLICKED(CFormatDlg::kNo, OnNo)
ON_BN_CLICKED(CFormatDlg::kOk, OnEnd)
END_MESSAGE_MAP()

CFormatDlg::CFormatDlg(CSettingDlg* owner) : CDialog(kTemplateId, owner), owner_(owner)
{
    settings_dialog::RegisterFormatTemplate();
}

CString CFormatDlg::FullWidthDriveLetter(char letter)
{
    // Full-width Ａ is 0x82 0x60 in code page 932; the letters follow it in order.
    const int code = 0x8260 + (letter - 'A');
    // The high byte comes first: 'D' gives 0x8260 + 3 = 0x8263, stored as 0x82 0x63. The sum holds
    // for 'A' to 'Z' only.
    const char text[] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF), '\0'};
    return CString(text);
}

void CFormatDlg::Show(int id, bool shown)
{
    if (CWnd* control = GetDlgItem(id))
        control->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

void CFormatDlg::SetText(int id, UINT text)
{
    CString value;
    value.LoadString(text);
    SetDlgItemText(id, value);
}

void CFormatDlg::SetCaption(UINT text)
{
    CString value;
    value.LoadString(text);
    SetWindowText(value);
}

BOOL CFormatDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Drive numbers count from 1, so drive 4 gives 68, which is 'D'. CSettingDlg::OnFormat has
    // already turned away -1, the value for no drive.
    g_formatDriveLetter = static_cast<char>(owner_->GetCardDrive() + 64);
    Show(kOk, false);
    Show(kYes, true);
    Show(kNo, true);
    CString head, tail;
    head.LoadString(kCaptionHead);
    tail.LoadString(kCaptionTail);
    SetWindowText(head + FullWidthDriveLetter(g_formatDriveLetter) + tail);
    Show(kWorkingText, false);
    Show(kDoneText, false);
    Show(kFailedText, false);
    Show(kQuestionText, true);
    SetText(kQuestionText, kQuestion);
    return TRUE;
}

void CFormatDlg::OnYes()
{
    // Cancelling here ends the whole dialog and does not go back to the first question.
    if (AfxMessageBox(kSecondQuestion, MB_OKCANCEL) != IDOK) {
        EndDialog(IDCANCEL);
        return;
    }
    Show(kOk, false);
    Show(kYes, false);
    Show(kNo, false);
    SetCaption(kWorkingCaption);
    Show(kWorkingText, true);
    SetText(kWorkingText, kWorking);
    Show(kQuestionText, false);
    Show(kDoneText, false);
    Show(kFailedText, false);
    // FormatCard blocks the message loop, so the working text has to be painted now or it would
    // not appear in time.
    UpdateWindow();
    CWaitCursor wait;
    const int result = owner_->FormatCard(true);
    // Results 1 and 3 are shown as failures. All others use the done layout, where 2 still gets
    // its own text, kRefused.
    if (result == 1 || result == 3) {
        SetCaption(kFailedCaption);
        SetText(kFailedText, result == 3 ? kLockFailed : kFailed);
        Show(kFailedText, true);
        Show(kOk, true);
        Show(kYes, false);
        Show(kWorkingText, false);
        Show(kQuestionText, false);
        Show(kDoneText, false);
    } else {
        SetCaption(kDoneCaption);
        SetText(kDoneText, result == 2 ? kRefused : kDone);
        Show(kDoneText, true);
        Show(kOk, true);
        Show(kYes, false);
        Show(kNo, false);
        Show(kWorkingText, false);
        Show(kQuestionText, false);
        Show(kFailedText, false);
    }
    // The button that had the focus is hidden by now, so the focus goes to the one left.
    GotoDlgCtrl(GetDlgItem(kOk));
}
