/*
 * Shows how a transfer is going and tells the owner when rows start and end. SetMode picks a table
 * row of texts, bars, icons and commands and must come before CreateProgress, because OnInitDialog
 * reads that row. From then on notices drive the window: OnProgress moves the item bar and works
 * out the time left, while OnNextItem counts the item, calls the owner and, after the last item,
 * brings up the completion box. The owner supplies the counts and sizes these handlers read. Row
 * commands are sent synchronously, so a depth counter marks the handlers the window object must
 * outlive.
 */
#include "app/transfer/transfer_progress_dialog.h"

#include <algorithm>

#include "app/controller/controller_messages.h"
#include "app/shell/text_utilities.h"
#include "app/transfer/transfer_dialog.h"
#include "app/transfer/transfer_ids.h"
#include "app/transfer/transfer_templates.h"
#include "platform/controls/common_controls.h"
#include "platform/kernel/clock.h"
#include "platform/resources/resources.h"

namespace skins = app::resources::skins;

namespace transfer {

constexpr UINT kRemainingStartText = 58804;

namespace {
// Modes 2 and 3 differ only in the action text. Mode 8 looks like mode 4 but has its own commands
// and no row command, so SendOwner stays silent where the other modes report a row. Only modes 4
// and 8 have a cancelled text that differs from the done text.
constexpr ProgressMode kProgressModes[] = {
    {2, 0, 58800, "01ROKUONBAR_U", "01ROKUONBAR_X", "IMAGE_CD", "IMAGE_HDD", ID_TRANSFER_ROW_DONE,
     ID_TRANSFER_NEXT_ITEM, ID_TRANSFER_FINISHED, ID_TRANSFER_CANCEL, 58845, 58845, 58846, true},
    {3, 0, 58861, "01ROKUONBAR_U", "01ROKUONBAR_X", "IMAGE_CD", "IMAGE_HDD", ID_TRANSFER_ROW_DONE,
     ID_TRANSFER_NEXT_ITEM, ID_TRANSFER_FINISHED, ID_TRANSFER_CANCEL, 58845, 58845, 58846, true},
    {4, 58734, 58801, "01CHECKOUTBAR_U", "01CHECKOUTBAR_X", "IMAGE_HDD", "IMAGE_SD_CARD", ID_TRANSFER_ROW_DONE,
     ID_TRANSFER_NEXT_ITEM, ID_TRANSFER_FINISHED, ID_TRANSFER_CANCEL, 58849, 58851, 58850, false},
    {6, 58750, 58803, "01HENKANBAR_U", "01HENKANBAR_X", "IMAGE_MP3WAV", "IMAGE_HDD", ID_TRANSFER_ROW_DONE,
     ID_TRANSFER_NEXT_ITEM, ID_TRANSFER_FINISHED, ID_TRANSFER_CANCEL, 58847, 58847, 58848, false},
    {8, 58734, 58801, "01CHECKOUTBAR_U", "01CHECKOUTBAR_X", "IMAGE_HDD", "IMAGE_SD_CARD", 0,
     ID_CARD_SEND_NEXT_ITEM, ID_CARD_SEND_FINISHED, ID_CARD_SEND_CANCEL, 58849, 58851, 58850, false},
};
constexpr int64_t kMinimumEstimate = 300000;  // 3 seconds
constexpr int64_t kEstimateUnitsPerSecond = 100000;
constexpr int kItemBarStartRange = 60;
constexpr int kMinimumShownProgress = 120;
constexpr int kRecordCancelLimit = 950;
}  // namespace

const ProgressMode* FindProgressMode(int mode)
{
    for (const ProgressMode& row : kProgressModes)
        if (row.mode == mode)
            return &row;
    return nullptr;
}

int64_t EstimateRemaining(int64_t totalSize, int64_t doneSize, int64_t elapsedMs, bool firstItem)
{
    int64_t estimate = kMinimumEstimate;
    // Above 100 the divisor doneSize / 100 is at least 1; below that it could be zero, so the
    // minimum is used instead.
    if (doneSize > 100) {
        // The quotient is the rest in hundredths of the work done; times milliseconds it gives
        // hundred-thousandths of a second. With 600000 in all, 200000 done and 10000 ms elapsed:
        // 400000 / 2000 = 200, times 10000 = 2000000, or 20 seconds. For the first item this
        // becomes 2400000, or 24 seconds.
        estimate = (totalSize - doneSize) / (doneSize / 100) * elapsedMs;
        if (estimate < 0)
            estimate = 0;
    }
    // The first item is slower than the rest (the card's files are set up); allow for it.
    if (firstItem)
        estimate = estimate / 10 * 12;
    return std::max(estimate, kMinimumEstimate);
}

CString RemainingText(int64_t seconds)
{
    CString text;
    // Minutes do not roll over into hours: 125 seconds give 02 and 05, 3725 seconds give 62 and
    // 05.
    text.Format("    \x8E\x63\x82\xE8\x8E\x9E\x8A\xD4\x81\x46%02d\x95\xAA%02d\x95\x62", static_cast<int>(seconds / 60),
                static_cast<int>(seconds % 60));
    return text;
}

}  // namespace transfer

