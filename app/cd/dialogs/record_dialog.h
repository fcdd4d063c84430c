// The CD recording dialog (153): the tracks of the disc in the chosen drive with their texts, the
// destination playlist on the PC (chosen or typed, with its reading), the album artist, the bit rate and
// whether the recorded titles go on to the card. Execute records the checked tracks one by one into the
// media folder through the library controller while the progress window runs, adds them to the
// playlist and, when asked, sends them into a new card playlist of the same name.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "app/cd/dialogs/record_names.h"
#include "app/cd/dialogs/record_track_list.h"
#include "app/cd/drive/cddb_track_text.h"
#include "app/controller/window_interfaces.h"
#include "app/kit/color_track_list.h"
#include "app/kit/limit_edit.h"
#include "app/kit/scroll_text.h"
#include "app/kit/skin_button.h"
#include "app/transfer/transfer_dialog.h"

class CRecordDlg : public CTransferDlg, public IRecordWindow {
public:
    enum Control {
        kCdList = 1000,
        kPlaylistList = 1001,
        kDriveCombo = 1004,
        kBitRateCombo = 1007,
        kPlaylistCombo = 1008,
        kReadingEdit = 1009,
        kSwitchView = 1010,
        kSelectAll = 1011,
        kClearAll = 1012,
        kSendToCard = 1013,
        kCddbButton = 1014,
        kSourceIcon = 1015,
        kDestinationIcon = 1016,
        kExecute = 1017,
        kPcUsed = 1038,
        kPcFree = 1039,
        kCardUsed = 1040,
        kCardFree = 1041,
        kClose = 1042,
        kArtistReadingEdit = 1051,
        kArtistEdit = 1052,
    };
    static constexpr UINT kTemplate = 153;
    static constexpr int kMaxPlaylistRows = 99;
    static constexpr int kMaxCardTracks = 999;
    static constexpr int64_t kCardReserve = 30000;

    explicit CRecordDlg(CWnd* parent = nullptr);
    ~CRecordDlg() override;

    // IRecordWindow.
    HWND Handle() const override { return m_hWnd; }
    void OnOperationStatus(const AspErrorEvent* record) override { CTransferDlg::OnOperationStatus(record); }
    void AddComboItem(int drives, int index, ITitle* title) override;
    void AddTrackRow(int cdList, int row, ITrack* track, const CDDBTrackText* texts) override;
    void RemoveLibraryRow(int row, ITrack* track) override;
    void SetCardPlaylist(ITitle* playlist) override { cardPlaylist_ = playlist; }

    BOOL PreTranslateMessage(MSG* msg) override;

