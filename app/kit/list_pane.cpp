/*
 * Turns a window into a framed pane around a report list, with the pane's own scroll bars beside
 * it. The UM_LIST_ messages carry state outwards: their handlers copy the list's scroll
 * information to the bars, show or hide them by GetScrollNeeds and lay the children out again.
 * Input on the bars goes the other way, through OnVScroll and OnHScroll, which clamp the new
 * position, set the bar and scroll the list. The shown flags must follow the bars' real
 * visibility, because layout and change detection rely on them.
 */
#include "app/kit/list_pane.h"

#include <algorithm>

#include "app/kit/list_colors.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGreyFace = RGB(191, 191, 191);
constexpr COLORREF kGreyShadow = RGB(127, 127, 127);

// Scroll messages carry the bar's handle in lParam, and null for a window's standard bar. Call
// this only while the scroll message is the one being handled.
HWND SenderOfCurrentMessage()
{
    const MSG* msg = AfxGetCurrentMessage();
    return msg ? reinterpret_cast<HWND>(msg->lParam) : nullptr;
}

// The thumb position of a scroll message, signed: a thumb dragged before the bar's start asks for a
// position below the minimum, not a huge one.
int ThumbPosition(UINT position)
{
    // Only the low 16 bits count: 0xFFFD becomes -3, while positions up to 32767 pass unchanged.
    return static_cast<SHORT>(static_cast<WORD>(position));
}

}  // namespace

BEGIN_MESSAGE_MAP(CListPane, CWnd)
ON_MESSAGE(UM_LIST_SCROLLED, OnListScrolled)
ON_MESSAGE(UM_LIST_ITEMS_CHANGED, OnListItemsChanged)
ON_MESSAGE(UM_LIST_COLUMNS_CHANGED, OnListColumnsChanged)
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ENABLE()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CListPane::CListPane()
{
    enabledBrush_.CreateSolidBrush(kit::kPaneFace);
    disabledBrush_.CreateSolidBrush(kit::kPaneFace);
    // These system sizes are used for creating the bars, for placing them and for working out the
    // room they take.
    verticalWidth_ = GetSystemMetrics(SM_CXVSCROLL);
    horizontalHeight_ = GetSystemMetrics(SM_CYHSCROLL);
}

void CListPane::PreSubclassWindow()
{
    CWnd::PreSubclassWindow();
    CRect client;
    GetClientRect(&client);
    // One pixel stays free at the left and top and two at the right and bottom for the frame drawn
    // in OnPaint.
    const CRect inner(1, 1, client.Width() - 2, client.Height() - 2);
    list_.CreateEx(GetExStyle(), WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, inner,
                   this, kListId);
    // The list has taken over the pane's extended style by now, so it can be cleared here; doing
    // so earlier would create the list without it. The list styles belong to the child, not to the
    // pane.
    ModifyStyle(LVS_REPORT | LVS_SINGLESEL, 0);
    ModifyStyleEx(GetExStyle(), 0);
    CreateScrollBars();
}

void CListPane::SetBarColors(COLORREF face, COLORREF light, COLORREF dark)
{
    for (COwnerDrawScrollBar* bar : {&vertical_, &horizontal_}) {
        // A bar without a window is passed over, so the colours have to be set again after the
        // bars are created.
        if (!bar->m_hWnd)
            continue;
        // The arrows' second set swaps light and dark, which turns a raised edge into a sunken
        // one; the thumb keeps the same colours in its three sets.
        for (int arrow : {COwnerDrawScrollBar::kFirstArrow, COwnerDrawScrollBar::kSecondArrow})
            bar->SetPartColors(arrow, face, light, dark, face, dark, light, face, light, dark);
        bar->SetPartColors(COwnerDrawScrollBar::kThumb, face, light, dark, face, light, dark, face, light, dark);
    }
}

