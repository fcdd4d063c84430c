// The recording dialog's run: the checked CD tracks recorded one after the other under the progress
// window, added to the playlist, and then, when asked, sent into a new card playlist of the same name.
#include <memory>

#include "app/cd/dialogs/record_dialog.h"
#include "app/controller/library_controller.h"
#include "app/controller/new_playlist_info.h"
#include "app/model/playlist_item.h"
#include "app/shell/app_strings.h"
#include "app/shell/profile_settings.h"
#include "app/shell/text_utilities.h"
#include "app/transfer/transfer_ids.h"
#include "app/transfer/transfer_progress_dialog.h"
#include "platform/files/files.h"

namespace {

constexpr UINT kRunCaption = 58762;
constexpr UINT kRunAppTitle = 57344;
constexpr UINT kRunFailedText = 58021;
constexpr UINT kRunStartFailedText = 58843;
constexpr UINT kRunAllTracksEntry = 58723;
constexpr UINT kRunPlaylistFailedText = 58836;
constexpr UINT kRunPlaylistFailedCaption = 58007;
constexpr int kRunDigitalMode = 2;
constexpr int kRunAnalogueMode = 3;
constexpr int kRunCardMode = 8;
constexpr int64_t kRunPcReserveUnits = 30;  // units of 1000 bytes kept free on the media folder's drive

}  // namespace


void CRecordDlg::OnExecute()
{
    if (progress_ != nullptr)
        EndRecordingRun();
    else
        StartRun();
}

void CRecordDlg::StartRun()
{
    if (!ValidateInputs())
        return;
    firstNewRow_ = CountDoneRows(&playlistList_);
    if (playlistList_.GetItemCount() + checkedCount_ > kMaxPlaylistRows) {
        MessageBoxById(58830, 58001, MB_OK);
        return;
    }
    if (!MediaFolderExists()) {
        MessageBoxById(50032, 58005, MB_OK);
        End(IDOK);
        return;
    }
    CString name;
    playlistCombo_.GetWindowText(name);
    if (playlistCombo_.GetCurSel() == -1 && firstNewRow_ == 0 &&
        (playlistCombo_.FindStringExact(-1, name) >= 0 || name.Std() == LoadAppString(kRunAllTracksEntry))) {
        MessageBoxById(50011, 58001, MB_OK);
        LoadDisc();
        return;
    }
    if (requiredBytes_ / 1000 + kRunPcReserveUnits > static_cast<int64_t>(destinationFree_)) {
        MessageBoxById(50015, 58004, MB_OK);
        return;
    }
    CollectCheckedItems(&cdList_, &playlistList_);
    if (controller_)
        controller_->BeginToolRun();

    const bool analogue =
        settings::ReadInt(settings::kAnalogCheck, settings::defaults::kAnalogCheck) == 1;
    progress_ = new CTransferProgressDlg(this);
    progress_->SetMode(this, analogue ? kRunAnalogueMode : kRunDigitalMode);
    progress_->m_totalCount = playlistList_.GetItemCount() - firstNewRow_;
    progress_->m_doneCount = 0;
    progress_->m_quietCompletion = sendToCard_;
    progress_->m_totalSize = SumItemSizes(&playlistList_, firstNewRow_);
    progress_->CreateProgress();
    if (controller_)
        controller_->SetProgressDialog(progress_);
    EnableWindow(FALSE);
    currentRow_ = firstNewRow_;
    RecordCurrentRow();
}

