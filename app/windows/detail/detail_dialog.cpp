/*
 * Shows one track's texts and file facts in a modal dialog and, in edit mode, takes back four
 * changed texts. RunTrackDetail sets the controller and the mode before DoModal, because
 * OnInitDialog reads both. There ReadTrack fills the text members, UpdateData moves them into the
 * controls and SetReadOnly puts the mode into effect. OnOK goes the other way: controls to
 * members, checks, then the item and the controller. The click, cursor and tooltip handlers share
 * link_ and leave the link control plain while it is empty.
 */
#include "app/windows/detail/detail_dialog.h"

#include <cstring>

#include "app/controller/library_controller.h"
#include "app/shell/profile_settings.h"
#include "app/shell/text_utilities.h"
#include "app/windows/detail/detail_template.h"
#include "app/windows/detail/detail_texts.h"
#include "core/util/bstr_text.h"
#include "core/util/references.h"
#include "platform/controls/common_controls.h"
#include "platform/files/files.h"
#include "platform/kernel/clock.h"
#include "platform/shell/shell_execute.h"

namespace {

constexpr UINT kWideReadingText = 50023;
constexpr UINT kSaveFailedText = 50046;
constexpr UINT kInputErrorCaption = 58001;
constexpr UINT kStereoText = 58737;
constexpr UINT kJointStereoText = 58738;
constexpr UINT kUnknownTimeText = 58740;
constexpr UINT kProgramCaption = 58762;
constexpr UINT kNoBrowserText = 58821;
constexpr UINT kLongNameText = 58823;
constexpr UINT kLongReadingText = 58824;
// The kinds whose texts are never edited: CD tracks, card tracks, downloaded content and its copies.
constexpr int kReadOnlyKinds[] = {CTrackItem::kCdTrack, CTrackItem::kCardItem, CTrackItem::kDownloaded, 6};
constexpr size_t kDetailTipSize = 80;

bool IsReadOnlyKind(int kind)
{
    for (int k : kReadOnlyKinds)
        if (k == kind)
            return true;
    return false;
}

CString DetailString(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

int DefaultLinkOpener(const std::string& program, const std::string& link)
{
    const HINSTANCE result = program.empty()
                                 ? ShellExecuteA(nullptr, "open", link.c_str(), nullptr, nullptr, SW_SHOWNORMAL)
                                 : ShellExecuteA(nullptr, "open", program.c_str(), link.c_str(), nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success by a value above 32. Folding all of those into 33 keeps a
    // pointer-sized result from being cut to an int that looks like an error, while a code such as
    // 2 passes through for OnLink to compare.
    const auto code = reinterpret_cast<intptr_t>(result);
    return code > 32 ? 33 : static_cast<int>(code);
}

}  // namespace

// The tooltip range spans every id because a tool registered by its window sends the handle as its
// id, not a small control number; OnToolTipText sorts out which tool is asking.
BEGIN_MESSAGE_MAP(CDetailDlg, CSkinnedDialog)
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SETCURSOR()
ON_WM_CTLCOLOR()
ON_BN_CLICKED(CDetailDlg::kEdit, OnEditButton)
ON_STN_CLICKED(CDetailDlg::kLink, OnLink)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFFu, OnToolTipText)
END_MESSAGE_MAP()

CDetailDlg::CDetailDlg(CWnd* parent, ITitle*, ITrack* track)
    : CSkinnedDialog(kTemplateId, parent, frames::kDetail), item_(track)
{
    detail_dialog::RegisterDetailTemplate();
    hand_ = ::LoadCursorA(AfxGetInstanceHandle(), "HAND_CURSOR");
    // This is the argument kept for the SetReadOnly call in OnInitDialog: 1 offers the edit
    // button, 0 does not. For a read-only kind the 0 does not start editing, since SetReadOnly
    // raises it to 1 for the edits.
    editable_ = IsReadOnlyKind(item_.GetKind()) ? 0 : 1;
}

// The hand cursor is a shared pointer shape of the layer: nothing to give back.
CDetailDlg::~CDetailDlg() = default;

CDetailDlg::LinkOpener& CDetailDlg::Opener()
{
    static LinkOpener opener = DefaultLinkOpener;
    return opener;
}

void CDetailDlg::DoDataExchange(CDataExchange* dx)
{
    CSkinnedDialog::DoDataExchange(dx);
    DDX_Control(dx, kTitle, titleEdit_);
    DDX_Control(dx, kArtist, artistEdit_);
    DDX_Control(dx, kTitleReading, titleReadingEdit_);
    DDX_Control(dx, kArtistReading, artistReadingEdit_);
    DDX_Control(dx, kEdit, editButton_);
    DDX_Control(dx, IDOK, okButton_);
    DDX_Control(dx, IDCANCEL, cancelButton_);
    DDX_Text(dx, kTitle, title_);
    DDX_Text(dx, kTitleReading, titleReading_);
    DDX_Text(dx, kArtist, artist_);
    DDX_Text(dx, kArtistReading, artistReading_);
    DDX_Text(dx, kTime, time_);
    DDX_Text(dx, kCodec, codec_);
    DDX_Text(dx, kFolder, folder_);
    DDX_Text(dx, kChannels, channels_);
    DDX_Text(dx, kSamplingRate, samplingRate_);
    DDX_Text(dx, kBitRate, bitRate_);
    DDX_Text(dx, kEmpty, empty_);
    DDX_Text(dx, kRecordCompany, recordCompany_);
    DDX_Text(dx, kLabelName, labelName_);
    DDX_Text(dx, kCopyright, copyright_);
}

void CDetailDlg::SetReadOnly(int readOnly)
{
    const bool window = m_hWnd != nullptr;
    // Returns with editing_ untouched, so it stays 0 and OnOK closes without saving.
    if (m_viewOnly) {
        if (window) {
            editButton_.EnableWindow(FALSE);
            for (CEdit* edit : {static_cast<CEdit*>(&titleEdit_), &titleReadingEdit_, static_cast<CEdit*>(&artistEdit_),
                                &artistReadingEdit_})
                edit->SetReadOnly(TRUE);
        }
        return;
    }
    // Stored before the kind is looked at, and the button follows this raw value. For a CD track,
    // 0 disables the button and the next step raises readOnly to 1, so the edits stay locked and
    // editing_ becomes 0.
    editable_ = readOnly;
    if (window)
        editButton_.EnableWindow(readOnly == 1 ? TRUE : FALSE);
    if (IsReadOnlyKind(item_.GetKind()))
        readOnly = 1;
    if (window) {
        for (CEdit* edit :
             {static_cast<CEdit*>(&titleEdit_), &titleReadingEdit_, static_cast<CEdit*>(&artistEdit_), &artistReadingEdit_})
            edit->SetReadOnly(readOnly ? TRUE : FALSE);
        editing_ = 1 - readOnly;
    }
}

void CDetailDlg::ReadTrack()
{
    const int kind = item_.GetKind();
    ITrack* track = item_.GetTrack();
    const std::string reference = track != nullptr ? zov::TextOf(track, &ITrack::GetAudioCel) : std::string();
    IEventManager* events = m_controller != nullptr ? m_controller->Model().EventManager() : nullptr;
    std::string path;
    if (!reference.empty())
        zov::ResolvePackUrlPath(path, reference, events);
    codec_ = detail_texts::CodecName(kind).c_str();
    // A CD track's folder is cut from the raw reference, that of other kinds with a file from the
    // resolved path; for the remaining kinds folder_ keeps its empty start value.
    if (kind == CTrackItem::kCdTrack)
        folder_ = detail_texts::FolderOf(reference, false).c_str();
    else if (detail_texts::HasFile(kind))
        folder_ = detail_texts::FolderOf(path, true).c_str();
    WIN32_FILE_ATTRIBUTE_DATA status{};
    SYSTEMTIME at{};
    FILETIME local{};
    if (!path.empty() && GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &status) &&
        FileTimeToLocalFileTime(&status.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &at)) {
        time_.Format("%04d/%02d/%02d/%02d:%02d", at.wYear, at.wMonth, at.wDay, at.wHour, at.wMinute);
    } else {
        time_ = DetailString(kUnknownTimeText);
    }
    // No placeholder ever shows in the edits: a text never stored is shown empty.
    title_ = item_.GetStoredName().empty() ? "" : item_.GetDisplayTitle().c_str();
    titleReading_ = item_.GetListTitle().c_str();
    artist_ = item_.GetStoredArtist().empty() ? "" : item_.GetDisplayArtist().c_str();
    artistReading_ = item_.GetArtistReading().c_str();
    int rate = 0, kbps = 0, channels = 0;
    // All three are zeroed on failure, and zero makes each of the format texts below empty.
    if (!item_.GetAudioFormat(0, &rate, &kbps, &channels))
        rate = kbps = channels = 0;
    samplingRate_ = detail_texts::SamplingRateText(rate).c_str();
    bitRate_ = detail_texts::BitRateText(kbps).c_str();
    channels_ = channels == 1 ? DetailString(kStereoText) : channels == 2 ? DetailString(kJointStereoText) : CString();
    labelName_ = item_.GetMetadataText("LABELNAME").c_str();
    recordCompany_ = item_.GetMetadataText("RECORD_COMPANY").c_str();
    copyright_ = item_.GetUserDataText("COPYRIGHT").c_str();
    link_ = item_.GetSecondLinkUrl();
}

