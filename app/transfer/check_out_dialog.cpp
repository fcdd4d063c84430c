/*
 * Runs check-outs by messages rather than in a loop: StartRun queues the checked tracks behind the
 * finished card rows, StartCurrentRow offers the current one to the controller, and OnNextItem,
 * arriving as a command, moves on to the next. A non-null progress_ marks a run, and EndRun brings
 * the card combo, the lists and the space figures back to a fresh state. checkedCount_ and
 * neededSpace_ must follow the check boxes, since the buttons, the bars and the limit checks in
 * StartRun read them. endResult_ stays -1 until End, so that late status and removal messages can
 * be ignored.
 */
#include "app/transfer/check_out_dialog.h"

#include "app/controller/controller_messages.h"
#include "app/controller/library_controller.h"
#include "app/controller/new_playlist_info.h"
#include "app/shell/app_strings.h"
#include "app/shell/text_utilities.h"
#include "app/transfer/check_in_dialog.h"
#include "app/transfer/transfer_ids.h"
#include "app/transfer/transfer_progress_dialog.h"
#include "app/transfer/transfer_templates.h"
#include "platform/controls/common_controls.h"
#include "platform/kernel/threads.h"
#include "platform/resources/resources.h"

namespace {

constexpr UINT kAppTitleString = 57344;
constexpr UINT kAllTracksEntryString = 58723;
constexpr UINT kNameCaption = 58001;
constexpr UINT kCheckOutProgressMode = 4;

// A header of 0 stands for a column without a title. The widths only serve to insert the columns:
// OnInitDialog replaces them with shares of the list's real width.
struct CheckOutColumn {
    UINT header;
    int width;
    int format;
};
constexpr CheckOutColumn kCheckOutLibraryColumns[] = {
    {0, 30, LVCFMT_LEFT},       {58761, 60, LVCFMT_LEFT},    {58718, 60, LVCFMT_LEFT},
    {58719, 114, LVCFMT_LEFT},  {58777, 114, LVCFMT_LEFT},   {58725, 60, LVCFMT_RIGHT},
};

// Clicks and keys made while the bars were redrawn are dropped, as the wait cursor said.
void DropPendingInput()
{
    // The null window handle takes messages for every window of this thread, and PM_REMOVE without
    // a dispatch discards them.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    while (PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
}

// The fraction is cut, not rounded: 30 of 120 gives 25, and 2 of 3 gives 66. An empty whole gives
// 0, which covers a card whose space could not be read. The result passes 100 when more is needed
// than the card holds.
int PercentOf(uint64_t part, uint64_t whole)
{
    if (whole == 0)
        return 0;
    return static_cast<int>(static_cast<double>(part) / static_cast<double>(whole) * 100.0);
}

}  // namespace

// The Execute button and ID_TRANSFER_FINISHED share OnExecute, which tells the start of a run from
// its end by progress_. The other transfer commands step through the rows in between.
BEGIN_MESSAGE_MAP(CCheckOutDlg, CTransferDlg)
ON_BN_CLICKED(CCheckOutDlg::kSelectAll, OnSelectAll)
ON_BN_CLICKED(CCheckOutDlg::kClearAll, OnClearAll)
ON_BN_CLICKED(CCheckOutDlg::kExecute, OnExecute)
ON_COMMAND(ID_TRANSFER_FINISHED, OnExecute)
ON_COMMAND(ID_TRANSFER_ROW_DONE, OnRowStateNext)
ON_COMMAND(ID_TRANSFER_NEXT_ITEM, OnNextItem)
ON_COMMAND(ID_TRANSFER_CANCEL, OnCancelRequest)
ON_CBN_SELCHANGE(CCheckOutDlg::kLibraryCombo, OnLibraryPlaylistChanged)
ON_CBN_SELCHANGE(CCheckOutDlg::kCardCombo, OnCardPlaylistChanged)
ON_CBN_KILLFOCUS(CCheckOutDlg::kCardCombo, OnCardNameKillFocus)
ON_BN_CLICKED(CCheckOutDlg::kSwitchView, OnSwitchView)
ON_BN_CLICKED(CCheckOutDlg::kClose, OnCloseButton)
ON_COMMAND(ID_CHECKIN_CLOSED, OnCheckInClosed)
ON_COMMAND(ID_CARD_REMOVED, OnCardRemoved)
ON_MESSAGE(UM_CHECKOUT_ROW_CHECKED, OnRowChecked)
ON_MESSAGE(UM_TRANSFER_STATUS, OnTransferStatus)
ON_WM_CTLCOLOR()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CCheckOutDlg::CCheckOutDlg(CWnd* parent) : CTransferDlg(transfer::kCheckOutTemplate, parent, frames::kCheckOut)
{
    mode_ = kCheckOutMode;
    progress_ = nullptr;
    cardIconBitmap_.LoadBitmap("IMAGE_SD_CARD");
    pcIconBitmap_.LoadBitmap("IMAGE_HDD");
    transfer::RegisterTransferTemplates();
}

