/*
 * Runs the dialog that removes checked tracks from a card, one after another, and shows how much
 * space that would free. Checking rows keeps checkedCount_ and freedSpace_ up to date, and these
 * drive the buttons and the free-space bar. OnExecute disables the window and starts the first
 * checked row; after that the run is driven by UM_CONTROLLER_NOTIFY, where each finished row leads
 * through NextRow to the next StartRow, and at the end to EndRun. During a run busy_ is set and
 * the mouse is captured, and currentRow_ marks the row being worked on.
 */
#include "app/transfer/check_in_dialog.h"

#include "app/controller/controller_messages.h"
#include "app/controller/library_controller.h"
#include "app/shell/app_strings.h"
#include "app/transfer/check_out_dialog.h"
#include "app/transfer/transfer_ids.h"
#include "app/transfer/transfer_templates.h"
#include "app/windows/dialogs/confirm_dialog.h"
#include "platform/controls/common_controls.h"
#include "platform/resources/resources.h"

namespace skins = app::resources::skins;

namespace {

// What the controller's notices mean to a check-in run.
constexpr int kCheckInJobStarted = 9;
// The only notice whose return value is an answer, IDYES or IDNO.
constexpr int kCheckInAskToErase = 11;

struct CheckInColumn {
    UINT header;
    int format;
};
constexpr CheckInColumn kCheckInColumns[] = {{0, LVCFMT_LEFT},     {58761, LVCFMT_CENTER}, {58718, LVCFMT_LEFT},
                                             {58719, LVCFMT_LEFT}, {58777, LVCFMT_LEFT},   {58725, LVCFMT_RIGHT}};

// Works in floating point because an integer division would give 0 for any part below the whole:
// 25 of 200 is 0.125 and becomes 12, the fraction being cut. An unknown capacity of 0 gives 0 and
// avoids the division.
int CheckInPercent(uint64_t part, uint64_t whole)
{
    if (whole == 0)
        return 0;
    return static_cast<int>(static_cast<double>(part) / static_cast<double>(whole) * 100.0);
}

}  // namespace

BEGIN_MESSAGE_MAP(CCheckInDlg, CTransferDlg)
ON_BN_CLICKED(CCheckInDlg::kSelectAll, OnSelectAll)
ON_BN_CLICKED(CCheckInDlg::kClearAll, OnClearAll)
ON_BN_CLICKED(CCheckInDlg::kExecute, OnExecute)
ON_BN_CLICKED(CCheckInDlg::kClose, OnClose)
ON_WM_CLOSE()
ON_MESSAGE(UM_CHECKIN_ROW_CHECKED, OnRowChecked)
ON_MESSAGE(UM_CONTROLLER_NOTIFY, OnControllerNotify)
ON_WM_CAPTURECHANGED()
ON_WM_WINDOWPOSCHANGED()
END_MESSAGE_MAP()

CCheckInDlg::CCheckInDlg(CWnd* parent) : CTransferDlg(transfer::kCheckInTemplate, parent, frames::kCheckIn)
{
    iconBitmap_.LoadBitmap("IMAGE_CD_SD");
    transfer::RegisterTransferTemplates();
}

// The window goes while this class's members and handlers still exist; in a base destructor they
// would already be gone.
CCheckInDlg::~CCheckInDlg()
{
    if (m_hWnd)
        DestroyWindow();
}

// OnInitDialog runs inside this call and fills the list, so the controller and the card list must
// be set beforehand, or the dialog opens without rows.
BOOL CCheckInDlg::CreateCheckIn()
{
    return Create(transfer::kCheckInTemplate, owner_);
}

void CCheckInDlg::DoDataExchange(CDataExchange* dx)
{
    CTransferDlg::DoDataExchange(dx);
    DDX_Control(dx, kIcon, icon_);
    DDX_Control(dx, kClose, close_);
    DDX_Control(dx, kFreeBar, freeBar_);
    DDX_Control(dx, kNeededBar, neededBar_);
    DDX_Control(dx, kSelectAll, selectAll_);
    DDX_Control(dx, kClearAll, clearAll_);
    DDX_Control(dx, kExecute, execute_);
    DDX_Control(dx, kTrackList, trackList_);
}

void CCheckInDlg::AddRow(int, int row, ITrack* track)
{
    trackList_.AddRow(row, track);
}

// A row without an item, or a missing controller, counts as 0 and leaves the sums unchanged.
int64_t CCheckInDlg::TransferSizeOf(int row) const
{
    const CTrackItem* item = trackList_.ItemAt(row);
    return item && controller_ ? controller_->GetTrackTransferSize(*item) : 0;
}

void CCheckInDlg::FillRows()
{
    if (controller_)
        controller_->FillPlaylistLists(7);
    trackList_.SetImageList();
    // EndRun calls this again, so old rows must go first or the tracks would be listed twice.
    trackList_.DeleteAllItems();
    if (controller_)
        controller_->FillTrackList(cardList_, 7);
    EnableControl(kSelectAll, trackList_.GetItemCount() > 0);
}

