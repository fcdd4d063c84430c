/*
 * Runs the modal window that records CD tracks into a playlist on the PC: it sets up the controls,
 * follows what the user chooses there and checks the names before a run. RunRecordDialog hands
 * over the controller first, because OnInitDialog and LoadDisc ask it for drives, playlists, disc
 * texts and card state. The controller's answers come back through AddComboItem and AddTrackRow,
 * which put them into the combos and lists. Three pieces of state tie the handlers together: the
 * checked count with its expected bytes, the accepted playlist entry (-1 for a typed name), and
 * the last accepted name.
 */
#include "app/cd/dialogs/record_dialog.h"

#include <algorithm>

#include "app/controller/controller_messages.h"
#include "app/controller/library_controller.h"
#include "app/model/playlist_item.h"
#include "app/resources/skin_layouts.h"
#include "app/shell/app_strings.h"
#include "app/shell/profile_settings.h"
#include "app/shell/text_utilities.h"
#include "app/transfer/transfer_ids.h"
#include "app/transfer/transfer_progress_dialog.h"
#include "app/transfer/transfer_templates.h"
#include "platform/controls/common_controls.h"
#include "platform/kernel/threads.h"
#include "platform/resources/resources.h"

#include <cstring>

namespace skins = app::resources::skins;

namespace {

constexpr UINT kRecordNameCaption = 58001;
constexpr UINT kRecordCloseText = 50016;
constexpr UINT kRecordCloseCaption = 58012;
constexpr UINT kRecordCddbText = 58927;
constexpr UINT kRecordCddbCaption = 58762;
// NMTTDISPINFOA has room for 80 characters in szText, so a tip shows at most 79 and its
// terminator.
constexpr int kRecordTipTextSize = 80;
// "ＭＳ ゴシック": the figures' face.
constexpr const char* kRecordFigureFace = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

// Pairs a button with the string resource of its tip; OnToolTipText searches the table by control
// id.
struct RecordTip {
    int id;
    UINT text;
};
constexpr RecordTip kRecordTips[] = {{CRecordDlg::kCddbButton, 58916}, {CRecordDlg::kSelectAll, 58917},
                                     {CRecordDlg::kClearAll, 58918},   {CRecordDlg::kSwitchView, 58919},
                                     {CRecordDlg::kExecute, 58920},    {CRecordDlg::kClose, 58921}};

// Clicks and keys made while a drive was read are dropped, as the wait cursor said.
void DropInputDuringDriveChange()
{
    MSG msg;
    // A null window takes the messages of every window of this thread. They are removed without
    // being dispatched, so no handler sees them, and the loop ends when the range is empty.
    while (PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, 0x209, PM_REMOVE)) {
    }
    while (PeekMessageA(&msg, nullptr, WM_KEYFIRST, 0x108, PM_REMOVE)) {
    }
}

}  // namespace

// kExecute and ID_TRANSFER_FINISHED share OnExecute, so that handler is entered by the button and
// again by the end of a run. The tip notification covers the whole id range because its id is a
// window handle here, not a control id.
BEGIN_MESSAGE_MAP(CRecordDlg, CTransferDlg)
ON_BN_CLICKED(CRecordDlg::kSelectAll, OnSelectAll)
ON_BN_CLICKED(CRecordDlg::kClearAll, OnClearAll)
ON_BN_CLICKED(CRecordDlg::kSwitchView, OnSwitchView)
ON_BN_CLICKED(CRecordDlg::kSendToCard, OnSendToCardClicked)
ON_BN_CLICKED(CRecordDlg::kCddbButton, OnCddbButton)
ON_BN_CLICKED(CRecordDlg::kClose, OnClose)
ON_BN_CLICKED(CRecordDlg::kExecute, OnExecute)
ON_CBN_SELCHANGE(CRecordDlg::kDriveCombo, OnDriveSelected)
ON_CBN_SELCHANGE(CRecordDlg::kPlaylistCombo, OnPlaylistSelected)
ON_CBN_EDITCHANGE(CRecordDlg::kPlaylistCombo, OnPlaylistNameEdited)
ON_CBN_SELCHANGE(CRecordDlg::kBitRateCombo, OnBitRateSelected)
ON_EN_KILLFOCUS(CRecordDlg::kArtistEdit, OnAlbumArtistDone)
ON_EN_KILLFOCUS(CRecordDlg::kArtistReadingEdit, OnAlbumArtistReadingDone)
ON_COMMAND(ID_TRANSFER_ROW_DONE, OnRowStep)
ON_COMMAND(ID_TRANSFER_NEXT_ITEM, OnTrackRecorded)
ON_COMMAND(ID_TRANSFER_FINISHED, OnExecute)
ON_COMMAND(ID_TRANSFER_CANCEL, OnCancelRun)
ON_COMMAND(ID_CARD_SEND_NEXT_ITEM, OnTrackSent)
ON_COMMAND(ID_CARD_SEND_FINISHED, OnSendToCard)
ON_COMMAND(ID_CARD_SEND_CANCEL, OnStopSending)
ON_COMMAND(ID_CD_REMOVED, OnCdRemoved)
ON_COMMAND(ID_CARD_REMOVED, OnCardRemoved)
ON_MESSAGE(UM_RECORD_ROW_CHECKED, OnRowChecked)
ON_MESSAGE(UM_TRANSFER_STATUS, OnTransferStatus)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFFu, OnToolTipText)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CRecordDlg::CRecordDlg(CWnd* parent) : CTransferDlg(kTemplate, parent, frames::kRecord)
{
    mode_ = kRecordMode;
    sourceBitmap_.LoadBitmap("IMAGE_CD");
    destinationBitmap_.LoadBitmap("IMAGE_HDD");
    // The window is built from kTemplate, so the templates are registered here, ahead of any
    // DoModal.
    record::RegisterRecordTemplate();
    transfer::RegisterTransferTemplates();
}

