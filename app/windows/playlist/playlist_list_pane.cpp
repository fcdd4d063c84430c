// The playlist window's left pane: the location's playlists, the all-tracks list first; opening one by a
// click, renaming in place, the keys and the context menu.
#include <cstdio>

#include "app/cd/drive/cddb_track_text.h"
#include "app/kit/label_edit.h"
#include "app/text/mbcs_text.h"
#include "app/windows/playlist/list_panes.h"
#include "app/windows/playlist/playlist_ids.h"
#include "platform/menus/menus.h"

using namespace playlist;

namespace {

constexpr UINT kCardAllTracksName = 58723;
constexpr char kNoPlaylistRow[] = "NO PLAYLIST";
constexpr int kPlaylistReadingLimit = 60;

}  // namespace

void CPlaylistListPane::SetUp()
{
    List().SetExtendedStyle(LVS_EX_FULLROWSELECT);
    List().SetDrawFlags(COwnerDrawListCtrl::kHighlightFirstRow);
}

// The row owns the item through its lParam and DeleteRowItem frees it; if the insertion fails, no
// row exists to do so and the item is deleted here. Texts passed in replace the item's own name
// and reading, and an empty name falls back to the reading so that the row is not blank.
void CPlaylistListPane::InsertPlaylistRow(int index, ITitle* title, const CDDBTrackText* texts, bool cardList)
{
    auto* item = new CPlaylistRowItem(title);
    if (texts != nullptr) {
        item->SetShownName(texts->title);
        item->SetShownReading(texts->romanizedTitle);
    }
    if (item->ShownName().empty() && !item->ShownReading().empty())
        item->SetShownName(item->ShownReading());
    std::string name = item->ShownName();
    // Changes the row's text only; the item keeps its own name. ShowsName compares row texts, so
    // the loaded name counts as used.
    if (index == 0 && cardList) {
        CString card;
        card.LoadString(kCardAllTracksName);
        name = static_cast<const char*>(card);
    }
    LVITEMA row{};
    row.mask = LVIF_PARAM | LVIF_TEXT;
    row.iItem = index;
    row.pszText = const_cast<char*>(name.c_str());
    row.lParam = reinterpret_cast<LPARAM>(item);
    const int at = List().InsertItem(&row);
    if (at < 0) {
        delete item;
        return;
    }
    char count[16];
    // Padded to three places, so 7 becomes "  7" and lines up with 12 and 100.
    std::snprintf(count, sizeof count, "%3d", item->GetCount());
    List().SetItemText(at, kCountColumn, count);
    hasRows_ = 1;
}

// The row carries an item without a playlist, so that row data can be read as for other rows.
// hasRows_ at 0 is what turns off renaming, double click and the context menu for it.
void CPlaylistListPane::InsertPlaceholderRow()
{
    LVITEMA row{};
    row.mask = LVIF_PARAM | LVIF_TEXT;
    row.iItem = 0;
    row.pszText = const_cast<char*>(kNoPlaylistRow);
    row.lParam = reinterpret_cast<LPARAM>(new CPlaylistRowItem());
    if (List().InsertItem(&row) < 0)
        delete reinterpret_cast<CPlaylistRowItem*>(row.lParam);
    hasRows_ = 0;
}

// lParam carries no type, so both insert methods must store a CPlaylistRowItem and nothing else.
void CPlaylistListPane::DeleteRowItem(LPARAM item)
{
    delete reinterpret_cast<CPlaylistRowItem*>(item);
}

// The pointer belongs to the row and is valid until the row is deleted. Null for a row out of
// range lets callers ask for row 0 of an empty pane.
CPlaylistRowItem* CPlaylistListPane::ItemAt(int row)
{
    if (row < 0 || row >= RowCount())
        return nullptr;
    return reinterpret_cast<CPlaylistRowItem*>(List().GetItemData(row));
}

// A miss returns the row count, not -1, so callers must compare with RowCount() before using the
// result. Items without a playlist are skipped, hence a null argument finds nothing.
int CPlaylistListPane::FindPlaylistRow(ITitle* playlist)
{
    const int rows = RowCount();
    for (int row = 0; row < rows; ++row) {
        const CPlaylistRowItem* item = ItemAt(row);
        if (item != nullptr && item->GetPlaylist() != nullptr && item->GetPlaylist() == playlist)
            return row;
    }
    return rows;
}

// Compares the visible texts byte for byte, so names that differ in case are different. Pass -1 as
// except to leave out no row.
bool CPlaylistListPane::ShowsName(const std::string& name, int except)
{
    for (int row = 0; row < RowCount(); ++row)
        if (row != except && std::string(static_cast<const char*>(CellText(row, kNameColumn))) == name)
            return true;
    return false;
}

