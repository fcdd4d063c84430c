/*
 * Runs a report-view list whose rows are painted by the program, and reports scrolling, row
 * changes and header changes to the parent window. The insert, delete and scroll methods call the
 * base list first and send a notice only when it succeeds, so the parent measures the finished
 * state. Messages meet WindowProc before the message map: clicks go to the parent, while keys,
 * header changes and the list's own scrolling are handled by the base and then reported. SetUp
 * takes over the header, and DrawItem needs it for the column count: without it no cell is drawn.
 */
#include "app/kit/owner_draw_list_ctrl.h"

#include <algorithm>

#include "app/kit/list_colors.h"

namespace {

bool IsHeaderChange(const NMHDR* header)
{
    // A header may send the ANSI or the wide form of the change, so both count. The released
    // capture marks the end of a mouse drag on it.
    return header && (header->code == HDN_ITEMCHANGEDA || header->code == HDN_ITEMCHANGEDW ||
                      header->code == static_cast<UINT>(NM_RELEASEDCAPTURE));
}

}  // namespace

BEGIN_MESSAGE_MAP(COwnerDrawListCtrl, CListCtrl)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_NCCALCSIZE()
ON_WM_TIMER()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

COwnerDrawListCtrl::COwnerDrawListCtrl()
{
    // The size is in tenths of a point, so 90 means 9 points. The window only borrows the font,
    // which is why it is a member and not a local.
    font_.CreatePointFont(90, kit::kListFontFace);
}

void COwnerDrawListCtrl::NotifyParent(UINT message)
{
    // SendMessage returns after the parent has handled the notice, so its layout is up to date
    // when the calling method returns.
    if (CWnd* parent = GetParent())
        parent->SendMessage(message, 0, 0);
}

int COwnerDrawListCtrl::InsertItem(const LVITEMA* item)
{
    const int index = CListCtrl::InsertItem(item);
    if (index != -1)
        NotifyParent(UM_LIST_ITEMS_CHANGED);
    return index;
}

int COwnerDrawListCtrl::InsertItem(int index, LPCSTR text)
{
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    // The structure wants a non-const pointer, but an insertion only reads the text.
    item.pszText = const_cast<LPSTR>(text);
    // Going through the other overload gives exactly one notice for each inserted row.
    return InsertItem(&item);
}

BOOL COwnerDrawListCtrl::DeleteItem(int index)
{
    const BOOL deleted = CListCtrl::DeleteItem(index);
    if (deleted)
        NotifyParent(UM_LIST_ITEMS_CHANGED);
    return deleted;
}

BOOL COwnerDrawListCtrl::DeleteAllItems()
{
    const BOOL deleted = CListCtrl::DeleteAllItems();
    if (deleted)
        NotifyParent(UM_LIST_ITEMS_CHANGED);
    return deleted;
}

BOOL COwnerDrawListCtrl::Scroll(SIZE size)
{
    const BOOL scrolled = CListCtrl::Scroll(size);
    if (scrolled)
        NotifyParent(UM_LIST_SCROLLED);
    return scrolled;
}

BOOL COwnerDrawListCtrl::EnsureVisible(int index, BOOL partialOk)
{
    const BOOL done = CListCtrl::EnsureVisible(index, partialOk);
    if (done)
        NotifyParent(UM_LIST_SCROLLED);
    return done;
}

// The font, owner drawing, no system bars, and the header under the skinned class. Runs when the list
// is taken over and again once it is created, when its header exists.
void COwnerDrawListCtrl::SetUp()
{
    SetFont(&font_, FALSE);
    // This style makes Windows ask for each row to be drawn, which ends in DrawItem.
    ModifyStyle(0, LVS_OWNERDRAWFIXED);
    ShowScrollBar(SB_BOTH, FALSE);
    const HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    // On a later run the header is usually the one already held, and a window must not be
    // subclassed twice by the same object.
    if (!header || header == header_.m_hWnd)
        return;
    if (header_.m_hWnd)
        header_.DestroyWindow();
    // The kit's list view makes its header as its own child, so the list is already its parent.
    header_.SubclassWindow(header);
}

void COwnerDrawListCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    SetUp();
}

int COwnerDrawListCtrl::OnCreate(LPCREATESTRUCT create)
{
    const int result = CListCtrl::OnCreate(create);
    if (result != -1)
        SetUp();
    return result;
}

BOOL COwnerDrawListCtrl::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, kit::kListBackground);
    // TRUE tells Windows that the background is done, so it does not erase again in its own
    // colour.
    return TRUE;
}

// No non-client area: no border and no room for system scroll bars.
void COwnerDrawListCtrl::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*)
{
}

void COwnerDrawListCtrl::OnTimer(UINT_PTR id)
{
    CListCtrl::OnTimer(id);
    NotifyParent(UM_LIST_ITEMS_CHANGED);
}

// At the end of the range: nothing more is hidden beyond the last page.
bool COwnerDrawListCtrl::AtEnd(int bar)
{
    // nMax is inclusive. With 100 rows (nMax 99) and a page of 10, position 90 gives 100 > 99 and
    // is the end, while 89 gives 99 and is not. The sum is made in 64 bits so that the unsigned
    // page cannot turn it unsigned or overflow it.
    SCROLLINFO info{};
    GetScrollInfo(bar, &info, SIF_ALL);
    return static_cast<long long>(info.nPos) + info.nPage > static_cast<long long>(info.nMax);
}