    CRecordTrackList& CdList() { return cdList_; }
    CColorTrackList& PlaylistList() { return playlistList_; }
    CPlaylistComboBox& DriveCombo() { return driveCombo_; }
    CPlaylistComboBox& PlaylistCombo() { return playlistCombo_; }
    CEdit& ReadingEdit() { return readingEdit_; }
    CEdit& ArtistEdit() { return artistEdit_; }
    CEdit& ArtistReadingEdit() { return artistReadingEdit_; }
    CComboBox& BitRateCombo() { return bitRateCombo_; }
    CButton& SendToCardBox() { return sendToCardBox_; }
    const std::vector<CDDBTrackText>& DiscTexts() const { return discTexts_; }
    int CheckedCount() const { return checkedCount_; }
    int64_t RequiredBytes() const { return requiredBytes_; }
    int BitRateChoice() const { return bitRateChoice_; }
    bool CardUsable() const { return cardUsable_; }
    bool Recording() const { return recording_; }
    bool CardTransferRunning() const { return cardTransferRunning_; }
    int SendToCard() const { return sendToCard_; }
    uint64_t PcFree() const { return destinationFree_; }
    int64_t CardFreeBytes() const { return cardFree_; }
    int64_t CardUsedBytes() const { return cardUsed_; }
    // What each space figure shows.
    CString FigureText(int id) const;
    COLORREF CardFigureColour() const { return cardFigureColour_; }
    ITitle* CardPlaylist() const { return cardPlaylist_; }
    // The dialog's end (IDOK), -1 while it is open; a modal loop ends with it too.
    int EndResult() const { return endResult_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnFrameClose() override { OnClose(); }

    // The dialog.
    void OnSelectAll();
    void OnClearAll();
    void OnSwitchView();
    void OnSendToCardClicked();
    void OnCddbButton();
    void OnClose();
    void OnDriveSelected();
    void OnPlaylistSelected();
    void OnPlaylistNameEdited();
    void OnBitRateSelected();
    void OnAlbumArtistDone();
    void OnAlbumArtistReadingDone();
    LRESULT OnRowChecked(WPARAM row, LPARAM);
    BOOL OnToolTipText(UINT, NMHDR* header, LRESULT* result);
    void OnDestroy();

    // The run.
    void OnExecute();
    void OnRowStep();
    void OnTrackRecorded();
    void OnCancelRun();
    void OnTrackSent();
    void OnSendToCard();
    void OnStopSending() { stopAfterCurrent_ = true; }
    void OnCdRemoved();
    void OnCardRemoved() { cardRemoved_ = true; }
    LRESULT OnTransferStatus(WPARAM code, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void End(int result);
    void LoadDisc();
    bool LookUpDisc(char letter, std::vector<CDDBTrackText>* out);
    // Fills the CD list for the texts (or without them), the playlist combo and the default name.
    void ShowDisc(char letter, bool haveTexts);
    void SetDefaultNameFromDisc(bool* fromRomanized);
    void ShowPcSpace();
    void ShowCardSpace();
    void SetCardFiguresEnabled(bool enable);
    void SetFigure(CScrollText& figure, int64_t value, COLORREF colour);
    void SetColumnWidths();
    char ChosenDriveLetter() const;
    CPlaylistItem* ChosenPlaylistItem() const;
    bool ValidateInputs();
    void StartRun();
    void EndRecordingRun();
    void RecordCurrentRow();
    // Aborts the track being recorded, drops the rows not recorded and files the recorded ones.
    void KeepFinishedRows();
    void AddRecordedToPlaylist(int endRow);
    void StartCardTransfer();
    void EndCardTransfer();
    void SendCurrentRowToCard();
    int64_t GetCardBytesNeeded();

    CRecordTrackList cdList_;
    CColorTrackList playlistList_;
    CPlaylistComboBox driveCombo_, playlistCombo_;
    CComboBox bitRateCombo_;
    CEdit readingEdit_, artistEdit_, artistReadingEdit_;
    CButton sendToCardBox_;
    CSkinButton selectAll_, clearAll_, switchView_, cddb_, execute_, close_;
    CStatic sourceIcon_, destinationIcon_;
    CBitmap sourceBitmap_, destinationBitmap_;
    CScrollText pcUsed_, pcFree_, cardUsedFigure_, cardFreeFigure_;
    CToolTipCtrl tips_;

    std::vector<CDDBTrackText> discTexts_;
    int checkedCount_ = 0;
    int64_t requiredBytes_ = 0;
    int64_t cardFree_ = 0, cardUsed_ = 0;
    int bitRateChoice_ = 1;
    bool cardUsable_ = false;
    int sendToCard_ = 0;
    bool cardRemoved_ = false;
    bool cardTransferRunning_ = false;
    bool closing_ = false;
    bool recording_ = false;
    bool stopAfterCurrent_ = false;
    ITitle* cardPlaylist_ = nullptr;
    CString lastPlaylistName_;
    std::string mediaFolder_;
    COLORREF cardFigureColour_ = RGB(0, 0, 0);
    std::map<int, CString> figures_;
    int endResult_ = -1;
};

namespace record {
// The dialog run modally over the player for the controller, which serves it while it is open.
INT_PTR RunRecordDialog(CWnd* player, CLibraryController& controller);
// Registers the dialog's template once.
void RegisterRecordTemplate();
}  // namespace record
