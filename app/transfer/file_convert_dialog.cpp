// The file conversion dialog's start, its playlist combo, bit-rate list and close, its tear-down, and
// the message box of an import that cannot start.
#include "app/transfer/file_convert_dialog.h"

#include <algorithm>

#include "app/cd/import_check/import_messages.h"
#include "app/controller/library_controller.h"
#include "app/model/playlist_item.h"
#include "app/shell/app_strings.h"
#include "app/shell/profile_settings.h"
#include "app/shell/text_utilities.h"
#include "app/transfer/transfer_ids.h"
#include "app/transfer/transfer_progress_dialog.h"
#include "app/transfer/transfer_templates.h"
#include "platform/controls/common_controls.h"
#include "platform/files/files.h"
#include "platform/kernel/threads.h"
#include "platform/resources/resources.h"
#include "platform/shell/known_folders.h"

namespace {

// Sets up the file conversion dialog, keeps its destination playlist and bit-rate choice current,
// and undoes its registrations when the window goes. OnInitDialog attaches the controls, then
// fills the lists, settings and default name that the handlers and a later run read. Choosing a
// playlist reloads its tracks, while typing a different name drops the selection and leaves an
// empty destination. rememberedName_ links these two paths: it holds the last name the dialog
// accepted, so leaving the combo can tell a typed name from an unchanged one.
constexpr char kConvertTextFace[] = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";  // "ＭＳ ゴシック"
// Nine blanks stand where ShowSpace's "%9llu" puts its digits, so the unit keeps its place when
// the first figures arrive.
constexpr char kNoSpaceYet[] = "         KB";
// The index in this table is the choice BitRateOf translates: entry 0 means 128000, 1 means 96000
// and 2 means 64000. Reordering the texts requires the same change there.
constexpr UINT kBitRateTexts[] = {58771, 58772, 58773};

struct ConvertColumn {
    UINT header;
    int width;
    int format;
};
// Header 0 gives a column without a heading. The widths only serve for inserting the columns, as
// OnInitDialog then sets each one from the list's client width.
constexpr ConvertColumn kFileColumns[] = {
    {0, 30, LVCFMT_LEFT}, {58718, 60, LVCFMT_LEFT}, {58774, 114, LVCFMT_LEFT},
    {58775, 114, LVCFMT_LEFT}, {58776, 60, LVCFMT_RIGHT},
};

}  // namespace

// ID_TRANSFER_CANCEL also comes from this dialog itself: OnTransferStatus sends it to reach
// OnCancelImport for codes 142 and 144.
BEGIN_MESSAGE_MAP(CFileConvertDlg, CTransferDlg)
ON_BN_CLICKED(CFileConvertDlg::kBrowse, OnBrowse)
ON_BN_CLICKED(CFileConvertDlg::kSelectAll, OnSelectAll)
ON_BN_CLICKED(CFileConvertDlg::kClearAll, OnClearAll)
ON_BN_CLICKED(CFileConvertDlg::kMpeg1And2, OnMpeg1And2)
ON_BN_CLICKED(CFileConvertDlg::kMpeg1Only, OnMpeg1Only)
ON_BN_CLICKED(CFileConvertDlg::kExecute, OnExecute)
ON_BN_CLICKED(CFileConvertDlg::kClose, OnCloseButton)
ON_COMMAND(ID_TRANSFER_FINISHED, OnRunFinished)
ON_COMMAND(ID_TRANSFER_ROW_DONE, OnRowStateNext)
ON_COMMAND(ID_TRANSFER_NEXT_ITEM, OnFileDone)
ON_COMMAND(ID_TRANSFER_CANCEL, OnCancelImport)
ON_CBN_SELCHANGE(CFileConvertDlg::kPlaylistCombo, OnPlaylistChanged)
ON_CBN_KILLFOCUS(CFileConvertDlg::kPlaylistCombo, OnPlaylistKillFocus)
ON_CBN_SELCHANGE(CFileConvertDlg::kBitRateList, OnBitRateChanged)
ON_MESSAGE(UM_CONVERT_ROW_CHECKED, OnRowChecked)
ON_MESSAGE(UM_NOTICE_DONT_SHOW, OnNoticeDontShow)
ON_MESSAGE(UM_TRANSFER_STATUS, OnTransferStatus)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFileConvertDlg::CFileConvertDlg(CWnd* parent)
    : CTransferDlg(transfer::kFileConvertTemplate, parent, frames::kFileConvert)
{
    mode_ = kConvertMode;
    filesBitmap_.LoadBitmap("IMAGE_MP3WAV");
    hddBitmap_.LoadBitmap("IMAGE_HDD");
    transfer::RegisterTransferTemplates();
}

