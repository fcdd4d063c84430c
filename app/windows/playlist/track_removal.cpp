// Removing the selected tracks of the track pane one at a time: each is confirmed (unless yes to all
// was answered), removed through the controller, and the walk goes on when the step's code comes back
// as UM_CONTROLLER_NOTIFY, posted by the window itself or, for a card job, by the controller when the
// job ends. A busy notice shows over the window meanwhile. Whatever way the walk ends (its last row, a
// cancel, the window closing under it), input and the player's busy state come back.
#include "app/controller/library_controller.h"
#include "app/windows/dialogs/confirm_dialog.h"
#include "app/windows/playlist/busy_notice.h"
#include "app/windows/playlist/playlist_dialog.h"
#include "app/windows/playlist/playlist_ids.h"

using namespace playlist;

namespace {

constexpr UINT kRemovalLockedText = 50041;
constexpr UINT kRemovalLockedCaption = 58005;
constexpr UINT kRemovalNoticeText = 58817;
constexpr UINT kRemovalNoticeCaption = 58816;
constexpr UINT kTakeOffNoticeCaption = 58879;
constexpr UINT kTakeBackNoticeCaption = 58880;
constexpr UINT kMixedNoticeCaption = 58881;
constexpr UINT kRefusedText = 58888;
constexpr UINT kRefusedCaption = 58887;
constexpr UINT kFailedText = 58891;
constexpr UINT kFailedCaption = 58890;

// The codes of a step (the controller's results and the window's own).
constexpr int kStepRemoved = 0;
constexpr int kStepRefused = 7;
constexpr int kStepPlaylistGone = 8;
constexpr int kStepCardJob = 9;
constexpr int kStepLibraryEmpty = 10;
constexpr int kStepEraseQuestion = 11;
constexpr int kStepSkipped = 12;
constexpr int kStepFailed = 1;

}  // namespace

void CPlaylistDlg::ShowRemovalNotice()
{
    ShowBusyNotice(this, kRemovalNoticeText, removal_.noticeCaption);
}

// Sets up removal_ for one walk and takes the first step; later steps run from OnControllerNotify.
// The early returns come before anything is stopped or disabled, so they have nothing to undo.
// Once SetBusy(1) and EnableInput(0) have been called, the walk has to reach FinishRemoval, which
// reverses both.
void CPlaylistDlg::OnDeleteTracks()
{
    if (controller_ == nullptr || removal_.running || controller_->Location() == CLibraryController::kCdLocation)
        return;
    if (CardLocked()) {
        ShowMessage(kRemovalLockedText, kRemovalLockedCaption, MB_OK);
        return;
    }
    controller_->Stop();
    SetBusy(1);
    controller_->EnableInput(0);
    removal_ = Removal{};
    removal_.running = 1;
    removal_.rows = tracks_.SelectedRows();
    // The walk goes from the back of the list to the front: with the rows in ascending order,
    // deleting row 7 leaves rows 5 and 2 where they were, so the stored indexes stay right.
    removal_.next = static_cast<int>(removal_.rows.size()) - 1;
    removal_.rowsLeft = static_cast<int>(removal_.rows.size());
    removal_.noticeCaption = kRemovalNoticeCaption;
    removal_.repeatMode = controller_->RepeatMode();
    removal_.location = controller_->Location();
    ITitle* current = controller_->Model().GetCurrentPlaylist();
    if (current != nullptr && current == controller_->Model().AllTracksPlaylist()) {
        removal_.mode = CConfirmDlg::kDelete;
    } else if (current != nullptr && current == controller_->Model().CardAllTracksPlaylist()) {
        // The question and the caption for the card's full list depend on how many selected tracks
        // can return to the library. Of three tracks, one or two give the mixed caption, three
        // give take back and none gives delete. An empty selection takes the mixed branch, but no
        // question is asked for it.
        int returning = 0;
        for (int row : removal_.rows)
            if (const CTrackRowItem* item = tracks_.ItemAt(row); item != nullptr && CanTrackReturnToLibrary(item->GetTrack()))
                ++returning;
        if (removal_.rows.empty() || (returning > 0 && returning < static_cast<int>(removal_.rows.size()))) {
            removal_.mode = CConfirmDlg::kTakeOffCard;
            removal_.noticeCaption = kMixedNoticeCaption;
        } else if (returning > 0) {
            removal_.mode = CConfirmDlg::kTakeBack;
            removal_.noticeCaption = kTakeBackNoticeCaption;
        } else {
            removal_.mode = CConfirmDlg::kDelete;
            removal_.noticeCaption = kTakeOffNoticeCaption;
        }
    }
    if (!removal_.rows.empty())
        ShowRemovalNotice();
    RemoveNextSelectedTrack();
}

