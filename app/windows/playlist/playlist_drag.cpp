// Dragging selected tracks inside the playlist window: within the track pane to reorder the current
// playlist, or onto a playlist row to add them to that playlist. The drag stays inside the window: the
// list's begin-drag notice starts it, the window holds the mouse until the button comes up.
#include <algorithm>
#include <vector>

#include "app/controller/library_controller.h"
#include "platform/win32.h"
#include "app/windows/playlist/playlist_dialog.h"
#include "app/windows/playlist/playlist_ids.h"

using namespace playlist;

namespace {

constexpr UINT kCardLockedMessage = 50041;
constexpr UINT kCardLockedCaption = 58005;
constexpr UINT kPlaylistFullText = 58825;
constexpr UINT kAddFailedText = 58914;
constexpr UINT kDropCaption = 58762;

// A row's place in the play queue (0-based): a pane sorted by a column shows the entries in another
// order than the playlist's.
int QueuePlaceOf(CTrackListPane& pane, int row)
{
    // A row whose item is missing or has no positive entry number stands for itself; row 0 showing
    // entry 7 gives place 6.
    const CTrackRowItem* item = pane.ItemAt(row);
    return item != nullptr && item->Entry() > 0 ? item->Entry() - 1 : row;
}

}  // namespace

void CPlaylistDlg::OnBeginDrag(NMHDR*, LRESULT* result)
{
    *result = 0;
    // Nothing starts for a CD or for a pane without tracks, so dragging_ stays 0.
    if (controller_ == nullptr || controller_->Location() == CLibraryController::kCdLocation || !tracks_.HasTracks())
        return;
    dragging_ = 1;
    dropPane_ = -1;
    dropRow_ = -1;
    dropRowWasSelected_ = 0;
    ::SetCursor(dragCursor_);
    // With the capture, mouse messages reach the dialog even over its child lists, so the drag can
    // be followed in the dialog's own client coordinates.
    SetCapture();
}

// The answer is -1 outside the pane, 0 on the header or beside a row, the row index plus one on a
// row, and the item count plus one below the rows or on the pane's border. With 10 rows, row 3
// gives 4 and the empty area gives 11.
int CPlaylistDlg::HitTestDropRow(CListPane& pane, CPoint screen)
{
    CRect paneRect;
    pane.GetWindowRect(&paneRect);
    if (!paneRect.PtInRect(screen))
        return -1;
    CListCtrl& list = pane.List();
    CRect listRect;
    list.GetWindowRect(&listRect);
    if (!listRect.PtInRect(screen))
        return list.GetItemCount() + 1;
    // The header lies inside the list's rectangle, so it is tested before the rows.
    if (CHeaderCtrl* header = list.GetHeaderCtrl()) {
        CRect headerRect;
        header->GetWindowRect(&headerRect);
        if (header->IsWindowVisible() && headerRect.PtInRect(screen))
            return 0;
    }
    LVHITTESTINFO hit{};
    hit.pt = screen;
    list.ScreenToClient(&hit.pt);
    const int row = list.HitTest(&hit);
    if (row >= 0)
        return row + 1;
    // Below the last row is the list's empty area; beside a row is nowhere.
    const int count = list.GetItemCount();
    CRect last;
    if (count == 0 || (list.GetItemRect(count - 1, &last, LVIR_BOUNDS) && hit.pt.y >= last.bottom))
        return count + 1;
    return 0;
}

