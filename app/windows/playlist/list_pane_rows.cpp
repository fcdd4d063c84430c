// What both panes of the playlist window share: rows owning their items, selection helpers, the label
// editor over a cell, and the inner list's mouse and notifications.
#include <algorithm>

#include "app/kit/label_edit.h"
#include "app/windows/playlist/list_panes.h"
#include "app/windows/playlist/playlist_ids.h"

using namespace playlist;

namespace {

constexpr int kPaneEditLimit = 60;
constexpr UINT kSelectedFocused = LVIS_SELECTED | LVIS_FOCUSED;

}  // namespace

// Returns the number of selected rows for 0 and the list's own result for 1 and 2; an unknown
// `how` does nothing. The items are not freed here: the list sends LVN_DELETEITEM for the rows it
// drops, and WindowProc passes that to DeleteRowItem.
int CPlaylistWindowPane::DeleteRows(int how, int index)
{
    COwnerDrawListCtrl& list = List();
    switch (how) {
    case 0: {
        std::vector<int> rows = SelectedRows();
        // Goes from the highest row down, because a deletion moves the later rows up: with 2 and 5
        // selected, deleting 2 first would turn row 5 into row 4.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            static_cast<COwnerDrawListCtrl&>(list).DeleteItem(*row);
        return static_cast<int>(rows.size());
    }
    case 1:
        if (index < 0 || index >= list.GetItemCount())
            return 0;
        return static_cast<COwnerDrawListCtrl&>(list).DeleteItem(index);
    case 2:
        return static_cast<COwnerDrawListCtrl&>(list).DeleteAllItems();
    default:
        return 0;
    }
}

void CPlaylistWindowPane::FocusList()
{
    if (List().m_hWnd)
        List().SetFocus();
}