BOOL CCheckInDlg::OnInitDialog()
{
    CWaitCursor wait;
    CTransferDlg::OnInitDialog();
    FitToSkin();
    for (const skins::Place& p : skins::kCheckInControls)
        if (p.id > 0)
            if (CWnd* control = GetDlgItem(p.id))
                control->MoveWindow(p.x, p.y, p.width, p.height);
    struct {
        CSkinButton& button;
        const char* stem;
    } buttons[] = {{selectAll_, "BTN_06SENTAKU"}, {clearAll_, "BTN_06KAIJYO"}, {execute_, "BTN_06JIKKOU"},
                   {close_, "BTN_06TOJIRU"}};
    for (auto& b : buttons) {
        // Each stem names four bitmaps, for example "BTN_06TOJIRU_U", "_D", "_F" and "_X".
        const std::string stem = b.stem;
        b.button.LoadBitmaps((stem + "_U").c_str(), (stem + "_D").c_str(), (stem + "_F").c_str(), (stem + "_X").c_str());
        b.button.SizeToContent();
    }
    // The control only borrows the bitmap, so iconBitmap_ has to live as long as the window shows
    // it.
    icon_.SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(iconBitmap_.GetSafeHandle()));
    for (int i = 0; i < 6; ++i) {
        const CheckInColumn& c = kCheckInColumns[i];
        trackList_.InsertColumn(i, c.header ? LoadAppString(c.header).c_str() : "", c.format, 60);
    }
    CRect client;
    trackList_.GetClientRect(&client);
    const int w = client.Width();
    // The last column takes what is left, rounding included, so the columns fill the list exactly.
    // A width of 400 gives 20, 40, 30, 126 and 126, together 342, and leaves 58.
    const int widths[] = {w / 20, w / 10, w * 3 / 40, w * 13 / 40 - 4, w * 13 / 40 - 4};
    int used = 0;
    for (int i = 0; i < 5; ++i) {
        trackList_.SetColumnWidth(i, widths[i]);
        used += widths[i];
    }
    trackList_.SetColumnWidth(5, w - used);
    trackList_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_SUBITEMIMAGES);
    FillRows();
    EnableControl(kExecute, false);
    EnableControl(kClearAll, false);
    UpdateSpaceBars();
    return TRUE;
}