void CRecordDlg::RecordCurrentRow()
{
    if (controller_) {
        controller_->SetJobSettings(record::MakeRipSettings(bitRateChoice_, record::ReadCdSettings()));
        std::vector<std::string> pictures;
        if (const char letter = ChosenDriveLetter()) {
            const std::string jacket = std::string(1, letter) + ":\\PICTURES\\Jacket01.00j";
            WIN32_FIND_DATAA found{};
            HANDLE search = FindFirstFileA(jacket.c_str(), &found);
            if (search != INVALID_HANDLE_VALUE) {
                FindClose(search);
                pictures.push_back(jacket);
            }
        }
        controller_->SetJobPictures(std::move(pictures));
    }
    CTrackItem* item = TrackAt(playlistList_, currentRow_);
    if (item && controller_ && controller_->StartTrackRip(item)) {
        recording_ = true;
        if (progress_)
            progress_->m_currentItemSize = item->GetLength();
        return;
    }
    // A later track that cannot start ends the run as a cancel would: the tracks recorded before it go
    // into the library and the playlist. Left in the controller's new outputs, they would be in neither,
    // and a later run would give its rows their files.
    if (recording_)
        KeepFinishedRows();
    recording_ = false;
    sendToCard_ = 0;
    if (progress_)
        ShowMessageById(progress_->m_hWnd, kRunStartFailedText, 58002, MB_OK);
    End(IDOK);
}

void CRecordDlg::OnRowStep()
{
    StepReachedRow(playlistList_);
}

void CRecordDlg::OnTrackRecorded()
{
    if (controller_)
        controller_->FinishTrackRip(TrackAt(playlistList_, currentRow_));
    ++currentRow_;
    if (currentRow_ < playlistList_.GetItemCount()) {
        RecordCurrentRow();
        return;
    }
    AddRecordedToPlaylist(playlistList_.GetItemCount());
    recording_ = false;
}

void CRecordDlg::OnCancelRun()
{
    if (recording_)
        KeepFinishedRows();
    EndRecordingRun();
}

void CRecordDlg::KeepFinishedRows()
{
    if (controller_)
        controller_->AbortTrackRip(TrackAt(playlistList_, currentRow_));
    int last = playlistList_.GetItemCount() - 1;
    for (; last >= 0; --last) {
        const CTrackItem* item = TrackAt(playlistList_, last);
        if (item && item->GetRowState() == kRowDone)
            break;
        playlistList_.DeleteItem(last);
    }
    recording_ = false;
    sendToCard_ = 0;
    if (playlistList_.GetItemCount() > 0)
        AddRecordedToPlaylist(last + 1);
}

void CRecordDlg::AddRecordedToPlaylist(int endRow)
{
    if (controller_ == nullptr)
        return;
    controller_->AddRecordedTracks(firstNewRow_);
    std::vector<CTrackItem*> items;
    for (int row = firstNewRow_; row < endRow; ++row)
        if (CTrackItem* item = TrackAt(playlistList_, row))
            items.push_back(item);
    CString name, reading;
    playlistCombo_.GetWindowText(name);
    readingEdit_.GetWindowText(reading);
    CPlaylistItem* chosen = ChosenPlaylistItem();
    if (firstNewRow_ == 0 && chosen == nullptr) {
        NewPlaylistInfo info;
        info.name = name.Std();
        info.reading = reading.Std();
        info.tracks = items;
        info.location = CLibraryController::kPcLocation;
        // The tracks are in the library either way; only the playlist is missing.
        if (controller_->CreatePlaylist(info) != 0)
            ShowMessageById(progress_ && progress_->m_hWnd ? progress_->m_hWnd : m_hWnd, kRunPlaylistFailedText,
                            kRunPlaylistFailedCaption, MB_OK);
    } else if (chosen != nullptr) {
        chosen->SetEditedName(name.Std(), true);
        chosen->SetEditedReading(reading.Std());
        controller_->AddTracksToPlaylist(*chosen, items);
    }
}

int64_t CRecordDlg::GetCardBytesNeeded()
{
    int64_t bytes = 0;
    for (int row = 0; row < playlistList_.GetItemCount(); ++row) {
        const CTrackItem* item = TrackAt(playlistList_, row);
        if (item == nullptr)
            break;
        bytes += (controller_ ? controller_->GetTrackTransferSize(*item) : 0) + record::kFileOverhead;
    }
    return bytes;
}