std::vector<int> CPlaylistWindowPane::SelectedRows()
{
    std::vector<int> rows;
    // The search starts after the given row, so -1 begins at row 0 and the result is in ascending
    // order, which DeleteRows relies on.
    for (int row = List().GetNextItem(-1, LVNI_SELECTED); row >= 0; row = List().GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

void CPlaylistWindowPane::ClearSelection(bool keepFocusRow)
{
    COwnerDrawListCtrl& list = List();
    // With keepFocusRow only the selected bit is cleared, so the focus rectangle stays where it
    // was.
    const UINT mask = keepFocusRow ? LVIS_SELECTED : kSelectedFocused;
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (list.GetItemState(row, mask) != 0)
            list.SetItemState(row, 0, mask);
}

void CPlaylistWindowPane::SelectRow(int row, bool keepOthers)
{
    // Clearing comes before the range check, so an invalid row such as -1 without keepOthers just
    // clears the selection.
    if (!keepOthers)
        ClearSelection(false);
    if (row < 0 || row >= RowCount())
        return;
    List().SetItemState(row, kSelectedFocused, kSelectedFocused);
    List().EnsureVisible(row, FALSE);
}

int CPlaylistWindowPane::HitRow(CPoint point, int* column)
{
    LVHITTESTINFO hit{};
    hit.pt = point;
    const int row = List().SubItemHitTest(&hit);
    if (column != nullptr)
        *column = row >= 0 ? hit.iSubItem : -1;
    return row;
}

LRESULT CPlaylistWindowPane::SendToWindow(UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* window = GetParent();
    return window != nullptr ? window->SendMessage(message, wParam, lParam) : 0;
}

BOOL CPlaylistWindowPane::PreTranslateMessage(MSG* msg)
{
    // Messages for other windows, such as the label editor, take the normal path.
    if (msg->hwnd != List().m_hWnd || (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP))
        return CListPane::PreTranslateMessage(msg);
    // Swallowing the press keeps the list control's built-in keys, such as the arrows, from acting
    // as well; the work is done on release.
    if (msg->message == WM_KEYDOWN)
        return TRUE;
    if (CtrlKeyCommand(*msg))
        return TRUE;
    if (msg->wParam == VK_ESCAPE)
        editing_ = 0;
    else
        OnListKeyUp(msg->wParam);
    return TRUE;
}

bool CPlaylistWindowPane::CtrlKeyCommand(const MSG& msg)
{
    // GetKeyState is negative while the key is down. False tells PreTranslateMessage to treat the
    // release as a plain key.
    if (msg.message != WM_KEYUP || ::GetKeyState(VK_CONTROL) >= 0)
        return false;
    // Commands 0 to 3 are the range that the window's OnKeyCommand passes on to the player.
    static constexpr struct {
        WPARAM key;
        WPARAM command;
    } kKeys[] = {{'P', 0}, {'S', 1}, {'B', 2}, {'F', 3}};
    for (const auto& k : kKeys)
        if (msg.wParam == k.key) {
            SendToWindow(UM_KEY_COMMAND, k.command);
            return true;
        }
    return true;  // other keys with Ctrl held are swallowed
}

// Returns 1 with the editor open and focused. It returns 0 for a missing row or column, a column
// too narrow to edit, or an editor window that can't be created. WindowProc clears editing_ when
// the edit ends.
int CPlaylistWindowPane::BeginLabelEdit(int row, int column, int grow)
{
    COwnerDrawListCtrl& list = List();
    if (row < 0 || row >= list.GetItemCount())
        return 0;
    static_cast<COwnerDrawListCtrl&>(list).EnsureVisible(row, FALSE);
    CHeaderCtrl* header = list.GetHeaderCtrl();
    const int columns = header != nullptr ? header->GetItemCount() : 0;
    if (column < 0 || column >= columns)
        return 0;
    const int width = list.GetColumnWidth(column);
    if (width <= 4)
        return 0;
    // offset is the cell's distance from the row's left edge, and rect.left goes negative when the
    // list is scrolled. With columns of 100 and 150, column 2 has offset 250; at rect.left -300
    // the cell starts at -50, so the list scrolls by -50, rect.left becomes -250 and the cell
    // starts at 0.
    int offset = 0;
    for (int c = 0; c < column; ++c)
        offset += list.GetColumnWidth(c);
    CRect rect;
    list.GetItemRect(row, &rect, LVIR_BOUNDS);
    CRect client;
    list.GetClientRect(&client);
    if (offset + rect.left < 0 || offset + rect.left > client.right) {
        const CSize scroll(offset + rect.left, 0);
        static_cast<COwnerDrawListCtrl&>(list).Scroll(scroll);
        rect.left -= scroll.cx;
    }
    LVCOLUMNA format{};
    format.mask = LVCF_FMT;
    list.GetColumn(column, &format);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
    // The editor takes the column's alignment, so the text doesn't jump when editing starts.
    switch (format.fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: style |= ES_RIGHT; break;
    case LVCFMT_CENTER: style |= ES_CENTER; break;
    default: style |= ES_LEFT; break;
    }
    const int cellLeft = rect.left + offset;
    // A cell at 100 that is 80 wide gets an editor from 104 to 177, cut off at the list's right
    // edge if that comes first.
    CRect place(cellLeft + 4, rect.top - grow, std::min<LONG>(cellLeft + width - 3, client.right), rect.bottom + grow);
    auto* editor = new CLabelEdit(row, column, list.GetItemText(row, column));
    if (!editor->Create(style, place, &list, CLabelEdit::kControlId)) {
        delete editor;  // no window, so it cannot delete itself
        return 0;
    }
    editor->LimitText(kPaneEditLimit);
    editor->SetFocus();
    editing_ = 1;
    return 1;
}

LRESULT CPlaylistWindowPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND list = List().m_hWnd;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (list != nullptr) {
            // The SHORT casts keep the sign, since a coordinate can be negative while the mouse is
            // captured.
            OnListButtonDown(message == WM_RBUTTONDOWN, static_cast<UINT>(wParam),
                             CPoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))));
            return 0;
        }
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Notices from any window but the inner list are left to the base class.
        if (header == nullptr || list == nullptr || header->hwndFrom != list)
            break;
        switch (header->code) {
        case LVN_DELETEITEM:
            // The row's lParam holds its item, and the derived pane knows the type to delete.
            DeleteRowItem(reinterpret_cast<const NMLISTVIEW*>(lParam)->lParam);
            return 0;
        case NM_CLICK:
            OnListClick(*reinterpret_cast<const NMITEMACTIVATE*>(lParam));
            return 0;
        case NM_DBLCLK:
            OnListDoubleClick(*reinterpret_cast<const NMITEMACTIVATE*>(lParam));
            return 0;
        case LVN_ENDLABELEDITA: {
            const auto& info = *reinterpret_cast<const NMLVDISPINFOA*>(lParam);
            // The flag is cleared for a cancelled edit too, which arrives with null text, and
            // before OnEndLabelEdit runs, so the handler may start a new edit.
            editing_ = 0;
            if (info.item.pszText != nullptr)
                OnEndLabelEdit(info);
            return 0;
        }
        default:
            break;
        }
        break;
    }
    case WM_DESTROY:
        // The rows' items go while this object still hears their deletion.
        if (list != nullptr)
            static_cast<COwnerDrawListCtrl&>(List()).DeleteAllItems();
        break;
    default:
        break;
    }
    return CListPane::WindowProc(message, wParam, lParam);
}
