// The check-out dialog (133): library tracks, chosen from a library playlist, go onto the memory card
// into an existing card playlist or a new one. Execute checks the name, the space and the card's limits,
// appends the checked tracks to the card list and sends them one by one through the library controller
// while the progress window runs. A card short of room offers the check-in dialog, shown in its place.
#pragma once

#include <cstdint>
#include <memory>

#include "app/controller/window_interfaces.h"
#include "app/kit/limit_edit.h"
#include "app/kit/skin_button.h"
#include "app/transfer/card_track_list.h"
#include "app/transfer/media_list.h"
#include "app/transfer/transfer_dialog.h"

class CCheckInDlg;

class CCheckOutDlg : public CTransferDlg, public ICheckOutWindow {
public:
    enum Control {
        kNeededBar = 1003,
        kFreeBar = 1004,
        kLibraryList = 1018,
        kCardList = 1019,
        kLibraryCombo = 1020,
        kCardCombo = 1021,
        kReadingEdit = 1022,
        kSwitchView = 1025,
        kPcIcon = 1026,
        kCardIcon = 1027,
        kSelectAll = 1037,
        kClearAll = 1038,
        kExecute = 1039,
        kClose = 1042,
    };
    // A card holds 99 playlists: with its all-tracks entry the combo is then full.
    static constexpr int kFullCombo = 100;
    static constexpr int kMaxCardTracks = 999;
    static constexpr int kMaxPlaylistTracks = 99;
    // Bytes every track needs on the card beside its audio.
    static constexpr int64_t kTrackOverhead = 3000;

    explicit CCheckOutDlg(CWnd* parent = nullptr);
    ~CCheckOutDlg() override;

    // ICheckOutWindow.
    HWND Handle() const override { return m_hWnd; }
    void OnOperationStatus(const AspErrorEvent* record) override { CTransferDlg::OnOperationStatus(record); }
    void AddComboItem(int library, int index, ITitle* title) override;
    void AddRow(int library, int row, ITrack* track) override;

    // Opens the check-in dialog in this one's place, or closes it and shows this one again.
    void ToggleCheckIn();
    BOOL PreTranslateMessage(MSG* msg) override;

    int CheckedCount() const { return checkedCount_; }
    int64_t NeededSpace() const { return neededSpace_; }
    uint64_t CardFree() const { return destinationFree_; }
    uint64_t CardUsed() const { return destinationUsed_; }
    int NeededBarPos() const { return neededBar_.GetPos(); }
    int FreeBarPos() const { return freeBar_.GetPos(); }
    CMediaList& LibraryList() { return libraryList_; }
    CCardTrackList& CardList() { return cardList_; }
    CPlaylistComboBox& CardCombo() { return cardCombo_; }
    CPlaylistComboBox& LibraryCombo() { return libraryCombo_; }
    CEdit& ReadingEdit() { return readingEdit_; }
    CCheckInDlg* CheckIn() const { return checkIn_; }
    const CString& CurrentCardName() const { return currentCardName_; }
    // The dialog's end (IDOK), -1 while it is open; a modal loop ends with it too.
    int EndResult() const { return endResult_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnFrameClose() override { OnCloseButton(); }
    void OnSelectAll();
    void OnClearAll();
    void OnExecute();
    void OnRowStateNext();
    void OnNextItem();
    void OnCancelRequest() { cancelRequested_ = 1; }
    void OnLibraryPlaylistChanged();
    void OnCardPlaylistChanged();
    void OnCardNameKillFocus();
    void OnSwitchView();
    void OnCloseButton();
    void OnCheckInClosed() { ToggleCheckIn(); }
    void OnCardRemoved();
    LRESULT OnRowChecked(WPARAM row, LPARAM);
    LRESULT OnTransferStatus(WPARAM code, LPARAM);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void End(int result);
    void UpdateSpaceBars();
    void ReadCardSpace();
    void FillLibraryRows();
    void FillCardRows(int entry);
    // The card combo filled again, then a default name or, with a full card, its all-tracks list.
    void RefillCardCombo();
    void ProposeNameOrAllTracks();
    bool CheckName();
    void StartRun();
    void EndRun();
    void StartCurrentRow();
    ITitle* PlaylistOf(CPlaylistComboBox& combo, int entry) const;
    CPlaylistItem* EntryItem(CPlaylistComboBox& combo, int entry) const;
    void SetReadingFrom(CPlaylistItem* item, bool readOnly);

    int checkedCount_ = 0;
    int cancelRequested_ = 0;
    CCheckInDlg* checkIn_ = nullptr;
    int64_t neededSpace_ = 0;
    CString currentCardName_;
    CProgressCtrl freeBar_, neededBar_;
    CStatic cardIcon_, pcIcon_;
    CBitmap cardIconBitmap_, pcIconBitmap_;
    CSkinButton close_, switchView_, selectAll_, clearAll_, execute_;
    CMediaList libraryList_;
    CCardTrackList cardList_;
    CPlaylistComboBox libraryCombo_, cardCombo_;
    CEdit readingEdit_;
    int endResult_ = -1;
};