void CRecordDlg::EndRecordingRun()
{
    EnableWindow(TRUE);
    SetFocus();
    ReleaseProgress();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    if (sendToCard_ == 1) {
        const int64_t needed = GetCardBytesNeeded();
        if (cardRemoved_) {
            MessageBoxById(kRunFailedText, 58003, MB_OK);
            cardUsable_ = false;
            SetCardFiguresEnabled(false);
            sendToCardBox_.SetCheck(0);
            sendToCard_ = 0;
            ShowCardSpace();
        } else {
            int64_t free = 0, used = 0;
            if (controller_)
                controller_->GetCardSpace(controller_->CurrentCardDrive(), &free, &used);
            if (needed + kCardReserve < free) {
                PostMessage(WM_COMMAND, ID_CARD_SEND_FINISHED, 0);
                return;
            }
            MessageBoxById(58828, 58005, MB_OK);
        }
    }
    LoadDisc();
    sendToCard_ = sendToCardBox_.GetCheck() == BST_CHECKED ? 1 : 0;
}

void CRecordDlg::OnSendToCard()
{
    if (progress_ != nullptr)
        EndCardTransfer();
    else
        StartCardTransfer();
}

void CRecordDlg::StartCardTransfer()
{
    const int onCard = controller_ ? controller_->GetCardTrackCount(CLibraryController::kCardLocation) : -1;
    if (onCard == -1) {
        MessageBoxById(kRunFailedText, kRunAppTitle, MB_OK);
        LoadDisc();
        return;
    }
    if (onCard + checkedCount_ > kMaxCardTracks) {
        MessageBoxById(50005, 58003, MB_OK);
        LoadDisc();
        return;
    }
    progress_ = new CTransferProgressDlg(this);
    progress_->SetMode(this, kRunCardMode);
    progress_->m_totalCount = playlistList_.GetItemCount();
    progress_->m_doneCount = 0;
    progress_->m_totalSize = SumItemSizes(&playlistList_, 0);
    progress_->CreateProgress();
    progress_->ShowWindow(SW_RESTORE);
    controller_->SetProgressDialog(progress_);
    EnableWindow(FALSE);
    currentRow_ = firstNewRow_;

    CString name, reading;
    playlistCombo_.GetWindowText(name);
    readingEdit_.GetWindowText(reading);
    std::string unique;
    int playlists = 0;
    controller_->MakeUniqueCardPlaylistName(unique, name.Std(), &playlists, nullptr);
    if (playlists > kMaxPlaylistRows) {
        ReleaseProgress();
        MessageBoxById(50007, kRunAppTitle, MB_OK);
        EnableWindow(TRUE);
        SetFocus();
        LoadDisc();
        return;
    }
    NewPlaylistInfo info;
    info.name = unique;
    info.reading = reading.Std();
    info.location = CLibraryController::kCardLocation;
    cardPlaylist_ = nullptr;
    if (controller_->CreatePlaylist(info) == 0) {
        SendCurrentRowToCard();
    } else {
        MessageBoxById(kRunFailedText, kRunAppTitle, MB_OK);
        EnableWindow(TRUE);
        SetFocus();
        ReleaseProgress();
        LoadDisc();
    }
    sendToCard_ = sendToCardBox_.GetCheck() == BST_CHECKED ? 1 : 0;
}

void CRecordDlg::SendCurrentRowToCard()
{
    CTrackItem* item = TrackAt(playlistList_, currentRow_);
    bool shown = false;
    if (item && controller_ && controller_->CheckCardForTransfer(item->GetTrack(), cardPlaylist_, &shown)) {
        cardTransferRunning_ = true;
        if (progress_)
            progress_->m_currentItemSize = item->GetLength();
        return;
    }
    cardTransferRunning_ = false;
    sendToCard_ = 0;
    // The controller's box already gave the card's refusal with its reason: one message for one refusal.
    if (!shown)
        MessageBoxById(kRunStartFailedText, 58002, MB_OK);
    End(IDOK);
}

void CRecordDlg::OnTrackSent()
{
    if (controller_)
        controller_->EndTrackCheckOutNoWait(TrackAt(playlistList_, currentRow_));
    ++currentRow_;
    recording_ = false;
    const bool more = currentRow_ < playlistList_.GetItemCount();
    if (more && !stopAfterCurrent_) {
        SendCurrentRowToCard();
        return;
    }
    cardTransferRunning_ = false;
    if (stopAfterCurrent_ && progress_) {
        // The progress window finishes as soon as it sees its count reached.
        progress_->m_totalCount = progress_->m_doneCount;
        stopAfterCurrent_ = false;
    }
}