BOOL CDetailDlg::OnInitDialog()
{
    // Set before the window is filled and cleared in OnDestroy, so the controller's mark ends with
    // the window.
    if (m_controller != nullptr)
        m_controller->SetDetailDialogOpen(1);
    CSkinnedDialog::OnInitDialog();
    FitToSkin();
    const struct {
        CSkinButton* button;
        const char* stem;
    } buttons[] = {{&editButton_, "BTN_10HENSYUU"}, {&okButton_, "BTN_10OK"}, {&cancelButton_, "BTN_10CANCEL"}};
    for (const auto& b : buttons) {
        const std::string stem = b.stem;
        b.button->LoadBitmaps((stem + "_U").c_str(), (stem + "_D").c_str(), (stem + "_F").c_str(), (stem + "_X").c_str());
        b.button->SizeToContent();
    }
    // The members must be filled before UpdateData moves them to the controls. SetReadOnly is then
    // called with its own stored value, because a call made before the window existed could not
    // touch the button or the edits.
    ReadTrack();
    UpdateData(FALSE);
    SetReadOnly(editable_);
    titleEdit_.m_readingBox = &titleReadingEdit_;
    artistEdit_.m_readingBox = &artistReadingEdit_;
    toolTip_.Create(this);
    toolTip_.AddTool(GetDlgItem(kLink));
    toolTip_.Activate(TRUE);
    GotoDlgCtrl(&titleEdit_);
    return FALSE;
}

