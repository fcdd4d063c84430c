// The file conversion dialog (134): the MP3 and WAVE files of one folder that can be imported, listed
// with a notice for each one left out; a destination playlist (a PC playlist or a new name, which an
// album tag can give); and the run that imports the checked files one after another through the library
// controller while the progress window shows it. The playlist takes the new tracks when the run ends; a
// cancel keeps the files done.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/cd/import_check/convert_file_info.h"
#include "app/controller/window_interfaces.h"
#include "app/kit/convert_lists.h"
#include "app/kit/limit_edit.h"
#include "app/kit/scroll_text.h"
#include "app/kit/skin_button.h"
#include "app/transfer/transfer_dialog.h"

class CPlaylistItem;
class CTrackItem;

// Sent by the notice dialog to its parent: wParam 1 when its "don't show again" box was checked.
constexpr UINT UM_NOTICE_DONT_SHOW = 0x47E;

class CFileConvertDlg : public CTransferDlg, public IConversionWindow {
public:
    enum Control {
        kBitRateList = 1004,
        kHddPicture = 1026,
        kBrowse = 1028,
        kFolderText = 1029,
        kFileList = 1030,
        kPlaylistList = 1031,
        kPlaylistCombo = 1033,
        kReadingEdit = 1034,
        kFilesPicture = 1035,
        kUsedSpace = 1038,
        kFreeSpace = 1039,
        kSelectAll = 1040,
        kClearAll = 1041,
        kClose = 1042,
        kMpeg1And2 = 1056,
        kMpeg1Only = 1057,
        kExecute = 1058,
    };
    // Row kinds: MP3 in each mode, WAVE.
    enum Kind { kMp3Mpeg1Only = 4, kMp3Mpeg1And2 = 5, kWave = 6 };
    static constexpr int kMaxRows = 99;
    static constexpr const char* kDefaultFolder = "C:\\Tavo_Data";

    explicit CFileConvertDlg(CWnd* parent = nullptr);
    ~CFileConvertDlg() override;

    // IConversionWindow.
    HWND Handle() const override { return m_hWnd; }
    void OnOperationStatus(const AspErrorEvent* record) override { CTransferDlg::OnOperationStatus(record); }
    void AddComboItem(int list, int index, ITitle* title) override;
    void AddRow(int list, int row, ITrack* track) override;
    void RemoveRow(int row, ITrack* track) override;
    int CheckMp3File(const std::string& path, int* code, ConvertFileInfo* findings) override;
    int CheckWaveFile(const std::string& path, int* code, ConvertFileInfo* findings) override;
    void ShowImportResult(const std::string& path, int code, int withHint) override;

    BOOL PreTranslateMessage(MSG* msg) override;

    // The kind MP3 rows get in the current mode.
    int Mp3Kind() const { return mp3Kind_; }
    int CheckedCount() const { return checkedCount_; }
    int NoticesSuppressed() const { return noticesSuppressed_; }
    int Running() const { return running_; }
    int BitRateChoice() const { return bitRateChoice_; }
    const CString& CurrentFolder() const { return folder_; }
    CConvertSourceList& FileList() { return fileList_; }
    CConvertDestList& PlaylistList() { return playlistList_; }
    CPlaylistComboBox& PlaylistCombo() { return playlistCombo_; }
    CEdit& ReadingEdit() { return readingEdit_; }
    const ConvertFileInfo* RowInfo(int row) const;
    CTrackItem* PlaylistRow(int row) const;
    std::string ShownText(int id) const;
    // The dialog's end (IDOK), -1 while it is open; a modal loop ends with it too.
    int EndResult() const { return endResult_; }
    // The bit rate in bit/s of a stored bit-rate choice.
    static int BitRateOf(int choice);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnFrameClose() override { OnCloseButton(); }
    void OnBrowse();
    void OnSelectAll();
    void OnClearAll();
    void OnMpeg1And2();
    void OnMpeg1Only();
    void OnExecute();
    void OnRunFinished();
    void OnRowStateNext();
    void OnFileDone();
    void OnCancelImport();
    void OnPlaylistChanged();
    void OnPlaylistKillFocus();
    void OnBitRateChanged();
    void OnCloseButton();
    LRESULT OnRowChecked(WPARAM row, LPARAM);
    LRESULT OnNoticeDontShow(WPARAM dontShow, LPARAM);
    LRESULT OnTransferStatus(WPARAM code, LPARAM);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // The file list (file_convert_scan.cpp).
    void ScanFolder();
    void InsertFileRow(int row, ConvertFileInfo& info, DWORD sizeLow, DWORD sizeHigh);
    int BuildMp3Row(const std::string& path, ConvertFileInfo& info);
    int BuildWaveRow(const std::string& path, ConvertFileInfo& info);
    std::string RowNameOf(const std::string& path);
    std::string FilePattern(const char* extension) const;
    std::string FilePath(const char* name) const;
    void ShowNotice(const std::string& path, int code);
    void RenumberFileRows();
    int FindFileRow(const std::string& path) const;
    void InitButtons();
    void UpdateButtons(int total);
    void ShowFolder();
    void SetShownText(CScrollText& text, const CString& value);
    void ShowSpace();

    // The run (file_convert_run.cpp).
    bool ValidatePlaylistName();
    void StartRun();
    void ResetAfterRun();
    void ProposeAlbumName();
    void StartCurrentFile();
    void FinishPlaylist(int lastRow);
    void KeepFinishedFiles(bool abortCurrent);
    void RefillCombo();
    void ClearAll();
    void End(int result);
    CPlaylistItem* ComboItem(int entry) const;

    CString folder_;
    CString mediaPath_;
    CString rememberedName_;
    int mp3Kind_ = kMp3Mpeg1And2;
    int noticesSuppressed_ = 0;
    int checkedCount_ = 0;
    int running_ = 0;
    int bitRateChoice_ = 1;
    CPlaylistItem* chosenPlaylist_ = nullptr;
    // The playing time of each file of the run, from the first new row on.
    std::vector<int64_t> runTimes_;
    std::map<int, std::string> shownTexts_;
    int endResult_ = -1;

    CSkinButton browse_, selectAll_, clearAll_, execute_, close_;
    CScrollText folderText_, usedText_, freeText_;
    CStatic filesPicture_, hddPicture_;
    CBitmap filesBitmap_, hddBitmap_;
    CButton mpeg1And2_, mpeg1Only_;
    CConvertSourceList fileList_;
    CConvertDestList playlistList_;
    CPlaylistComboBox playlistCombo_;
    CEdit readingEdit_;
    CComboBox bitRateList_;
};