CRecordDlg::~CRecordDlg()
{
    if (progress_ != nullptr)
        ReleaseProgress();
    // Destroying the window here, not in a base destructor, lets OnDestroy still run as this class
    // with its members alive.
    if (m_hWnd)
        DestroyWindow();
}

void CRecordDlg::DoDataExchange(CDataExchange* dx)
{
    // Ties each member to its control. Until this has run, the members have no window and calls on
    // them reach nothing.
    CTransferDlg::DoDataExchange(dx);
    DDX_Control(dx, kCdList, cdList_);
    DDX_Control(dx, kPlaylistList, playlistList_);
    DDX_Control(dx, kDriveCombo, driveCombo_);
    DDX_Control(dx, kPlaylistCombo, playlistCombo_);
    DDX_Control(dx, kBitRateCombo, bitRateCombo_);
    DDX_Control(dx, kReadingEdit, readingEdit_);
    DDX_Control(dx, kArtistEdit, artistEdit_);
    DDX_Control(dx, kArtistReadingEdit, artistReadingEdit_);
    DDX_Control(dx, kSendToCard, sendToCardBox_);
    DDX_Control(dx, kSelectAll, selectAll_);
    DDX_Control(dx, kClearAll, clearAll_);
    DDX_Control(dx, kSwitchView, switchView_);
    DDX_Control(dx, kCddbButton, cddb_);
    DDX_Control(dx, kExecute, execute_);
    DDX_Control(dx, kClose, close_);
    DDX_Control(dx, kSourceIcon, sourceIcon_);
    DDX_Control(dx, kDestinationIcon, destinationIcon_);
    DDX_Control(dx, kPcUsed, pcUsed_);
    DDX_Control(dx, kPcFree, pcFree_);
    DDX_Control(dx, kCardUsed, cardUsedFigure_);
    DDX_Control(dx, kCardFree, cardFreeFigure_);
}

// Ends the modal loop and makes EndResult() answer something other than -1. EndDialog only marks
// the loop to stop, so the calling handler still returns into a living object.
void CRecordDlg::End(int result)
{
    endResult_ = result;
    // The progress window may be the caller: it goes with this dialog, the controller forgets it now.
    if (progress_ != nullptr && controller_)
        controller_->SetProgressDialog(nullptr);
    EndDialog(result);
}

// Called back while the controller fills a combo: a nonzero first argument means the drive combo,
// zero the playlist combo.
void CRecordDlg::AddComboItem(int drives, int index, ITitle* title)
{
    (drives ? driveCombo_ : playlistCombo_).InsertPlaylist(index, title);
}

// The disc texts matter for CD rows only. Rows of the destination playlist go in as kRowDone,
// since those tracks are already in it.
void CRecordDlg::AddTrackRow(int cdList, int row, ITrack* track, const CDDBTrackText* texts)
{
    if (cdList)
        cdList_.InsertCdRow(row, track, texts);
    else
        playlistList_.AddTrack(row, track, kRowDone);
}

// Replaces a row rather than only removing it: the old one is deleted and the given track is put
// back at the same index, marked as done. An index outside the list is ignored.
void CRecordDlg::RemoveLibraryRow(int row, ITrack* track)
{
    if (row < 0 || row >= playlistList_.GetItemCount())
        return;
    playlistList_.DeleteItem(row);
    playlistList_.AddTrack(row, track, kRowDone);
}

// Gives the text last stored for the figure, or an empty string for an id that has none.
CString CRecordDlg::FigureText(int id) const
{
    const auto found = figures_.find(id);
    return found == figures_.end() ? CString() : found->second;
}