CCheckOutDlg::~CCheckOutDlg()
{
    // The window has to go before its object, and the controller's pointer is cleared so that it
    // does not keep the address of a deleted dialog.
    if (checkIn_ != nullptr) {
        if (checkIn_->m_hWnd)
            checkIn_->DestroyWindow();
        delete checkIn_;
        checkIn_ = nullptr;
        if (controller_)
            controller_->SetCheckInDialog(nullptr);
    }
    if (progress_ != nullptr)
        ReleaseProgress();
    if (m_hWnd)
        DestroyWindow();
}

void CCheckOutDlg::DoDataExchange(CDataExchange* dx)
{
    CTransferDlg::DoDataExchange(dx);
    DDX_Control(dx, kFreeBar, freeBar_);
    DDX_Control(dx, kNeededBar, neededBar_);
    DDX_Control(dx, kCardIcon, cardIcon_);
    DDX_Control(dx, kPcIcon, pcIcon_);
    DDX_Control(dx, kClose, close_);
    DDX_Control(dx, kSwitchView, switchView_);
    DDX_Control(dx, kSelectAll, selectAll_);
    DDX_Control(dx, kClearAll, clearAll_);
    DDX_Control(dx, kExecute, execute_);
    DDX_Control(dx, kLibraryList, libraryList_);
    DDX_Control(dx, kCardList, cardList_);
    DDX_Control(dx, kLibraryCombo, libraryCombo_);
    DDX_Control(dx, kCardCombo, cardCombo_);
    DDX_Control(dx, kReadingEdit, readingEdit_);
}

// The result is stored before EndDialog, because messages may still arrive afterwards and their
// handlers test endResult_ to see that the dialog is over.
void CCheckOutDlg::End(int result)
{
    endResult_ = result;
    EndDialog(result);
}

// Gives null for an entry out of range, so the -1 of an empty selection can be passed straight in.
// A combo box also reports failure as item data of -1, which must not be taken for a pointer.
CPlaylistItem* CCheckOutDlg::EntryItem(CPlaylistComboBox& combo, int entry) const
{
    if (entry < 0 || entry >= combo.GetCount())
        return nullptr;
    void* data = combo.GetItemDataPtr(entry);
    return data == reinterpret_cast<void*>(-1) ? nullptr : static_cast<CPlaylistItem*>(data);
}

ITitle* CCheckOutDlg::PlaylistOf(CPlaylistComboBox& combo, int entry) const
{
    CPlaylistItem* item = EntryItem(combo, entry);
    return item ? item->GetPlaylist() : nullptr;
}

// A null item leaves the old text standing and changes only the read-only state.
void CCheckOutDlg::SetReadingFrom(CPlaylistItem* item, bool readOnly)
{
    if (item != nullptr)
        readingEdit_.SetWindowText(item->GetReading().c_str());
    readingEdit_.SetReadOnly(readOnly ? TRUE : FALSE);
    readingEdit_.Invalidate();
}

// Entry 0 of the card combo is the all-tracks entry and is inserted in its own way. Other code
// here counts on that place: StartRun reads the card's track total from entry 0 and spares it the
// playlist limit.
void CCheckOutDlg::AddComboItem(int library, int index, ITitle* title)
{
    if (library)
        libraryCombo_.InsertPlaylist(index, title);
    else if (index == 0)
        cardCombo_.InsertAllEntry(0, title);
    else
        cardCombo_.InsertPlaylist(index, title);
}

void CCheckOutDlg::AddRow(int library, int row, ITrack* track)
{
    // Tracks already on the card enter as kRowDone, which lets CountDoneRows in StartRun tell them
    // from the newly added ones.
    if (library)
        libraryList_.AddRow(row, track);
    else
        cardList_.AddTrackRow(row, track, kRowDone);
}