// There is no wrapping: with five rows and row 4 selected, a step of 1 gives 5 and nothing
// changes. Without a selection the call does nothing either.
void CPlaylistListPane::MoveSelection(int step, bool notify)
{
    const std::vector<int> selected = SelectedRows();
    if (selected.empty())
        return;
    const int from = selected.back();
    const int to = from + step;
    if (to < 0 || to >= RowCount())
        return;
    List().SetItemState(from, 0, LVIS_SELECTED | LVIS_FOCUSED);
    List().SetItemState(to, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    List().EnsureVisible(to, FALSE);
    if (notify)
        SendToWindow(UM_PANE_ACTIVATE, kPlaylists, 0);
}

void CPlaylistListPane::OnListButtonDown(bool right, UINT flags, CPoint point)
{
    const int row = HitRow(point);
    if (row < 0) {
        wasSelected_ = 0;
        if (!right)
            List().DefWindowProc(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
        return;
    }
    // Must be read before DefWindowProc, which selects the row. OnListClick uses it to tell a
    // click on an already selected row, which starts renaming, from the click that selects it.
    wasSelected_ = List().GetItemState(row, LVIS_SELECTED) != 0 ? 1 : 0;
    List().DefWindowProc(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
    SendToWindow(UM_PANE_CLEAR_SELECTION, kTracks, 1);
    // A press on the playlist that was already selected does not activate it again.
    if (!wasSelected_)
        SendToWindow(UM_PANE_ACTIVATE, kPlaylists, 0);
    if (right && hasRows_)
        ShowContextMenu(row);
}

void CPlaylistListPane::OnListClick(const NMITEMACTIVATE& click)
{
    if (::GetKeyState(VK_SHIFT) < 0 || ::GetKeyState(VK_CONTROL) < 0 || !hasRows_)
        return;
    // The test against 0 covers both a click beside the rows, -1, and the all-tracks list in row
    // 0, which cannot be renamed.
    if (click.iItem <= 0 || click.iSubItem != kNameColumn || !wasSelected_)
        return;
    const CPlaylistRowItem* item = ItemAt(click.iItem);
    if (item == nullptr || item->GetPlaylist() == nullptr || item->GetLocation() == CPlaylistItem::kAudioCd)
        return;
    BeginLabelEdit(click.iItem, kNameColumn, 1);
}

void CPlaylistListPane::OnListDoubleClick(const NMITEMACTIVATE&)
{
    if (hasRows_)
        SendToWindow(UM_PANE_ACTIVATE, kPlaylists, 1);
}

// The new name goes into the item first because the window validates the item, not a string. The
// shown name and the row text change only after a nonzero answer, so a refused name leaves the old
// one on screen.
void CPlaylistListPane::OnEndLabelEdit(const NMLVDISPINFOA& info)
{
    CPlaylistRowItem* item = ItemAt(info.item.iItem);
    if (item == nullptr)
        return;
    const std::string text = info.item.pszText;
    CString collected;
    // The editor is still a child of the list at this point, and the reading it gathered during
    // typing is fetched from it.
    for (CWnd* child = List().GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT))
        if (auto* editor = dynamic_cast<CLabelEdit*>(child))
            collected = editor->GetCollectedReading();
    item->SetEditedName(text, true);
    // The collected reading is appended to the shown one and the sum is cut: 55 characters plus 10
    // keep 60.
    item->SetEditedReading(
        apptext::CutToCharacters(item->ShownReading() + static_cast<const char*>(collected), kPlaylistReadingLimit));
    if (SendToWindow(UM_VALIDATE_NEW_NAME, kPlaylists, reinterpret_cast<LPARAM>(item)) == 0)
        return;
    item->SetShownName(text);
    List().SetItemText(info.item.iItem, kNameColumn, text.c_str());
}

void CPlaylistListPane::ShowContextMenu(int row)
{
    const CPlaylistRowItem* item = ItemAt(row);
    CMenu menu;
    if (item == nullptr || !menu.LoadMenu(kMenuResource))
        return;
    // The pane number doubles as the popup's index, so the order of popups in the menu resource
    // must match kPlaylists and kTracks.
    CMenu* popup = menu.GetSubMenu(kPlaylists);
    if (popup == nullptr)
        return;
    if (row == 0) {
        popup->EnableMenuItem(ID_RENAME_PLAYLIST, MF_BYCOMMAND | MF_GRAYED);
        popup->EnableMenuItem(ID_DELETE_PLAYLIST, MF_BYCOMMAND | MF_GRAYED);
    }
    if (item->GetPlaylist() != nullptr && item->GetLocation() == CPlaylistItem::kAudioCd)
        popup->EnableMenuItem(ID_NEW_PLAYLIST, MF_BYCOMMAND | MF_GRAYED);
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // Returns when the menu has closed, so the local CMenu may be destroyed afterwards; the choice
    // reaches the parent window as WM_COMMAND.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, GetParent());
}

void CPlaylistListPane::OnListKeyUp(WPARAM key)
{
    switch (key) {
    case VK_UP: MoveSelection(-1, true); break;
    case VK_DOWN: MoveSelection(1, true); break;
    case VK_RIGHT: SendToWindow(UM_PANE_ENSURE_SELECTION, kTracks); break;
    // Goes through the menu's command, so the key and the menu item end in the same handler.
    case VK_DELETE: SendToWindow(WM_COMMAND, ID_DELETE_PLAYLIST); break;
    default: break;
    }
}