void CRecordDlg::EndCardTransfer()
{
    EnableWindow(TRUE);
    SetFocus();
    ReleaseProgress();
    LoadDisc();
    UpdateWindow();
    ShowCardSpace();
    sendToCard_ = sendToCardBox_.GetCheck() == BST_CHECKED ? 1 : 0;
}

LRESULT CRecordDlg::OnTransferStatus(WPARAM codeWord, LPARAM)
{
    // The disc's removal or an earlier status has ended the dialog: its one message was shown.
    if (endResult_ != -1)
        return 0;
    const int code = static_cast<int>(codeWord);
    const bool running = progress_ != nullptr;
    if (running && progress_->m_hWnd)
        progress_->DestroyWindow();
    // The progress window is gone: the boxes have no owner.
    int answer = IDNO;
    if (running) {
        if (code == 30) {
            answer = ShowMessageById(nullptr, 57352, kRunCaption, MB_YESNO);
        } else if (code == 142 || code == 144) {
            ShowMessageById(nullptr, code == 142 ? 57350 : 57351, kRunCaption, MB_OK);
        } else {
            CString number;
            number.Format("(%d)", code);
            ::MessageBoxA(nullptr, CString(LoadAppString(kRunFailedText).c_str()) + number,
                          LoadAppString(kRunCaption).c_str(), MB_OK);
        }
    }
    if (code == 142 || code == 144) {
        // The title being sent ends its check-out while its row is still there; the cancel that follows
        // reloads the disc. The send ends here, so the cancel starts no new one.
        if (cardTransferRunning_ && controller_)
            controller_->EndTrackCheckOut(TrackAt(playlistList_, currentRow_));
        cardTransferRunning_ = false;
        sendToCard_ = 0;
        if (running)
            SendMessage(WM_COMMAND, ID_TRANSFER_CANCEL, 0);
        End(IDOK);
        return 0;
    }
    const bool recordAgain = code == 30 && answer == IDYES;
    if (recording_ && recordAgain) {
        if (controller_)
            controller_->AbortTrackRip(TrackAt(playlistList_, currentRow_));
        recording_ = false;
    } else if (recording_) {
        // The dialog ends: the tracks recorded before the failure are filed as after a cancel.
        KeepFinishedRows();
    }
    if (recordAgain) {
        settings::WriteInt(settings::kAnalogCheck, 1);
        ReleaseProgress();
        // Tracks finished before the failure are recorded again: their files are not kept.
        if (controller_)
            controller_->DiscardNewOutputs();
        playlistList_.DeleteAllItems();
        EnableWindow(TRUE);
        StartRun();
        return 0;
    }
    if (cardTransferRunning_ && controller_)
        controller_->EndTrackCheckOut(TrackAt(playlistList_, currentRow_));
    End(IDOK);
    return 0;
}

void CRecordDlg::OnCdRemoved()
{
    // Ended already, by the read failure the removal caused: its message stands for both.
    if (endResult_ != -1)
        return;
    closing_ = true;
    SetActiveWindow();
    if (progress_ && progress_->m_hWnd)
        progress_->DestroyWindow();
    UpdateWindow();
    const int rows = playlistList_.GetItemCount();
    if (rows > 0 && recording_) {
        const CTrackItem* last = TrackAt(playlistList_, rows - 1);
        // The tracks finished before the removal go into the library and the playlist, as after a
        // cancel; left in the controller's new outputs, a later run would give its rows their files.
        if (!last || last->GetRowState() != kRowDone)
            KeepFinishedRows();
        MessageBoxById(kRunFailedText, kRunAppTitle, MB_OK);
    } else if (cardTransferRunning_) {
        CWaitCursor wait;
        if (controller_)
            controller_->EndTrackCheckOut(TrackAt(playlistList_, currentRow_));
        cardTransferRunning_ = false;
        MessageBoxById(58867, kRunAppTitle, MB_OK);
    } else {
        MessageBoxById(kRunFailedText, kRunAppTitle, MB_OK);
    }
    End(IDOK);
}