// Without a controller both figures become 0, and the bars then show 0 as well.
void CCheckOutDlg::ReadCardSpace()
{
    int64_t free = 0, used = 0;
    if (controller_)
        controller_->GetCardSpace(controller_->CurrentCardDrive(), &free, &used);
    destinationFree_ = static_cast<uint64_t>(free);
    destinationUsed_ = static_cast<uint64_t>(used);
}

void CCheckOutDlg::UpdateSpaceBars()
{
    CWaitCursor wait;
    neededBar_.SetRange(0, 100);
    freeBar_.SetRange(0, 100);
    // Both bars share one scale, the whole card. With 20 MB free, 80 MB used and 30 MB needed they
    // stand at 20 and 30, so a needed bar longer than the free one means too little room.
    const uint64_t total = destinationFree_ + destinationUsed_;
    neededBar_.SetPos(PercentOf(static_cast<uint64_t>(neededSpace_), total));
    freeBar_.SetPos(PercentOf(destinationFree_, total));
    DropPendingInput();
}

// Refilling drops all check marks, so the count and the needed space start again from zero. The
// bars are not redrawn here; a caller whose figures changed has to call UpdateSpaceBars.
void CCheckOutDlg::FillLibraryRows()
{
    libraryList_.SetImageList();
    libraryList_.DeleteAllItems();
    checkedCount_ = 0;
    neededSpace_ = 0;
    if (controller_)
        controller_->FillTrackList(PlaylistOf(libraryCombo_, libraryCombo_.GetCurSel()), 4);
    // Read after the fill, since an empty playlist leaves nothing to select.
    EnableControl(kSelectAll, libraryList_.GetItemCount() > 0);
    EnableControl(kExecute, false);
    EnableControl(kClearAll, false);
}

void CCheckOutDlg::FillCardRows(int entry)
{
    cardList_.DeleteAllItems();
    if (ITitle* playlist = PlaylistOf(cardCombo_, entry); playlist && controller_)
        controller_->FillTrackList(playlist, 5);
}

// Sets up the destination after the card combo was refilled. With 100 entries no further playlist
// fits, so the all-tracks entry is chosen and its reading locked. Otherwise a default name is
// proposed, and a destinationSelection_ of -1 records that no existing playlist is meant.
void CCheckOutDlg::ProposeNameOrAllTracks()
{
    if (cardCombo_.GetCount() >= kFullCombo) {
        MessageBoxById(50007, kAppTitleString, MB_OK);
        cardCombo_.SetCurSel(0);
        destinationSelection_ = 0;
        FillCardRows(0);
        SetReadingFrom(EntryItem(cardCombo_, 0), true);
    } else {
        MakeDefaultPlaylistName(&cardCombo_, &readingEdit_);
        readingEdit_.SetReadOnly(FALSE);
        destinationSelection_ = -1;
    }
}

void CCheckOutDlg::RefillCardCombo()
{
    cardCombo_.DeleteAllItems();
    if (controller_)
        controller_->FillPlaylistLists(5);
    // Emptied because the rows belonged to a selection that the refill has removed.
    cardList_.DeleteAllItems();
}

