/*
 * Adds in-place cell editing and check box reports to a list control. A click on an already
 * selected row goes through HitTestCell to EditCell, which opens a CLabelEdit over the cell;
 * OnEndLabelEdit takes the text and EditorClosed drops the pointer. m_editing marks the time
 * between and decides whether the space key gets through. The control id selects the editable
 * columns and the message the parent gets for a changed check box.
 */
#include "app/kit/editable_list.h"

#include <algorithm>

#include "app/kit/label_edit.h"

BEGIN_MESSAGE_MAP(CEditableListCtrl, CListCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_RBUTTONDBLCLK()
ON_NOTIFY_REFLECT(LVN_ENDLABELEDITA, OnEndLabelEdit)
END_MESSAGE_MAP()

namespace {

constexpr UINT kSelectedAndFocused = LVIS_FOCUSED | LVIS_SELECTED;

int ColumnCountOf(const CListCtrl& list)
{
    // Without a header the count is 0, so no column is found or edited.
    const HWND header = reinterpret_cast<HWND>(list.SendMessage(LVM_GETHEADER));
    return header ? static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

}  // namespace

int CEditableListCtrl::HitTestCell(CPoint point, int* column)
{
    LVHITTESTINFO hit{};
    hit.pt = point;
    const int row = HitTest(&hit);
    if (column)
        *column = 0;
    if (row < 0 || !column || (GetStyle() & LVS_TYPEMASK) != LVS_REPORT)
        return row;
    CRect bounds;
    if (!GetItemRect(row, &bounds, LVIR_BOUNDS) || !bounds.PtInRect(point))
        return row;
    // Starts at the row's left edge, which is negative once the list is scrolled sideways, so the
    // widths add up in client coordinates.
    int left = bounds.left;
    for (int c = 0; c < ColumnCountOf(*this); ++c) {
        const int width = GetColumnWidth(c);
        // Both edges count and the first match wins: with widths 50 and 80 from 0, x = 50 is
        // column 0 and x = 51 is column 1.
        if (point.x >= left && point.x <= left + width) {
            *column = c;
            break;
        }
        left += width;
    }
    return row;
}

bool CEditableListCtrl::CellEditable(int column) const
{
    switch (GetDlgCtrlID()) {
    case kRecordListId:
    case kConvertListId: return column == 2;  // the name
    case kEditableColumnsListId: return column >= 0 && column <= 10;
    default: return false;
    }
}

// Returns 0 on every path, so the result does not tell whether an editor was opened.
int CEditableListCtrl::EditCell(int row, int column)
{
    if (!EnsureVisible(row, TRUE))
        return 0;
    if (column < 0 || column >= ColumnCountOf(*this))
        return 0;
    const int width = GetColumnWidth(column);
    if (width <= 4)
        return 0;
    int offset = 0;
    for (int c = 0; c < column; ++c)
        offset += GetColumnWidth(c);
    CRect rect;
    GetItemRect(row, &rect, LVIR_BOUNDS);
    CRect client;
    GetClientRect(&client);
    // Scrolls the column's left edge to the client's left: with offset 300, row left 0 and client
    // width 250 it scrolls by 300, and the row's left becomes -300.
    if (offset + rect.left < 0 || offset + rect.left > client.right) {
        const CSize scroll(offset + rect.left, 0);
        Scroll(scroll);
        rect.left -= scroll.cx;
    }
    // Tested after the scrolling, so a click on a read-only cell still brings it into view.
    if (!CellEditable(column))
        return 0;

    LVCOLUMNA format{};
    format.mask = LVCF_FMT;
    GetColumn(column, &format);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
    switch (format.fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_LEFT: style |= ES_LEFT; break;
    case LVCFMT_RIGHT: style |= ES_RIGHT; break;
    default: style |= ES_CENTER; break;
    }
    // For a row at 0, offset 60 and width 100, the editor runs from 64 to 161, or to the client's
    // right edge if that comes first.
    rect.left += offset + 4;
    rect.right = std::min<LONG>(rect.left + width - 3, client.right);

    auto* editor = new CLabelEdit(row, column, GetItemText(row, column));
    if (!editor->Create(style, rect, this, CLabelEdit::kControlId)) {
        delete editor;  // no window, so it cannot delete itself
        return 0;
    }
    m_editor = editor;
    m_editor->LimitText(kEditLimitBytes);
    m_editing = 1;
    return 0;
}

void CEditableListCtrl::EditorClosed(CLabelEdit* editor)
{
    // An editor that is no longer the current one must not clear the state of its successor.
    if (m_editor != editor)
        return;
    m_editor = nullptr;
    m_editing = 0;
}

void CEditableListCtrl::OnEndLabelEdit(NMHDR* notify, LRESULT* result)
{
    const auto* info = reinterpret_cast<NMLVDISPINFOA*>(notify);
    // A null text means the edit was cancelled, and the cell keeps its text.
    if (info->item.pszText)
        SetItemText(info->item.iItem, info->item.iSubItem, info->item.pszText);
    m_editing = 0;
    *result = 0;
}

void CEditableListCtrl::SendRowChecked(int row)
{
    UINT message = 0;
    switch (GetDlgCtrlID()) {
    case kRecordListId: message = UM_RECORD_ROW_CHECKED; break;
    case kCheckInListId: message = UM_CHECKIN_ROW_CHECKED; break;
    case kCheckOutListId: message = UM_CHECKOUT_ROW_CHECKED; break;
    case kConvertListId: message = UM_CONVERT_ROW_CHECKED; break;
    default: return;
    }
    // Sent, not posted: the parent has handled the change before this returns. Lists with other
    // ids report nothing.
    if (CWnd* parent = GetParent())
        parent->SendMessage(message, static_cast<WPARAM>(row), 0);
}

void CEditableListCtrl::Click(CPoint point, bool mayEdit)
{
    SetFocus();  // ends an open edit
    Invalidate(TRUE);
    int column = 0;
    const int row = HitTestCell(point, &column);
    if (row < 0) {
        Default();
        // Index -1 addresses all rows at once, not none.
        SetItemState(-1, kSelectedAndFocused, kSelectedAndFocused);
        return;
    }
    // Read before Default(), which itself selects the clicked row: the first click selects, a
    // later one edits. Column 0 is left to the check box.
    if (mayEdit && GetItemState(row, LVIS_SELECTED) && column > 0) {
        Default();
        EditCell(row, column);
        return;
    }
    // Default() is what toggles the box, so comparing before and after reports real changes only.
    const BOOL checkedBefore = GetCheck(row);
    Default();
    SetItemState(row, kSelectedAndFocused, kSelectedAndFocused);
    UpdateWindow();
    if (column == 0 && GetCheck(row) != checkedBefore)
        SendRowChecked(row);
}

void CEditableListCtrl::OnLButtonDown(UINT, CPoint point)
{
    Click(point, true);
}

void CEditableListCtrl::OnLButtonDblClk(UINT, CPoint point)
{
    // The second press of a double-click can still toggle the check box but opens no editor.
    Click(point, false);
}

void CEditableListCtrl::OnVScroll(UINT code, UINT position, CScrollBar* bar)
{
    // Taking the focus closes an open editor, which would otherwise stay in place while the rows
    // move beneath it.
    if (::GetFocus() != m_hWnd)
        SetFocus();
    CListCtrl::OnVScroll(code, position, bar);
}

void CEditableListCtrl::OnHScroll(UINT code, UINT position, CScrollBar* bar)
{
    if (::GetFocus() != m_hWnd)
        SetFocus();
    CListCtrl::OnHScroll(code, position, bar);
}

BOOL CEditableListCtrl::PreTranslateMessage(MSG* msg)
{
    // The control would toggle the focused row's check box on space without SendRowChecked,
    // leaving the parent unaware. During an edit the key passes, so that spaces can be typed.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && msg->wParam == VK_SPACE && !m_editing) {
        msg->message = WM_NULL;
        return TRUE;
    }
    return CListCtrl::PreTranslateMessage(msg);
}