CFileConvertDlg::~CFileConvertDlg()
{
    // A run that ends the dialog from StartCurrentFile or OnTransferStatus leaves progress_ set,
    // so it is released here, before the window that was given to it as parent is destroyed.
    if (progress_ != nullptr)
        ReleaseProgress();
    if (m_hWnd)
        DestroyWindow();
}

void CFileConvertDlg::DoDataExchange(CDataExchange* dx)
{
    CTransferDlg::DoDataExchange(dx);
    DDX_Control(dx, kBrowse, browse_);
    DDX_Control(dx, kSelectAll, selectAll_);
    DDX_Control(dx, kClearAll, clearAll_);
    DDX_Control(dx, kExecute, execute_);
    DDX_Control(dx, kClose, close_);
    DDX_Control(dx, kFolderText, folderText_);
    DDX_Control(dx, kUsedSpace, usedText_);
    DDX_Control(dx, kFreeSpace, freeText_);
    DDX_Control(dx, kFilesPicture, filesPicture_);
    DDX_Control(dx, kHddPicture, hddPicture_);
    DDX_Control(dx, kMpeg1And2, mpeg1And2_);
    DDX_Control(dx, kMpeg1Only, mpeg1Only_);
    DDX_Control(dx, kFileList, fileList_);
    DDX_Control(dx, kPlaylistList, playlistList_);
    DDX_Control(dx, kPlaylistCombo, playlistCombo_);
    DDX_Control(dx, kReadingEdit, readingEdit_);
    DDX_Control(dx, kBitRateList, bitRateList_);
}

void CFileConvertDlg::End(int result)
{
    endResult_ = result;
    EndDialog(result);
}

// Every choice other than 0 and 2 falls through to 96000, which makes the initial choice 1 the
// default as well.
int CFileConvertDlg::BitRateOf(int choice)
{
    if (choice == 0)
        return 128000;
    if (choice == 2)
        return 64000;
    return 96000;
}

std::string CFileConvertDlg::ShownText(int id) const
{
    auto it = shownTexts_.find(id);
    return it == shownTexts_.end() ? std::string() : it->second;
}

// The text is also stored under the control's id, since ShownText answers from this map and not
// from the control. Text set on the control directly would not be seen there.
void CFileConvertDlg::SetShownText(CScrollText& text, const CString& value)
{
    shownTexts_[text.GetDlgCtrlID()] = value.Std();
    text.SetText(value, kConvertTextFace, RGB(0, 0, 0), 0);
}

void CFileConvertDlg::ShowFolder()
{
    SetShownText(folderText_, folder_);
}

void CFileConvertDlg::ShowSpace()
{
    uint64_t free = 0, used = 0;
    // When the space cannot be read, the texts shown before stay. mediaPath_ must be set before
    // this call, as OnInitDialog does.
    if (!GetDiskSpace(mediaPath_, &free, &used))
        return;
    CString text;
    // Padding to nine places keeps the figures right-aligned: 1234 becomes five blanks, "1234" and
    // "KB". A longer number widens the text and is not cut.
    text.Format("%9llu" "KB", static_cast<unsigned long long>(used));
    SetShownText(usedText_, text);
    text.Format("%9llu" "KB", static_cast<unsigned long long>(free));
    SetShownText(freeText_, text);
}

