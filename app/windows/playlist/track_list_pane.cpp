// The playlist window's right pane: the current playlist's entries with their kind images, numbers,
// titles, artists and lengths; sorting by column, renaming titles and artists in place, the keys and
// the context menu.
#include <cstdio>

#include "app/cd/drive/cddb_track_text.h"
#include "app/kit/label_edit.h"
#include "app/shell/text_utilities.h"
#include "app/text/mbcs_compare.h"
#include "app/windows/playlist/list_panes.h"
#include "app/windows/playlist/playlist_dialog.h"
#include "app/windows/playlist/playlist_ids.h"
#include "platform/menus/menus.h"

using namespace playlist;

namespace {

constexpr UINT kDeleteText = 58882;
constexpr UINT kTakeOffCardText = 58883;
constexpr UINT kReturnToPcText = 58884;
constexpr UINT kDetailText = 58885;
constexpr UINT kFileDetailText = 58886;
constexpr char kNoTitleRow[] = "NO TITLE";

// Shared by all track panes, not kept per window, so the chosen order remains when the window is
// opened again, until ResetSort. The direction is 1 or -1 and is used as a factor in SortCompare.
int g_trackSortColumn = CTrackListPane::kEntryColumn;
int g_trackSortDirection = 1;

// Compares instead of subtracting, because a difference of two large ints can overflow and turn
// the order round.
int CompareInts(int a, int b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

CString LoadedText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

// The position in this array is the image index a row gets from GetIconIndex, so entries must not
// be moved or removed; the null ones hold their numbers.
const char* const kTrackKindImageNames[7] = {"IMAGE_PC_AAC", "IMAGE_PC_MP3",    "IMAGE_NET_PAYED", nullptr,
                                             "IMAGE_CDICON", "IMAGE_SD_NORMAL", nullptr};

int CTrackListPane::SortColumn()
{
    return g_trackSortColumn;
}

int CTrackListPane::SortDirection()
{
    return g_trackSortDirection;
}

void CTrackListPane::ResetSort()
{
    g_trackSortColumn = kEntryColumn;
    g_trackSortDirection = 1;
}

void CTrackListPane::SetUp()
{
    COwnerDrawListCtrl& list = List();
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    // Clearing the single-selection style lets several tracks be selected at once.
    list.ModifyStyle(LVS_SINGLESEL, 0);
    list.SetDrawFlags(COwnerDrawListCtrl::kImageRows);
    if (images_.Create(16, 16, ILC_COLOR24 | ILC_MASK, 7, 1)) {
        for (const char* name : kTrackKindImageNames) {
            CBitmap bitmap;
            // An image must be added even when none is loaded, or the later ones would shift:
            // without index 3, IMAGE_CDICON would land on 3 instead of 4.
            if (name == nullptr || !bitmap.LoadBitmap(name)) {
                // A kind that no track selects keeps its place with a blank image.
                CClientDC dc(this);
                bitmap.CreateCompatibleBitmap(&dc, 16, 16);
            }
            // Magenta, RGB(255, 0, 255), is the mask colour and becomes transparent.
            images_.Add(&bitmap, RGB(255, 0, 255));
        }
        list.SetImageList(images_, LVSIL_SMALL);
    }
}

// The row takes ownership of the item through lParam, as in the playlist pane, and a failed
// insertion deletes it here. Empty titles and artists fall back to their readings. The item is
// filled before the row is inserted, because the cells are written from it.
void CTrackListPane::InsertTrackRow(int index, ITrack* track, const CDDBTrackText* texts)
{
    auto* item = new CTrackRowItem(track);
    if (texts != nullptr) {
        item->SetDisplayTitle(texts->title);
        item->SetTitleReading(texts->romanizedTitle);
        item->SetDisplayArtist(texts->artist);
        item->SetArtistReading(texts->romanizedArtist);
    }
    if (item->GetDisplayTitle().empty() && !item->TitleReading().empty())
        item->SetDisplayTitle(item->TitleReading());
    if (item->GetDisplayArtist().empty() && !item->GetArtistReading().empty())
        item->SetDisplayArtist(item->GetArtistReading());
    // The entry number counts from 1 and stays with the item when sorting moves the row, so it
    // still tells the place in the playlist: index 0 is entry 1 wherever it is shown.
    item->SetEntry(index + 1);

    char number[16];
    std::snprintf(number, sizeof number, "%3d", index + 1);
    LVITEMA row{};
    row.mask = LVIF_PARAM | LVIF_IMAGE | LVIF_TEXT;
    row.iItem = index;
    row.iImage = item->GetIconIndex();
    row.pszText = const_cast<char*>("");
    row.lParam = reinterpret_cast<LPARAM>(item);
    const int at = List().InsertItem(&row);
    if (at < 0) {
        delete item;
        return;
    }
    CString length;
    FormatPlayTime(item->GetLength(), length, 1);
    List().SetItemText(at, kEntryColumn, number);
    List().SetItemText(at, kTitleColumn, item->GetDisplayTitle().c_str());
    List().SetItemText(at, kArtistColumn, item->GetDisplayArtist().c_str());
    List().SetItemText(at, kLengthColumn, length);
    hasRows_ = 1;
}

// Gives an empty playlist one visible row whose item has no track. hasRows_ is cleared so that
// renaming, the menu and the delete key ignore it.
void CTrackListPane::InsertPlaceholderRow()
{
    LVITEMA row{};
    row.mask = LVIF_PARAM | LVIF_IMAGE | LVIF_TEXT;
    row.iItem = 0;
    row.iImage = -1;
    row.pszText = const_cast<char*>("");
    row.lParam = reinterpret_cast<LPARAM>(new CTrackRowItem());
    const int at = List().InsertItem(&row);
    if (at < 0) {
        delete reinterpret_cast<CTrackRowItem*>(row.lParam);
        return;
    }
    List().SetItemText(at, kTitleColumn, kNoTitleRow);
    hasRows_ = 0;
}

void CTrackListPane::DeleteRowItem(LPARAM item)
{
    delete reinterpret_cast<CTrackRowItem*>(item);
}

CTrackRowItem* CTrackListPane::ItemAt(int row)
{
    if (row < 0 || row >= RowCount())
        return nullptr;
    return reinterpret_cast<CTrackRowItem*>(List().GetItemData(row));
}

// Needed because sorting separates rows from entries: sorted by title, entry 1 may stand in row 5.
// A miss returns -1, unlike FindPlaylistRow in the other pane, which returns the row count.
int CTrackListPane::FindEntryRow(int entry)
{
    for (int row = 0; row < RowCount(); ++row) {
        const CTrackRowItem* item = ItemAt(row);
        if (item != nullptr && item->GetTrack() != nullptr && item->Entry() == entry)
            return row;
    }
    return -1;
}

// The list hands over the rows' lParam values, so a and b are the row items themselves. Equal
// values give 0, with no second column to decide between them, and an unknown column leaves
// everything equal.
int CALLBACK CTrackListPane::SortCompare(LPARAM a, LPARAM b, LPARAM column)
{
    const auto* x = reinterpret_cast<const CTrackRowItem*>(a);
    const auto* y = reinterpret_cast<const CTrackRowItem*>(b);
    if (x == nullptr || y == nullptr)
        return 0;
    int order = 0;
    switch (column) {
    case kKindColumn: order = CompareInts(x->GetIconIndex(), y->GetIconIndex()); break;
    case kEntryColumn: order = CompareInts(x->Entry(), y->Entry()); break;
    case kLengthColumn: order = CompareInts(x->GetLength(), y->GetLength()); break;
    case kTitleColumn: order = apptext::CompareNoCase(x->GetDisplayTitle(), y->GetDisplayTitle()); break;
    case kArtistColumn: order = apptext::CompareNoCase(x->GetDisplayArtist(), y->GetDisplayArtist()); break;
    default: return 0;
    }
    // With direction -1, entries 2 and 5 compare as -1 times -1, which is 1, so 5 comes first.
    return column == g_trackSortColumn ? order * g_trackSortDirection : order;
}

void CTrackListPane::Resort()
{
    List().SortItems(SortCompare, static_cast<DWORD_PTR>(g_trackSortColumn));
    List().Invalidate(FALSE);
}

// A second click on the same header reverses the order; another header starts ascending again.
// Clicking title, title, artist gives title ascending, title descending, artist ascending.
void CTrackListPane::OnColumnClick(int column)
{
    if (column == g_trackSortColumn) {
        g_trackSortDirection = -g_trackSortDirection;
    } else {
        g_trackSortColumn = column;
        g_trackSortDirection = 1;
    }
    Resort();
}

// Starts from the last row in SelectedRows(), so several selected tracks shrink to one neighbour
// of that row. It does not wrap at either end.
void CTrackListPane::MoveSelection(int step, bool notify)
{
    const std::vector<int> selected = SelectedRows();
    if (selected.empty())
        return;
    const int from = selected.back();
    const int to = from + step;
    if (to < 0 || to >= RowCount())
        return;
    // Several rows can be selected here, and clearing only the starting row would leave the others
    // marked. The pane is therefore cleared before the new row is selected, and activated after
    // it. Without notify the other rows stay selected.
    if (notify)
        SendToWindow(UM_PANE_CLEAR_SELECTION, kTracks, 0);
    List().SetItemState(from, 0, LVIS_SELECTED | LVIS_FOCUSED);
    List().SetItemState(to, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    List().EnsureVisible(to, FALSE);
    if (notify)
        SendToWindow(UM_PANE_ACTIVATE, kTracks, 0);
}

void CTrackListPane::OnListButtonDown(bool right, UINT flags, CPoint point)
{
    const int row = HitRow(point);
    if (row < 0) {
        wasSelected_ = 0;
        List().DefWindowProc(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
        return;
    }
    // Read before DefWindowProc changes the selection, since OnListClick starts an edit only on a
    // row that was selected before the press.
    wasSelected_ = List().GetItemState(row, LVIS_SELECTED) != 0 ? 1 : 0;
    List().DefWindowProc(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
    SendToWindow(UM_PANE_CLEAR_SELECTION, kPlaylists, 1);
    // Sent on every press on a row, selected before or not, unlike the playlist pane, which skips
    // a row that was already selected.
    SendToWindow(UM_PANE_ACTIVATE, kTracks, 0);
    if (right && hasRows_)
        ShowContextMenu(row);
}

void CTrackListPane::OnListClick(const NMITEMACTIVATE& click)
{
    // With Shift or Ctrl held the click extends or changes the selection, so it must not open the
    // editor.
    if (::GetKeyState(VK_SHIFT) < 0 || ::GetKeyState(VK_CONTROL) < 0 || !hasRows_)
        return;
    if (click.iItem < 0 || (click.iSubItem != kTitleColumn && click.iSubItem != kArtistColumn) || !wasSelected_)
        return;
    const CTrackRowItem* item = ItemAt(click.iItem);
    if (item == nullptr)
        return;
    // CD tracks, card items, downloaded tracks and kind 6 cannot be renamed in place; the
    // remaining kinds open the editor on the clicked cell.
    switch (item->GetKind()) {
    case CTrackItem::kCdTrack:
    case CTrackItem::kCardItem:
    case CTrackItem::kDownloaded:
    case 6:
        return;
    default:
        BeginLabelEdit(click.iItem, click.iSubItem, 0);
    }
}

void CTrackListPane::OnListDoubleClick(const NMITEMACTIVATE& click)
{
    if (hasRows_ && click.iItem >= 0)
        SendToWindow(UM_PANE_ACTIVATE, kTracks, 1);
}

// The edited texts are stored in the item, which the window then checks and saves through
// UM_VALIDATE_NEW_NAME. The message is sent, not posted, so the answer is known before the display
// changes, and a 0 leaves the old text in the row.
void CTrackListPane::OnEndLabelEdit(const NMLVDISPINFOA& info)
{
    CTrackRowItem* item = ItemAt(info.item.iItem);
    if (item == nullptr)
        return;
    const std::string text = info.item.pszText;
    CString collected;
    for (CWnd* child = List().GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT))
        if (auto* editor = dynamic_cast<CLabelEdit*>(child))
            collected = editor->GetCollectedReading();
    const int column = info.item.iSubItem;
    if (column == kTitleColumn) {
        item->SetEditedTitle(text, true);
        item->SetEditedTitleReading(item->TitleReading() + static_cast<const char*>(collected));
        // The cell that was not edited gets its shown text as edited text, because
        // ValidateTrackTexts measures both and the whole item goes to the controller; otherwise a
        // value left from an earlier edit could be saved with it.
        item->SetEditedArtist(item->GetDisplayArtist(), true);
    } else if (column == kArtistColumn) {
        item->SetEditedTitle(item->GetDisplayTitle(), true);
        item->SetEditedArtist(text, true);
        std::string artistReading;
        item->ReadArtistReading(artistReading);
        item->SetEditedArtistReading(artistReading + static_cast<const char*>(collected));
    } else {
        // Only the title and artist columns have an edited text to store.
        return;
    }
    if (SendToWindow(UM_VALIDATE_NEW_NAME, kTracks, reinterpret_cast<LPARAM>(item)) == 0)
        return;
    if (column == kTitleColumn)
        item->SetDisplayTitle(text);
    else
        item->SetDisplayArtist(text);
    List().SetItemText(info.item.iItem, column, text.c_str());
    // Both panes are told, and only after the item and its row hold the accepted text.
    SendToWindow(UM_NAME_EDIT_DONE, kPlaylists);
    SendToWindow(UM_NAME_EDIT_DONE, kTracks);
}

void CTrackListPane::ShowContextMenu(int row)
{
    const CTrackRowItem* item = ItemAt(row);
    if (item == nullptr)
        return;
    CMenu menu;
    if (!menu.LoadMenu(kMenuResource))
        return;
    CMenu* popup = menu.GetSubMenu(kTracks);
    if (popup == nullptr)
        return;
    const int kind = item->GetKind();
    UINT deleteText = kDeleteText;
    // Only a card item in the all-tracks list gets a text other than plain delete: return to the
    // PC if the window says the track can go back, else take off the card. A parent that is not a
    // CPlaylistDlg gives the second text.
    if (kind == CTrackItem::kCardItem && SendToWindow(UM_IS_ALL_TRACKS_LIST) != 0) {
        auto* window = dynamic_cast<CPlaylistDlg*>(GetParent());
        deleteText = window != nullptr && window->CanTrackReturnToLibrary(item->GetTrack()) ? kReturnToPcText : kTakeOffCardText;
    }
    // Changed by position, as the template has one item; the command id stays the same whichever
    // text is shown, so one handler serves them all.
    popup->ModifyMenu(0, MF_BYPOSITION | MF_STRING, ID_DELETE_TRACKS, LoadedText(deleteText));
    popup->AppendMenu(MF_STRING, ID_EDIT_TRACK_INFO,
                      LoadedText(kind == CTrackItem::kDownloaded || kind == 6 ? kFileDetailText : kDetailText));
    // A CD track can be neither deleted nor edited, so both commands are grayed. A card item keeps
    // its delete command and loses only the detail one.
    if (kind == CTrackItem::kCdTrack) {
        popup->EnableMenuItem(ID_DELETE_TRACKS, MF_BYCOMMAND | MF_GRAYED);
        popup->EnableMenuItem(ID_EDIT_TRACK_INFO, MF_BYCOMMAND | MF_GRAYED);
    } else if (kind == CTrackItem::kCardItem) {
        popup->EnableMenuItem(ID_EDIT_TRACK_INFO, MF_BYCOMMAND | MF_GRAYED);
    }
    POINT cursor{};
    ::GetCursorPos(&cursor);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, GetParent());
}

// Left goes back to the playlists, the counterpart of Right in the other pane. Up and Down notify
// the window, so the row moved to is activated as a click would do.
void CTrackListPane::OnListKeyUp(WPARAM key)
{
    switch (key) {
    case VK_LEFT: SendToWindow(UM_PANE_ENSURE_SELECTION, kPlaylists); break;
    case VK_UP: MoveSelection(-1, true); break;
    case VK_DOWN: MoveSelection(1, true); break;
    case VK_DELETE:
        // The placeholder row has no track to delete.
        if (hasRows_)
            SendToWindow(WM_COMMAND, ID_DELETE_TRACKS);
        break;
    default: break;
    }
}