BOOL CCheckOutDlg::OnInitDialog()
{
    CWaitCursor wait;
    CTransferDlg::OnInitDialog();
    FitToSkin();
    // The template puts the controls at their places (a combo box keeps its field's height there).
    struct {
        CSkinButton& button;
        const char* stem;
    } buttons[] = {{close_, "BTN_04TOJIRU"}, {switchView_, "BTN_04KIRIKAE"}, {selectAll_, "BTN_04SENTAKU"},
                   {clearAll_, "BTN_04KAIJYO"}, {execute_, "BTN_04JIKKOU"}};
    for (auto& b : buttons) {
        const std::string stem = b.stem;
        b.button.LoadBitmaps((stem + "_U").c_str(), (stem + "_D").c_str(), (stem + "_F").c_str(), (stem + "_X").c_str());
        b.button.SizeToContent();
    }
    // The static controls only borrow these bitmaps, so the bitmap members must live as long as
    // the controls show them.
    cardIcon_.SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(cardIconBitmap_.GetSafeHandle()));
    pcIcon_.SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(pcIconBitmap_.GetSafeHandle()));
    libraryList_.SetNamesView(1);

    // The reading of a new card playlist's name is captured from the combo's edit field.
    readingCapture_.m_watched = ::GetWindow(cardCombo_.m_hWnd, GW_CHILD);
    readingCapture_.m_readingBox = &readingEdit_;
    // The search keeps this dialog from being listed twice, and the hook is set only if none
    // exists yet. It is bound to the current thread, whose message queue it watches. OnDestroy
    // undoes both.
    auto& watched = WatchedLimitEdits();
    if (std::find(watched.begin(), watched.end(), &readingCapture_) == watched.end())
        watched.push_back(&readingCapture_);
    if (g_nameLimitHook == nullptr)
        g_nameLimitHook = SetWindowsHookExA(WH_GETMESSAGE, NameLimitHookProc, nullptr, GetCurrentThreadId());

    for (int i = 0; i < 6; ++i) {
        const CheckOutColumn& c = kCheckOutLibraryColumns[i];
        libraryList_.InsertColumn(i, c.header ? LoadAppString(c.header).c_str() : "", c.format, c.width);
    }
    CRect client;
    libraryList_.GetClientRect(&client);
    const int w = client.Width();
    // Integer shares of the client width: 400 pixels give 20, 45, 35, 85, 95 and 62. The sum of
    // 342 stays below the full width.
    const int widths[] = {w / 20, w * 5 / 40 - 5, w / 10 - 5, w * 9 / 40 - 5, w * 10 / 40 - 5, w * 10 / 60 - 4};
    for (int i = 0; i < 6; ++i)
        libraryList_.SetColumnWidth(i, widths[i]);
    libraryList_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_SUBITEMIMAGES);
    cardList_.GetClientRect(&client);
    cardList_.InsertColumn(0, LoadAppString(58718).c_str(), LVCFMT_LEFT, client.Width() / 5);
    cardList_.InsertColumn(1, LoadAppString(58719).c_str(), LVCFMT_LEFT, client.Width() - client.Width() / 5);
    cardList_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    // The space must be read before the bars are drawn, as UpdateSpaceBars works only from the
    // stored figures.
    ReadCardSpace();
    UpdateSpaceBars();

    libraryCombo_.DeleteAllItems();
    if (controller_)
        controller_->FillPlaylistLists(4);
    libraryCombo_.SetCurSel(0);
    FillLibraryRows();

    RefillCardCombo();
    ProposeNameOrAllTracks();
    // Remembered so that leaving the name field without a change is not taken for a newly typed
    // name in OnCardNameKillFocus.
    cardCombo_.GetWindowText(currentCardName_);
    EnableControl(kExecute, false);
    EnableControl(kClearAll, false);
    PostMessage(WM_SETFOCUS);
    return TRUE;
}

BOOL CCheckOutDlg::PreTranslateMessage(MSG* msg)
{
    OnSelectButtonSpace(msg, selectAll_, clearAll_, kSelectAll, kClearAll);
    return CTransferDlg::PreTranslateMessage(msg);
}

// Keeps the totals in step with a single check box. A track of 4,000,000 bytes counts as 4,003,000
// with its overhead. An uncheck with nothing counted is ignored, and the sum is held at zero or
// above.
LRESULT CCheckOutDlg::OnRowChecked(WPARAM rowWord, LPARAM)
{
    const int row = static_cast<int>(rowWord);
    const CTrackItem* item = libraryList_.ItemAt(row);
    const int64_t size = (item && controller_ ? controller_->GetTrackTransferSize(*item) : 0) + kTrackOverhead;
    if (libraryList_.GetCheck(row)) {
        ++checkedCount_;
        neededSpace_ += size;
    } else if (checkedCount_ > 0) {
        --checkedCount_;
        neededSpace_ = std::max<int64_t>(0, neededSpace_ - size);
    }
    EnableControl(kExecute, checkedCount_ > 0);
    EnableControl(kClearAll, checkedCount_ > 0);
    EnableControl(kSelectAll, checkedCount_ < libraryList_.GetItemCount());
    UpdateSpaceBars();
    return 0;
}

