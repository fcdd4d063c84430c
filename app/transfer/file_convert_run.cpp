// The file conversion dialog's run: the name check, the start of a run (the checked files appended to
// the playlist list, an album naming a new playlist), one import at a time through the controller, the
// progress window's commands, the playlist completed at the end or after a cancel, and engine statuses.
#include "app/cd/import_check/blank_text.h"
#include "app/controller/library_controller.h"
#include "app/controller/new_playlist_info.h"
#include "app/model/playlist_item.h"
#include "app/shell/app_strings.h"
#include "app/shell/profile_settings.h"
#include "app/shell/text_utilities.h"
#include "app/transfer/convert_names.h"
#include "app/transfer/file_convert_dialog.h"
#include "app/transfer/transfer_ids.h"
#include "app/transfer/transfer_progress_dialog.h"
#include "job_records.h"

namespace {

constexpr UINT kConvertNameCaption = 58001;
constexpr UINT kConvertAllTracksName = 58723;
constexpr UINT kConvertProgressMode = 6;
constexpr int kRunAlbumOptionBit = 8;
constexpr int kRunDefaultCheckBoxes = 8;
constexpr UINT kRunNameNotFileText = 50026;
constexpr UINT kRunPlaylistFailedText = 58836;
constexpr UINT kRunPlaylistFailedCaption = 58007;

}  // namespace

bool CFileConvertDlg::ValidatePlaylistName()
{
    if (!CheckPlaylistName(playlistCombo_, readingEdit_, kConvertNameCaption))
        return false;
    // The name becomes the name of the playlist's file: the controller's own rule decides.
    CString name;
    playlistCombo_.GetWindowText(name);
    const NameCheck fileName[] = {{!CLibraryController::IsPcPlaylistName(name.Std()), kRunNameNotFileText,
                                   &playlistCombo_}};
    return PassNameChecks(fileName, 1, kConvertNameCaption);
}

// Names are checked before a run only: at its end the dialog only resets, so a name the run set itself
// (an album's) cannot keep the progress window open and this dialog disabled.
void CFileConvertDlg::OnExecute()
{
    if (progress_ != nullptr) {
        ResetAfterRun();
        return;
    }
    if (!ValidatePlaylistName())
        return;
    StartRun();
}

void CFileConvertDlg::OnRunFinished()
{
    if (progress_ != nullptr)
        ResetAfterRun();
}

void CFileConvertDlg::StartRun()
{
    if (!MediaFolderExists()) {
        MessageBoxById(50032, 58005, MB_OK);
        End(IDOK);
        return;
    }
    if (controller_)
        controller_->BeginToolRun();
    firstNewRow_ = CountDoneRows(&playlistList_);
    CollectCheckedItems(&fileList_, &playlistList_);
    runTimes_.clear();
    for (int row = 0; row < fileList_.GetItemCount(); ++row)
        if (const ConvertFileInfo* info = RowInfo(row); info && fileList_.GetCheck(row))
            runTimes_.push_back(convert_names::PlayingTimeMs(info->kind, info->audioDataBytes, info->bits,
                                                             info->channels, info->samplingRate));

    progress_ = new CTransferProgressDlg(this);
    progress_->SetMode(this, kConvertProgressMode);
    progress_->m_totalCount = playlistList_.GetItemCount() - firstNewRow_;
    progress_->m_doneCount = 0;
    progress_->CreateProgress();
    if (controller_)
        controller_->SetProgressDialog(progress_);
    EnableWindow(FALSE);
    currentRow_ = firstNewRow_;

    ProposeAlbumName();
    CString name;
    playlistCombo_.GetWindowText(name);
    const bool taken = playlistCombo_.GetCurSel() == CB_ERR && firstNewRow_ == 0 &&
                       playlistCombo_.FindStringExact(-1, name) != CB_ERR;
    if (taken || name.Std() == LoadAppString(kConvertAllTracksName)) {
        progress_->ShowWindow(SW_HIDE);
        MessageBoxById(50011, kConvertNameCaption, MB_OK);
        ResetAfterRun();
        return;
    }
    int64_t total = 0;
    for (int64_t time : runTimes_)
        total += time;
    progress_->m_totalSize = total;
    StartCurrentFile();
}

void CFileConvertDlg::ProposeAlbumName()
{
    if (!(settings::ReadInt(settings::kCheckBoxes, kRunDefaultCheckBoxes) & kRunAlbumOptionBit) || firstNewRow_ != 0)
        return;
    for (int row = 0; row < fileList_.GetItemCount(); ++row) {
        const ConvertFileInfo* info = RowInfo(row);
        if (info == nullptr || !fileList_.GetCheck(row))
            continue;
        const std::string album = convert_names::ReplaceFileNameChars(info->album);
        if (cd_import::IsBlankText(album))
            continue;
        const std::string name = convert_names::AlbumPlaylistName(album, [this](const std::string& candidate) {
            for (int entry = 0; entry < playlistCombo_.GetCount(); ++entry) {
                CString text;
                playlistCombo_.GetLBText(entry, text);
                if (text.Std() == candidate)
                    return true;
            }
            return false;
        });
        // The typed name's file-name rule holds for an album's too, checked here before any file is
        // imported; an album it refuses is passed over as a blank one is.
        if (!CLibraryController::IsPcPlaylistName(name))
            continue;
        playlistCombo_.SetWindowText(name.c_str());
        if (IsSingleByteText(name.c_str()))
            readingEdit_.SetWindowText(name.c_str());
        return;
    }
}

