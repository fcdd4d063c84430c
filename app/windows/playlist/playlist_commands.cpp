// The playlist window's commands and the messages of its panes: opening playlists and playing entries,
// moving the focus between the panes, deleting playlists, the detail button and the key commands that
// go on to the player.
#include "app/controller/library_controller.h"
#include "app/shell/text_utilities.h"
#include "app/windows/detail/detail_dialog.h"
#include "app/windows/playlist/playlist_dialog.h"
#include "app/windows/playlist/playlist_ids.h"
#include "platform/controls/common_controls.h"

using namespace playlist;

namespace {

constexpr UINT kCardLockedText = 50041;
constexpr UINT kCardCaption = 58005;
constexpr UINT kAllTracksUndeletableText = 50030;
constexpr UINT kAllTracksUndeletableCaption = 58062;
constexpr UINT kDeletePlaylistQuestion = 57353;
constexpr UINT kDeletePlaylistCaption = 58009;

}  // namespace

BEGIN_MESSAGE_MAP(CPlaylistDlg, CDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_NCCALCSIZE()
ON_WM_NCPAINT()
ON_WM_NCACTIVATE()
ON_WM_NCHITTEST()
ON_WM_NCLBUTTONDOWN()
ON_WM_NCLBUTTONUP()
ON_WM_NCMOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_SETCURSOR()
ON_WM_MOVE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SYSCOMMAND()
ON_WM_INITMENUPOPUP()
ON_WM_CAPTURECHANGED()
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFFu, OnToolTipText)
ON_NOTIFY(LVN_COLUMNCLICK, kTrackPane, OnColumnClick)
ON_NOTIFY(LVN_BEGINDRAG, kTrackPane, OnBeginDrag)
ON_MESSAGE(UM_PANE_ACTIVATE, OnPaneActivate)
ON_MESSAGE(UM_PANE_CLEAR_SELECTION, OnPaneClearSelection)
ON_MESSAGE(UM_PANE_ENSURE_SELECTION, OnPaneEnsureSelection)
ON_MESSAGE(UM_VALIDATE_NEW_NAME, OnValidateNewName)
ON_MESSAGE(UM_NAME_EDIT_DONE, OnNameEditDone)
ON_MESSAGE(UM_IS_ALL_TRACKS_LIST, OnIsAllTracksList)
ON_MESSAGE(UM_KEY_COMMAND, OnKeyCommand)
ON_MESSAGE(UM_CONTROLLER_NOTIFY, OnControllerNotify)
END_MESSAGE_MAP()