void CListPane::CreateScrollBars()
{
    // An object can hold one window at a time, so an old bar is destroyed before Create is called
    // again.
    if (vertical_.m_hWnd)
        vertical_.DestroyWindow();
    if (horizontal_.m_hWnd)
        horizontal_.DestroyWindow();
    CRect client;
    GetClientRect(&client);
    vertical_.Create(TRUE, CRect(client.right - 2 - verticalWidth_, 1, client.right - 2, client.bottom - 2), this,
                     kVerticalBarId);
    horizontal_.Create(FALSE, CRect(1, 1, client.right - 2, 1 + horizontalHeight_), this, kHorizontalBarId);
    SetBarColors(kit::kHeaderFace, kWhite, kit::kHeaderShadow);
    vertical_.ShowWindow(SW_HIDE);
    horizontal_.ShowWindow(SW_HIDE);
    // Reset together with hiding the windows, or a later comparison would miss that a bar has to
    // be shown.
    verticalShown_ = 0;
    horizontalShown_ = 0;
    // The horizontal bar was created along the top edge; this moves it to the bottom.
    LayOutChildren();
}

HWND CListPane::HeaderWindow()
{
    return list_.m_hWnd ? reinterpret_cast<HWND>(list_.SendMessage(LVM_GETHEADER)) : nullptr;
}

// Sums the header's item widths in pixels. Without a header the sum is 0, and a column whose width
// cannot be read adds nothing.
int CListPane::ColumnsWidth()
{
    const HWND header = HeaderWindow();
    if (!header)
        return 0;
    int total = 0;
    const int count = static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        if (::SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)))
            total += item.cxy;
    }
    return total;
}

// Row 0 stands for all rows, which share one height in report view. An empty list gives 0, so
// callers must not divide by it.
int CListPane::RowHeight()
{
    CRect row;
    return list_.GetItemCount() > 0 && list_.GetItemRect(0, &row, LVIR_BOUNDS) ? row.Height() : 0;
}

// Works out which bars the content calls for, whatever is shown at the moment, so showing a bar
// does not change the answer. Take a room with bottom 102 and width 201, rows ending at 100,
// columns 210 wide and bars of 17. The first pass needs no vertical bar but a horizontal one,
// which lifts the bottom to 85. The second pass finds 85 below 100 and adds the vertical bar.
int CListPane::GetScrollNeeds(CRect* area)
{
    CRect client;
    GetClientRect(&client);
    CRect room(1, 1, client.Width() - 2, client.Height() - 2);
    int headerBottom = 0;
    if (const HWND header = HeaderWindow()) {
        CRect r;
        ::GetWindowRect(header, &r);
        // The header's rectangle arrives in screen coordinates, while the room is in the pane's
        // own.
        ScreenToClient(&r);
        headerBottom = r.bottom;
    }
    const int total = ColumnsWidth();
    const int rows = list_.m_hWnd ? list_.GetItemCount() : 0;
    // Rows are counted from the header's bottom rather than from row 0's position, so scrolling
    // does not alter the result.
    const int contentBottom = rows > 0 ? headerBottom + rows * RowHeight() : headerBottom;
    int needs = 0;
    // Twice: one bar can bring the other.
    for (int pass = 0; pass < 2; ++pass) {
        if (!(needs & kNeedsVertical) && room.bottom < contentBottom) {
            needs |= kNeedsVertical;
            if (vertical_.m_hWnd)
                room.right -= verticalWidth_;
        }
        if (!(needs & kNeedsHorizontal) && room.Width() < total) {
            needs |= kNeedsHorizontal;
            if (horizontal_.m_hWnd)
                room.bottom -= horizontalHeight_;
        }
    }
    // Callers that want only the flags may pass null; others get the room left beside the needed
    // bars.
    if (area)
        *area = room;
    return needs;
}