// Checks every row and, for a named library playlist, also proposes that playlist's name for the
// card. The all-tracks list gives no name, so the destination then stays as it was.
void CCheckOutDlg::OnSelectAll()
{
    CheckAllRows(&libraryList_, TRUE);
    const int rows = libraryList_.GetItemCount();
    checkedCount_ = rows;
    if (rows == 0)
        return;
    EnableControl(kExecute, true);
    // Summed again from zero instead of added to, so rows that were checked before are not counted
    // twice.
    neededSpace_ = 0;
    for (int row = 0; row < rows; ++row)
        if (const CTrackItem* item = libraryList_.ItemAt(row))
            neededSpace_ += (controller_ ? controller_->GetTrackTransferSize(*item) : 0) + kTrackOverhead;
    ITitle* shown = PlaylistOf(libraryCombo_, libraryCombo_.GetCurSel());
    if (controller_ && shown != controller_->Model().AllTracksPlaylist()) {
        CString name;
        libraryCombo_.GetWindowText(name);
        std::string unique;
        int count = 0, number = 0;
        controller_->MakeUniqueCardPlaylistName(unique, name.Std(), &count, &number);
        // A changed name means the card already has a playlist of this name. Yes takes the altered
        // name as a new playlist, its reading extended by the same number, so reading ABC with
        // number 2 becomes ABC-2. No selects the existing playlist and shows its tracks.
        if (unique != name.Std()) {
            if (MessageBoxById(58841, 58842, MB_YESNO) == IDYES) {
                cardCombo_.SetWindowText(unique.c_str());
                const CPlaylistItem* library = EntryItem(libraryCombo_, libraryCombo_.GetCurSel());
                readingEdit_.SetWindowText(((library ? library->GetReading() : std::string()) + "-" +
                                            std::to_string(number)).c_str());
                cardList_.DeleteAllItems();
                readingEdit_.SetReadOnly(FALSE);
            } else {
                const int entry = cardCombo_.FindStringExact(-1, name);
                cardCombo_.SetCurSel(entry);
                cardList_.DeleteAllItems();
                if (CPlaylistItem* item = EntryItem(cardCombo_, entry); item && item->GetPlaylist()) {
                    controller_->FillTrackList(item->GetPlaylist(), 5);
                    readingEdit_.SetWindowText(item->GetReading().c_str());
                    cardCombo_.GetLBText(entry, currentCardName_);
                }
                readingEdit_.SetReadOnly(TRUE);
                readingEdit_.Invalidate();
            }
        } else {
            // The name is free on the card, so it is entered as a new playlist with an empty
            // reading that the user can fill in.
            cardCombo_.SetWindowText(name);
            readingEdit_.SetWindowText("");
            cardList_.DeleteAllItems();
            readingEdit_.SetReadOnly(FALSE);
        }
    }
    EnableControl(kClearAll, true);
    EnableControl(kSelectAll, false);
    NextDlgCtrl();
    UpdateSpaceBars();
}

void CCheckOutDlg::OnClearAll()
{
    CheckAllRows(&libraryList_, FALSE);
    checkedCount_ = 0;
    neededSpace_ = 0;
    EnableControl(kExecute, false);
    EnableControl(kClearAll, false);
    EnableControl(kSelectAll, true);
    NextDlgCtrl();
    UpdateSpaceBars();
}

void CCheckOutDlg::OnLibraryPlaylistChanged()
{
    FillLibraryRows();
    UpdateSpaceBars();
}

// Choosing an existing playlist shows its tracks and locks its reading. The name is kept in
// currentCardName_, so that OnCardNameKillFocus later finds the text unchanged and restores this
// selection.
void CCheckOutDlg::OnCardPlaylistChanged()
{
    const int index = cardCombo_.GetCurSel();
    if (index == -1)
        return;
    destinationSelection_ = index;
    cardList_.DeleteAllItems();
    if (CPlaylistItem* item = EntryItem(cardCombo_, index); item && item->GetPlaylist()) {
        if (controller_)
            controller_->FillTrackList(item->GetPlaylist(), 5);
        readingEdit_.SetWindowText(item->GetReading().c_str());
        cardCombo_.GetLBText(index, currentCardName_);
    }
    readingEdit_.SetReadOnly(TRUE);
    readingEdit_.Invalidate();
}