void CCheckInDlg::UpdateSpaceBars()
{
    CWaitCursor wait;
    int64_t free = 0, used = 0;
    if (controller_)
        controller_->GetCardSpace(controller_->CurrentCardDrive(), &free, &used);
    // The capacity is measured once, and that first pass also sets the ranges and the needed bar.
    // Later passes move only the free bar, to the space there would be after the run: with a
    // capacity of 200, 50 free and 30 checked, it goes from 25 to 40.
    if (cardCapacity_ == 0) {
        cardCapacity_ = static_cast<uint64_t>(free + used);
        neededBar_.SetRange(0, 100);
        freeBar_.SetRange(0, 100);
        neededBar_.SetPos(CheckInPercent(checkOutNeed_, cardCapacity_));
        freeBar_.SetPos(CheckInPercent(static_cast<uint64_t>(free), cardCapacity_));
    } else {
        freeBar_.SetPos(CheckInPercent(static_cast<uint64_t>(free) + freedSpace_, cardCapacity_));
    }
    MSG msg;
    // Mouse and key input that piled up during the wait is thrown away, so that it does not act on
    // the dialog afterwards.
    while (PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    while (PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
}

LRESULT CCheckInDlg::OnRowChecked(WPARAM rowWord, LPARAM)
{
    const int row = static_cast<int>(rowWord);
    const uint64_t size = static_cast<uint64_t>(TransferSizeOf(row));
    if (trackList_.GetCheck(row)) {
        ++checkedCount_;
        freedSpace_ += size;
    } else if (checkedCount_ > 0) {
        --checkedCount_;
        // The sum is unsigned, so it stops at 0 instead of wrapping round when the size is larger
        // than what is left.
        freedSpace_ = freedSpace_ > size ? freedSpace_ - size : 0;
    }
    UpdateSpaceBars();
    EnableControl(kExecute, checkedCount_ > 0);
    EnableControl(kClearAll, checkedCount_ > 0);
    EnableControl(kSelectAll, checkedCount_ < trackList_.GetItemCount());
    return 0;
}

void CCheckInDlg::OnSelectAll()
{
    CheckAllRows(&trackList_, TRUE);
    const int rows = trackList_.GetItemCount();
    if (rows == 0)
        return;
    // Count and sum are set afresh, not added to, so they come out right whatever was checked
    // before.
    checkedCount_ = rows;
    EnableControl(kExecute, true);
    EnableControl(kSelectAll, false);
    EnableControl(kClearAll, true);
    // The button just pressed is now disabled, so the focus has to move on for the keyboard to
    // keep working.
    NextDlgCtrl();
    freedSpace_ = 0;
    for (int row = 0; row < rows; ++row)
        freedSpace_ += static_cast<uint64_t>(TransferSizeOf(row));
    UpdateSpaceBars();
}

void CCheckInDlg::OnClearAll()
{
    CheckAllRows(&trackList_, FALSE);
    checkedCount_ = 0;
    freedSpace_ = 0;
    EnableControl(kExecute, false);
    EnableControl(kSelectAll, true);
    EnableControl(kClearAll, false);
    NextDlgCtrl();
    UpdateSpaceBars();
}

void CCheckInDlg::OnExecute()
{
    const int rows = trackList_.GetItemCount();
    // Only the first checked row is started here; NextRow takes the others as notices arrive. The
    // window stays disabled until EndRun enables it.
    for (int row = std::max(currentRow_, 0); row < rows; ++row) {
        if (trackList_.GetCheck(row)) {
            currentRow_ = row;
            EnableWindow(FALSE);
            StartRow(row);
            return;
        }
    }
}

void CCheckInDlg::TakeCapture()
{
    SetCapture();
    // Set after SetCapture, so it still ends up as 1 if that call makes OnCaptureChanged run.
    captured_ = 1;
    ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
}

void CCheckInDlg::StartRow(int row)
{
    const CTrackItem* item = trackList_.ItemAt(row);
    const int code = controller_ && item ? controller_->RemoveCardTrack(cardList_, item->GetTrack(), m_hWnd) : 2;
    busy_ = 1;
    TakeCapture();
    // The code is posted rather than handled here, so NextRow starts from the message loop and a
    // long run does not nest StartRow calls. A code of 9 leaves the run waiting for a later
    // notice; the 2 used when there is no controller or item simply moves on to the next row.
    PostMessage(UM_CONTROLLER_NOTIFY, static_cast<WPARAM>(code), 0);
}

LRESULT CCheckInDlg::OnControllerNotify(WPARAM codeWord, LPARAM)
{
    const int code = static_cast<int>(codeWord);
    if (code == kCheckInJobStarted)
        return 0;
    if (code == kCheckInAskToErase) {
        if (eraseAllConfirmed_)
            return IDYES;
        // Both the flag and the capture must go before the question: with busy_ set,
        // OnWindowPosChanged could take the mouse back while the user needs it to answer.
        busy_ = 0;
        if (::GetCapture() == m_hWnd)
            ReleaseCapture();
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        const int answer = CConfirmDlg::Ask(nullptr, 0, CConfirmDlg::kEraseCardTrack);
        busy_ = 1;
        // Only a chosen yes consents: a dismissed question keeps the track. The capture is taken again
        // whatever the answer, since the run goes on.
        TakeCapture();
        if (answer == CConfirmDlg::kYes)
            return IDYES;
        if (answer == CConfirmDlg::kYesToAll) {
            // Holds for the rest of this run; EndRun clears it, so the next run asks again.
            eraseAllConfirmed_ = 1;
            return IDYES;
        }
        return IDNO;
    }
    // Any other code ends the current row, whether or not its track was removed.
    NextRow();
    return 0;
}

// With rows 0, 3 and 5 checked, OnExecute starts 0, the next two calls start 3 and 5, and the one
// after that ends the run.
void CCheckInDlg::NextRow()
{
    const int rows = trackList_.GetItemCount();
    for (int row = currentRow_ + 1; row < rows; ++row) {
        if (trackList_.GetCheck(row)) {
            currentRow_ = row;
            StartRow(row);
            return;
        }
    }
    EndRun();
}

void CCheckInDlg::EndRun()
{
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    // Cleared before the capture is released and the message box opens, so that OnWindowPosChanged
    // does not capture the mouse again.
    busy_ = 0;
    captured_ = 0;
    eraseAllConfirmed_ = 0;
    if (controller_) {
        controller_->RefreshCardLibrary();
        controller_->DeleteEmptyPlaylists(CLibraryController::kCardLocation);
    }
    if (::GetCapture() == m_hWnd)
        ReleaseCapture();
    MessageBoxById(58806, 58807, MB_OK);
    FillRows();
    // The next run searches from the top; a leftover index would pass over checked rows above it.
    currentRow_ = 0;
    EnableControl(kExecute, false);
    checkedCount_ = 0;
    // The removed tracks now count in the card's real free space, so keeping the old sum would add
    // them twice.
    freedSpace_ = 0;
    EnableControl(kSelectAll, trackList_.GetItemCount() > 0);
    EnableControl(kClearAll, false);
    EnableWindow(TRUE);
}

// The command is posted, not sent, so this handler has returned before the dialog is destroyed.
void CCheckInDlg::OnClose()
{
    // The owner destroys this dialog when it hears the command.
    if (owner_ != nullptr && owner_->m_hWnd)
        owner_->PostMessage(WM_COMMAND, ID_CHECKIN_CLOSED, 0);
}

// Only notes the loss. Windows does not allow capture to be set in response to this message, so
// taking it back is left to OnWindowPosChanged.
void CCheckInDlg::OnCaptureChanged(CWnd* window)
{
    captured_ = 0;
    CTransferDlg::OnCaptureChanged(window);
}

void CCheckInDlg::OnWindowPosChanged(WINDOWPOS* position)
{
    CTransferDlg::OnWindowPosChanged(position);
    // A run that has lost the mouse captures it again here; when no run is on, busy_ is 0 and
    // nothing happens.
    if (!captured_ && busy_)
        TakeCapture();
}