BOOL CFileConvertDlg::OnInitDialog()
{
    CWaitCursor wait;
    folderText_.m_background.LoadBitmap("STC_08REFERENCEFOLDER");
    usedText_.m_background.LoadBitmap("STC_08PCUSE");
    freeText_.m_background.LoadBitmap("STC_08PCEMPTY");
    CTransferDlg::OnInitDialog();
    FitToSkin();
    struct {
        CSkinButton& button;
        const char* stem;
    } buttons[] = {{browse_, "BTN_08SANSYOU"}, {selectAll_, "BTN_08SENTAKU"}, {clearAll_, "BTN_08KAIJYO"},
                   {execute_, "BTN_08JIKKOU"}, {close_, "BTN_08TOJIRU"}};
    // Each stem names four bitmaps, for example BTN_08JIKKOU_U, _D, _F and _X. They are loaded
    // before SizeToContent, which takes the button's size from them.
    for (auto& b : buttons) {
        const std::string stem = b.stem;
        b.button.LoadBitmaps((stem + "_U").c_str(), (stem + "_D").c_str(), (stem + "_F").c_str(), (stem + "_X").c_str());
        b.button.SizeToContent();
    }
    filesPicture_.SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(filesBitmap_.GetSafeHandle()));
    hddPicture_.SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hddBitmap_.GetSafeHandle()));
    SetShownText(usedText_, kNoSpaceYet);
    SetShownText(freeText_, kNoSpaceYet);

    mediaPath_ = settings::ReadText(settings::kMediaPath).c_str();

    // The reading of a new playlist's name is captured from the combo's edit field.
    readingCapture_.m_watched = ::GetWindow(playlistCombo_.m_hWnd, GW_CHILD);
    readingCapture_.m_readingBox = &readingEdit_;
    auto& watched = WatchedLimitEdits();
    // The search keeps this dialog's capture from being entered twice; OnDestroy takes it out
    // again.
    if (std::find(watched.begin(), watched.end(), &readingCapture_) == watched.end())
        watched.push_back(&readingCapture_);
    // The hook is held in a global and installed only when none is there. It is limited to this
    // thread, so it needs no module handle.
    if (g_nameLimitHook == nullptr)
        g_nameLimitHook = SetWindowsHookExA(WH_GETMESSAGE, NameLimitHookProc, nullptr, GetCurrentThreadId());

    for (int i = 0; i < 5; ++i) {
        const ConvertColumn& c = kFileColumns[i];
        fileList_.InsertColumn(i, c.header ? LoadAppString(c.header).c_str() : "", c.format, c.width);
    }
    CRect client;
    fileList_.GetClientRect(&client);
    const int w = client.Width();
    // Whole-number shares of the client width, with the last column taking the rest so that
    // rounding leaves no gap. A width of 420 gives 31, 42, 200 and 63, and 84 for the last.
    const int widths[] = {3 * w / 40, 3 * w / 30, 10 * w / 21, 3 * w / 20};
    for (int i = 0; i < 4; ++i)
        fileList_.SetColumnWidth(i, widths[i]);
    fileList_.SetColumnWidth(4, w - widths[0] - widths[1] - widths[2] - widths[3]);
    fileList_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    playlistList_.GetClientRect(&client);
    playlistList_.InsertColumn(0, LoadAppString(58718).c_str(), LVCFMT_LEFT, client.Width() / 5);
    playlistList_.InsertColumn(1, LoadAppString(58719).c_str(), LVCFMT_LEFT, client.Width() - client.Width() / 5);
    playlistList_.SetExtendedStyle(LVS_EX_FULLROWSELECT);

    RefillCombo();
    MakeDefaultPlaylistName(&playlistCombo_, &readingEdit_);

    ShowSpace();
    mpeg1And2_.SetCheck(BST_CHECKED);
    mpeg1Only_.SetCheck(BST_UNCHECKED);
    mp3Kind_ = kMp3Mpeg1And2;

    folder_ = settings::ReadText(settings::kFileImportPath).c_str();
    if (folder_.IsEmpty())
        folder_ = kDefaultFolder;
    // A folder that is not there (a new user's machine has no "C:\Tavo_Data") gives way to the user's music.
    const DWORD attributes = GetFileAttributesA(folder_);
    char music[MAX_PATH] = {};
    // A plain file under that name counts as a missing folder too. If the music folder cannot be
    // found either, folder_ keeps its path.
    if ((attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) &&
        SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_MYMUSIC, nullptr, 0, music)))
        folder_ = music;
    ShowFolder();
    ScanFolder();

    // The choice travels as item data, so OnBitRateChanged does not depend on an entry's position
    // in the list.
    for (int i = 0; i < 3; ++i) {
        const int entry = bitRateList_.AddString(LoadAppString(kBitRateTexts[i]).c_str());
        bitRateList_.SetItemData(entry, static_cast<DWORD_PTR>(i));
    }
    // Selecting by code sends no CBN_SELCHANGE, so bitRateChoice_ has to be set by hand.
    bitRateList_.SetCurSel(1);
    bitRateChoice_ = 1;

    InitButtons();
    // Without this, leaving the combo untouched would make OnPlaylistKillFocus take the default
    // name for a typed one.
    playlistCombo_.GetWindowText(rememberedName_);
    PostMessage(WM_SETFOCUS);
    return TRUE;
}

BOOL CFileConvertDlg::PreTranslateMessage(MSG* msg)
{
    OnSelectButtonSpace(msg, selectAll_, clearAll_, kSelectAll, kClearAll);
    return CTransferDlg::PreTranslateMessage(msg);
}

// Null stands for no entry, an entry out of range and one whose data cannot be read. CB_ERR is -1,
// so a combo without a selection can be passed straight in.
CPlaylistItem* CFileConvertDlg::ComboItem(int entry) const
{
    if (entry < 0 || entry >= playlistCombo_.GetCount())
        return nullptr;
    void* data = playlistCombo_.GetItemDataPtr(entry);
    return data == reinterpret_cast<void*>(-1) ? nullptr : static_cast<CPlaylistItem*>(data);
}

CTrackItem* CFileConvertDlg::PlaylistRow(int row) const
{
    return TrackAt(playlistList_, row);
}