void CFileConvertDlg::StartCurrentFile()
{
    if (controller_) {
        CdRipSettings encoding = controller_->JobSettings();
        encoding.values[CdRipSettings::kBitRate] = BitRateOf(bitRateChoice_);
        controller_->SetJobSettings(encoding);
    }
    CTrackItem* item = PlaylistRow(currentRow_);
    if (item == nullptr) {
        KeepFinishedFiles(false);
        ShowMessageById(progress_ ? progress_->m_hWnd : m_hWnd, 58855, 58002, MB_OK);
        End(IDOK);
        return;
    }
    const int kind = item->GetExtraValue() == kWave ? kWave : mp3Kind_;
    const size_t index = static_cast<size_t>(currentRow_ - firstNewRow_);
    if (progress_)
        progress_->m_currentItemSize = index < runTimes_.size() ? runTimes_[index] : 0;
    if (controller_ && controller_->StartFileImport(kind, item)) {
        running_ = 1;
        return;
    }
    // No job of this row started: the files before it are kept as after a cancel.
    KeepFinishedFiles(false);
    // A later file starts inside the progress window's own handler, which goes on after this returns:
    // the window is only hidden here, and goes with this dialog.
    if (progress_ && progress_->m_hWnd)
        progress_->ShowWindow(SW_HIDE);
    End(IDOK);
}

void CFileConvertDlg::OnRowStateNext()
{
    StepReachedRow(playlistList_);
}

void CFileConvertDlg::OnFileDone()
{
    if (controller_)
        controller_->FinishFileImport();
    ++currentRow_;
    if (currentRow_ < playlistList_.GetItemCount()) {
        StartCurrentFile();
        return;
    }
    FinishPlaylist(playlistList_.GetItemCount() - 1);
    running_ = 0;
    ClearAll();
}

// The imported files of the run up to `lastRow` become library tracks and join the playlist: a new one
// when the list held no tracks and no playlist is chosen, else the chosen one, renamed as the combo says.
void CFileConvertDlg::FinishPlaylist(int lastRow)
{
    if (controller_ == nullptr)
        return;
    controller_->AddImportedTracks(firstNewRow_);
    NewPlaylistInfo info;
    for (int row = firstNewRow_; row <= lastRow; ++row)
        if (CTrackItem* item = PlaylistRow(row))
            info.tracks.push_back(item);
    CString name, reading;
    playlistCombo_.GetWindowText(name);
    readingEdit_.GetWindowText(reading);
    const int entry = playlistCombo_.GetCurSel();
    if (firstNewRow_ == 0 && entry == CB_ERR) {
        info.name = name.Std();
        info.reading = reading.Std();
        info.location = CLibraryController::kPcLocation;
        // The files are in the library either way; only the playlist is missing.
        if (controller_->CreatePlaylist(info) != 0)
            ShowMessageById(progress_ && progress_->m_hWnd ? progress_->m_hWnd : m_hWnd, kRunPlaylistFailedText,
                            kRunPlaylistFailedCaption, MB_OK);
        return;
    }
    CPlaylistItem* chosen = entry != CB_ERR ? ComboItem(entry) : chosenPlaylist_;
    if (chosen == nullptr)
        return;
    chosen->SetEditedName(name.Std(), true);
    chosen->SetEditedReading(reading.Std());
    controller_->AddTracksToPlaylist(*chosen, info.tracks);
}

void CFileConvertDlg::OnCancelImport()
{
    KeepFinishedFiles(true);
    ResetAfterRun();
}

// A run that stops short, by a cancel or a failure, keeps the files it finished: they become library
// tracks and join the playlist, and the rows after them go. Left in the controller's new outputs, they
// would be in neither, and a later run would give its rows their files.
void CFileConvertDlg::KeepFinishedFiles(bool abortCurrent)
{
    if (!running_)
        return;
    if (abortCurrent && controller_) {
        const CTrackItem* item = PlaylistRow(currentRow_);
        controller_->AbortFileImport(item && item->GetExtraValue() == kWave ? kWave : mp3Kind_);
    }
    int lastDone = playlistList_.GetItemCount() - 1;
    while (lastDone >= 0 && (PlaylistRow(lastDone) == nullptr || PlaylistRow(lastDone)->GetRowState() != kRowDone))
        --lastDone;
    for (int row = playlistList_.GetItemCount() - 1; row > lastDone; --row)
        playlistList_.DeleteItem(row);
    running_ = 0;
    // Only files of this run are added: with none done the playlist stays as it was.
    if (lastDone >= firstNewRow_) {
        FinishPlaylist(lastDone);
        RefillCombo();
        MakeDefaultPlaylistName(&playlistCombo_, &readingEdit_);
        ShowSpace();
        playlistList_.DeleteAllItems();
    }
}

void CFileConvertDlg::ResetAfterRun()
{
    EnableWindow(TRUE);
    SetFocus();
    ReleaseProgress();
    RefillCombo();
    MakeDefaultPlaylistName(&playlistCombo_, &readingEdit_);
    playlistCombo_.GetWindowText(rememberedName_);
    chosenPlaylist_ = nullptr;
    destinationSelection_ = -1;
    playlistList_.DeleteAllItems();
    ClearAll();
    ShowSpace();
}

LRESULT CFileConvertDlg::OnTransferStatus(WPARAM codeWord, LPARAM)
{
    const int code = static_cast<int>(codeWord);
    if (progress_ != nullptr && progress_->m_hWnd)
        progress_->DestroyWindow();
    if (code == 142 || code == 144) {
        ShowMessageById(m_hWnd, code == 142 ? 57350 : 57351, 58762, MB_OK);
        SendMessage(WM_COMMAND, ID_TRANSFER_CANCEL, 0);
        End(IDOK);
        return 0;
    }
    CString number;
    number.Format("(%d)", code);
    MessageBoxText(CString(LoadAppString(58021).c_str()) + number, LoadAppString(58762).c_str(), MB_OK);
    KeepFinishedFiles(true);
    End(IDOK);
    return 0;
}