// The number is padded to nine places, so 1234 becomes five spaces and "1234KB" and lines up with
// the blank placeholder set at start-up. A copy is kept by control id for FigureText.
void CRecordDlg::SetFigure(CScrollText& figure, int64_t value, COLORREF colour)
{
    CString text;
    text.Format("%9lldKB", static_cast<long long>(value));
    figures_[figure.GetDlgCtrlID()] = text;
    figure.SetText(text, kRecordFigureFace, colour, 0);
}

// Takes the letter from the entry's text: in "CD Audio [D:]" the third character from the end is
// D. Returns 0 when nothing is selected or the text is too short, which LookUpDisc treats as no
// drive.
char CRecordDlg::ChosenDriveLetter() const
{
    const int entry = driveCombo_.GetCurSel();
    if (entry < 0)
        return 0;
    CString text;
    driveCombo_.GetLBText(entry, text);
    return text.GetLength() >= 3 ? text[text.GetLength() - 3] : 0;
}

// Gives the existing playlist chosen as destination, or null when the name was typed. The combo's
// selection counts only if it is also the one OnPlaylistSelected accepted.
CPlaylistItem* CRecordDlg::ChosenPlaylistItem() const
{
    const int entry = playlistCombo_.GetCurSel();
    if (entry < 0 || entry != destinationSelection_)
        return nullptr;
    void* data = playlistCombo_.GetItemDataPtr(entry);
    // GetItemDataPtr reports failure as -1, which must not be used as a pointer.
    return data == reinterpret_cast<void*>(-1) ? nullptr : static_cast<CPlaylistItem*>(data);
}

BOOL CRecordDlg::OnInitDialog()
{
    CWaitCursor wait;
    pcUsed_.m_background.LoadBitmap("STC_07PCUSE");
    pcFree_.m_background.LoadBitmap("STC_07PCEMPTY");
    cardUsedFigure_.m_background.LoadBitmap("STC_07SDUSE");
    cardFreeFigure_.m_background.LoadBitmap("STC_07SDEMPTY");
    // The base call brings in DoDataExchange. The backgrounds loaded above are plain bitmaps and
    // need no window, but everything that touches a control has to come after this line.
    CTransferDlg::OnInitDialog();
    FitToSkin();
    // A combo's place holds its field and its list; the combo keeps the field's height for itself when it
    // is made, so the template's place stands for it.
    for (const skins::Place& p : skins::kRecordControls)
        if (CWnd* control = GetDlgItem(p.id);
            control && p.id != kDriveCombo && p.id != kPlaylistCombo && p.id != kBitRateCombo)
            control->MoveWindow(p.x, p.y, p.width, p.height);
    // One table serves both the pictures and the tip registration below. A button added here also
    // needs a row in kRecordTips to get a tip text.
    struct {
        CSkinButton& button;
        const char* pictures[4];
    } buttons[] = {
        {selectAll_, {"BTN_07SENTAKU_U", "BTN_07SENTAKU_D", "BTN_07SENTAKU_F", "BTN_07SENTAKU_X"}},
        {clearAll_, {"BTN_07KAIJYO_U", "BTN_07KAIJYO_D", "BTN_07KAIJYO_F", "BTN_07KAIJYO_X"}},
        {switchView_, {"BTN_07HYOUJI_U", "BTN_07HYOUJI_D", "BTN_07HYOUJI_F", "BTN_07HYOUJI_X"}},
        {cddb_, {"BTN_07SOUSIN_N", "BTN_07SOUSIN_P", "BTN_07SOUSIN_F", "BTN_07SOUSIN_D"}},
        {execute_, {"BTN_07JIKKOU_U", "BTN_07JIKKOU_D", "BTN_07JIKKOU_F", "BTN_07JIKKOU_X"}},
        {close_, {"BTN_07TOJIRU_U", "BTN_07TOJIRU_D", "BTN_07TOJIRU_F", "BTN_07TOJIRU_X"}},
    };
    for (auto& b : buttons) {
        b.button.LoadBitmaps(b.pictures[0], b.pictures[1], b.pictures[2], b.pictures[3]);
        b.button.SizeToContent();
    }
    // The static control only borrows the bitmap handle, so the bitmap members must live as long
    // as the window shows them.
    sourceIcon_.SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(sourceBitmap_.GetSafeHandle()));
    destinationIcon_.SendMessage(STM_SETIMAGE, IMAGE_BITMAP,
                                 reinterpret_cast<LPARAM>(destinationBitmap_.GetSafeHandle()));
    // The tools are added without a text, so the tip control asks for it by TTN_NEEDTEXT, which
    // OnToolTipText answers.
    if (tips_.Create(this)) {
        for (auto& b : buttons)
            tips_.AddTool(&b.button);
        tips_.Activate(TRUE);
    }
    for (CScrollText* figure : {&pcUsed_, &pcFree_, &cardUsedFigure_, &cardFreeFigure_}) {
        figures_[figure->GetDlgCtrlID()] = "         KB";
        figure->SetText("         KB", kRecordFigureFace, RGB(0, 0, 0), 0);
    }

    cdList_.SetView(1);
    // Has to be known before LoadDisc, whose first step measures the space on this folder's disk.
    mediaFolder_ = settings::ReadText(settings::kMediaPath);

    // The reading of a new playlist's name is captured from the combo's edit field.
    readingCapture_.m_watched = ::GetWindow(playlistCombo_.m_hWnd, GW_CHILD);
    readingCapture_.m_readingBox = &readingEdit_;
    auto& watched = WatchedLimitEdits();
    // The list of watched edits is shared, so the capture is added only if it is not there yet.
    if (std::find(watched.begin(), watched.end(), &readingCapture_) == watched.end())
        watched.push_back(&readingCapture_);
    // The hook covers this thread only. Its handle is global, so one that is already set is kept;
    // OnDestroy removes it.
    if (g_nameLimitHook == nullptr)
        g_nameLimitHook = SetWindowsHookExA(WH_GETMESSAGE, NameLimitHookProc, nullptr, GetCurrentThreadId());

    // Worked out once, before LoadDisc, because SetCardFiguresEnabled reads it there. The card's
    // state is asked only after its folder is ready, and without a controller the card counts as
    // unusable.
    cardUsable_ = controller_ && controller_->PrepareCardFolder() == CLibraryController::kCardFolderReady &&
                  controller_->GetCardState(1) == CLibraryController::kCardOpenWritable;

    cdList_.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    // The widths given here are provisional; SetColumnWidths replaces them from the real client
    // width.
    cdList_.InsertColumn(0, LoadAppString(58712).c_str(), LVCFMT_LEFT, 30);
    cdList_.InsertColumn(1, LoadAppString(58724).c_str(), LVCFMT_LEFT, 60);
    cdList_.InsertColumn(2, LoadAppString(58719).c_str(), LVCFMT_LEFT, 114);
    cdList_.InsertColumn(3, LoadAppString(58725).c_str(), LVCFMT_RIGHT, 10);
    playlistList_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    playlistList_.InsertColumn(0, LoadAppString(58724).c_str(), LVCFMT_LEFT, 30);
    playlistList_.InsertColumn(1, LoadAppString(58719).c_str(), LVCFMT_LEFT, 200);
    SetColumnWidths();

    for (int choice = 0; choice < 3; ++choice) {
        const int entry = bitRateCombo_.AddString(LoadAppString(58771 + choice).c_str());
        // The choice travels as item data, so OnBitRateSelected does not depend on the entry's
        // position.
        bitRateCombo_.SetItemData(entry, static_cast<DWORD_PTR>(choice));
    }
    bitRateCombo_.SetCurSel(1);
    // Selecting by code sends no CBN_SELCHANGE, so the member has to be set by hand to match.
    bitRateChoice_ = 1;

    // Comes before LoadDisc, which redraws the card figures from the stored values without asking
    // the card again.
    ShowCardSpace();
    LoadDisc();
    PostMessage(WM_SETFOCUS);
    return TRUE;
}