BEGIN_MESSAGE_MAP(CTransferProgressDlg, CSkinnedDialog)
ON_MESSAGE(UM_PROGRESS_STEP, OnProgress)
ON_MESSAGE(UM_PROGRESS_STEP_ALT, OnProgress)
ON_MESSAGE(UM_PROGRESS_PERCENT, OnProgressPercent)
ON_MESSAGE(UM_PROGRESS_NEXT_ITEM, OnNextItem)
ON_MESSAGE(UM_PROGRESS_TOTAL, OnTotalProgress)
ON_WM_CLOSE()
END_MESSAGE_MAP()

namespace {
constexpr const char kProgressTextFace[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

// Counts a handler that calls the owner, or shows a box whose loop can run the owner's handlers.
class OwnerCall {
public:
    // Handlers can nest, so this is a count and not a flag: InOwnerCall stays true until the
    // outermost one has returned, by whichever return path.
    explicit OwnerCall(int& depth) : depth_(depth) { ++depth_; }
    ~OwnerCall() { --depth_; }
    OwnerCall(const OwnerCall&) = delete;
    OwnerCall& operator=(const OwnerCall&) = delete;

private:
    int& depth_;
};
}  // namespace

CTransferProgressDlg::CTransferProgressDlg(CTransferDlg* owner)
    : CSkinnedDialog(transfer::kProgressTemplate, owner, frames::kProgress), owner_(owner)
{
}

CTransferProgressDlg::~CTransferProgressDlg()
{
    // The window goes while the control members bound to it still exist.
    if (m_hWnd)
        DestroyWindow();
}

void CTransferProgressDlg::SetMode(CTransferDlg* owner, int mode)
{
    owner_ = owner;
    mode_ = mode;
    row_ = transfer::FindProgressMode(mode);
    // An unknown mode keeps the earlier bars and bitmaps; the handlers test row_ before they use
    // it.
    if (row_ == nullptr)
        return;
    SetBars(row_->barActive, row_->barInactive);
    // Both objects are emptied before they take new bitmaps. The icon controls receive the handles
    // in OnInitDialog.
    sourceBitmap_.DeleteObject();
    destinationBitmap_.DeleteObject();
    sourceBitmap_.LoadBitmap(row_->sourceIcon);
    destinationBitmap_.LoadBitmap(row_->destinationIcon);
}

BOOL CTransferProgressDlg::CreateProgress()
{
    // Create looks the template up by number, so it must be registered by then.
    transfer::RegisterTransferTemplates();
    return Create(transfer::kProgressTemplate, owner_);
}

void CTransferProgressDlg::DoDataExchange(CDataExchange* dx)
{
    CSkinnedDialog::DoDataExchange(dx);
    DDX_Control(dx, kCancelButton, cancel_);
    DDX_Control(dx, kSourceIcon, sourceIcon_);
    DDX_Control(dx, kDestinationIcon, destinationIcon_);
    DDX_Control(dx, kTotalBar, totalBar_);
    DDX_Control(dx, kItemBar, itemBar_);
    DDX_Control(dx, kAnimationControl, animation_);
    DDX_Control(dx, kActionText, action_);
    DDX_Control(dx, kRemainingText, remaining_);
    DDX_Control(dx, kItemNumberText, itemNumber_);
    DDX_Control(dx, kItemCountText, itemCount_);
}

std::string CTransferProgressDlg::TextOf(int id) const
{
    const auto found = texts_.find(id);
    return found == texts_.end() ? std::string() : found->second;
}

void CTransferProgressDlg::SetScrollText(CScrollText& text, const CString& value)
{
    // Kept by control id, so that TextOf can answer without asking the control.
    texts_[text.GetDlgCtrlID()] = value.Std();
    text.SetText(value, kProgressTextFace, RGB(0, 0, 0), 0);
}

void CTransferProgressDlg::ShowItemCount()
{
    CString count;
    // The denominator is the total as it was when the window opened; a later change of
    // m_totalCount moves the end of the run but not this text. Item 3 of 12 reads "  3/ 12".
    count.Format("%3d/%3d", m_doneCount, countDenominator_);
    SetScrollText(itemCount_, count);
}

void CTransferProgressDlg::ShowRemaining(int64_t seconds)
{
    SetScrollText(remaining_, transfer::RemainingText(seconds));
}

void CTransferProgressDlg::SendOwner(UINT command)
{
    // Tested at each call, because LeaveOwner can clear owner_ between two commands of the same
    // handler.
    if (owner_ && owner_->m_hWnd && command != 0)
        owner_->SendMessage(WM_COMMAND, command, 0);
}

BOOL CTransferProgressDlg::OnInitDialog()
{
    const OwnerCall call(ownerCalls_);
    action_.m_background.LoadBitmap("STC_01ACTION");
    remaining_.m_background.LoadBitmap("STC_01REMAIN");
    itemNumber_.m_background.LoadBitmap("STC_01SONGCNT");
    itemCount_.m_background.LoadBitmap("STC_01TOTALCNT");
    CSkinnedDialog::OnInitDialog();
    FitToSkin();
    CenterWindow(owner_);
    const std::span<const skins::Place> layout = skins::kProgressControls;
    for (const skins::Place& p : layout)
        if (CWnd* control = GetDlgItem(p.id))
            control->MoveWindow(p.x, p.y, p.width, p.height);
    cancel_.LoadBitmaps("BTN_01TYUUSI_U", "BTN_01TYUUSI_D", "BTN_01TYUUSI_F", "BTN_01TYUUSI_X");
    cancel_.SizeToContent();
    sourceIcon_.SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(sourceBitmap_.GetSafeHandle()));
    destinationIcon_.SendMessage(STM_SETIMAGE, IMAGE_BITMAP,
                                 reinterpret_cast<LPARAM>(destinationBitmap_.GetSafeHandle()));