void CFileConvertDlg::AddComboItem(int, int index, ITitle* title)
{
    playlistCombo_.InsertPlaylist(index, title);
}

// Tracks enter as done rows. KeepFinishedFiles deletes the rows after the last done one, so those
// the playlist already held survive a cancel.
void CFileConvertDlg::AddRow(int, int row, ITrack* track)
{
    playlistList_.AddTrack(row, track, kRowDone);
}

// Replaces the row with the given track, marked done, so the row count stays the same. A row out
// of range is ignored.
void CFileConvertDlg::RemoveRow(int row, ITrack* track)
{
    if (row < 0 || row >= playlistList_.GetItemCount())
        return;
    playlistList_.DeleteItem(row);
    playlistList_.AddTrack(row, track, kRowDone);
}

void CFileConvertDlg::RefillCombo()
{
    playlistCombo_.DeleteAllItems();
    if (controller_)
        controller_->FillPlaylistLists(6);
}

void CFileConvertDlg::OnPlaylistChanged()
{
    const int entry = playlistCombo_.GetCurSel();
    if (entry == CB_ERR) {
        // With nothing selected, the last accepted name is put back and the track list is left
        // alone.
        playlistCombo_.SetWindowText(rememberedName_);
        return;
    }
    // The name is read from the entry because the edit field does not show the new selection yet
    // when this notification arrives.
    playlistCombo_.GetLBText(entry, rememberedName_);
    chosenPlaylist_ = ComboItem(entry);
    destinationSelection_ = entry;
    playlistList_.DeleteAllItems();
    if (chosenPlaylist_ != nullptr) {
        if (controller_)
            controller_->FillTrackList(chosenPlaylist_->GetPlaylist(), 6);
        readingEdit_.SetWindowText(chosenPlaylist_->GetReading().c_str());
    }
    UpdateButtons(playlistList_.GetItemCount() + fileList_.GetItemCount());
}

void CFileConvertDlg::OnPlaylistKillFocus()
{
    CString text;
    playlistCombo_.GetWindowText(text);
    if (text == rememberedName_)
        return;
    // A typed name means a new playlist: with no rows and no selection, FinishPlaylist creates one
    // instead of adding to an existing one.
    playlistList_.DeleteAllItems();
    playlistCombo_.SetCurSel(-1);
    destinationSelection_ = -1;
    // Clearing the selection also empties the edit field, so the typed text is written back.
    playlistCombo_.SetWindowText(text);
    UpdateButtons(playlistList_.GetItemCount() + fileList_.GetItemCount());
}

void CFileConvertDlg::OnBitRateChanged()
{
    const int entry = bitRateList_.GetCurSel();
    if (entry != CB_ERR)
        bitRateChoice_ = static_cast<int>(bitRateList_.GetItemData(entry));
}

void CFileConvertDlg::OnCloseButton()
{
    for (int row = 0; row < fileList_.GetItemCount(); ++row)
        if (fileList_.GetCheck(row)) {
            // One checked file is enough to ask, and the question comes once however many are
            // checked. Answering no keeps the dialog open.
            if (MessageBoxById(50016, 58012, MB_YESNO) == IDNO)
                return;
            break;
        }
    End(IDOK);
}

void CFileConvertDlg::ShowImportResult(const std::string& path, int code, int withHint)
{
    // The box belongs to the run's progress window; between runs nothing is shown.
    if (progress_ == nullptr || progress_->m_hWnd == nullptr)
        return;
    const cd_import::ImportResultMessage message = cd_import::MakeImportResultMessage(path, code, withHint != 0);
    CString text;
    text.Format(static_cast<UINT>(message.textId), message.path.c_str());
    // The hint is added after formatting, so a percent sign in it is not read as a placeholder.
    if (message.hintTextId != 0)
        text += LoadAppString(static_cast<UINT>(message.hintTextId)).c_str();
    ::MessageBoxA(progress_->m_hWnd, text, LoadAppString(static_cast<UINT>(message.captionId)).c_str(), MB_OK);
}

void CFileConvertDlg::OnDestroy()
{
    settings::WriteText(settings::kFileImportPath, folder_);
    auto& watched = WatchedLimitEdits();
    // The list holds a pointer to a member of this dialog, which must be gone before the object
    // is.
    watched.erase(std::remove(watched.begin(), watched.end(), &readingCapture_), watched.end());
    if (g_nameLimitHook != nullptr) {
        UnhookWindowsHookEx(g_nameLimitHook);
        // OnInitDialog installs the hook only when this is null, so the reset lets the next dialog
        // set it up again.
        g_nameLimitHook = nullptr;
    }
    CTransferDlg::OnDestroy();
}