// The last column takes what is left, so rounding leaves no gap. A client width of 405 gives the
// CD list 40, 60 and 202, and the last column 103.
void CRecordDlg::SetColumnWidths()
{
    CRect client;
    cdList_.GetClientRect(&client);
    int w = client.Width();
    const int cd[] = {w / 10, 3 * w / 20, 5 * w / 10};
    for (int i = 0; i < 3; ++i)
        cdList_.SetColumnWidth(i, cd[i]);
    cdList_.SetColumnWidth(3, w - cd[0] - cd[1] - cd[2]);
    playlistList_.GetClientRect(&client);
    w = client.Width();
    playlistList_.SetColumnWidth(0, w / 5);
    playlistList_.SetColumnWidth(1, w - w / 5);
}

BOOL CRecordDlg::PreTranslateMessage(MSG* msg)
{
    // Messages can pass through before the tip window exists. Once it does, it learns of mouse
    // moves only through this relay.
    if (tips_.m_hWnd)
        tips_.RelayEvent(msg);
    return CTransferDlg::PreTranslateMessage(msg);
}

BOOL CRecordDlg::OnToolTipText(UINT, NMHDR* header, LRESULT* result)
{
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
    *result = 0;
    // With this flag idFrom is a window handle, from which the control id is fetched below. Other
    // notifications are left to other handlers by returning FALSE.
    if (!(info->uFlags & TTF_IDISHWND))
        return FALSE;
    const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom));
    for (const RecordTip& tip : kRecordTips) {
        if (tip.id != id)
            continue;
        const std::string text = LoadAppString(tip.text);
        std::strncpy(info->szText, text.c_str(), kRecordTipTextSize - 1);
        // strncpy writes no terminator when the text fills the space, so the last place is set
        // explicitly.
        info->szText[kRecordTipTextSize - 1] = '\0';
        return TRUE;
    }
    return FALSE;
}