void CDetailDlg::OnDestroy()
{
    Default();
    if (m_controller != nullptr)
        m_controller->SetDetailDialogOpen(0);
}

void CDetailDlg::OnEditButton()
{
    // This also disables the button just clicked, so the focus has to move on; a disabled window
    // receives no key presses.
    SetReadOnly(0);
    titleEdit_.SetFocus();
}

// Leaves the dialog open with the whole refused text selected, so typing replaces it. The caller
// must return right afterwards.
void CDetailDlg::Refuse(UINT text, CEdit& edit)
{
    ShowMessageById(m_hWnd, text, kInputErrorCaption, MB_OK);
    edit.SetFocus();
    edit.SetSel(0, -1);
}

void CDetailDlg::OnOK()
{
    // While viewing, OK acts as cancel: nothing was changed, so the caller must not see IDOK.
    if (!editing_) {
        EndDialog(IDCANCEL);
        return;
    }
    UpdateData(TRUE);
    // Both readings are checked for double-byte text before any length is measured, and only the
    // first failure is reported. Nothing reaches item_ until all checks have passed.
    if (!IsSingleByteText(titleReading_)) {
        Refuse(kWideReadingText, titleReadingEdit_);
        return;
    }
    if (!IsSingleByteText(artistReading_)) {
        Refuse(kWideReadingText, artistReadingEdit_);
        return;
    }
    const struct {
        const CString& text;
        CEdit& edit;
        int limit;
        UINT refusal;
    } lengths[] = {
        {title_, titleEdit_, kMaxNameCharacters, kLongNameText},
        {artist_, artistEdit_, kMaxNameCharacters, kLongNameText},
        {titleReading_, titleReadingEdit_, kMaxReadingCharacters, kLongReadingText},
        {artistReading_, artistReadingEdit_, kMaxReadingCharacters, kLongReadingText},
    };
    for (const auto& check : lengths) {
        // The limit itself is allowed: a title measured as 30 passes, 31 is refused.
        if (GetMbcsLength(check.text) > check.limit) {
            Refuse(check.refusal, check.edit);
            return;
        }
    }
    item_.SetEditedTitle(static_cast<const char*>(title_), true);
    item_.SetEditedArtist(static_cast<const char*>(artist_), true);
    item_.SetEditedTitleReading(static_cast<const char*>(titleReading_));
    item_.SetEditedArtistReading(static_cast<const char*>(artistReading_));
    if (m_controller == nullptr || m_controller->SaveTrackInfo(item_) == 0)
        ShowMessageById(m_hWnd, kSaveFailedText, kProgramCaption, MB_OK);
    EndDialog(IDOK);
}