// Takes one step: asks if needed, starts the removal and posts the resulting code. Because the
// code is posted and not handled here, each step returns to the message loop before the next one
// starts, and a long selection does not nest calls.
void CPlaylistDlg::RemoveNextSelectedTrack()
{
    if (removal_.next < 0) {
        PostMessage(UM_CONTROLLER_NOTIFY, 0, 1);
        return;
    }
    const int row = removal_.rows[static_cast<size_t>(removal_.next)];
    // Read before it is lowered, so the question counts the track it is about: three selected rows
    // ask with 3, 2 and 1.
    const unsigned left = static_cast<unsigned>(removal_.rowsLeft--);
    const CTrackRowItem* item = tracks_.ItemAt(row);
    if (!removal_.yesToAll) {
        HideBusyNotice();
        const int answer = CConfirmDlg::Ask(item, left, removal_.mode);
        if (m_hWnd == nullptr)
            return;  // the window closed under the question; its destruction ended the walk
        ShowRemovalNotice();
        if (answer == CConfirmDlg::kNo) {
            PostMessage(UM_CONTROLLER_NOTIFY, kStepSkipped, 0);
            return;
        }
        if (answer == CConfirmDlg::kYesToAll) {
            removal_.yesToAll = 1;
        } else if (answer != CConfirmDlg::kYes) {
            // Cancel, and any answer the question does not know, ends the walk.
            PostMessage(UM_CONTROLLER_NOTIFY, kStepSkipped, 1);
            return;
        }
    }
    const int kind = item != nullptr ? item->GetKind() : 0;
    ITrack* track = item != nullptr ? item->GetTrack() : nullptr;
    int code = kStepFailed;
    if (track == nullptr || kind == CTrackItem::kCdTrack || kind < -1 || kind > 6) {
        code = kStepFailed;
    } else if (kind == CTrackItem::kCardItem) {
        // The bit is set before the call and stays set if the removal fails, so FinishRemoval
        // learns that a card removal was tried, not that it succeeded.
        removal_.removedKinds |= 2;
        code = controller_->RemoveCardTrack(controller_->Model().GetCurrentPlaylist(), track, m_hWnd);
    } else if (kind == CTrackItem::kDownloaded && removal_.mode == CConfirmDlg::kDelete) {
        code = kStepSkipped;  // such a track does not leave the whole library
    } else {
        removal_.removedKinds |= 1;
        code = controller_->DeleteTrack(track);
    }
    PostMessage(UM_CONTROLLER_NOTIFY, static_cast<WPARAM>(code), 0);
}

int CPlaylistDlg::AskEraseCardTrack()
{
    // eraseAll lives in removal_, so a yes to all holds only for the current walk. It is separate
    // from yesToAll: agreeing to all removals does not agree to erasing.
    if (removal_.eraseAll)
        return IDYES;
    HideBusyNotice();
    const int answer = CConfirmDlg::Ask(nullptr, static_cast<unsigned>(removal_.rowsLeft), CConfirmDlg::kEraseCardTrack);
    if (m_hWnd != nullptr && removal_.running)
        ShowRemovalNotice();
    // Only a yes erases: a dismissed question keeps the track, which could not come back.
    if (answer == CConfirmDlg::kYesToAll) {
        removal_.eraseAll = 1;
        return IDYES;
    }
    return answer == CConfirmDlg::kYes ? IDYES : IDNO;
}