bool CRecordDlg::LookUpDisc(char letter, std::vector<CDDBTrackText>* out)
{
    // The controller's look-up serves the playlist window too: one rule for the disc text cache.
    return controller_ && letter != 0 && controller_->LookUpDiscTexts(std::string(1, letter), out) != 0;
}

// Fills the CD list, then the playlist combo, then proposes a name. The order matters because the
// proposal is compared with the combo's entries. The first element of the texts holds the disc's
// own title.
void CRecordDlg::ShowDisc(char, bool haveTexts)
{
    const int entry = driveCombo_.GetCurSel();
    void* data = entry >= 0 ? driveCombo_.GetItemDataPtr(entry) : nullptr;
    auto* drive = data == reinterpret_cast<void*>(-1) ? nullptr : static_cast<CPlaylistItem*>(data);
    if (drive && drive->GetPlaylist() && controller_) {
        if (haveTexts)
            controller_->FillCdTrackList(drive->GetPlaylist(), 2, &discTexts_);
        else
            controller_->FillTrackList(drive->GetPlaylist(), 2);
    }
    playlistCombo_.DeleteAllItems();
    if (controller_)
        controller_->FillPlaylistLists(3);
    bool fromRomanized = false;
    if (haveTexts && !discTexts_.empty() &&
        !(discTexts_[0].title.empty() && discTexts_[0].romanizedTitle.empty())) {
        SetDefaultNameFromDisc(&fromRomanized);
        // With only a romanized title the list changes to readings, so that it matches the
        // proposed name.
        if (fromRomanized && cdList_.View() == 1)
            OnSwitchView();
    } else {
        // A disc without a title of either kind is named as one without texts.
        MakeDefaultPlaylistName(&playlistCombo_, &readingEdit_);
        // Brings the list back to titles if an earlier disc had turned it to readings.
        if (cdList_.View() == 0)
            OnSwitchView();
    }
}

// Tries k = 1, 2, 3 and so on until a candidate is neither in the combo nor taken as a playlist
// file. The same k goes into the reading, so name and reading stay a pair. The caller must make
// sure that discTexts_ is not empty.
void CRecordDlg::SetDefaultNameFromDisc(bool* fromRomanized)
{
    const std::string& title = discTexts_[0].title;
    const std::string& romanized = discTexts_[0].romanizedTitle;
    *fromRomanized = title.empty();
    for (int k = 1;; ++k) {
        const std::string candidate = record::DefaultNameCandidate(title, romanized, k);
        if (playlistCombo_.FindStringExact(-1, candidate.c_str()) >= 0 || !IsPlaylistFileFree(candidate.c_str()))
            continue;
        playlistCombo_.SetWindowText(candidate.c_str());
        readingEdit_.SetWindowText(record::DefaultNameReading(romanized, k).c_str());
        return;
    }
}

// Brings the whole dialog to its starting state for the drive in the settings: space, drives,
// disc, default name, empty destination and nothing checked.
void CRecordDlg::LoadDisc()
{
    ShowPcSpace();
    driveCombo_.DeleteAllItems();
    if (controller_)
        controller_->FillPlaylistLists(2);
    const std::string cdMediaPath = settings::ReadText(settings::kCdMediaPath);
    const char letter = cdMediaPath.empty() ? 0 : cdMediaPath[0];
    CString entryText;
    entryText.Format("CD Audio [%c:]", letter);
    // A stored path starting with E looks for "CD Audio [E:]". If there is no such entry, the
    // first drive is selected.
    const int found = driveCombo_.FindStringExact(-1, entryText);
    driveCombo_.SetCurSel(found >= 0 ? found : 0);

    cdList_.DeleteAllItems();
    discTexts_.clear();
    bool haveTexts = false;
    if (driveCombo_.GetCount() > 0) {
        haveTexts = LookUpDisc(ChosenDriveLetter(), &discTexts_);
        // The dialog may have begun to close by the time the look-up returns; the controls are
        // then left as they are.
        if (closing_)
            return;
    }
    ShowDisc(ChosenDriveLetter(), haveTexts);

    // Remembered so that OnPlaylistNameEdited can tell a real change from an edit that leaves the
    // same text.
    playlistCombo_.GetWindowText(lastPlaylistName_);
    playlistList_.DeleteAllItems();
    // -1 stands for a new playlist under the name in the edit field.
    destinationSelection_ = -1;
    // Repeated after filling, since a scroll bar narrows the client area the widths are taken
    // from.
    SetColumnWidths();

    EnableControl(kExecute, false);
    EnableControl(kClearAll, false);
    EnableControl(kSelectAll, true);
    SetCardFiguresEnabled(true);
    artistEdit_.SetWindowText(haveTexts && !discTexts_.empty() ? discTexts_[0].artist.c_str() : "");
    artistReadingEdit_.SetWindowText(haveTexts && !discTexts_.empty() ? discTexts_[0].romanizedArtist.c_str() : "");
    sendToCardBox_.SetCheck(0);
    checkedCount_ = 0;
    requiredBytes_ = 0;
    EnableControl(kCddbButton, settings::ReadInt(settings::kUseCddb, settings::defaults::kUseCddbAtStartUp) == 1);
}