void CCheckOutDlg::OnCardNameKillFocus()
{
    CString text;
    cardCombo_.GetWindowText(text);
    // Unchanged text means nothing was typed, so the last chosen entry is selected again. With -1
    // there is no entry to return to, and the proposed name stays.
    if (text == currentCardName_) {
        if (destinationSelection_ != -1)
            cardCombo_.SetCurSel(destinationSelection_);
        return;
    }
    cardList_.DeleteAllItems();
    if (cardCombo_.GetCount() >= kFullCombo) {
        MessageBoxById(50007, kAppTitleString, MB_OK);
        cardCombo_.SetCurSel(0);
        FillCardRows(0);
        SetReadingFrom(EntryItem(cardCombo_, 0), true);
        return;
    }
    currentCardName_ = text;
    // The empty selection is what StartRun takes as the sign of a new playlist. Clearing it also
    // empties the edit field, so the text has to be written back afterwards.
    cardCombo_.SetCurSel(-1);
    cardCombo_.SetWindowText(text);
    readingEdit_.SetReadOnly(FALSE);
}

// Flips the list between its two text views, then changes the headers of the title column and the
// one after it to match. The rows are refreshed last, once the new view is set.
void CCheckOutDlg::OnSwitchView()
{
    libraryList_.SetNamesView(libraryList_.NamesView() ? 0 : 1);
    CHeaderCtrl* header = libraryList_.GetHeaderCtrl();
    const bool names = libraryList_.NamesView() != 0;
    const char* texts[2] = {names ? "\x8B\xC8\x96\xBC" : "\xB7\xAE\xB8\xD2\xB2",
                            names ? "\x83\x41\x81\x5B\x83\x65\x83\x42\x83\x58\x83\x67\x96\xBC"
                                  : "\xB1\xB0\xC3\xA8\xBD\xC4\xD2\xB2"};
    for (int i = 0; i < 2 && header; ++i) {
        HDITEMA item{};
        item.mask = HDI_TEXT;
        item.pszText = const_cast<LPSTR>(texts[i]);
        header->SendMessage(HDM_SETITEMA, static_cast<WPARAM>(CMediaList::kTitleColumn + i),
                            reinterpret_cast<LPARAM>(&item));
    }
    libraryList_.RefreshTexts();
}

void CCheckOutDlg::OnCloseButton()
{
    // Asks only if tracks are still checked, since closing loses that selection.
    if (checkedCount_ == 0 || MessageBoxById(50021, 58012, MB_YESNO) != IDNO)
        End(IDOK);
}

bool CCheckOutDlg::CheckName()
{
    return CheckPlaylistName(cardCombo_, readingEdit_, kNameCaption);
}

void CCheckOutDlg::OnExecute()
{
    if (progress_ != nullptr)
        EndRun();
    else
        StartRun();
}