BOOL CPlaylistDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word is the command id for menu items and controls alike; the high word carries a
    // control's notification code.
    switch (LOWORD(wParam)) {
    case ID_NEW_PLAYLIST:
        OnNewPlaylist();
        return TRUE;
    case ID_RENAME_PLAYLIST:
        OnRenamePlaylist();
        return TRUE;
    case ID_DELETE_TRACKS:
        OnDeleteTracks();
        return TRUE;
    case ID_EDIT_TRACK_INFO:
        OnEditTrackInfo();
        return TRUE;
    case ID_DELETE_PLAYLIST:
        OnDeletePlaylists();
        return TRUE;
    // Three button ids share one handler, which deletes playlists and then tracks.
    case kDeleteButton:
    case kCheckInButton:
    case kMoveToPcButton:
        OnDeleteButton();
        return TRUE;
    case kDetailButton:
        OnDetail();
        return TRUE;
    case kCloseButton:
        // Posted, not sent, so the window closes after this command has returned.
        PostMessage(WM_CLOSE);
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

// Returns the user's answer. The player is enabled again only if it was enabled on entry, so a
// caller that had already disabled it finds it still disabled.
int CPlaylistDlg::ShowMessage(UINT textId, UINT captionId, UINT type)
{
    // The player stays disabled while the box is up.
    const bool playerEnabled = player_ != nullptr && player_->m_hWnd != nullptr && player_->IsWindowEnabled();
    if (playerEnabled)
        player_->EnableWindow(FALSE);
    const int answer = ShowMessageById(m_hWnd, textId, captionId, type);
    // The box runs its own message loop, in which the player window may have gone, so the handle
    // is tested again.
    if (playerEnabled && player_->m_hWnd != nullptr)
        player_->EnableWindow(TRUE);
    return answer;
}

// SendMessage returns only after the player has handled the change, so the busy state is in force
// before the caller goes on.
void CPlaylistDlg::SetBusy(int busy)
{
    if (player_ != nullptr && player_->m_hWnd != nullptr)
        player_->SendMessage(UM_SET_BUSY, static_cast<WPARAM>(busy));
}

bool CPlaylistDlg::CardLocked()
{
    return controller_ != nullptr && controller_->Location() == CLibraryController::kCardLocation &&
           controller_->CardWriteProtected() != 0;
}

// --- Pane messages ---

LRESULT CPlaylistDlg::OnPaneActivate(WPARAM pane, LPARAM play)
{
    if (controller_ == nullptr)
        return 0;
    // A playlist is only selected here; with `play` set, this pane does nothing.
    if (pane == kPlaylists) {
        const CPlaylistRowItem* item = playlists_.ItemAt(playlists_.FirstSelectedRow());
        if (!play && item != nullptr && item->GetPlaylist() != nullptr)
            controller_->SelectPlaylist(item->GetPlaylist(), nullptr);
        return 0;
    }
    if (pane != kTracks)
        return 0;
    const CTrackRowItem* item = tracks_.ItemAt(tracks_.FirstSelectedRow());
    // A placeholder row wraps no track, so there is nothing to make current.
    if (item == nullptr || item->GetTrack() == nullptr)
        return 0;
    if (play) {
        if (player_ != nullptr && player_->m_hWnd != nullptr)
            player_->SetFocus();
        // The entry number is passed, not the row, because sorting can put an entry on any row.
        controller_->SetCurrentTrack(0, item->Entry(), 1);
        controller_->SetRepeatMode(controller_->RepeatMode());
        controller_->Play();
    } else {
        controller_->SetCurrentTrack(0, item->Entry(), 1);
    }
    return 0;
}

LRESULT CPlaylistDlg::OnPaneClearSelection(WPARAM pane, LPARAM keepFocus)
{
    if (CPlaylistWindowPane* target = PaneOf(static_cast<int>(pane)))
        target->ClearSelection(keepFocus != 0);
    return 0;
}

// Picks the first selected row, else the focused one, else row 0. Only the fallback to row 0 also
// activates the row; an empty pane just gets the focus.
LRESULT CPlaylistDlg::OnPaneEnsureSelection(WPARAM pane, LPARAM)
{
    CPlaylistWindowPane* target = PaneOf(static_cast<int>(pane));
    if (target == nullptr)
        return 0;
    int row = target->FirstSelectedRow();
    if (row < 0)
        row = target->List().GetNextItem(-1, LVNI_FOCUSED);
    if (row >= 0) {
        // The controller's selection works with entry numbers in the track pane.
        if (pane == kTracks) {
            const CTrackRowItem* item = tracks_.ItemAt(row);
            // The item's entry number less one is used, whatever row it is sorted to: a row
            // showing entry 5 passes 4. Without an item the row itself is used.
            SelectListItem(kTracks, item != nullptr ? item->Entry() - 1 : row, 0);
        } else {
            SelectListItem(kPlaylists, row, 0);
        }
    } else if (target->RowCount() > 0) {
        if (pane == kTracks) {
            const CTrackRowItem* item = tracks_.ItemAt(0);
            SelectListItem(kTracks, item != nullptr ? item->Entry() - 1 : 0, 0);
        } else {
            SelectListItem(kPlaylists, 0, 0);
        }
        // Zero for `play` makes the row current without starting playback.
        OnPaneActivate(pane, 0);
    }
    target->FocusList();
    return 0;
}

// Serves the panes' message and is also called directly by RunDetail after an accepted dialog. Any
// value other than the playlist pane is treated as the track pane.
LRESULT CPlaylistDlg::OnNameEditDone(WPARAM pane, LPARAM)
{
    if (controller_ == nullptr)
        return 0;
    controller_->RefreshView(1, pane == kPlaylists ? 2 : 3);
    controller_->RefreshView(0, 1);
    return 0;
}

LRESULT CPlaylistDlg::OnIsAllTracksList(WPARAM, LPARAM)
{
    if (controller_ == nullptr)
        return 0;
    ITitle* current = controller_->Model().GetCurrentPlaylist();
    // Compares the objects, not their names. The null test keeps a missing current playlist from
    // matching a missing all-tracks list.
    return current != nullptr && current == AllTracksOfLocation() ? 1 : 0;
}

LRESULT CPlaylistDlg::OnKeyCommand(WPARAM key, LPARAM)
{
    // Only the four commands that CtrlKeyCommand sends, 0 to 3, go on to the player.
    if (key <= 3 && player_ != nullptr && player_->m_hWnd != nullptr)
        player_->SendMessage(UM_KEY_COMMAND, key);
    return 0;
}

void CPlaylistDlg::OnColumnClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    // For a column click the list reports the column in iSubItem.
    tracks_.OnColumnClick(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
}

// --- Playlists ---

void CPlaylistDlg::OnDeletePlaylists()
{
    // A CD's playlists can't be deleted, and a pane holding only its placeholder has nothing to
    // delete.
    if (controller_ == nullptr || !playlists_.HasRows() || controller_->Location() == CLibraryController::kCdLocation)
        return;
    if (CardLocked()) {
        ShowMessage(kCardLockedText, kCardCaption, MB_OK);
        return;
    }
    controller_->Stop();
    CWaitCursor wait;
    bool removed = false;
    // Going upwards keeps the rows still to be visited in place after a deletion. With 0, 2 and 4
    // selected, the user is asked about 4, then 2, and is then told that row 0, the all-tracks
    // list, can't be deleted.
    for (int row = playlists_.RowCount() - 1; row >= 0; --row) {
        if (playlists_.List().GetItemState(row, LVIS_SELECTED) == 0)
            continue;
        if (row == 0) {
            ShowMessage(kAllTracksUndeletableText, kAllTracksUndeletableCaption, MB_OK);
            continue;
        }
        // Any answer but Yes ends the whole run; playlists already deleted stay deleted, and the
        // refresh below still happens.
        if (ShowMessage(kDeletePlaylistQuestion, kDeletePlaylistCaption, MB_YESNO) != IDYES)
            break;
        const CPlaylistRowItem* item = playlists_.ItemAt(row);
        // The player is marked busy only for the deletion itself, not while the question is open.
        SetBusy(1);
        const int result = item != nullptr ? controller_->DeletePlaylist(item->GetPlaylist()) : 0;
        SetBusy(0);
        // The row goes only when the controller reports 1, so a failed deletion leaves the
        // playlist visible.
        if (result == 1) {
            playlists_.DeleteRows(1, row);
            removed = true;
        }
    }
    if (removed) {
        // The current playlist may be among those deleted, so the selection moves to the list that
        // can't be.
        controller_->SelectPlaylist(AllTracksOfLocation(), nullptr);
        controller_->RefreshView(1, 2);
    }
}

void CPlaylistDlg::OnDeleteButton()
{
    if (controller_ == nullptr || !controller_->Ready())
        return;
    // Tested here as well as in OnDeletePlaylists, so that a locked card gives one message and
    // neither step runs.
    if (CardLocked()) {
        ShowMessage(kCardLockedText, kCardCaption, MB_OK);
        return;
    }
    // OnDeletePlaylists reports no result, so the track step follows even when the user declined
    // the first one.
    OnDeletePlaylists();
    if (tracks_.HasTracks())
        OnDeleteTracks();
}

// Runs the detail dialog on the controller's current track, with the player disabled and marked
// busy meanwhile. The result is IDOK only for an accepted dialog; callers here test for nothing
// else. A runner result of 0 is turned into IDCANCEL.
int CPlaylistDlg::RunDetail(bool readOnly, bool editable)
{
    if (controller_ == nullptr)
        return IDCANCEL;
    ITitle* playlist = controller_->Model().GetCurrentPlaylist();
    ITrack* track = controller_->Model().GetCurrentTrack();
    if (playlist == nullptr || track == nullptr)
        return 0;
    const bool playerEnabled = player_ != nullptr && player_->m_hWnd != nullptr && player_->IsWindowEnabled();
    if (playerEnabled)
        player_->EnableWindow(FALSE);
    SetBusy(1);
    controller_->SetDetailDialogOpen(1);
    const int answer = TrackDetailRunner()(this, track, readOnly, editable);
    controller_->SetDetailDialogOpen(0);
    SetBusy(0);
    if (playerEnabled && player_->m_hWnd != nullptr)
        player_->EnableWindow(TRUE);
    // An accepted dialog may have changed the shown texts, so the views are refreshed, unless this
    // window was destroyed in the meantime.
    if (answer == IDOK && m_hWnd != nullptr)
        OnNameEditDone(kTracks, 0);
    return answer == 0 ? IDCANCEL : answer;
}

void CPlaylistDlg::OnDetail()
{
    if (controller_ == nullptr)
        return;
    // Read before the dialog opens and set again after IDOK, so the refresh in RunDetail doesn't
    // decide which entry ends up current.
    const int entry = controller_->GetCurrentTrackNumber();
    const int state = controller_->PlayStateValue();
    // Playback isn't stopped for this command; while the controller is playing, paused, held or
    // not ready, the dialog opens read-only instead.
    const bool readOnly = state == CLibraryController::kPlaying || state == CLibraryController::kPaused ||
                          controller_->Held() || !controller_->Ready();
    if (RunDetail(readOnly, false) == IDOK)
        controller_->SetCurrentTrack(0, entry, 0);
}

void CPlaylistDlg::OnEditTrackInfo()
{
    if (controller_ == nullptr)
        return;
    // Unlike OnDetail, this stops playback first, so the dialog needn't be read-only.
    controller_->Stop();
    const int entry = controller_->GetCurrentTrackNumber();
    const CTrackRowItem* item = tracks_.ItemAt(tracks_.FirstSelectedRow());
    // Without a selected item the kind counts as kMissing. Downloaded tracks and kind 6 open with
    // `editable` false.
    const int kind = item != nullptr ? item->GetKind() : CTrackItem::kMissing;
    RunDetail(false, kind != CTrackItem::kDownloaded && kind != 6);
    // The entry is set again whatever the answer, since playback was stopped in any case.
    controller_->SetCurrentTrack(0, entry, 0);
}

// Returns a reference to the static runner, so assigning through it replaces the dialog for later
// calls. The default casts the owner to CPlaylistDlg without a check, so the owner must be one;
// RunDetail passes `this`.
CPlaylistDlg::DetailRunner& CPlaylistDlg::TrackDetailRunner()
{
    static DetailRunner runner = [](CWnd* owner, ITrack* track, bool readOnly, bool editable) {
        return RunTrackDetail(owner, static_cast<CPlaylistDlg*>(owner)->Controller(), track, readOnly, editable);
    };
    return runner;
}