// Makes the chosen drive the current one and reloads everything that depends on its disc. If the
// controller cannot select it, a message is shown and the dialog ends.
void CRecordDlg::OnDriveSelected()
{
    const char letter = ChosenDriveLetter();
    CWaitCursor wait;
    if (!controller_ || !controller_->SelectCdDrive(letter)) {
        MessageBoxById(58829, 58762, MB_OK);
        End(IDOK);
        return;
    }
    // Refilling the combo loses its selection, so the position is carried over. The item is
    // fetched anew afterwards, as the old entries are gone.
    const int position = driveCombo_.GetCurSel();
    driveCombo_.DeleteAllItems();
    controller_->FillPlaylistLists(2);
    driveCombo_.SetCurSel(position);
    const int entry = driveCombo_.GetCurSel();
    void* data = entry >= 0 ? driveCombo_.GetItemDataPtr(entry) : nullptr;
    auto* drive = data == reinterpret_cast<void*>(-1) ? nullptr : static_cast<CPlaylistItem*>(data);
    if (drive && drive->GetPlaylist()) {
        cdList_.DeleteAllItems();
        std::vector<CDDBTrackText> texts;
        const bool haveTexts = LookUpDisc(ChosenDriveLetter(), &texts);
        // Replaced as a whole even when nothing was found, so no text of the previous disc
        // remains.
        discTexts_ = std::move(texts);
        if (!closing_)
            ShowDisc(ChosenDriveLetter(), haveTexts);
        playlistCombo_.GetWindowText(lastPlaylistName_);
        artistEdit_.SetWindowText(haveTexts && !discTexts_.empty() ? discTexts_[0].artist.c_str() : "");
        artistReadingEdit_.SetWindowText(haveTexts && !discTexts_.empty() ? discTexts_[0].romanizedArtist.c_str()
                                                                          : "");
        playlistList_.DeleteAllItems();
        destinationSelection_ = -1;
        SetColumnWidths();
        EnableControl(kClearAll, false);
        EnableControl(kExecute, false);
        checkedCount_ = 0;
        requiredBytes_ = 0;
    }
    DropInputDuringDriveChange();
}

// Keeps the count, the expected size and the buttons in step with one row's check mark. Of 12
// rows, 0 checked leaves only Select all enabled, 1 to 11 enables all three buttons, and 12 turns
// Select all off.
LRESULT CRecordDlg::OnRowChecked(WPARAM rowWord, LPARAM)
{
    const int row = static_cast<int>(rowWord);
    const CTrackItem* item = cdList_.ItemAt(row);
    const int64_t bytes = record::ExpectedBytes(bitRateChoice_, item ? item->GetLength() : 0);
    if (cdList_.GetCheck(row)) {
        ++checkedCount_;
        requiredBytes_ += bytes;
    } else if (checkedCount_ > 0) {
        --checkedCount_;
        // Held at zero, so the expected size cannot become negative.
        requiredBytes_ = std::max<int64_t>(0, requiredBytes_ - bytes);
    }
    EnableControl(kExecute, checkedCount_ > 0);
    EnableControl(kClearAll, checkedCount_ > 0);
    EnableControl(kSelectAll, checkedCount_ == 0 || checkedCount_ < cdList_.GetItemCount());
    return 0;
}

void CRecordDlg::OnSelectAll()
{
    CheckAllRows(&cdList_, TRUE);
    const int rows = cdList_.GetItemCount();
    // Count and size are set from scratch instead of added to, so the result is the same whether
    // or not the rows have meanwhile reported their own changes.
    checkedCount_ = rows;
    requiredBytes_ = 0;
    for (int row = 0; row < rows; ++row)
        if (const CTrackItem* item = cdList_.ItemAt(row))
            requiredBytes_ += record::ExpectedBytes(bitRateChoice_, item->GetLength());
    // Moves the focus on before the button is disabled; a disabled control that keeps the focus
    // would leave the keyboard without effect.
    NextDlgCtrl();
    EnableControl(kExecute, true);
    EnableControl(kClearAll, true);
    EnableControl(kSelectAll, false);
}