    // Modes 2 and 3 have caption 0 and keep the title of the template.
    if (row_ != nullptr && row_->caption != 0) {
        CString caption;
        caption.LoadString(row_->caption);
        SetWindowText(caption);
    }
    CString action;
    if (row_ != nullptr)
        action.LoadString(row_->action);
    SetScrollText(action_, action);
    SetScrollText(itemNumber_, "      1");
    countDenominator_ = m_totalCount;
    ShowItemCount();
    CString start;
    start.LoadString(transfer::kRemainingStartText);
    SetScrollText(remaining_, start);

    animation_.Open(kAnimation);
    animation_.Play(0, 0xFFFF, static_cast<UINT>(-1));

    // Position 0 tells OnProgress that an item has just begun; it replaces this first range with 0
    // to 1000 then.
    itemBar_.SetRange(0, transfer::kItemBarStartRange);
    itemBar_.SetPos(0);
    totalBar_.SetRange(0, static_cast<short>(m_totalCount));
    totalBar_.SetPos(m_doneCount);

    runStartTick_ = GetTickCount();
    doneSize_ = 0;
    cumulativeSize_ = 0;
    lastIndex_ = -1;
    notices_ = 0;
    displayDivisor_ = 3;

    // Reports the first row as started; OnNextItem does so for the later ones.
    if (row_ != nullptr)
        SendOwner(row_->rowDone);
    ShowWindow(SW_RESTORE);
    RedrawWindow(nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
    return TRUE;
}

BOOL CTransferProgressDlg::PreTranslateMessage(MSG* msg)
{
    // Neither Enter nor Escape ends or cancels the run: only the buttons do.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) &&
        (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return TRUE;
    return CSkinnedDialog::PreTranslateMessage(msg);
}

LRESULT CTransferProgressDlg::OnProgress(WPARAM, LPARAM thousandths)
{
    // A notice beyond the ends is taken at the end it passed.
    const int p = static_cast<int>(std::clamp<LPARAM>(thousandths, 0, 1000));
    ++notices_;
    const DWORD now = GetTickCount();
    if (itemBar_.GetPos() == 0) {
        itemStartTick_ = now;
        itemBar_.SetRange32(0, 1000);
    }
    // The whole size of an item is added once, at its first notice, and the part still to do is
    // taken off below. The owner must therefore have set m_currentItemSize by then. After an item
    // of 200000, one of 300000 at 500 gives 500000 - 150000 = 350000 done.
    if (lastIndex_ != m_doneCount) {
        cumulativeSize_ += m_currentItemSize;
        lastIndex_ = m_doneCount;
    }
    const int64_t rest = m_currentItemSize * (1000 - p) / 1000;
    doneSize_ = cumulativeSize_ - rest;
    // The unsigned tick difference stays right when GetTickCount wraps around.
    const int64_t estimate =
        transfer::EstimateRemaining(m_totalSize, doneSize_, static_cast<DWORD>(now - runStartTick_), m_doneCount == 0);
    // The text changes only at every third notice, and only past 120 thousandths of an item, so a
    // new item starts out with the figure of the one before.
    if (doneSize_ != 0 && p > transfer::kMinimumShownProgress && notices_ % displayDivisor_ == 0)
        ShowRemaining(estimate / transfer::kEstimateUnitsPerSecond);
    itemBar_.SetPos(p);
    lastProgress_ = p;
    // Recording and conversion can't be cancelled from the button in the last twentieth of an
    // item; OnNextItem enables it again.
    if ((mode_ == 2 || mode_ == 3 || mode_ == 6) && p >= transfer::kRecordCancelLimit)
        cancel_.EnableWindow(FALSE);
    return 0;
}

LRESULT CTransferProgressDlg::OnProgressPercent(WPARAM wParam, LPARAM percent)
{
    // Percent notices count only for check-out and card sending, and are scaled to thousandths: 42
    // becomes 420.
    if (mode_ == 4 || mode_ == 8)
        OnProgress(wParam, percent * 10);
    return 0;
}

LRESULT CTransferProgressDlg::OnTotalProgress(WPARAM, LPARAM position)
{
    totalBar_.SetPos(static_cast<int>(position));
    return 0;
}

LRESULT CTransferProgressDlg::OnNextItem(WPARAM, LPARAM)
{
    const OwnerCall call(ownerCalls_);
    if (row_ == nullptr)
        return 0;
    // Closes the finished row while m_doneCount is still its index. The second rowDone below opens
    // the next row after the count has moved on, and is left out after the last item: with 3 items
    // the count goes from 2 to 3 and the run ends.
    SendOwner(row_->rowDone);
    ++m_doneCount;
    ShowItemCount();
    SendMessage(UM_PROGRESS_TOTAL, 0, m_doneCount);
    SendOwner(row_->nextItem);
    if (m_doneCount < m_totalCount)
        SendOwner(row_->rowDone);
    // Back to 0, so that OnProgress treats the next notice as the start of an item.
    itemBar_.SetPos(0);
    cancel_.EnableWindow(TRUE);
    if (m_doneCount >= m_totalCount) {
        SetScrollText(itemNumber_, "");
        m_doneCount = 0;
        totalBar_.SetPos(0);
        ShowRemaining(0);
        // Reopening without Play leaves the animation standing at its first frame.
        animation_.Close();
        animation_.Open(kAnimation);
        // Only recording can leave the box out. While it is open its message loop runs other
        // handlers, so owner_ is tested again afterwards.
        if (!(row_->quietable && m_quietCompletion))
            ShowMessageById(m_hWnd, cancelRequested_ ? row_->cancelledText : row_->doneText, row_->doneCaption, MB_OK);
        // Posted, not sent: the owner ends the run after this handler has returned, as the lines
        // below still use the controls.
        if (owner_ && owner_->m_hWnd)
            owner_->PostMessage(WM_COMMAND, row_->finished, 0);
    }
    CString number;
    number.Format("    %3d", m_doneCount + 1);
    SetScrollText(itemNumber_, number);
    return 0;
}

void CTransferProgressDlg::OnClose()
{
    // Only a request; the window stays until the owner acts.
    if (row_ != nullptr && owner_ && owner_->m_hWnd)
        owner_->PostMessage(WM_COMMAND, row_->cancel, 0);
}

void CTransferProgressDlg::OnCancel()
{
    OnClose();
    // OnClose has only posted the command, so the flag is already set when the owner handles it.
    // OnNextItem uses it to choose the box text.
    cancelRequested_ = 1;
    cancel_.EnableWindow(FALSE);
}