// The checks run before anything is changed, so a refusal leaves the lists as they were. Past them
// the dialog is disabled and progress_ is set, and each failure has to go through EndRun to undo
// that.
void CCheckOutDlg::StartRun()
{
    if (!CheckName())
        return;
    const uint64_t needed = static_cast<uint64_t>(neededSpace_);
    // More than the whole card can never fit, so check-in is not offered. The next test covers a
    // need that would fit after tracks are taken off: 20 MB against 10 MB free and 50 MB used.
    if (needed > destinationFree_ + destinationUsed_) {
        MessageBoxById(50020, 58016, MB_OK);
        return;
    }
    if (needed > destinationFree_) {
        if (MessageBoxById(58832, 58005, MB_YESNO) == IDYES)
            ToggleCheckIn();
        else
            End(IDOK);
        return;
    }
    const CPlaylistItem* all = EntryItem(cardCombo_, 0);
    // Entry 0 counts all tracks on the card: 990 there and 9 checked make 999 and pass, a tenth is
    // refused. Taking tracks off would help, so check-in is offered; declining it ends the dialog.
    if ((all ? all->GetCount() : 0) + checkedCount_ > kMaxCardTracks) {
        if (MessageBoxById(50005, 58003, MB_YESNO) == IDYES)
            ToggleCheckIn();
        else
            End(IDOK);
        return;
    }
    // The all-tracks entry has no limit of its own. For another destination, 95 rows and 5 checked
    // make 100, above the 99 allowed.
    if (cardCombo_.GetCurSel() != 0 && cardList_.GetItemCount() + checkedCount_ > kMaxPlaylistTracks) {
        MessageBoxById(58830, kNameCaption, MB_OK);
        return;
    }
    // Counted before the checked tracks are appended, so it marks where they begin. With 12
    // finished rows and 3 checked tracks the run covers rows 12 to 14, and the progress total is
    // 3.
    firstNewRow_ = CountDoneRows(&cardList_);
    CollectCheckedItems(&libraryList_, &cardList_);

    progress_ = new CTransferProgressDlg(this);
    progress_->SetMode(this, kCheckOutProgressMode);
    progress_->m_totalCount = cardList_.GetItemCount() - firstNewRow_;
    progress_->m_doneCount = 0;
    progress_->m_totalSize = SumItemSizes(&cardList_, firstNewRow_);
    progress_->CreateProgress();
    if (controller_)
        controller_->SetProgressDialog(progress_);
    EnableWindow(FALSE);
    currentRow_ = firstNewRow_;

    // No finished rows and no selected entry mean a new playlist, which must exist before the
    // first track is sent. A name that is taken, or that equals the all-tracks title, is refused.
    if (firstNewRow_ == 0 && cardCombo_.GetCurSel() == -1) {
        CString name, reading;
        cardCombo_.GetWindowText(name);
        readingEdit_.GetWindowText(reading);
        std::string unique;
        if (controller_)
            controller_->MakeUniqueCardPlaylistName(unique, name.Std(), nullptr, nullptr);
        if (name.Std() == LoadAppString(kAllTracksEntryString) || unique != name.Std()) {
            progress_->ShowWindow(SW_HIDE);
            MessageBoxById(50011, kNameCaption, MB_OK);
            EndRun();
            return;
        }
        NewPlaylistInfo info;
        info.name = name.Std();
        info.reading = reading.Std();
        info.location = CLibraryController::kCardLocation;
        const int result = controller_ ? controller_->CreatePlaylist(info) : 1;
        if (result != 0) {
            progress_->ShowWindow(SW_HIDE);
            MessageBoxText(CString(LoadAppString(58021).c_str()) + std::to_string(result).c_str(),
                           LoadAppString(58016).c_str(), MB_OK);
            EndRun();
            return;
        }
        // The new playlist is taken to be the last entry. It must be selected now, because
        // StartCurrentRow finds the destination through the combo's selection.
        cardCombo_.SetCurSel(cardCombo_.GetCount() - 1);
    }
    StartCurrentRow();
}

void CCheckOutDlg::StartCurrentRow()
{
    CTrackItem* item = cardList_.ItemAt(currentRow_);
    ITitle* playlist = PlaylistOf(cardCombo_, cardCombo_.GetCurSel());
    // A missing item, a missing controller or a refusal by the card check all end the run, and the
    // dialog with it.
    const bool ok = item && controller_ && controller_->CheckCardForTransfer(item->GetTrack(), playlist);
    if (progress_ && item)
        progress_->m_currentItemSize = item->GetLength();
    if (!ok) {
        EndRun();
        End(IDOK);
    }
}

void CCheckOutDlg::OnRowStateNext()
{
    StepReachedRow(cardList_);
}

// Closes the finished track, then advances. A cancel request is looked at only here, between two
// tracks, so the track under way is not cut off by it.
void CCheckOutDlg::OnNextItem()
{
    if (controller_)
        controller_->EndTrackCheckOutNoWait(cardList_.ItemAt(currentRow_));
    ++currentRow_;
    const bool more = currentRow_ < cardList_.GetItemCount();
    if (more)
        cardList_.SetItemText(currentRow_, 0, kit::RowNumberText(currentRow_));
    if (more && !cancelRequested_) {
        StartCurrentRow();
        return;
    }
    // Cancelled after 3 of 8 tracks, the total drops to 3 to match the work done. The request is
    // cleared so that it does not stop the next run. EndRun is not called here; it comes with
    // ID_TRANSFER_FINISHED.
    if (cancelRequested_ && progress_) {
        progress_->m_totalCount = progress_->m_doneCount;
        cancelRequested_ = 0;
    }
}

// The dialog is enabled before the progress window goes: a disabled window cannot take the focus,
// and Windows could activate another program instead. The controller's card library is refreshed
// before the combo is filled from it, and the totals are zeroed before the bars are drawn.
void CCheckOutDlg::EndRun()
{
    EnableWindow(TRUE);
    SetFocus();
    ReleaseProgress();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    if (controller_)
        controller_->RefreshCardLibrary();
    RefillCardCombo();
    ProposeNameOrAllTracks();
    cardCombo_.GetWindowText(currentCardName_);
    neededSpace_ = 0;
    checkedCount_ = 0;
    ReadCardSpace();
    UpdateSpaceBars();
    FillLibraryRows();
}