LRESULT CPlaylistDlg::OnControllerNotify(WPARAM wParam, LPARAM end)
{
    const int code = static_cast<int>(wParam);
    // The asker gets the answer as the return value, so this code is handled first and does not
    // move the walk. Without a walk the answer is no.
    if (code == kStepEraseQuestion)
        return removal_.running ? AskEraseCardTrack() : IDNO;
    if (!removal_.running)
        return 0;
    if (end || code == kStepPlaylistGone || code == kStepLibraryEmpty) {
        if (code == kStepPlaylistGone)
            removal_.rowToSelect = -2;
        else if (code == kStepLibraryEmpty)
            removal_.rowToSelect = -1;
        FinishRemoval();
        return 0;
    }
    switch (code) {
    case kStepRemoved: {
        const int row = removal_.rows[static_cast<size_t>(removal_.next)];
        tracks_.DeleteRows(1, row);
        // Selects the row that moved up, or the new last one when the end was removed: of five
        // rows, removing row 4 gives 3 and removing row 1 keeps 1. Removing the only row gives -1,
        // the same value kStepLibraryEmpty sets.
        removal_.rowToSelect = row < tracks_.RowCount() ? row : row - 1;
        break;
    }
    case kStepSkipped:
        break;
    case kStepCardJob:
        // next stays on this row, since the job's final code must still find it in rows.
        return 0;  // the job's end comes as its own notice
    case kStepRefused:
        HideBusyNotice();
        ShowMessage(kRefusedText, kRefusedCaption, MB_OK);
        if (m_hWnd != nullptr && removal_.running)
            ShowRemovalNotice();
        break;
    default:
        HideBusyNotice();
        ShowMessage(kFailedText, kFailedCaption, MB_OK);
        if (m_hWnd != nullptr && removal_.running)
            ShowRemovalNotice();
        break;
    }
    // A message box runs its own message loop, in which the window may close and end the walk.
    // Going on would then index an emptied rows.
    if (!removal_.running)
        return 0;
    --removal_.next;
    RemoveNextSelectedTrack();
    return 0;
}

void CPlaylistDlg::FinishRemoval()
{
    // The state is copied and reset first, so a notice that arrives during the calls below finds
    // no walk running.
    const Removal done = removal_;
    removal_ = Removal{};
    if (controller_ != nullptr && m_hWnd != nullptr && done.rowToSelect != -10) {
        if (done.rowToSelect == -2) {
            controller_->SelectPlaylist(AllTracksOfLocation(), nullptr);
        } else if (done.rowToSelect == -1 && done.location == CLibraryController::kPcLocation) {
            controller_->DeleteEmptyPlaylists(CLibraryController::kPcLocation);
        }
        const bool cardHandled = (done.removedKinds & 2) != 0;
        if (cardHandled && (done.mode == CConfirmDlg::kTakeBack || done.mode == CConfirmDlg::kTakeOffCard)) {
            controller_->RebuildAllTracksList();
            controller_->RefreshCardLibrary();
            controller_->DeleteEmptyPlaylists(CLibraryController::kCardLocation);
        }
        controller_->SetCurrentTrack(1, 1, 0);
        controller_->ReloadPlayQueue(-1);
        controller_->RefreshView(1, 2);
        controller_->RefreshView(1, 3);
        if (done.rowToSelect >= 0 && !cardHandled) {
            // The stored row counts from 0 and the number passed here from 1: row 3 is passed as
            // 4.
            controller_->SetCurrentTrack(0, done.rowToSelect + 1, 0);
            if (done.repeatMode == 3)
                controller_->SetRepeatMode(3);
        }
        controller_->RefreshView(0, 1);
    }
    // From here on the steps run even when the window is gone or no reselection is due, since they
    // reverse what OnDeleteTracks set.
    HideBusyNotice();
    if (controller_ != nullptr)
        controller_->EnableInput(1);
    SetBusy(0);
}