void CRecordDlg::OnClearAll()
{
    CheckAllRows(&cdList_, FALSE);
    checkedCount_ = 0;
    requiredBytes_ = 0;
    // The focus has to leave this button too before it is disabled.
    NextDlgCtrl();
    EnableControl(kExecute, false);
    EnableControl(kClearAll, false);
    EnableControl(kSelectAll, true);
}

// View 1 shows titles and view 0 readings. The view is changed first, because the heading and the
// refreshed names both follow it.
void CRecordDlg::OnSwitchView()
{
    cdList_.SetView(cdList_.View() ? 0 : 1);
    // "曲名" over titles, "ｷｮｸﾒｲ" over readings.
    const char* text = cdList_.View() ? "\x8B\xC8\x96\xBC" : "\xB7\xAE\xB8\xD2\xB2";
    if (CHeaderCtrl* header = cdList_.GetHeaderCtrl()) {
        HDITEMA item{};
        item.mask = HDI_TEXT;
        // The cast is needed because the structure has a non-const pointer; setting an item only
        // reads the text.
        item.pszText = const_cast<LPSTR>(text);
        header->SendMessage(HDM_SETITEMA, CRecordTrackList::kTitleColumn, reinterpret_cast<LPARAM>(&item));
    }
    cdList_.RefreshNames();
}

void CRecordDlg::OnSendToCardClicked()
{
    sendToCard_ = sendToCardBox_.GetCheck() == BST_CHECKED ? 1 : 0;
}

void CRecordDlg::OnCddbButton()
{
    MessageBoxById(kRecordCddbText, kRecordCddbCaption, MB_OK);
}

void CRecordDlg::OnClose()
{
    // Asks only when tracks are checked, and No keeps the dialog open. The frame's close button
    // arrives here as well.
    if (checkedCount_ > 0 && MessageBoxById(kRecordCloseText, kRecordCloseCaption, MB_YESNO) == IDNO)
        return;
    End(IDOK);
}

// Runs when the field loses the focus, not at each key. All rows get the artist and its reading,
// checked or not, in place of what they held; an empty field empties theirs.
void CRecordDlg::OnAlbumArtistDone()
{
    CString artist, reading;
    artistEdit_.GetWindowText(artist);
    artistReadingEdit_.GetWindowText(reading);
    for (int row = 0; row < cdList_.GetItemCount(); ++row)
        if (CTrackItem* item = cdList_.ItemAt(row)) {
            item->SetDisplayArtist(artist.Std());
            item->SetArtistReading(reading.Std());
        }
}

// Changes only the reading and leaves the artist of each row alone.
void CRecordDlg::OnAlbumArtistReadingDone()
{
    CString reading;
    artistReadingEdit_.GetWindowText(reading);
    for (int row = 0; row < cdList_.GetItemCount(); ++row)
        if (CTrackItem* item = cdList_.ItemAt(row))
            item->SetArtistReading(reading.Std());
}

void CRecordDlg::OnPlaylistSelected()
{
    const int entry = playlistCombo_.GetCurSel();
    if (entry < 0) {
        // Without a selection the last accepted name is put back into the edit field.
        playlistCombo_.SetWindowText(lastPlaylistName_);
        return;
    }
    // Must be set before ChosenPlaylistItem is called, which returns null unless the selection
    // equals this value.
    destinationSelection_ = entry;
    playlistList_.DeleteAllItems();
    CPlaylistItem* item = ChosenPlaylistItem();
    if (item && item->GetPlaylist() && controller_)
        controller_->FillTrackList(item->GetPlaylist(), 3);
    readingEdit_.SetWindowText(item ? item->GetReading().c_str() : "");
    // Read from the list, because the edit field may still hold the old text when CBN_SELCHANGE
    // arrives.
    playlistCombo_.GetLBText(entry, lastPlaylistName_);
    // Sending on to the card is offered for a new playlist only, so an existing one turns the box
    // and its figures off.
    SetCardFiguresEnabled(false);
    sendToCardBox_.SetCheck(0);
    sendToCard_ = 0;
}

// A changed text means a new playlist. With "Jazz" chosen and "Jazz2" typed, the track list is
// emptied, the selection dropped and the card option offered again.
void CRecordDlg::OnPlaylistNameEdited()
{
    CString text;
    playlistCombo_.GetWindowText(text);
    if (text == lastPlaylistName_) {
        if (destinationSelection_ != -1)
            playlistCombo_.SetCurSel(destinationSelection_);
        return;
    }
    playlistList_.DeleteAllItems();
    if (playlistCombo_.GetCurSel() != -1 || destinationSelection_ != -1) {
        playlistCombo_.SetCurSel(-1);
        // Clearing the selection also empties the edit field, so the typed text is written back.
        playlistCombo_.SetWindowText(text);
    }
    destinationSelection_ = -1;
    SetCardFiguresEnabled(true);
    sendToCard_ = sendToCardBox_.GetCheck() == BST_CHECKED ? 1 : 0;
}