void COwnerDrawListCtrl::ReportPosition(UINT message)
{
    SCROLLINFO info{};
    GetScrollInfo(message == WM_VSCROLL ? SB_VERT : SB_HORZ, &info, SIF_POS);
    // A thumb-track code carries an absolute position, unlike a line or page code. Only its low 16
    // bits fit into wParam.
    if (CWnd* parent = GetParent())
        parent->SendMessage(message, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(info.nPos)), reinterpret_cast<LPARAM>(m_hWnd));
}

BOOL COwnerDrawListCtrl::OnMouseWheel(UINT flags, short delta, CPoint point)
{
    static_cast<void>(flags);
    static_cast<void>(point);
    // A negative delta turns toward the user and scrolls down. At the end the turn is swallowed,
    // so neither the list nor the parent sees it.
    if (delta < 0 && AtEnd(SB_VERT))
        return TRUE;
    // Default passes on the message being handled with its original parameters, so the list does
    // the scrolling before its position is read.
    const BOOL answer = static_cast<BOOL>(Default());
    if (answer)
        ReportPosition(WM_VSCROLL);
    return answer;
}

LRESULT COwnerDrawListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // Selecting is the pane's business.
        SetFocus();
        if (CWnd* parent = GetParent())
            parent->SendMessage(message, wParam, lParam);
        return 0;
    case WM_KEYDOWN: {
        // Arrow and page keys can scroll the list, so the base acts first and the notice follows.
        const LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
        NotifyParent(UM_LIST_SCROLLED);
        return result;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!IsHeaderChange(header))
            break;
        const bool released = header->code == static_cast<UINT>(NM_RELEASEDCAPTURE);
        // The base goes first so that the new column widths are in force when the parent measures
        // them.
        const LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
        NotifyParent(UM_LIST_SCROLLED);
        // Cell positions follow the column widths, so the rows are all redrawn at once when the
        // drag ends.
        if (released) {
            Invalidate(FALSE);
            UpdateWindow();
        }
        return result;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
        // A non-zero lParam names a scroll bar control as the sender. Only the list's own scroll
        // messages, with zero there, are checked and reported below.
        if (lParam != 0)
            break;
        const WORD code = LOWORD(wParam);
        if ((message == WM_VSCROLL && code == SB_LINEDOWN && AtEnd(SB_VERT)) ||
            (message == WM_HSCROLL && code == SB_LINERIGHT && AtEnd(SB_HORZ)))
            return 0;
        const LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
        // The list has already moved: the pane hears where it stands, so it does not step again.
        ReportPosition(message);
        return result;
    }
    default:
        break;
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}

void COwnerDrawListCtrl::DrawItem(LPDRAWITEMSTRUCT item)
{
    if ((drawFlags_ & kNoRows) || !item)
        return;
    CDC* dc = CDC::FromHandle(item->hDC);
    const CRect row(item->rcItem);
    const bool firstHighlighted = (drawFlags_ & kHighlightFirstRow) && item->itemID == 0;
    dc->SetBkMode(TRANSPARENT);
    if (item->itemState & ODS_SELECTED) {
        dc->FillSolidRect(&row, kit::kListSelection);
        dc->SetTextColor(firstHighlighted ? RGB(0, 0, 255) : RGB(0, 0, 0));
    } else {
        dc->FillSolidRect(&row, kit::kListBackground);
        // The focus frame is drawn only on a row that is not selected.
        if (item->itemState & ODS_FOCUS) {
            CBrush white(RGB(255, 255, 255));
            dc->FrameRect(&row, &white);
        }
        dc->SetTextColor(firstHighlighted ? RGB(0, 255, 255) : RGB(255, 255, 255));
    }
    CRect client;
    GetClientRect(&client);
    const int columns = header_.m_hWnd ? header_.GetItemCount() : 0;
    const int index = static_cast<int>(item->itemID);
    int x = row.left;
    // Columns that start right of the visible area are skipped. Those left of it still run, since
    // their widths add up to x.
    for (int column = 0; column < columns && x < client.right; ++column) {
        LVCOLUMNA info{};
        info.mask = LVCF_FMT | LVCF_WIDTH;
        GetColumn(column, &info);
        // Four pixels stay free on each side: a column at 100 with width 60 gets a cell from 104
        // to 156. Below a width of 8 the cell turns negative, which the image branch checks for.
        CRect cell(x + 4, row.top, x + info.cx - 4, row.bottom);
        const CString text = GetItemText(index, column);
        const int textWidth = dc->GetTextExtent(text).cx;
        if ((drawFlags_ & kImageRows) && column == 0) {
            LVITEMA image{};
            image.mask = LVIF_IMAGE;
            image.iItem = index;
            GetItem(&image);
            // A column too narrow for any of the image shows none of it.
            if (image.iImage >= 0 && cell.Width() > 0)
                ImageList_DrawEx(GetImageList(LVSIL_SMALL), image.iImage, dc->m_hDC, cell.left, cell.top,
                                 std::min(16, cell.Width()), 16, CLR_DEFAULT, CLR_DEFAULT, ILD_NORMAL);
        } else {
            UINT format = DT_NOPREFIX;
            // A text that does not fit stays left-aligned, so its start shows.
            if ((info.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT && info.cx >= textWidth)
                format |= DT_RIGHT;
            if (drawFlags_ & kImageRows)
                format |= DT_SINGLELINE | DT_VCENTER;
            dc->DrawText(text, &cell, format);
        }
        x += info.cx;
    }
    // The header takes over the list's enabled state whenever a row is drawn.
    if (header_.m_hWnd)
        header_.EnableWindow(IsWindowEnabled());
}