void CPlaylistDlg::SetDropTarget(int pane, int row)
{
    // Moving within the same row changes nothing and repaints nothing.
    if (pane == dropPane_ && row == dropRow_)
        return;
    // The highlight is the list's own selected state. It is taken off only where the drag put it,
    // or a dragged row passed over would drop out of the selection that Drop reads.
    if (CPlaylistWindowPane* old = PaneOf(dropPane_); old != nullptr && dropRow_ >= 0 && !dropRowWasSelected_)
        old->List().SetItemState(dropRow_, 0, LVIS_SELECTED);
    dropPane_ = pane;
    dropRow_ = row;
    dropRowWasSelected_ = 0;
    if (CPlaylistWindowPane* target = PaneOf(pane); target != nullptr && row >= 0) {
        // Must be read before the next line selects the row.
        dropRowWasSelected_ = target->List().GetItemState(row, LVIS_SELECTED) != 0 ? 1 : 0;
        target->List().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
}

void CPlaylistDlg::DragTo(CPoint client)
{
    CPoint screen = client;
    ClientToScreen(&screen);
    CPlaylistWindowPane& under = client.x <= kPlaylistPaneSplitX ? static_cast<CPlaylistWindowPane&>(playlists_)
                                                                 : static_cast<CPlaylistWindowPane&>(tracks_);
    CRect listRect;
    under.List().GetWindowRect(&listRect);
    // Scrolling starts only above or below the list; leaving it sideways does not count.
    if (!listRect.PtInRect(screen) && (screen.y < listRect.top || screen.y >= listRect.bottom)) {
        const DWORD now = ::GetTickCount();
        // One row per kAutoScrollStepMs at the most. The unsigned difference stays right when the
        // tick count wraps to zero.
        if (now - lastAutoScroll_ >= kAutoScrollStepMs) {
            lastAutoScroll_ = now;
            CRect row;
            // Row 0 gives the height for a step; an empty list has no such row, so the height is 0
            // and nothing scrolls.
            const int height = under.List().GetItemRect(0, &row, LVIR_BOUNDS) ? row.Height() : 0;
            if (height > 0) {
                const bool down = screen.y >= listRect.bottom;
                // Taken before the scroll: with top row 5 and 10 rows a page this is row 14, which
                // is repainted at its new place after a downward scroll.
                const int lastShown = under.List().GetTopIndex() + under.List().GetCountPerPage() - 1;
                under.List().Scroll(CSize(0, down ? height : -height));
                CRect was;
                if (down && under.List().GetItemRect(lastShown, &was, LVIR_BOUNDS))
                    under.List().InvalidateRect(&was, FALSE);
            }
        }
    }
    const int onPlaylists = HitTestDropRow(playlists_, screen);
    const int onTracks = HitTestDropRow(tracks_, screen);
    // Starting at 2 leaves out playlist row 0, as Drop does too. The upper bounds keep the empty
    // area below the rows from being highlighted.
    if (onPlaylists >= 2 && onPlaylists <= playlists_.RowCount())
        SetDropTarget(kPlaylists, onPlaylists - 1);
    else if (onTracks >= 1 && onTracks <= tracks_.RowCount())
        SetDropTarget(kTracks, onTracks - 1);
    else
        SetDropTarget(-1, -1);
    ::SetCursor(dragCursor_);
}

void CPlaylistDlg::EndDrag()
{
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; OnCaptureChanged would
    // otherwise treat this as an interrupted drag.
    dragging_ = 0;
    SetDropTarget(-1, -1);
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    if (::GetCapture() == m_hWnd)
        ReleaseCapture();
}

void CPlaylistDlg::OnCaptureChanged(CWnd* wnd)
{
    // A drag whose capture was taken away (a box, another program) ends without a drop.
    if (dragging_ && (wnd == nullptr || wnd->m_hWnd != m_hWnd)) {
        dragging_ = 0;
        SetDropTarget(-1, -1);
        ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    }
    CDialog::OnCaptureChanged(wnd);
}

void CPlaylistDlg::Drop(CPoint client)
{
    CPoint screen = client;
    ClientToScreen(&screen);
    // The drag ends first, so that the highlight is gone before SelectedRows is read and the row
    // dropped on is not taken for a dragged one. It also frees the mouse before a message box can
    // open.
    EndDrag();
    if (controller_ == nullptr)
        return;
    if (CardLocked()) {
        ShowMessage(kCardLockedMessage, kCardLockedCaption, MB_OK);
        return;
    }
    const int rows = tracks_.RowCount();
    const int c = HitTestDropRow(tracks_, screen);
    // Anything but -1 is over the track pane and means a reorder, never an addition to another
    // playlist.
    if (c != -1) {
        ITitle* current = controller_->Model().GetCurrentPlaylist();
        if (current == nullptr || current == controller_->Model().AllTracksPlaylist() ||
            current == controller_->Model().CardAllTracksPlaylist())
            return;
        // The controller moves queue places: the dragged entries keep their order in the playlist and go
        // after the entry dropped on, first for a drop on the header, last for one below the rows.
        const int target = c == 0 ? -1 : c > rows ? rows - 1 : QueuePlaceOf(tracks_, c - 1);
        // For 10 rows, the header gives target -1 and the area below gives 9. The dragged rows are
        // turned into queue places too, and sorted because a sorted pane lists them in display
        // order: entries 7, 2 and 5 become 1, 4 and 6.
        std::vector<int> moved;
        for (int row : tracks_.SelectedRows())
            moved.push_back(QueuePlaceOf(tracks_, row));
        std::sort(moved.begin(), moved.end());
        // Both windows refuse input while the controller works; any way out added before they are
        // enabled again must enable them too.
        EnableWindow(FALSE);
        if (player_ != nullptr && player_->m_hWnd != nullptr)
            player_->EnableWindow(FALSE);
        SetBusy(1);
        {
            CWaitCursor wait;
            controller_->MoveTracks(target, moved);
            controller_->ReloadPlayQueue(controller_->GetCurrentTrackNumber());
            OnNameEditDone(kTracks, 0);
        }
        SetBusy(0);
        if (player_ != nullptr && player_->m_hWnd != nullptr)
            player_->EnableWindow(TRUE);
        EnableWindow(TRUE);
        return;
    }
    // Outside the pane gives -2, the header -1 and the empty area the row count; the test below
    // rejects them all, and row 0 as well.
    const int g = HitTestDropRow(playlists_, screen) - 1;
    if (g < 1 || g >= playlists_.RowCount())
        return;
    const CPlaylistRowItem* target = playlists_.ItemAt(g);
    if (target == nullptr || target->GetPlaylist() == nullptr ||
        target->GetPlaylist() == controller_->Model().GetCurrentPlaylist())
        return;
    // These point to the pane's own row items, so the rows must outlive the call that uses them.
    // Rows without a track are passed over.
    std::vector<CTrackItem*> items;
    for (int row : tracks_.SelectedRows())
        if (CTrackRowItem* item = tracks_.ItemAt(row); item != nullptr && item->GetTrack() != nullptr)
            items.push_back(item);
    // The sum must stay below the limit: were it 100, 95 tracks plus 4 would pass and 95 plus 5
    // would be refused.
    if (target->GetCount() + static_cast<int>(items.size()) >= kMaxPlaylistTracks) {
        ShowMessage(kPlaylistFullText, kDropCaption, MB_OK);
        return;
    }
    EnableWindow(FALSE);
    if (player_ != nullptr && player_->m_hWnd != nullptr)
        player_->EnableWindow(FALSE);
    SetBusy(1);
    const int result = controller_->AddTracksToPlaylist(*target, items);
    OnNameEditDone(kPlaylists, 0);
    OnNameEditDone(kTracks, 0);
    SetBusy(0);
    if (player_ != nullptr && player_->m_hWnd != nullptr)
        player_->EnableWindow(TRUE);
    EnableWindow(TRUE);
    // Reported only after both windows take input again.
    if (result != 0)
        ShowMessage(kAddFailedText, kDropCaption, MB_OK);
}