void CRecordDlg::OnBitRateSelected()
{
    const int entry = bitRateCombo_.GetCurSel();
    // With nothing selected the previous choice stays.
    if (entry >= 0)
        bitRateChoice_ = static_cast<int>(bitRateCombo_.GetItemData(entry));
}

void CRecordDlg::ShowPcSpace()
{
    uint64_t free = 0, used = 0;
    GetDiskSpace(mediaFolder_.c_str(), &free, &used);
    destinationFree_ = free;
    destinationUsed_ = used;
    SetFigure(pcFree_, static_cast<int64_t>(free), RGB(0, 0, 0));
    SetFigure(pcUsed_, static_cast<int64_t>(used), RGB(0, 0, 0));
}

void CRecordDlg::ShowCardSpace()
{
    // Zeroed first, so without a controller both figures show 0.
    cardFree_ = cardUsed_ = 0;
    if (controller_)
        controller_->GetCardSpace(controller_->CurrentCardDrive(), &cardFree_, &cardUsed_);
    // The stored card values are divided by 1000 for display and cut off, so 1999999 shows as
    // 1999KB. The PC figures are shown undivided.
    SetFigure(cardFreeFigure_, cardFree_ / 1000, cardFigureColour_);
    SetFigure(cardUsedFigure_, cardUsed_ / 1000, cardFigureColour_);
}

// The card box and its figures are live only when the caller allows it and the card was found
// usable at start-up. The stored space is redrawn in the new colour.
void CRecordDlg::SetCardFiguresEnabled(bool enable)
{
    const bool live = enable && cardUsable_;
    EnableControl(kSendToCard, live);
    // A card that cannot take the titles (none, or write-protected) shows its figures as off.
    cardFigureColour_ = live ? RGB(0, 0, 0) : RGB(255, 255, 255);
    SetFigure(cardFreeFigure_, cardFree_ / 1000, cardFigureColour_);
    SetFigure(cardUsedFigure_, cardUsed_ / 1000, cardFigureColour_);
}

// Each row joins a failing condition, its message and the control concerned. The name must not be
// empty, readings must be single-byte text, and lengths are measured by GetMbcsLength. All
// conditions are worked out before PassNameChecks sees the table.
bool CRecordDlg::ValidateInputs()
{
    CString name, reading, artist, artistReading;
    playlistCombo_.GetWindowText(name);
    readingEdit_.GetWindowText(reading);
    artistEdit_.GetWindowText(artist);
    artistReadingEdit_.GetWindowText(artistReading);
    const NameCheck checks[] = {
        {name.IsEmpty(), 58823, &playlistCombo_},
        {!IsSingleByteText(reading), 50023, &readingEdit_},
        {!IsSingleByteText(artistReading), 50023, &artistReadingEdit_},
        {GetMbcsLength(name) > record::kMaxNameChars, 58823, &playlistCombo_},
        {GetMbcsLength(artist) > record::kMaxNameChars, 58823, &artistEdit_},
        {GetMbcsLength(reading) > record::kMaxReadingChars, 58824, &readingEdit_},
        {GetMbcsLength(artistReading) > record::kMaxReadingChars, 58824, &artistReadingEdit_},
        // The name becomes the name of the playlist's file: the controller's own rule decides too.
        {!IsValidFileName(name) || !CLibraryController::IsPcPlaylistName(name.Std()), 50026, &playlistCombo_},
    };
    return PassNameChecks(checks, sizeof checks / sizeof checks[0], kRecordNameCaption);
}

void CRecordDlg::OnDestroy()
{
    auto& watched = WatchedLimitEdits();
    // The shared list holds a pointer to a member of this dialog, so it has to be taken out before
    // the dialog goes.
    watched.erase(std::remove(watched.begin(), watched.end(), &readingCapture_), watched.end());
    if (g_nameLimitHook != nullptr) {
        UnhookWindowsHookEx(g_nameLimitHook);
        g_nameLimitHook = nullptr;
    }
    CTransferDlg::OnDestroy();
}

// The dialog lives on this stack frame while the controller holds a plain pointer to it. Both
// pointers are therefore cleared after DoModal, before the dialog is destroyed.
INT_PTR record::RunRecordDialog(CWnd* player, CLibraryController& controller)
{
    CRecordDlg dialog(player);
    dialog.SetController(&controller);
    controller.SetRecordDialog(&dialog);
    const INT_PTR result = dialog.DoModal();
    controller.SetRecordDialog(nullptr);
    controller.SetProgressDialog(nullptr);
    return result;
}
