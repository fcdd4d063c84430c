// The modeless progress window of a transfer run: the current item's bar, the finished count and the
// total bar, the time left and a looping animation. It takes the controller's progress notices and
// drives its owner with commands: a row starts or ends, the next item is due, the run is finished, the
// user asks to cancel. It never closes itself; closing and cancelling only ask the owner. The mode
// chooses texts, bars, icons and commands (2, 3 recording, 4 check-out, 6 conversion, 8 the recording
// dialog sending to the card).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/controller/window_interfaces.h"
#include "app/kit/scroll_text.h"
#include "app/kit/skin_button.h"
#include "app/windows/skinned_dialog.h"

class CTransferDlg;

namespace transfer {

struct ProgressMode {
    int mode;
    UINT caption;  // 0: the template's
    UINT action;
    const char* barActive;
    const char* barInactive;
    const char* sourceIcon;
    const char* destinationIcon;
    UINT rowDone;  // 0: none
    UINT nextItem;
    UINT finished;
    UINT cancel;
    UINT doneText;
    UINT cancelledText;
    UINT doneCaption;
    bool quietable;  // the owner may leave the completion box out
};
// The row of a mode, null for a mode no owner uses.
const ProgressMode* FindProgressMode(int mode);

// The estimate of the time left, in hundred-thousandths of a second, from the sizes (milliseconds of
// audio) done and in all and the time the run has taken; never below 3 seconds.
int64_t EstimateRemaining(int64_t totalSize, int64_t doneSize, int64_t elapsedMs, bool firstItem);
// "    残り時間：%02d分%02d秒".
CString RemainingText(int64_t seconds);

}  // namespace transfer

class CTransferProgressDlg : public CSkinnedDialog, public IProgressWindow {
public:
    static constexpr int kAnimation = 163;
    static constexpr int kCloseLimit = 950;

    explicit CTransferProgressDlg(CTransferDlg* owner);
    ~CTransferProgressDlg() override;
    void SetMode(CTransferDlg* owner, int mode);
    // True while one of the window's own handlers that calls its owner runs: the owner can then end the
    // run, but the window must outlive the handler.
    bool InOwnerCall() const { return ownerCalls_ > 0; }
    // The owner let the window go while it was in such a handler: from now on it tells the owner nothing.
    void LeaveOwner() { owner_ = nullptr; }
    // Makes the window (template 135) over the owner.
    BOOL CreateProgress();

    HWND Handle() const override { return m_hWnd; }
    BOOL PreTranslateMessage(MSG* msg) override;

    // Set by the owner.
    int m_totalCount = 0;
    int m_doneCount = 0;
    int64_t m_totalSize = 0;
    int64_t m_currentItemSize = 0;
    int m_quietCompletion = 0;

    int ModeValue() const { return mode_; }
    int CancelRequested() const { return cancelRequested_; }
    int LastItemProgress() const { return lastProgress_; }
    int ItemBarPos() const { return itemBar_.GetPos(); }
    int TotalBarPos() const { return totalBar_.GetPos(); }
    void ItemBarRange(int& low, int& high) const { itemBar_.GetRange(low, high); }
    std::string TextOf(int id) const;
    bool CancelEnabled() const { return ::IsWindowEnabled(cancel_.m_hWnd) != FALSE; }

    enum Control {
        kCancelButton = IDCANCEL,
        kSourceIcon = 1032,
        kDestinationIcon = 1033,
        kItemNumberText = 1034,
        kItemCountText = 1035,
        kActionText = 1036,
        kRemainingText = 1037,
        kItemBar = 1046,
        kTotalBar = 1047,
        kAnimationControl = 1050,
    };

protected:
    bool CloseOffered() const override { return lastProgress_ < kCloseLimit; }
    void OnFrameClose() override { PostMessage(WM_COMMAND, IDCANCEL, 0); }
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    void OnClose();
    LRESULT OnProgress(WPARAM, LPARAM thousandths);
    LRESULT OnProgressPercent(WPARAM, LPARAM percent);
    LRESULT OnNextItem(WPARAM, LPARAM);
    LRESULT OnTotalProgress(WPARAM, LPARAM position);
    DECLARE_MESSAGE_MAP()

private:
    void SendOwner(UINT command);
    void ShowRemaining(int64_t seconds);
    void SetScrollText(CScrollText& text, const CString& value);
    void ShowItemCount();

    CTransferDlg* owner_ = nullptr;
    int ownerCalls_ = 0;
    const transfer::ProgressMode* row_ = nullptr;
    int mode_ = 0;
    CSkinButton cancel_;
    CScrollText action_, remaining_, itemNumber_, itemCount_;
    CStatic sourceIcon_, destinationIcon_;
    CBitmap sourceBitmap_, destinationBitmap_;
    mutable CProgressCtrl totalBar_, itemBar_;
    CAnimateCtrl animation_;
    int countDenominator_ = 0;
    DWORD itemStartTick_ = 0;
    int cancelRequested_ = 0;
    int lastProgress_ = 0;
    // The run's counters for the estimate.
    DWORD runStartTick_ = 0;
    int64_t cumulativeSize_ = 0;
    int lastIndex_ = -1;
    int64_t doneSize_ = 0;
    int notices_ = 0;
    int displayDivisor_ = 3;
    std::map<int, std::string> texts_;  // what each scrolling text shows
};