void CDetailDlg::OnLink()
{
    // The link comes with the content: only a web address is opened, never a file or a program.
    if (link_.empty() || !detail_texts::IsOpenableLink(link_))
        return;
    const CString fallback = DetailString(settings::defaults::kBrowsePathString);
    const std::string browser = settings::ReadText(settings::kBrowsePath, fallback);
    // A setting equal to the fallback string means no browser was chosen; the empty program then
    // selects the desktop's opener.
    const std::string program = browser != static_cast<const char*>(fallback) ? browser : std::string();
    if (Opener()(program, link_) == SE_ERR_FNF)
        ShowMessageById(m_hWnd, kNoBrowserText, kProgramCaption, MB_OK);
}

BOOL CDetailDlg::OnSetCursor(CWnd* window, UINT hit, UINT message)
{
    // A disabled dialog, for instance one under its own message box, leaves the pointer to the
    // base class, as does a track without a link.
    if (IsWindowEnabled() && !link_.empty() && hand_ != nullptr) {
        CWnd* link = GetDlgItem(kLink);
        POINT point{};
        ::GetCursorPos(&point);
        CRect r;
        if (link != nullptr) {
            link->GetWindowRect(&r);
            if (r.PtInRect(point)) {
                ::SetCursor(hand_);
                return TRUE;
            }
        }
    }
    return CSkinnedDialog::OnSetCursor(window, hit, message);
}

BOOL CDetailDlg::OnToolTipText(UINT, NMHDR* header, LRESULT* result)
{
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
    *result = 0;
    // idFrom is a window handle only when TTF_IDISHWND is set, so the flag is tested before the
    // cast value is used. FALSE lets the notification go on to other handlers.
    if (!(info->uFlags & TTF_IDISHWND) || ::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom)) != kLink ||
        link_.empty())
        return FALSE;
    // strncpy adds no zero when the link fills the space, hence the explicit one: a link of 100
    // bytes is shown as its first 79.
    std::strncpy(info->szText, link_.c_str(), kDetailTipSize - 1);
    info->szText[kDetailTipSize - 1] = '\0';
    return TRUE;
}

HBRUSH CDetailDlg::OnCtlColor(CDC* dc, CWnd* control, UINT kind)
{
    // Read-only edits ask for their colours as statics do, so the three label edits arrive here as
    // CTLCOLOR_STATIC. They are singled out by id and go to CDialog, past the skinned base.
    if (kind == CTLCOLOR_STATIC && control != nullptr && control->GetDlgCtrlID() != kRecordCompany &&
        control->GetDlgCtrlID() != kLabelName && control->GetDlgCtrlID() != kCopyright)
        return CSkinnedDialog::OnCtlColor(dc, control, kind);
    return CDialog::OnCtlColor(dc, control, kind);
}

BOOL CDetailDlg::PreTranslateMessage(MSG* msg)
{
    // The tooltip learns of mouse messages through this relay, so it comes before the early
    // returns.
    if (toolTip_.m_hWnd != nullptr)
        toolTip_.RelayEvent(msg);
    // The low four bits of wParam belong to the system and are masked off. Alt+F4 becomes a posted
    // WM_CLOSE, which ends the dialog through OnClose.
    if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_CLOSE && (::GetKeyState(VK_F4) & 0x8000) &&
        (::GetKeyState(VK_MENU) & 0x8000)) {
        PostMessage(WM_CLOSE, 0, 0);
        return TRUE;
    }
    // Swallowed before the dialog manager sees them, so Enter does not trigger OK and Escape does
    // not cancel.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return TRUE;
    return CSkinnedDialog::PreTranslateMessage(msg);
}

int RunTrackDetail(CWnd* owner, CLibraryController* controller, ITrack* track, bool viewOnly, bool startEditing)
{
    ITitle* playlist = controller != nullptr ? controller->Model().GetCurrentPlaylist() : nullptr;
    CDetailDlg dialog(owner, playlist, track);
    dialog.m_controller = controller;
    // viewOnly wins over startEditing. SetReadOnly has no window yet and only stores 0, which
    // OnInitDialog applies later.
    if (viewOnly)
        dialog.m_viewOnly = 1;
    else if (startEditing)
        dialog.SetReadOnly(0);
    return static_cast<int>(dialog.DoModal());
}