LRESULT CCheckOutDlg::OnTransferStatus(WPARAM codeWord, LPARAM)
{
    // The card's removal or an earlier status has ended the dialog: its one message was shown.
    if (endResult_ != -1)
        return 0;
    const int code = static_cast<int>(codeWord);
    // Tells a failure during a run from one while idle; only the first shows a message here. The
    // progress object itself stays until the destructor releases it.
    const bool running = progress_ != nullptr;
    if (running && progress_->m_hWnd)
        progress_->DestroyWindow();
    if (checkIn_ && checkIn_->m_hWnd)
        checkIn_->DestroyWindow();
    if (running) {
        // The progress window is gone: the box has no owner.
        if (code == 142 || code == 144) {
            ShowMessageById(nullptr, code == 142 ? 57350 : 57351, 58762, MB_OK);
        } else {
            CString text;
            text.Format("(%d)", code);
            ::MessageBoxA(nullptr, CString(LoadAppString(58021).c_str()) + text, LoadAppString(58762).c_str(), MB_OK);
        }
    }
    if (controller_)
        controller_->EndTrackCheckOut(cardList_.ItemAt(currentRow_));
    End(IDOK);
    return 0;
}

// Closes both child windows before the message, so neither stays open over a card that is gone.
void CCheckOutDlg::OnCardRemoved()
{
    // Ended already, by the engine's failure the removal caused: its message stands for both.
    if (endResult_ != -1)
        return;
    if (progress_ && progress_->m_hWnd)
        progress_->DestroyWindow();
    if (checkIn_ && checkIn_->m_hWnd)
        checkIn_->DestroyWindow();
    MessageBoxById(58021, kAppTitleString, MB_OK);
    End(IDOK);
}

// checkIn_ decides the direction: set, the check-in dialog is closed and deleted; null, a new one
// is opened. The library rows are not refilled on return, so their checks and neededSpace_ survive
// and are compared with the newly read card space.
void CCheckOutDlg::ToggleCheckIn()
{
    if (checkIn_ != nullptr) {
        if (checkIn_->m_hWnd)
            checkIn_->DestroyWindow();
        ShowWindow(SW_RESTORE);
        delete checkIn_;
        checkIn_ = nullptr;
        if (controller_) {
            controller_->SetCheckInDialog(nullptr);
            controller_->RefreshCardLibrary();
        }
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        RefillCardCombo();
        ProposeNameOrAllTracks();
        cardCombo_.GetWindowText(currentCardName_);
        ReadCardSpace();
        UpdateSpaceBars();
        return;
    }
    checkIn_ = new CCheckInDlg(this);
    checkIn_->SetController(controller_);
    if (controller_)
        controller_->SetCheckInDialog(checkIn_);
    // Owner, controller and need are handed over before the window is created, so they are in
    // place when it initialises.
    checkIn_->SetOwnerDialog(this);
    checkIn_->SetCheckOutNeed(static_cast<uint64_t>(neededSpace_));
    checkIn_->CreateCheckIn();
    // Shown before this dialog is hidden, so that the program keeps a visible window throughout.
    checkIn_->ShowWindow(SW_RESTORE);
    ShowWindow(SW_HIDE);
}

HBRUSH CCheckOutDlg::OnCtlColor(CDC* dc, CWnd* control, UINT kind)
{
    // The reading field skips the shared dialog colouring and keeps the standard edit colours.
    if (control && control->m_hWnd == readingEdit_.m_hWnd)
        return CDialog::OnCtlColor(dc, control, kind);
    return CTransferDlg::OnCtlColor(dc, control, kind);
}

void CCheckOutDlg::OnDestroy()
{
    auto& watched = WatchedLimitEdits();
    // The list holds a pointer to a member of this dialog, so it must be taken out before the
    // dialog is gone.
    watched.erase(std::remove(watched.begin(), watched.end(), &readingCapture_), watched.end());
    if (g_nameLimitHook != nullptr) {
        UnhookWindowsHookEx(g_nameLimitHook);
        g_nameLimitHook = nullptr;
    }
    CTransferDlg::OnDestroy();
}