void CListPane::PlaceList()
{
    if (!list_.m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    // Layout goes by the bars now shown, not by those needed, so the flags must be updated before
    // this is called.
    const int right = client.Width() - 2 - (ShownVertical() ? verticalWidth_ : 0);
    const int bottom = client.Height() - 2 - (ShownHorizontal() ? horizontalHeight_ : 0);
    // MoveWindow takes a width and a height, hence the origin of 1 is subtracted. In a client 204
    // wide with a bar of 17, right is 185 and the width 184, so the list ends where the bar
    // begins.
    list_.MoveWindow(1, 1, right - 1, bottom - 1);
}

void CListPane::PlaceVerticalBar()
{
    if (!vertical_.m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    const int right = client.Width() - 2;
    // The bar stops above a shown horizontal bar, which leaves the corner square free for OnPaint
    // to fill.
    const int bottom = client.Height() - 2 - (ShownHorizontal() ? horizontalHeight_ : 0);
    vertical_.MoveWindow(right - verticalWidth_, 1, verticalWidth_, bottom - 1);
}

void CListPane::PlaceHorizontalBar()
{
    if (!horizontal_.m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    const int right = client.Width() - 2 - (ShownVertical() ? verticalWidth_ : 0);
    const int bottom = client.Height() - 2;
    horizontal_.MoveWindow(1, bottom - horizontalHeight_, right - 1, horizontalHeight_);
}

// Bars are placed even while hidden.
void CListPane::LayOutChildren()
{
    PlaceList();
    PlaceVerticalBar();
    PlaceHorizontalBar();
}

// A size message can arrive before the children exist; each placing method returns early when its
// window is missing.
void CListPane::OnSize(UINT type, int width, int height)
{
    CWnd::OnSize(type, width, height);
    LayOutChildren();
}

LRESULT CListPane::OnListItemsChanged(WPARAM, LPARAM)
{
    if (!list_.m_hWnd || !vertical_.m_hWnd)
        return 0;
    SCROLLINFO info{};
    list_.GetScrollInfo(SB_VERT, &info, SIF_ALL);
    // The vertical range counts rows from 0, so 50 rows give a maximum of 49, and an empty list
    // gives 0 instead of -1.
    info.nMax = std::max(0, list_.GetItemCount() - 1);
    const bool needed = (GetScrollNeeds() & kNeedsVertical) != 0;
    const bool changed = needed != (verticalShown_ != 0);
    // Windows are shown and moved only when the need has changed, which spares a new layout on
    // each item change.
    if (changed) {
        vertical_.ShowWindow(needed ? SW_RESTORE : SW_HIDE);
        verticalShown_ = needed;
    }
    vertical_.SetScrollInfo(&info, TRUE);
    if (changed) {
        PlaceList();
        PlaceVerticalBar();
        // A vertical bar that appears or goes changes the width left for the horizontal one.
        if (ShownHorizontal())
            PlaceHorizontalBar();
    }
    if (horizontal_.m_hWnd)
        horizontal_.RedrawWindow();
    return 0;
}

LRESULT CListPane::OnListColumnsChanged(WPARAM, LPARAM)
{
    if (!list_.m_hWnd || !horizontal_.m_hWnd)
        return 0;
    SCROLLINFO info{};
    list_.GetScrollInfo(SB_HORZ, &info, SIF_ALL);
    // The list is already narrowed by a shown vertical bar: the range is the columns' whole width.
    const int width = ColumnsWidth();
    // The list's own range is brought into line as well, since OnHScroll reads its position and
    // page from there.
    if (width != info.nMax) {
        info.nMax = width;
        list_.SetScrollInfo(SB_HORZ, &info, TRUE);
    }
    const bool needed = (GetScrollNeeds() & kNeedsHorizontal) != 0;
    const bool changed = needed != (horizontalShown_ != 0);
    if (changed) {
        horizontal_.ShowWindow(needed ? SW_RESTORE : SW_HIDE);
        horizontalShown_ = needed;
    }
    horizontal_.SetScrollInfo(&info, TRUE);
    if (changed) {
        PlaceList();
        PlaceHorizontalBar();
        // The horizontal bar's coming or going changes the height left for the vertical one.
        if (ShownVertical())
            PlaceVerticalBar();
    }
    if (vertical_.m_hWnd)
        vertical_.RedrawWindow();
    return 0;
}

LRESULT CListPane::OnListScrolled(WPARAM, LPARAM)
{
    // Columns go first: a horizontal bar that appears shortens the list, and the row update then
    // reads the page size of the shortened list.
    OnListColumnsChanged(0, 0);
    OnListItemsChanged(0, 0);
    return 0;
}

void CListPane::OnVScroll(UINT code, UINT position, CScrollBar* bar)
{
    const HWND from = SenderOfCurrentMessage();
    // Scroll messages from other senders go to the base class and leave the list alone.
    if (!from || (from != vertical_.m_hWnd && from != list_.m_hWnd)) {
        CWnd::OnVScroll(code, position, bar);
        return;
    }
    SCROLLINFO info{};
    list_.GetScrollInfo(SB_VERT, &info, SIF_ALL);
    const int count = list_.GetItemCount();
    const int last = std::max(0, count - 1);
    info.nMax = last;
    const int old = info.nPos;
    int next = old;
    // Vertical positions are whole rows. Codes not listed, such as the end of a scroll, keep the
    // old position.
    switch (code) {
    case SB_LINEUP: next = old - 1; break;
    case SB_LINEDOWN: next = old + 1; break;
    case SB_PAGEUP: next = old - list_.GetCountPerPage(); break;
    case SB_PAGEDOWN: next = old + list_.GetCountPerPage(); break;
    case SB_THUMBTRACK: next = ThumbPosition(position); break;
    case SB_TOP: next = info.nMin; break;
    case SB_BOTTOM: next = last; break;
    default: break;
    }
    // The highest top row shows the last row at the bottom of the page.
    const int highest = std::max(info.nMin, count - std::max(1, static_cast<int>(info.nPage)));
    // With 50 rows and a page of 10 the highest top row is 40, so a page down from 35 asks for 45
    // and gets 40. With 5 rows the highest would be -5 and is raised to the minimum.
    next = std::max(info.nMin, std::min(next, highest));
    info.nPos = next;
    vertical_.SetScrollInfo(&info, TRUE);
    // An empty list has no row 0 to measure or redraw.
    if (count > 0) {
        // The list scrolls by pixels, so the row difference is multiplied: 5 rows of 16 pixels
        // make 80.
        list_.Scroll(CSize(0, (next - old) * RowHeight()));
        if (next != old) {
            CRect first;
            list_.GetItemRect(0, &first, LVIR_BOUNDS);
            RedrawWindow(&first);
        }
    }
}

void CListPane::OnHScroll(UINT code, UINT position, CScrollBar* bar)
{
    const HWND from = SenderOfCurrentMessage();
    if (!from || (from != horizontal_.m_hWnd && from != list_.m_hWnd)) {
        CWnd::OnHScroll(code, position, bar);
        return;
    }
    SCROLLINFO info{};
    list_.GetScrollInfo(SB_HORZ, &info, SIF_ALL);
    const int old = info.nPos;
    const int width = ColumnsWidth();
    // Correct the maximum before the limits below use it; columns may have been resized since it
    // was set.
    if (width != info.nMax) {
        info.nMax = width;
        list_.SetScrollInfo(SB_HORZ, &info, TRUE);
    }
    const int page = static_cast<int>(info.nPage);
    int next = old;
    // Horizontal positions are pixels, so a line step moves by one pixel and a page step by the
    // visible width.
    switch (code) {
    case SB_LINELEFT: next = old - 1; break;
    case SB_LINERIGHT: next = old + 1; break;
    case SB_PAGELEFT: next = old - page; break;
    case SB_PAGERIGHT: next = old + page; break;
    case SB_THUMBTRACK: next = ThumbPosition(position); break;
    case SB_LEFT: next = info.nMin; break;
    case SB_RIGHT: next = info.nMax; break;
    default: break;
    }
    // With columns 500 wide and a page of 200, a page right from 250 asks for 450 and is cut to
    // 300. Columns narrower than the page give a negative value here, which the next step raises
    // to the minimum; the order of the two limits matters.
    if (next + page > info.nMax)
        next = info.nMax - page;
    next = std::max(next, info.nMin);
    info.nPos = next;
    horizontal_.SetScrollInfo(&info, TRUE);
    // Scroll takes a distance, not a position, and needs no scaling because both values are
    // pixels.
    list_.Scroll(CSize(next - old, 0));
}

void CListPane::OnPaint()
{
    CPaintDC dc(this);
    // Painting shows a needed bar (never hides one), and the list makes room for it.
    const int needs = GetScrollNeeds();
    bool shown = false;
    if ((needs & kNeedsVertical) && vertical_.m_hWnd && !verticalShown_) {
        vertical_.ShowWindow(SW_SHOW);
        verticalShown_ = 1;
        shown = true;
    }
    if ((needs & kNeedsHorizontal) && horizontal_.m_hWnd && !horizontalShown_) {
        horizontal_.ShowWindow(SW_SHOW);
        horizontalShown_ = 1;
        shown = true;
    }
    // One layout after both checks lets the list and each bar allow for the other bar.
    if (shown)
        LayOutChildren();
    CRect client;
    GetClientRect(&client);
    dc.Draw3dRect(&client, kGreyShadow, kWhite);
    CRect inner(client.left, client.top, client.right - 1, client.bottom - 1);
    dc.Draw3dRect(&inner, kGreyShadow, RGB(223, 223, 223));
    if ((needs & (kNeedsVertical | kNeedsHorizontal)) == (kNeedsVertical | kNeedsHorizontal)) {
        // A black outline over the inner frame, filled in the pane's colour; the children cover the fill
        // but for the corner where the bars meet.
        CBrush black(RGB(0, 0, 0));
        dc.FrameRect(&inner, &black);
        const int right = client.Width() - 2, bottom = client.Height() - 2;
        // This square belongs to neither bar, so the pane must paint it itself.
        dc.FillSolidRect(CRect(right - verticalWidth_, bottom - horizontalHeight_, right, bottom), kit::kPaneFace);
    }
}

void CListPane::OnEnable(BOOL enable)
{
    // A disabled pane greys its bars; enabled again, they take the pane's colours back.
    if (enable)
        SetBarColors(kit::kHeaderFace, kWhite, kit::kHeaderShadow);
    else
        SetBarColors(kGreyFace, kWhite, kGreyShadow);
    for (COwnerDrawScrollBar* bar : {&vertical_, &horizontal_})
        if (bar->m_hWnd)
            bar->Invalidate();
    CWnd::OnEnable(enable);
}

BOOL CListPane::OnEraseBkgnd(CDC*)
{
    // Nonzero says the background is dealt with, so Windows does not fill it before OnPaint draws
    // the frame, which would flicker.
    return TRUE;
}

void CListPane::DrawItem(LPDRAWITEMSTRUCT item)
{
    // WM_DRAWITEM goes to a control's parent, here the pane, so the drawing is handed back to the
    // list.
    list_.DrawItem(item);
}

LRESULT CListPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The brush stays a member because the bar paints with it after this call returns; a local one
    // would already be destroyed.
    if (message == WM_CTLCOLORSCROLLBAR)
        return reinterpret_cast<LRESULT>((IsWindowEnabled() ? enabledBrush_ : disabledBrush_).m_hObject);
    if (message == WM_NOTIFY && wParam == static_cast<WPARAM>(kListId)) {
        // The dialog hears the list's notifications as the pane's own.
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // Both the handle and the id must match, so that a notice from some other window is not
        // passed off as the pane's.
        if (header && list_.m_hWnd && header->hwndFrom == list_.m_hWnd && header->idFrom == static_cast<UINT_PTR>(kListId)) {
            // The structure is rewritten in place before sending, as the parent reads the sender
            // from it and not only from wParam.
            header->hwndFrom = m_hWnd;
            header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
            CWnd* parent = GetParent();
            // The parent's answer goes back to the list, which acts on the result of some
            // notifications. Without a parent the answer is 0.
            return parent ? parent->SendMessage(WM_NOTIFY, header->idFrom, lParam) : 0;
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
