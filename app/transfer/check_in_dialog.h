// The check-in dialog (136): every track of the memory card with a check box; the checked ones are taken
// off the card one after another through the library controller, which asks here before it erases a
// track that cannot go back to the library. Two bars compare the space the check-out needs with the
// space the card will have free. The check-out dialog opens it in its own place and shows itself again
// when it closes.
#pragma once

#include <cstdint>

#include "app/controller/window_interfaces.h"
#include "app/kit/skin_button.h"
#include "app/transfer/media_list.h"
#include "app/transfer/transfer_dialog.h"

class CCheckOutDlg;

class CCheckInDlg : public CTransferDlg, public ICheckInWindow {
public:
    enum Control {
        kExecute = 1000,
        kNeededBar = 1003,
        kFreeBar = 1004,
        kTrackList = 1005,
        kIcon = 1031,
        kSelectAll = 1037,
        kClearAll = 1038,
        kClose = 1042,
    };

    explicit CCheckInDlg(CWnd* parent);
    ~CCheckInDlg() override;
    void SetOwnerDialog(CCheckOutDlg* owner) { owner_ = owner; }
    void SetCheckOutNeed(uint64_t bytes) { checkOutNeed_ = bytes; }
    BOOL CreateCheckIn();

    // ICheckInWindow.
    HWND Handle() const override { return m_hWnd; }
    void AddRow(int list, int row, ITrack* track) override;
    void SetCardList(ITitle* allTracks) override { cardList_ = allTracks; }

    CMediaList& TrackList() { return trackList_; }
    int CheckedCount() const { return checkedCount_; }
    uint64_t FreedSpace() const { return freedSpace_; }
    uint64_t CardCapacity() const { return cardCapacity_; }
    int NeededBarPos() const { return neededBar_.GetPos(); }
    int FreeBarPos() const { return freeBar_.GetPos(); }
    int Busy() const { return busy_; }
    int Captured() const { return captured_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override { OnClose(); }
    void OnFrameClose() override { OnClose(); }
    void OnSelectAll();
    void OnClearAll();
    void OnExecute();
    void OnClose();
    LRESULT OnRowChecked(WPARAM row, LPARAM);
    LRESULT OnControllerNotify(WPARAM code, LPARAM);
    void OnCaptureChanged(CWnd* window);
    void OnWindowPosChanged(WINDOWPOS* position);
    DECLARE_MESSAGE_MAP()

private:
    void UpdateSpaceBars();
    void StartRow(int row);
    void NextRow();
    void EndRun();
    void FillRows();
    void TakeCapture();
    int64_t TransferSizeOf(int row) const;

    int checkedCount_ = 0;
    CCheckOutDlg* owner_ = nullptr;
    ITitle* cardList_ = nullptr;
    uint64_t cardCapacity_ = 0;
    uint64_t checkOutNeed_ = 0;
    uint64_t freedSpace_ = 0;
    int captured_ = 0;
    int busy_ = 0;
    int eraseAllConfirmed_ = 0;
    CStatic icon_;
    CBitmap iconBitmap_;
    CSkinButton close_, selectAll_, clearAll_, execute_;
    mutable CProgressCtrl freeBar_, neededBar_;
    CMediaList trackList_;
};
