/*
 * Runs a small modal dialog that takes a playlist's name and reading, checks what was typed and
 * writes it to the playlist's item. The constructor makes sure the layout is registered, and
 * OnInitDialog fills the edits from the item. OnOK reads the edits back and asks CheckPlaylistName
 * for the first failed check. It then either passes the returned string id to Refuse, or stores
 * both texts and ends the dialog.
 */
#include "app/windows/dialogs/playlist_name_dialog.h"

#include "app/shell/text_utilities.h"
#include "platform/dialogs/dialogs.h"

namespace {

constexpr UINT kEmptyNameText = 50025;
constexpr UINT kWideReadingText = 50023;
constexpr UINT kBadNameText = 50026;
constexpr UINT kLongNameText = 58823;
constexpr UINT kLongReadingText = 58824;
constexpr UINT kInputErrorCaption = 58001;

const platform::dialogs::DialogTemplate& PlaylistNameTemplate()
{
    // Built once, on the first call, and kept until the program ends, so the address given to
    // RegisterDialogTemplate stays valid.
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        d.cx = 262;
        d.cy = 70;
        d.title = "\x83\x76\x83\x8c\x83\x43\x83\x8a\x83\x58\x83\x67\x96\xbc\x95\xd2\x8f\x57";  // プレイリスト名編集
        d.items = {
            // プレイリスト名   ：
            {"Static", "\x83\x76\x83\x8c\x83\x43\x83\x8a\x83\x58\x83\x67\x96\xbc   \x81\x46", 0, SS_LEFT, 0, 7, 9, 84, 10},
            {"Edit", "", CPlaylistNameDlg::kNameId, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 92, 7, 163, 13},
            // （フリガナ：半角） ：
            {"Static", "\x81\x69\x83\x74\x83\x8a\x83\x4b\x83\x69\x81\x46\x94\xbc\x8a\x70\x81\x6a \x81\x46", 0, SS_LEFT, 0, 7, 27,
             84, 10},
            {"Edit", "", CPlaylistNameDlg::kReadingId, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 92, 25, 163, 13},
            {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 148, 48, 50, 14},
            {"Button", "\xb7\xac\xdd\xbe\xd9", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0, 205, 48, 50, 14},  // ｷｬﾝｾﾙ
        };
        return d;
    }();
    return dialog;
}

}  // namespace

// The order decides which refusal is shown when several checks fail: an empty name is reported
// before a reading that is not single-byte. A length equal to the limit passes, so a name of 30 is
// accepted and one of 31 is refused.
UINT CheckPlaylistName(const char* name, const char* reading)
{
    if (!name[0])
        return kEmptyNameText;
    if (!IsSingleByteText(reading))
        return kWideReadingText;
    if (!IsValidFileName(CString(name)))
        return kBadNameText;
    if (GetMbcsLength(name) > CPlaylistNameDlg::kMaxNameCharacters)
        return kLongNameText;
    if (GetMbcsLength(reading) > CPlaylistNameDlg::kMaxReadingCharacters)
        return kLongReadingText;
    return 0;
}

CPlaylistNameDlg::CPlaylistNameDlg(CWnd* parent) : CDialog(IDD_PLAYLIST_NAME, parent)
{
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(IDD_PLAYLIST_NAME)))
        platform::dialogs::RegisterDialogTemplate(IDD_PLAYLIST_NAME, &PlaylistNameTemplate());
}

INT_PTR CPlaylistNameDlg::DoModal()
{
    // OnInitDialog and OnOK use m_item without testing it, so the dialog must not start without
    // one.
    if (!m_item)
        return IDCANCEL;
    return CDialog::DoModal();
}

void CPlaylistNameDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kNameId, nameEdit_);
    DDX_Control(dx, kReadingId, readingEdit_);
    DDX_Text(dx, kNameId, m_name);
    DDX_Text(dx, kReadingId, m_reading);
}

BOOL CPlaylistNameDlg::OnInitDialog()
{
    // No default name is offered for a playlist whose name was never stored.
    m_name = m_item->GetStoredName().empty() ? "" : m_item->GetDisplayName().c_str();
    m_reading = m_item->GetReading().c_str();
    // The base call copies m_name and m_reading into the edits through DoDataExchange, so both are
    // filled before it.
    CDialog::OnInitDialog();
    nameEdit_.m_readingBox = &readingEdit_;
    return TRUE;
}

void CPlaylistNameDlg::Refuse(UINT textId, CEdit& edit, bool selectAll)
{
    ShowMessageById(m_hWnd, textId, kInputErrorCaption, MB_OK);
    edit.SetFocus();
    if (selectAll)
        edit.SetSel(0, -1);
}

void CPlaylistNameDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    switch (const UINT refusal = CheckPlaylistName(m_name.Std().c_str(), m_reading.Std().c_str())) {
    case 0:
        break;
    case kEmptyNameText:
        Refuse(refusal, nameEdit_, false);
        return;
    case kWideReadingText:
        Refuse(refusal, readingEdit_, true);
        readingEdit_.SendMessage(EM_SCROLLCARET);
        return;
    case kLongReadingText:
        Refuse(refusal, readingEdit_, true);
        return;
    default:
        Refuse(refusal, nameEdit_, true);
        return;
    }
    m_item->SetEditedName(m_name.Std(), true);
    m_item->SetEditedReading(m_reading.Std());
    // Ends the dialog directly, since CDialog::OnOK would read the edits a second time.
    EndDialog(IDOK);
}

BOOL CPlaylistNameDlg::PreTranslateMessage(MSG* msg)
{
    // Otherwise the dialog manager would turn Enter into the default button's command and Escape
    // into Cancel.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        msg->message = 0;
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}
