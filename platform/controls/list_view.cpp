// "SysListView32" in report view: rows of texts by column, with item data, images, states and check
// boxes, under a "SysHeader32" child that holds the columns. Behaviour the program relies on (written
// down in platform/README.md): rows are RowHeight pixels high; vertical scroll information counts rows
// (nMin 0, nMax count - 1, nPage whole rows per page, nPos the top row), horizontal counts pixels
// (nMax total column width - 1, nPage the content width); a press on a row selects and focuses it
// (LVN_ITEMCHANGING/LVN_ITEMCHANGED for each row that changes, the old rows first), a press on a check
// box toggles it the same way, and the release sends NM_CLICK; a move beyond the drag distance with the
// button down sends LVN_BEGINDRAG instead.
#include <algorithm>
#include <cstring>

#include "platform/controls/list_view_state.h"
#include "platform/controls/scroll_geometry.h"

namespace platform::controls::list_view {

// The header's own visibility: a list in a dialog not shown yet lays out its header all the same.
static bool ShownItself(HWND window)
{
    // Reads the window's own style bit. IsWindowVisible would also ask for visible parents and
    // report a shown header as hidden while its dialog is not shown.
    return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

// Dereferences the lookup without a test, so `hwnd` must be a window that has its State attached.
State& StateOf(HWND hwnd)
{
    return *platform::controls::StateOf<State>(hwnd);
}

// The columns live in the header control and are asked for on each call, so no copy has to be kept
// in step. A list without a header counts 0 columns, and loops over columns then do nothing.
int ColumnCount(const State& s)
{
    return s.header ? static_cast<int>(SendMessageA(s.header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

// Gives 0 for a missing header or a column the header does not know, so callers can add widths up
// without a check of their own.
int ColumnWidth(const State& s, int column)
{
    HDITEMA item{};
    item.mask = HDI_WIDTH;
    return s.header && SendMessageA(s.header, HDM_GETITEMA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item)) ? item.cxy : 0;
}

// Gives the header's HDF_ bits for the column. A failed lookup gives 0, which is the same as
// left-aligned.
int ColumnFormat(const State& s, int column)
{
    HDITEMA item{};
    item.mask = HDI_FORMAT;
    return s.header && SendMessageA(s.header, HDM_GETITEMA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item)) ? item.fmt : 0;
}

// Takes the tallest of the font, the small images and the 13 pixel check box, plus 4 pixels of
// spacing: a 13 pixel font with 16 pixel images gives 20. A positive `measuredRowHeight` is
// returned as it is, so whatever changes one of these inputs has to set that field back to 0 to
// get a new calculation.
int RowHeight(HWND hwnd, State& s)
{
    if (s.measuredRowHeight > 0)
        return s.measuredRowHeight;
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // The DC must get its old font back before it is released, as the list's font stays selected
    // in it otherwise.
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    int height = metrics.tmHeight;
    int w = 0, h = 0;
    if (s.images[LVSIL_SMALL] && ImageList_GetIconSize(s.images[LVSIL_SMALL], &w, &h))
        height = std::max(height, h);
    if (s.exStyle & LVS_EX_CHECKBOXES)
        height = std::max(height, 13);
    return height + 4;
}

// Measures the window afresh on each call: header height, row height, summed column widths, which
// bars are needed and the content rectangle left between them. It stores nothing in the state. The
// header height comes from the header window as it stands, so the header has to be placed before
// the result is right; Relayout keeps to that order.
Layout LayoutOf(HWND hwnd, State& s)
{
    Layout l{};
    RECT client{};
    GetClientRect(hwnd, &client);
    l.headerHeight = 0;
    if (s.header && ShownItself(s.header)) {
        RECT r{};
        GetWindowRect(s.header, &r);
        l.headerHeight = r.bottom - r.top;
    }
    l.rowHeight = RowHeight(hwnd, s);
    for (int c = 0; c < ColumnCount(s); ++c)
        l.totalWidth += ColumnWidth(s, c);
    // One thickness serves both bars: the width of the vertical bar is also taken as the height of
    // the horizontal one.
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    const bool vAllowed = !WindowScrollBarHidden(hwnd, SB_VERT), hAllowed = !WindowScrollBarHidden(hwnd, SB_HORZ);
    const int count = static_cast<int>(s.rows.size());
    l.content = RECT{0, l.headerHeight, client.right, client.bottom};
    // Twice: one bar can bring the other.
    for (int pass = 0; pass < 2; ++pass) {
        // Example with 17 pixel rows and bars, 10 rows, 120 pixels of columns and a content area
        // of 100 by 170: the first pass fits all 10 rows but needs the horizontal bar, which
        // leaves 153 pixels. The second pass then fits 9 rows and adds the vertical bar. The
        // `!l.vertical` and `!l.horizontal` tests keep a bar from being subtracted twice.
        const int rows = (l.content.bottom - l.content.top) / std::max(1, l.rowHeight);
        if (!l.vertical && vAllowed && count > rows) {
            l.vertical = true;
            l.content.right -= bar;
        }
        if (!l.horizontal && hAllowed && l.totalWidth > l.content.right - l.content.left) {
            l.horizontal = true;
            l.content.bottom -= bar;
        }
    }
    // Counts whole rows only and can be 0 when the window is lower than one row. Callers that step
    // by a page therefore use at least 1.
    l.perPage = std::max(0, static_cast<int>((l.content.bottom - l.content.top) / std::max(1, l.rowHeight)));
    return l;
}

// Client coordinates of a row, whether it is in view or not. With a 20 pixel header, 17 pixel rows
// and top row 5, row 7 starts at 20 + 2 * 17 = 54; a row before the top one gets a position above
// the content. The width is that of all columns together, moved left by the horizontal offset.
RECT RowBounds(const Layout& l, const State& s, int row)
{
    const int top = l.content.top + (row - s.top) * l.rowHeight;
    return RECT{-s.scrollX, top, -s.scrollX + l.totalWidth, top + l.rowHeight};
}

// Finds the left edge by adding the widths of the columns before this one, so the cost grows with
// the column number. Columns count in header index order here.
RECT CellBounds(const Layout& l, const State& s, int row, int column)
{
    RECT r = RowBounds(l, s, row);
    int left = r.left;
    for (int c = 0; c < column; ++c)
        left += ColumnWidth(s, c);
    return RECT{left, r.top, left + ColumnWidth(s, column), r.bottom};
}

// A 13 by 13 pixel box, 2 pixels in from the left of the first cell and centred in the row's
// height. Without the check box style the rectangle is empty; callers rely on that, since PtInRect
// then never hits and IsRectEmpty tells them not to leave room for it.
RECT CheckBoxRect(const Layout& l, const State& s, int row)
{
    if (!(s.exStyle & LVS_EX_CHECKBOXES))
        return RECT{};
    const RECT cell = CellBounds(l, s, row, 0);
    const int top = cell.top + (cell.bottom - cell.top - 13) / 2;
    return RECT{cell.left + 2, top, cell.left + 15, top + 13};
}

}  // namespace platform::controls::list_view

namespace {

using namespace platform::controls;
using namespace platform::controls::list_view;

constexpr int kWheelRows = 3;

// Signed on purpose: rows are passed around as int with -1 for none, and a comparison with an
// unsigned size would turn -1 into a huge number.
int Count(const State& s)
{
    return static_cast<int>(s.rows.size());
}

// Notifications let the parent run code that may delete rows, so this test is repeated after them
// and not just on entry.
bool Valid(const State& s, int row)
{
    return row >= 0 && row < Count(s);
}

// Lays the header out and writes the scroll information; the top row and the horizontal offset stay
// within what the content allows.
void Relayout(HWND hwnd, State& s)
{
    // The order matters here. The header is placed first because LayoutOf reads its height, then
    // the top row and offset are clamped, then the scroll information is written from the clamped
    // values. Callers may set `top` or `scrollX` out of range and leave the correction to this
    // function.
    RECT client{};
    GetClientRect(hwnd, &client);
    if (s.header) {
        // Only the report view shows its header.
        const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
        const bool hidden = (style & LVS_NOCOLUMNHEADER) != 0 || (style & LVS_TYPEMASK) != LVS_REPORT;
        // True exactly when the header's present state is the opposite of the wanted one, so
        // ShowWindow runs only for a real change.
        if (hidden == ShownItself(s.header))
            ShowWindow(s.header, hidden ? SW_HIDE : SW_SHOWNA);
        RECT area = client;
        WINDOWPOS pos{};
        HDLAYOUT layout{&area, &pos};
        SendMessageA(s.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
        int total = 0;
        for (int c = 0; c < ColumnCount(s); ++c)
            total += ColumnWidth(s, c);
        // The header is moved left by the horizontal offset and made wide enough to still reach
        // the right edge. With a client width of 200, an offset of 50 and 180 pixels of columns it
        // gets max(250, 180) = 250 and covers -50 to 200.
        MoveWindow(s.header, -s.scrollX, pos.y, std::max(static_cast<int>(pos.cx) + s.scrollX, total), pos.cy, TRUE);
    }
    const Layout l = LayoutOf(hwnd, s);
    // The last top row that still fills the page: 100 rows with 10 per page give 90. A list that
    // fits its page gives 0, which pins it to the first row.
    const int maxTop = std::max(0, Count(s) - l.perPage);
    s.top = std::clamp(s.top, 0, maxTop);
    const int width = l.content.right - l.content.left;
    s.scrollX = std::clamp(s.scrollX, 0, std::max(0, l.totalWidth - width));
    SCROLLINFO v{sizeof v, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, Count(s) - 1), static_cast<UINT>(l.perPage), s.top, 0};
    SetScrollInfo(hwnd, SB_VERT, &v, FALSE);
    SCROLLINFO h{sizeof h, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, l.totalWidth - 1), static_cast<UINT>(std::max(0, width)), s.scrollX, 0};
    SetScrollInfo(hwnd, SB_HORZ, &h, FALSE);
    if (s.header) {
        RECT r{};
        GetWindowRect(s.header, &r);
        POINT origin{r.left, r.top};
        ScreenToClient(hwnd, &origin);
        // The header was placed with the offset from before the clamp. If the clamp changed it,
        // for example after a column became narrower, the header has to move again or its columns
        // no longer stand above their cells.
        if (origin.x != -s.scrollX)
            MoveWindow(s.header, -s.scrollX, origin.y, r.right - r.left, r.bottom - r.top, TRUE);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Sends one row's NMLISTVIEW to the parent and returns the parent's answer. What the answer means
// depends on the code: a nonzero one refuses LVN_ITEMCHANGING and silences the row notices after
// LVN_DELETEALLITEMS.
LRESULT NotifyRow(HWND hwnd, UINT code, int row, int subItem, UINT newState, UINT oldState, UINT changed, LPARAM param,
                  POINT at = POINT{})
{
    NMLISTVIEW n{};
    n.iItem = row;
    n.iSubItem = subItem;
    n.uNewState = newState;
    n.uOldState = oldState;
    n.uChanged = changed;
    n.ptAction = at;
    n.lParam = param;
    return NotifyParent(hwnd, code, &n.hdr);
}

// Changes the masked state bits of one row with LVN_ITEMCHANGING (a nonzero answer refuses) and
// LVN_ITEMCHANGED.
bool ChangeState(HWND hwnd, State& s, int row, UINT state, UINT mask)
{
    Row& r = s.rows[static_cast<size_t>(row)];
    // Bits outside the mask keep their value: state 0x2003 (box image 2, selected, focused) with
    // mask LVIS_SELECTED and state 0 becomes 0x2001.
    const UINT next = (r.state & ~mask) | (state & mask);
    // No change means no notice, and it still counts as success.
    if (next == r.state)
        return true;
    const UINT old = r.state;
    if (NotifyRow(hwnd, LVN_ITEMCHANGING, row, 0, next, old, LVIF_STATE, r.param))
        return false;
    // The parent may have deleted rows while it handled the notice. The reference `r` may point
    // nowhere by now, so from here on the row is checked and looked up again.
    if (!Valid(s, row))
        return false;
    s.rows[static_cast<size_t>(row)].state = next;
    InvalidateRect(hwnd, nullptr, FALSE);
    NotifyRow(hwnd, LVN_ITEMCHANGED, row, 0, next, old, LVIF_STATE, s.rows[static_cast<size_t>(row)].param);
    return true;
}

// Sets the state of a row, or of every row (-1). Selecting or focusing a row of a single-selection list
// (or focusing any row) takes the bit from the others first.
void SetState(HWND hwnd, State& s, int row, UINT state, UINT mask)
{
    // For every row the bits are set as given, without the rule of one focused or one selected row
    // applied below.
    if (row < 0) {
        for (int i = 0; i < Count(s); ++i)
            ChangeState(hwnd, s, i, state, mask);
        return;
    }
    if (!Valid(s, row))
        return;
    // `exclusive` gathers the bits that one row at most may hold. Both go in one ChangeState call,
    // so moving from row 2 to row 5 in a single-selection list sends one pair of notices for row 2
    // and then one for row 5.
    const bool single = (GetWindowLongA(hwnd, GWL_STYLE) & LVS_SINGLESEL) != 0;
    UINT exclusive = 0;
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
        exclusive |= LVIS_FOCUSED;
    if (single && (mask & LVIS_SELECTED) && (state & LVIS_SELECTED))
        exclusive |= LVIS_SELECTED;
    if (exclusive)
        for (int i = 0; i < Count(s); ++i)
            if (i != row && (s.rows[static_cast<size_t>(i)].state & exclusive))
                ChangeState(hwnd, s, i, 0, exclusive);
    // A row selected while there is no valid mark becomes the mark. An existing mark stays, and
    // callers that want to move it do so themselves.
    if (ChangeState(hwnd, s, row, state, mask) && (mask & state & LVIS_SELECTED) && !Valid(s, s.anchor))
        s.anchor = row;
}

// Scrolls as little as needed. With 10 rows per page and top row 0, row 12 gives top = 12 - 10 + 1
// = 3, so it becomes the last whole row. `partialOk` accepts a row that is cut off at the bottom
// edge. A row above the page becomes the top row.
void EnsureVisible(HWND hwnd, State& s, int row, bool partialOk)
{
    const Layout l = LayoutOf(hwnd, s);
    if (row < s.top)
        s.top = row;
    else if (row >= s.top + l.perPage) {
        // Only the row right after the last whole one can be cut off, and it counts as partly
        // shown only if it starts above the bottom of the content.
        const bool partlyShown = row == s.top + l.perPage &&
                                 l.content.top + (row - s.top) * l.rowHeight < l.content.bottom;
        if (!(partialOk && partlyShown))
            s.top = row - std::max(1, l.perPage) + 1;
    }
    Relayout(hwnd, s);
}

// The search begins after `start`, so -1 begins at row 0. When both flags are given a row must be
// selected and focused; with neither, the next row is the answer. It does not wrap around, and -1
// means none.
int FindNext(const State& s, int start, UINT flags)
{
    for (int i = std::max(0, start + 1); i < Count(s); ++i) {
        const UINT state = s.rows[static_cast<size_t>(i)].state;
        if (((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED)) || ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED)))
            continue;
        return i;
    }
    return -1;
}

// The header, the area under the content and the bar to its right are ruled out first, so the row
// division below never sees a negative distance. Empty space under the last row or beside the last
// column gives LVHT_NOWHERE with row -1.
LVHITTESTINFO HitTest(HWND hwnd, State& s, POINT p)
{
    const Layout l = LayoutOf(hwnd, s);
    LVHITTESTINFO info{p, LVHT_NOWHERE, -1, 0};
    if (p.y < l.content.top) {
        info.flags = LVHT_ABOVE;
        return info;
    }
    if (p.y >= l.content.bottom) {
        info.flags = LVHT_BELOW;
        return info;
    }
    if (p.x >= l.content.right) {
        info.flags = LVHT_TORIGHT;
        return info;
    }
    const int row = s.top + (p.y - l.content.top) / std::max(1, l.rowHeight);
    if (!Valid(s, row))
        return info;
    const RECT bounds = RowBounds(l, s, row);
    if (p.x < bounds.left || p.x >= bounds.right)
        return info;
    info.iItem = row;
    for (int c = 0; c < ColumnCount(s); ++c) {
        const RECT cell = CellBounds(l, s, row, c);
        if (p.x >= cell.left && p.x < cell.right) {
            info.iSubItem = c;
            break;
        }
    }
    const RECT box = CheckBoxRect(l, s, row);
    // A row hit is reported as check box or label only; a point on the row's image counts as
    // label.
    info.flags = PtInRect(&box, p) ? LVHT_ONITEMSTATEICON : LVHT_ONITEMLABEL;
    return info;
}

// Works on the state image number in bits 12 to 15: 2 is checked and turns into 1, anything else
// turns into 2. `row` must be valid. The parent can refuse the change through LVN_ITEMCHANGING
// like any other.
void ToggleCheck(HWND hwnd, State& s, int row)
{
    const UINT image = (s.rows[static_cast<size_t>(row)].state & LVIS_STATEIMAGEMASK) >> 12;
    ChangeState(hwnd, s, row, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

void SendItemActivate(HWND hwnd, UINT code, int row, int subItem, POINT at)
{
    NMITEMACTIVATE n{};
    n.iItem = row;
    n.iSubItem = subItem;
    n.ptAction = at;
    NotifyParent(hwnd, code, &n.hdr);
}

// May ask for a step beyond either end; Relayout brings the top row back into range.
void ScrollRows(HWND hwnd, State& s, int rows)
{
    s.top += rows;
    Relayout(hwnd, s);
}

// Serves the scroll messages as well as the list's own bars. Vertical steps count rows, horizontal
// ones pixels, where one line is as wide as a row is high. `thumb` is used for the two thumb codes
// alone.
void OnScroll(HWND hwnd, State& s, bool vertical, WORD code, int thumb)
{
    const Layout l = LayoutOf(hwnd, s);
    if (vertical) {
        switch (code) {
        case SB_LINEUP: ScrollRows(hwnd, s, -1); break;
        case SB_LINEDOWN: ScrollRows(hwnd, s, 1); break;
        case SB_PAGEUP: ScrollRows(hwnd, s, -std::max(1, l.perPage)); break;
        case SB_PAGEDOWN: ScrollRows(hwnd, s, std::max(1, l.perPage)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: s.top = thumb; Relayout(hwnd, s); break;
        case SB_TOP: s.top = 0; Relayout(hwnd, s); break;
        // Deliberately past the end: the clamp in Relayout turns the row count into the last top
        // row that fills the page.
        case SB_BOTTOM: s.top = Count(s); Relayout(hwnd, s); break;
        default: break;
        }
        return;
    }
    const int page = std::max(1, static_cast<int>(l.content.right - l.content.left));
    switch (code) {
    case SB_LINELEFT: s.scrollX -= l.rowHeight; break;
    case SB_LINERIGHT: s.scrollX += l.rowHeight; break;
    case SB_PAGELEFT: s.scrollX -= page; break;
    case SB_PAGERIGHT: s.scrollX += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: s.scrollX = thumb; break;
    case SB_LEFT: s.scrollX = 0; break;
    case SB_RIGHT: s.scrollX = l.totalWidth; break;
    default: return;
    }
    Relayout(hwnd, s);
}

// A press on one of the bars the list draws: steps at once; the thumb drags.
bool PressOnOwnBar(HWND hwnd, State& s, POINT p)
{
    const Layout l = LayoutOf(hwnd, s);
    RECT client{};
    GetClientRect(hwnd, &client);
    for (int bar : {SB_VERT, SB_HORZ}) {
        const bool vertical = bar == SB_VERT;
        if (vertical ? !l.vertical : !l.horizontal)
            continue;
        // The vertical bar runs from the client's top edge, beside the header, down to the end of
        // the content. DragOwnBar uses the same lengths, and the two have to agree or the thumb
        // jumps when a drag starts.
        const RECT r = vertical ? RECT{l.content.right, 0, client.right, l.content.bottom}
                                : RECT{0, l.content.bottom, l.content.right, client.bottom};
        if (!PtInRect(&r, p))
            continue;
        SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(hwnd, bar, &info);
        const int length = vertical ? r.bottom - r.top : r.right - r.left;
        const int along = vertical ? p.y - r.top : p.x - r.left;
        const ScrollGeometry g = ComputeScrollGeometry(length, info, info.nPos);
        const ScrollPart part = HitScrollPart(g, along, length);
        // Indexed by ScrollPart, so the order has to follow that enum. 0xFFFF marks the parts that
        // have no step.
        const WORD codes[] = {0xFFFF, SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, 0xFFFF};
        if (part == kThumb) {
            s.draggingBar = bar;
            // Remembers where on the thumb the press was. A press at 45 on a thumb that starts at
            // 40 stores 5; with the mouse at 65 the drag then puts the thumb's start at 60.
            s.barGrab = along - g.thumbStart;
            SetCapture(hwnd);
        } else if (codes[part] != 0xFFFF) {
            OnScroll(hwnd, s, vertical, codes[part], 0);
        }
        // A press anywhere on a bar is used up here, even where nothing scrolls, so it does not go
        // on to select a row.
        return true;
    }
    return false;
}

// Turns the mouse position, less the grab distance, into a scroll position and passes it on as a
// thumb movement. `draggingBar` must be SB_VERT or SB_HORZ, so callers test for a running drag
// first.
void DragOwnBar(HWND hwnd, State& s, POINT p)
{
    const Layout l = LayoutOf(hwnd, s);
    const bool vertical = s.draggingBar == SB_VERT;
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd, s.draggingBar, &info);
    const int length = vertical ? l.content.bottom : l.content.right;
    const int along = vertical ? p.y : p.x;
    OnScroll(hwnd, s, vertical, SB_THUMBTRACK, PositionAtThumb(length, info, along - s.barGrab));
}

// Closes the label editor, if there is one, and stores its text when `accept` is set and the
// parent answers LVN_ENDLABELEDIT with nonzero. Calling it without an open editor does nothing, so
// other operations call it freely before they touch the rows.
void EndEdit(HWND hwnd, State& s, bool accept)
{
    HWND editor = s.editor;
    if (!editor)
        return;
    // Has to be cleared before anything else happens. Destroying the editor takes the focus from
    // it, and EditorProc would then end the same edit a second time; it compares with this field
    // to tell.
    s.editor = nullptr;
    const int row = s.editRow;
    char text[1024] = {};
    GetWindowTextA(editor, text, sizeof text);
    NMLVDISPINFOA info{};
    info.item.mask = LVIF_TEXT;
    info.item.iItem = row;
    // A null text tells the parent that the edit was cancelled.
    info.item.pszText = accept ? text : nullptr;
    info.item.cchTextMax = static_cast<int>(std::strlen(text));
    const LRESULT keep = NotifyParent(hwnd, LVN_ENDLABELEDITA, &info.hdr);
    if (accept && keep && Valid(s, row)) {
        Row& r = s.rows[static_cast<size_t>(row)];
        // A row inserted without text has no entries yet, so the first one is made before it is
        // assigned.
        if (r.texts.empty())
            r.texts.resize(1);
        r.texts[0] = text;
    }
    DestroyWindow(editor);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The label editor is an "Edit" whose Enter accepts and Esc cancels; losing the focus accepts.
LRESULT CALLBACK EditorProc(HWND editor, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The edit control's own procedure is kept as a window property, read on each message before
    // WM_NCDESTROY removes it.
    auto original = reinterpret_cast<WNDPROC>(GetPropA(editor, "ListViewEditorProc"));
    HWND list = GetParent(editor);
    // Asks for all keys, since a dialog would otherwise take Enter and Esc for its default and
    // cancel buttons.
    if (message == WM_GETDLGCODE)
        return DLGC_WANTALLKEYS | CallWindowProcA(original, editor, message, wParam, lParam);
    if (message == WM_CHAR && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        State& s = StateOf(list);
        if (s.editor == editor) {
            EndEdit(list, s, wParam == VK_RETURN);
            SetFocus(list);
        }
        // The editor is destroyed by now, so the key must not go on to the original procedure.
        return 0;
    }
    if (message == WM_KILLFOCUS) {
        // The edit control handles the loss of focus first, because EndEdit destroys the window.
        LRESULT result = CallWindowProcA(original, editor, message, wParam, lParam);
        State& s = StateOf(list);
        if (s.editor == editor)
            EndEdit(list, s, true);
        return result;
    }
    if (message == WM_NCDESTROY)
        RemovePropA(editor, "ListViewEditorProc");
    return CallWindowProcA(original, editor, message, wParam, lParam);
}

// Opens an edit control over the first cell of a row and returns it, or null if the row is
// invalid, the parent refuses or the window cannot be made. An edit already open is accepted
// first, so there is one editor at most.
HWND EditLabel(HWND hwnd, State& s, int row)
{
    EndEdit(hwnd, s, true);
    if (!Valid(s, row))
        return nullptr;
    NMLVDISPINFOA info{};
    info.item.mask = LVIF_TEXT;
    info.item.iItem = row;
    // A copy, because the notice needs a writable buffer and the row's own text should stay as it
    // is until the edit is accepted.
    std::string text = s.rows[static_cast<size_t>(row)].texts.empty() ? std::string() : s.rows[static_cast<size_t>(row)].texts[0];
    info.item.pszText = text.data();
    if (NotifyParent(hwnd, LVN_BEGINLABELEDITA, &info.hdr))
        return nullptr;
    // Scrolls before the cell is measured, since the editor is placed at the cell's position at
    // that moment.
    EnsureVisible(hwnd, s, row, false);
    const Layout l = LayoutOf(hwnd, s);
    RECT cell = CellBounds(l, s, row, 0);
    const RECT box = CheckBoxRect(l, s, row);
    // Starts the editor 2 pixels right of the check box so that the box stays visible.
    if (!IsRectEmpty(&box))
        cell.left = box.right + 2;
    HWND editor = CreateWindowExA(0, "Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, cell.left,
                                  cell.top, cell.right - cell.left, cell.bottom - cell.top, hwnd, reinterpret_cast<HMENU>(1),
                                  nullptr, nullptr);
    if (!editor)
        return nullptr;
    SendMessageA(editor, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), FALSE);
    // The property must be there before the procedure is replaced: EditorProc fetches the original
    // from it for the very next message.
    SetPropA(editor, "ListViewEditorProc", reinterpret_cast<HANDLE>(GetWindowLongPtrA(editor, GWLP_WNDPROC)));
    SetWindowLongPtrA(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditorProc));
    s.editor = editor;
    s.editRow = row;
    SetFocus(editor);
    SendMessageA(editor, EM_SETSEL, 0, -1);
    return editor;
}

// The header item a column record describes: format, width and text, as far as its mask gives them.
HDITEMA HeaderItemOf(const LVCOLUMNA& column)
{
    HDITEMA item{};
    if (column.mask & LVCF_FMT) {
        // HDF_STRING goes with every format, since the header draws an item's text only with that
        // flag. A text mask with a null pointer is dropped below, so the header is not handed a
        // null text.
        item.mask |= HDI_FORMAT;
        item.fmt = column.fmt | HDF_STRING;
    }
    if (column.mask & LVCF_WIDTH) {
        item.mask |= HDI_WIDTH;
        item.cxy = column.cx;
    }
    if ((column.mask & LVCF_TEXT) && column.pszText) {
        item.mask |= HDI_TEXT;
        item.pszText = column.pszText;
    }
    return item;
}

// Cuts the text to the buffer and ends it with a zero byte: "Quantity" into 5 bytes gives "Quan".
// A null buffer or a size of 0 or less writes nothing.
void CopyText(const std::string& text, LPSTR out, int size)
{
    if (!out || size <= 0)
        return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    text.copy(out, n);
    out[n] = '\0';
}

// Fills only the fields the mask asks for. `item.iItem` must already be valid. A column for which
// the row has no text yet gives an empty string, not a failure.
void FillItem(const State& s, LVITEMA& item)
{
    const Row& r = s.rows[static_cast<size_t>(item.iItem)];
    if (item.mask & LVIF_TEXT) {
        const size_t sub = static_cast<size_t>(std::max(0, item.iSubItem));
        CopyText(sub < r.texts.size() ? r.texts[sub] : std::string(), item.pszText, item.cchTextMax);
    }
    if (item.mask & LVIF_IMAGE)
        item.iImage = item.iSubItem > 0 ? SubImage(r, item.iSubItem) : r.image;
    if (item.mask & LVIF_PARAM)
        item.lParam = r.param;
    if (item.mask & LVIF_STATE)
        item.state = r.state & item.stateMask;
}

// Column 0 has its image in the row itself, so entry 0 of `subImages` goes unused. Gaps are filled
// with -1: setting column 3 on an empty vector makes four entries, of which the first three are
// -1.
void SetImage(Row& r, int subItem, int image)
{
    if (subItem <= 0) {
        r.image = image;
        return;
    }
    if (r.subImages.size() <= static_cast<size_t>(subItem))
        r.subImages.resize(static_cast<size_t>(subItem) + 1, -1);
    r.subImages[static_cast<size_t>(subItem)] = image;
}

// Grows the row's texts up to the column asked for, with empty strings in between. Null clears the
// text. LPSTR_TEXTCALLBACK is a marker and not a pointer to text, so it must be caught before the
// assignment reads it.
void SetText(Row& r, int subItem, LPCSTR text)
{
    if (subItem < 0 || text == LPSTR_TEXTCALLBACKA)
        return;
    if (r.texts.size() <= static_cast<size_t>(subItem))
        r.texts.resize(static_cast<size_t>(subItem) + 1);
    r.texts[static_cast<size_t>(subItem)] = text ? text : "";
}

// Adds a row and returns its index, or -1 for a subitem, which is set on an existing row instead.
// In a sorted list the place asked for is ignored and the first text decides.
int Insert(HWND hwnd, State& s, const LVITEMA& item)
{
    if (item.iSubItem != 0)
        return -1;
    Row r;
    if (item.mask & LVIF_TEXT)
        SetText(r, 0, item.pszText);
    if (item.mask & LVIF_IMAGE)
        r.image = item.iImage;
    if (item.mask & LVIF_PARAM)
        r.param = item.lParam;
    // The caller's check box image is dropped; a list with check boxes starts each row at image 1,
    // unchecked.
    if (item.mask & LVIF_STATE)
        r.state = item.state & item.stateMask & ~LVIS_STATEIMAGEMASK;
    if (s.exStyle & LVS_EX_CHECKBOXES)
        r.state = (r.state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(1);
    // An index past the end appends, so callers can pass a very large number to add at the bottom.
    int at = std::clamp(item.iItem, 0, Count(s));
    if (GetWindowLongA(hwnd, GWL_STYLE) & LVS_SORTASCENDING) {
        const std::string& text = r.texts.empty() ? std::string() : r.texts[0];
        at = 0;
        // Goes past equal texts, so a new row lands after the ones it ties with: "b" into "a",
        // "b", "c" gets index 2. The comparison is by character code, and a row without texts
        // stops the search.
        while (at < Count(s) && !s.rows[static_cast<size_t>(at)].texts.empty() && s.rows[static_cast<size_t>(at)].texts[0] <= text)
            ++at;
    }
    s.rows.insert(s.rows.begin() + at, r);
    // The edited row and the mark are kept by index, so they move along when a row goes in at or
    // before them. A mark of -1 is less than any index and stays.
    if (s.editor && s.editRow >= at)
        ++s.editRow;
    if (s.anchor >= at)
        ++s.anchor;
    Relayout(hwnd, s);
    NotifyRow(hwnd, LVN_INSERTITEM, at, 0, 0, 0, 0, r.param);
    return at;
}

// Returns false if the row does not exist, or no longer exists once the parent has been told.
bool Delete(HWND hwnd, State& s, int row)
{
    if (!Valid(s, row))
        return false;
    // An edit of this very row is cancelled, as its text would have nowhere to go.
    if (s.editor && s.editRow == row)
        EndEdit(hwnd, s, false);
    // Sent while the row is still in place, so the parent can read it and release what its item
    // data refers to. The parent may delete rows itself meanwhile, hence the second check.
    NotifyRow(hwnd, LVN_DELETEITEM, row, 0, 0, 0, 0, s.rows[static_cast<size_t>(row)].param);
    if (!Valid(s, row))
        return false;
    s.rows.erase(s.rows.begin() + row);
    if (s.editor && s.editRow > row)
        --s.editRow;
    // A mark on the deleted row is lost; one further down moves up with its row.
    if (s.anchor == row)
        s.anchor = -1;
    else if (s.anchor > row)
        --s.anchor;
    Relayout(hwnd, s);
    return true;
}

// Ends any edit, tells the parent, then drops all rows at once. A nonzero answer to
// LVN_DELETEALLITEMS means the parent does not want a notice for each row.
void DeleteAll(HWND hwnd, State& s)
{
    EndEdit(hwnd, s, false);
    const bool quiet = NotifyRow(hwnd, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, 0) != 0;
    // Rows are still present during these notices. The count is taken once, so each index is
    // checked again in case the parent removed rows.
    if (!quiet)
        for (int row = Count(s) - 1; row >= 0; --row)
            if (Valid(s, row))
                NotifyRow(hwnd, LVN_DELETEITEM, row, 0, 0, 0, 0, s.rows[static_cast<size_t>(row)].param);
    s.rows.clear();
    s.top = 0;
    s.anchor = -1;
    Relayout(hwnd, s);
}

// Made with no size; the Relayout that follows gives it its place.
void CreateHeader(HWND hwnd, State& s)
{
    s.header = CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | WS_VISIBLE | HDS_BUTTONS | HDS_HORZ, 0, 0, 0, 0, hwnd, nullptr,
                               nullptr, nullptr);
    if (s.font)
        SendMessageA(s.header, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), FALSE);
}

// Selects the rows from the mark to `row` (a mark outside the rows becomes `row` first) and focuses
// `row`; without `add` the rows outside the range lose their selection first. The mark stays.
void SelectRange(HWND hwnd, State& s, int row, bool add)
{
    // From here the mark is a valid row, so the range below has two ends. A mark of 5 and a row of
    // 2 give rows 2 to 5.
    if (!Valid(s, s.anchor))
        s.anchor = row;
    const int first = std::min(s.anchor, row), last = std::max(s.anchor, row);
    if (!add)
        for (int i = 0; i < Count(s); ++i)
            if (i < first || i > last)
                ChangeState(hwnd, s, i, 0, LVIS_SELECTED);
    // `row` is left out here and done last by SetState, which selects and focuses it in one change
    // and takes the focus from the row that had it.
    for (int i = first; i <= last && i < Count(s); ++i)
        if (i != row)
            ChangeState(hwnd, s, i, LVIS_SELECTED, LVIS_SELECTED);
    // Kept aside because notices sent by SetState let the parent move the mark; the next Shift
    // step has to start from the same place.
    const int anchor = s.anchor;
    SetState(hwnd, s, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    s.anchor = anchor;
}

// A key's move: the row alone selected and the new mark, or with Shift the range from the mark.
void MoveFocusTo(HWND hwnd, State& s, int row)
{
    if (Count(s) == 0)
        return;
    // Lets the key handling pass a row before the first or after the last one; it ends up at the
    // nearest end.
    row = std::clamp(row, 0, Count(s) - 1);
    if (GetWindowLongA(hwnd, GWL_STYLE) & LVS_SINGLESEL) {
        SetState(hwnd, s, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    } else if (GetKeyState(VK_SHIFT) < 0) {
        SelectRange(hwnd, s, row, false);
    } else {
        // SetState takes only the focus from other rows in a multiple-selection list, so their
        // selection is cleared here.
        for (int i = 0; i < Count(s); ++i)
            if (i != row)
                ChangeState(hwnd, s, i, 0, LVIS_SELECTED);
        SetState(hwnd, s, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        s.anchor = row;
    }
    EnsureVisible(hwnd, s, row, false);
}

void OnKey(HWND hwnd, State& s, WPARAM key)
{
    NMLVKEYDOWN n{};
    n.wVKey = static_cast<WORD>(key);
    // The parent hears of the key first, and the focused row is looked up afterwards, so changes
    // it makes to the rows are seen.
    NotifyParent(hwnd, LVN_KEYDOWN, &n.hdr);
    const int focus = FindNext(s, -1, LVNI_FOCUSED);
    const int page = std::max(1, LayoutOf(hwnd, s).perPage);
    switch (key) {
    case VK_UP: MoveFocusTo(hwnd, s, focus < 0 ? 0 : focus - 1); break;
    // Without a focused row `focus` is -1, so Down goes to row 0 and Page Down with 10 rows per
    // page to row 9.
    case VK_DOWN: MoveFocusTo(hwnd, s, focus + 1); break;
    case VK_PRIOR: MoveFocusTo(hwnd, s, focus - page); break;
    case VK_NEXT: MoveFocusTo(hwnd, s, focus + page); break;
    case VK_HOME: MoveFocusTo(hwnd, s, 0); break;
    case VK_END: MoveFocusTo(hwnd, s, Count(s) - 1); break;
    case VK_SPACE:
        if ((s.exStyle & LVS_EX_CHECKBOXES) && Valid(s, focus))
            ToggleCheck(hwnd, s, focus);
        break;
    default: break;
    }
}

// Handles both buttons and double clicks. The own bars come first, then a double click, then
// selection. The press is remembered at the end, so that a later move can become a drag and the
// release a click.
void OnPress(HWND hwnd, State& s, POINT p, bool right, bool doubleClick)
{
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    if (!right && PressOnOwnBar(hwnd, s, p))
        return;
    const LVHITTESTINFO hit = HitTest(hwnd, s, p);
    if (doubleClick) {
        // As the common controls do: a double click on a row of a list with check boxes toggles its box.
        if (!right && (s.exStyle & LVS_EX_CHECKBOXES) && Valid(s, hit.iItem))
            ToggleCheck(hwnd, s, hit.iItem);
        SendItemActivate(hwnd, right ? NM_RDBLCLK : NM_DBLCLK, hit.iItem, hit.iSubItem, p);
        // Returns before the capture is taken, so the release after a double click sends no
        // further click.
        return;
    }
    if (hit.iItem < 0) {
        // A left press on empty space clears the selection but leaves the focus where it is; a
        // right press there changes nothing.
        if (!(right))
            for (int i = 0; i < Count(s); ++i)
                ChangeState(hwnd, s, i, 0, LVIS_SELECTED);
    } else {
        // The toggle comes first and the press then goes on to select the row as usual. Its
        // notices may have removed rows, which is why the row is checked again.
        if (!right && hit.flags == LVHT_ONITEMSTATEICON)
            ToggleCheck(hwnd, s, hit.iItem);
        if (Valid(s, hit.iItem)) {
            const bool control = GetKeyState(VK_CONTROL) < 0;
            const bool shift = GetKeyState(VK_SHIFT) < 0;
            const bool single = (GetWindowLongA(hwnd, GWL_STYLE) & LVS_SINGLESEL) != 0;
            if (!single && shift && !right) {
                // Shift: the range from the mark (Ctrl as well: added to the selection).
                SelectRange(hwnd, s, hit.iItem, control);
            } else {
                if (!single && !control)
                    for (int i = 0; i < Count(s); ++i)
                        if (i != hit.iItem)
                            ChangeState(hwnd, s, i, 0, LVIS_SELECTED);
                // Ctrl on a selected row takes it out of the selection, on any other row adds it.
                // The row gets the focus in both cases. A single-selection list ignores Ctrl.
                const bool toggle = control && !single && (s.rows[static_cast<size_t>(hit.iItem)].state & LVIS_SELECTED);
                SetState(hwnd, s, hit.iItem, (toggle ? 0u : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                if (Valid(s, hit.iItem))
                    s.anchor = hit.iItem;
            }
        }
    }
    // Is -1 for a press on empty space: no drag can start from it, but the release still reports a
    // click with row -1.
    s.pressedRow = hit.iItem;
    s.pressedAt = p;
    s.pressedRight = right;
    // Keeps the mouse with the list, so the release arrives even outside the window; OnRelease
    // takes the capture as proof of a press still under way.
    SetCapture(hwnd);
}

void OnRelease(HWND hwnd, State& s, POINT p, bool right)
{
    // The end of a thumb drag is not a click, so it stops here.
    if (s.draggingBar >= 0) {
        s.draggingBar = -1;
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return;
    }
    // A drag that has begun or a double click holds no capture, and the release of the other
    // button does not match the press. None of them counts as a click.
    if (GetCapture() != hwnd || s.pressedRight != right)
        return;
    ReleaseCapture();
    const LVHITTESTINFO hit = HitTest(hwnd, s, p);
    SendItemActivate(hwnd, right ? NM_RCLICK : NM_CLICK, hit.iItem, hit.iSubItem, p);
    s.pressedRow = -1;
}

LRESULT ListProc(HWND hwnd, State& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        CreateHeader(hwnd, s);
        Relayout(hwnd, s);
        return 0;
    case WM_SIZE:
    case WM_STYLECHANGED:
        Relayout(hwnd, s);
        return 0;
    case WM_PAINT:
        // A DC given with the message was not erased.
        PaintControl(hwnd, wParam, [&](HDC dc) {
            if (wParam)
                EraseBackground(hwnd, s, dc);
            Paint(hwnd, s, dc);
        });
        return 0;
    case WM_ERASEBKGND:
        EraseBackground(hwnd, s, reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s.focused = message == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, TRUE);
        {
            NMHDR n{};
            NotifyParent(hwnd, s.focused ? NM_SETFOCUS : NM_KILLFOCUS, &n);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        OnPress(hwnd, s, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))},
                message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK,
                message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK);
        return 0;
    case WM_MOUSEMOVE: {
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        if (s.draggingBar >= 0) {
            DragOwnBar(hwnd, s, p);
        } else if (s.pressedRow >= 0 && !s.pressedRight && GetCapture() == hwnd &&
                   (std::abs(p.x - s.pressedAt.x) > GetSystemMetrics(SM_CXDRAG) ||
                    std::abs(p.y - s.pressedAt.y) > GetSystemMetrics(SM_CYDRAG))) {
            // Both values must be settled before ReleaseCapture, which sends WM_CAPTURECHANGED and
            // resets `pressedRow`. With the capture gone the later release sends no click.
            const int row = s.pressedRow;
            s.pressedRow = -1;
            ReleaseCapture();
            NotifyRow(hwnd, LVN_BEGINDRAG, row, 0, 0, 0, 0, Valid(s, row) ? s.rows[static_cast<size_t>(row)].param : 0,
                      s.pressedAt);
        }
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        OnRelease(hwnd, s, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))},
                  message == WM_RBUTTONUP);
        return 0;
    case WM_CAPTURECHANGED:
        // Comes with the list's own ReleaseCapture as well as when another window takes the mouse,
        // so a press or thumb drag cannot stay half done.
        s.pressedRow = -1;
        s.draggingBar = -1;
        return 0;
    case WM_KEYDOWN:
        OnKey(hwnd, s, wParam);
        return 0;
    case WM_CHAR:
        // Swallowed, since the keys were already handled at WM_KEYDOWN.
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
        OnScroll(hwnd, s, message == WM_VSCROLL, LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)));
        return 0;
    case WM_MOUSEWHEEL: {
        const int delta = static_cast<SHORT>(HIWORD(wParam));
        // Divides before it multiplies, by the 120 units of one wheel notch: 120 moves 3 rows up
        // and -240 moves 6 rows down.
        ScrollRows(hwnd, s, -delta / 120 * kWheelRows);
        return 1;
    }
    case WM_NOTIFY: {
        // The header's notices: widths change the content; all go on to the list's parent.
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header && header->hwndFrom == s.header) {
            if (header->code == HDN_ITEMCHANGEDA || header->code == HDN_ENDTRACKA)
                Relayout(hwnd, s);
            // A click on a header item reaches the parent as LVN_COLUMNCLICK with the column
            // number, in place of the header's own notice. Other header notices are passed on
            // unchanged and the parent's answer is returned to the header.
            if (header->code == HDN_ITEMCLICKA) {
                NMLISTVIEW n{};
                n.iItem = -1;
                n.iSubItem = reinterpret_cast<NMHEADERA*>(lParam)->iItem;
                NotifyParent(hwnd, LVN_COLUMNCLICK, &n.hdr);
                return 0;
            }
            HWND parent = GetParent(hwnd);
            return parent ? SendMessageA(parent, WM_NOTIFY, wParam, lParam) : 0;
        }
        return 0;
    }
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        // Makes RowHeight measure with the new font. The header gets the same font before Relayout
        // asks it for its height.
        s.measuredRowHeight = 0;
        if (s.header)
            SendMessageA(s.header, WM_SETFONT, wParam, lParam);
        Relayout(hwnd, s);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_DESTROY:
        // The rows are deleted with their notices while the header child still exists, so the
        // parent can release its item data.
        EndEdit(hwnd, s, false);
        DeleteAll(hwnd, s);
        return 0;

    case LVM_GETITEMCOUNT:
        return Count(s);
    case LVM_SETITEMCOUNT:
        // Reserves memory only; the number of rows does not change.
        s.rows.reserve(static_cast<size_t>(wParam));
        return TRUE;
    case LVM_INSERTITEMA:
        return lParam ? Insert(hwnd, s, *reinterpret_cast<const LVITEMA*>(lParam)) : -1;
    case LVM_DELETEITEM:
        return Delete(hwnd, s, static_cast<int>(wParam));
    case LVM_DELETEALLITEMS:
        DeleteAll(hwnd, s);
        return TRUE;
    case LVM_GETITEMA: {
        auto* item = reinterpret_cast<LVITEMA*>(lParam);
        if (!item || !Valid(s, item->iItem))
            return FALSE;
        FillItem(s, *item);
        return TRUE;
    }
    case LVM_SETITEMA: {
        const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
        if (!item || !Valid(s, item->iItem))
            return FALSE;
        Row& r = s.rows[static_cast<size_t>(item->iItem)];
        if (item->mask & LVIF_TEXT)
            SetText(r, item->iSubItem, item->pszText);
        if (item->mask & LVIF_IMAGE)
            SetImage(r, item->iSubItem, item->iImage);
        if (item->mask & LVIF_PARAM)
            r.param = item->lParam;
        // Done last because it sends notices: the parent may change the rows, after which the
        // reference `r` is no longer good.
        if (item->mask & LVIF_STATE)
            SetState(hwnd, s, item->iItem, item->state, item->stateMask);
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
    case LVM_GETITEMTEXTA: {
        auto* item = reinterpret_cast<LVITEMA*>(lParam);
        if (!item || !Valid(s, static_cast<int>(wParam)))
            return 0;
        // The row comes in wParam, so it is written into the caller's record together with the
        // mask before FillItem reads both.
        item->iItem = static_cast<int>(wParam);
        item->mask = LVIF_TEXT;
        FillItem(s, *item);
        return item->pszText ? static_cast<LRESULT>(std::strlen(item->pszText)) : 0;
    }
    case LVM_SETITEMTEXTA: {
        const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
        if (!item || !Valid(s, static_cast<int>(wParam)))
            return FALSE;
        SetText(s.rows[static_cast<size_t>(wParam)], item->iSubItem, item->pszText);
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
        if (!item)
            return FALSE;
        SetState(hwnd, s, static_cast<int>(wParam), item->state, item->stateMask);
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        return Valid(s, static_cast<int>(wParam)) ? s.rows[static_cast<size_t>(wParam)].state & static_cast<UINT>(lParam) : 0;
    case LVM_GETNEXTITEM:
        return FindNext(s, static_cast<int>(wParam), static_cast<UINT>(LOWORD(lParam)));
    case LVM_GETSELECTIONMARK:
        return s.anchor;
    case LVM_SETSELECTIONMARK: {
        const int previous = s.anchor;
        // An index outside the rows removes the mark. The answer is the mark before the change.
        s.anchor = Valid(s, static_cast<int>(lParam)) ? static_cast<int>(lParam) : -1;
        return previous;
    }
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(s.rows.begin(), s.rows.end(), [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; });
    case LVM_FINDITEMA: {
        const auto* find = reinterpret_cast<const LVFINDINFOA*>(lParam);
        if (!find)
            return -1;
        // wParam is the row to start after, so -1 searches from the top. Item data or the whole
        // first text has to match, and the text comparison respects case.
        for (int i = std::max(0, static_cast<int>(wParam) + 1); i < Count(s); ++i) {
            const Row& r = s.rows[static_cast<size_t>(i)];
            if ((find->flags & LVFI_PARAM) && r.param == find->lParam)
                return i;
            if ((find->flags & LVFI_STRING) && find->psz && !r.texts.empty() && r.texts[0] == find->psz)
                return i;
        }
        return -1;
    }
    case LVM_SORTITEMS: {
        auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
        if (!compare)
            return FALSE;
        // The editor knows its row by index, which the sort makes meaningless, so the edit is
        // cancelled.
        EndEdit(hwnd, s, false);
        // The parent compares item data, not texts. Being stable, the sort leaves rows that
        // compare equal in their order. Selection, focus and check boxes are part of Row and
        // travel with it.
        std::stable_sort(s.rows.begin(), s.rows.end(), [&](const Row& a, const Row& b) {
            return compare(a.param, b.param, static_cast<LPARAM>(wParam)) < 0;
        });
        s.anchor = -1;  // its row has moved
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect || !Valid(s, static_cast<int>(wParam)))
            return FALSE;
        const Layout l = LayoutOf(hwnd, s);
        const int row = static_cast<int>(wParam);
        // The rectangle is input as well: `left` holds the part wanted and, for a subitem, `top`
        // holds the column. Both are read before the result overwrites them.
        const int code = rect->left;
        const int column = message == LVM_GETSUBITEMRECT ? rect->top : 0;
        // Column 0 is accepted even without any columns; the row's bounds then stand in for the
        // cell.
        if (column < 0 || column >= std::max(1, ColumnCount(s)))
            return FALSE;
        if (message == LVM_GETITEMRECT && code == LVIR_BOUNDS) {
            *rect = RowBounds(l, s, row);
            return TRUE;
        }
        RECT cell = ColumnCount(s) ? CellBounds(l, s, row, column) : RowBounds(l, s, row);
        // The bounds of subitem 0 cover the whole row, not just the first cell.
        if (message == LVM_GETSUBITEMRECT && code == LVIR_BOUNDS && column == 0)
            cell.right = RowBounds(l, s, row).right;
        if (column == 0 && (code == LVIR_LABEL || code == LVIR_ICON)) {
            const RECT box = CheckBoxRect(l, s, row);
            // The parts follow each other from the left: check box, image, label. With a box the
            // image starts 17 pixels into the cell, and with 16 pixel images the label starts at
            // 35. Without small images the icon part has no width.
            const int start = IsRectEmpty(&box) ? cell.left : box.right + 2;
            int iconWidth = 0, h = 0;
            if (s.images[LVSIL_SMALL])
                ImageList_GetIconSize(s.images[LVSIL_SMALL], &iconWidth, &h);
            cell = code == LVIR_ICON ? RECT{start, cell.top, start + iconWidth + (iconWidth ? 2 : 0), cell.bottom}
                                     : RECT{start + iconWidth + (iconWidth ? 2 : 0), cell.top, cell.right, cell.bottom};
        }
        *rect = cell;
        return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!info)
            return -1;
        const POINT p = info->pt;
        *info = HitTest(hwnd, s, p);
        // LVM_HITTEST reports no column; LVM_SUBITEMHITTEST is the one that does.
        if (message == LVM_HITTEST)
            info->iSubItem = 0;
        return info->iItem;
    }
    case LVM_ENSUREVISIBLE:
        if (!Valid(s, static_cast<int>(wParam)))
            return FALSE;
        EnsureVisible(hwnd, s, static_cast<int>(wParam), lParam != 0);
        return TRUE;
    case LVM_SCROLL: {
        const int dx = static_cast<int>(wParam), dy = static_cast<int>(lParam);
        // The vertical distance arrives in pixels, but the list scrolls by whole rows. With 17
        // pixel rows 50 gives 2 rows, while a distance under one row still moves by one, so a
        // small step is not lost.
        const int rowHeight = std::max(1, RowHeight(hwnd, s));
        int rows = dy / rowHeight;
        if (rows == 0 && dy != 0)
            rows = dy > 0 ? 1 : -1;
        s.top += rows;
        s.scrollX += dx;
        Relayout(hwnd, s);
        return TRUE;
    }
    case LVM_GETTOPINDEX:
        return s.top;
    case LVM_GETCOUNTPERPAGE:
        return LayoutOf(hwnd, s).perPage;
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(s.header);
    case LVM_INSERTCOLUMNA: {
        const auto* column = reinterpret_cast<const LVCOLUMNA*>(lParam);
        if (!column || !s.header)
            return -1;
        HDITEMA item = HeaderItemOf(*column);
        // Format and item data are set whatever the caller's mask says. The item data holds the
        // subitem number, by default the insert position, and LVM_GETCOLUMN reads it back from
        // there.
        item.mask |= HDI_FORMAT | HDI_LPARAM;
        item.fmt = ((column->mask & LVCF_FMT) ? column->fmt : LVCFMT_LEFT) | HDF_STRING;
        item.lParam = (column->mask & LVCF_SUBITEM) ? column->iSubItem : static_cast<LPARAM>(wParam);
        const LRESULT at = SendMessageA(s.header, HDM_INSERTITEMA, wParam, reinterpret_cast<LPARAM>(&item));
        Relayout(hwnd, s);
        return at;
    }
    case LVM_DELETECOLUMN: {
        const BOOL ok = s.header && SendMessageA(s.header, HDM_DELETEITEM, wParam, 0);
        // Texts are stored by column index, so the deleted column's text is taken out and the
        // later ones move up with their headers. Rows with fewer texts have none to remove.
        if (ok)
            for (Row& r : s.rows)
                if (wParam < r.texts.size())
                    r.texts.erase(r.texts.begin() + static_cast<long>(wParam));
        Relayout(hwnd, s);
        return ok;
    }
    case LVM_GETCOLUMNA: {
        auto* column = reinterpret_cast<LVCOLUMNA*>(lParam);
        if (!column || !s.header)
            return FALSE;
        HDITEMA item{};
        // The header writes the text straight into the caller's buffer, and only when the caller
        // asked for it.
        item.mask = HDI_WIDTH | HDI_FORMAT | HDI_LPARAM | ((column->mask & LVCF_TEXT) ? HDI_TEXT : 0u);
        item.pszText = column->pszText;
        item.cchTextMax = column->cchTextMax;
        if (!SendMessageA(s.header, HDM_GETITEMA, wParam, reinterpret_cast<LPARAM>(&item)))
            return FALSE;
        // Only the alignment bits go back; HDF_STRING and other header flags are not the caller's
        // concern.
        if (column->mask & LVCF_FMT)
            column->fmt = item.fmt & LVCFMT_JUSTIFYMASK;
        if (column->mask & LVCF_WIDTH)
            column->cx = item.cxy;
        if (column->mask & LVCF_SUBITEM)
            column->iSubItem = static_cast<int>(item.lParam);
        return TRUE;
    }
    case LVM_SETCOLUMNA: {
        const auto* column = reinterpret_cast<const LVCOLUMNA*>(lParam);
        if (!column || !s.header)
            return FALSE;
        const HDITEMA item = HeaderItemOf(*column);
        const LRESULT ok = SendMessageA(s.header, HDM_SETITEMA, wParam, reinterpret_cast<LPARAM>(&item));
        Relayout(hwnd, s);
        return ok;
    }
    case LVM_GETCOLUMNWIDTH:
        return ColumnWidth(s, static_cast<int>(wParam));
    case LVM_SETCOLUMNWIDTH: {
        if (!s.header)
            return FALSE;
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        item.cxy = std::max(0, static_cast<int>(static_cast<SHORT>(LOWORD(lParam))));
        const LRESULT ok = SendMessageA(s.header, HDM_SETITEMA, wParam, reinterpret_cast<LPARAM>(&item));
        Relayout(hwnd, s);
        return ok;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const DWORD previous = s.exStyle;
        // A mask of 0 stands for all bits. With style 0x20, mask 0x4 and value 0x4 the result is
        // 0x24; with mask 0 it is 0x4.
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        s.exStyle = (s.exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
        // When check boxes are switched on, rows without a state image become unchecked, and rows
        // that have one keep it. The states are written directly, without notices to the parent.
        if ((s.exStyle & LVS_EX_CHECKBOXES) && !(previous & LVS_EX_CHECKBOXES))
            for (Row& r : s.rows)
                if (!(r.state & LVIS_STATEIMAGEMASK))
                    r.state |= INDEXTOSTATEIMAGEMASK(1);
        // Check boxes can raise the row height, so it has to be worked out again.
        s.measuredRowHeight = 0;
        Relayout(hwnd, s);
        return previous;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return s.exStyle;
    case LVM_SETIMAGELIST: {
        if (wParam > 2)
            return 0;
        // Returns the list that was set before; this code does not destroy it.
        HIMAGELIST previous = s.images[wParam];
        s.images[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
        Relayout(hwnd, s);
        return reinterpret_cast<LRESULT>(previous);
    }
    case LVM_GETIMAGELIST:
        return wParam <= 2 ? reinterpret_cast<LRESULT>(s.images[wParam]) : 0;
    case LVM_SETBKCOLOR:
        s.background = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case LVM_GETBKCOLOR:
        // CLR_DEFAULT is resolved to the system's window colour at the time of the question, so
        // callers get a real colour.
        return s.background == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s.background;
    case LVM_SETTEXTCOLOR:
        s.text = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case LVM_SETTEXTBKCOLOR:
        s.textBackground = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
        // Both ignore which rows were named and repaint the whole list.
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case LVM_EDITLABELA:
        return reinterpret_cast<LRESULT>(EditLabel(hwnd, s, static_cast<int>(wParam)));
    case LVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(s.editor);
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// CS_DBLCLKS is required, as Windows sends double click messages only to classes that have it.
const platform::user::BuiltInClass g_listViewClass{
    [] { RegisterControlClass(WC_LISTVIEWA, StatefulProc<State, ListProc>, CS_DBLCLKS); }};

}  // namespace

BOOL ListView_GetCheckState(HWND list, int item)
{
    // State image 2 means checked: 0x2000 shifted by 12 gives 2, less 1 is 1, so TRUE. Image 1
    // gives 0, and a row without an image or an invalid row gives -1, both FALSE.
    return static_cast<BOOL>(((SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_STATEIMAGEMASK) >> 12) - 1) == 1);
}

// Goes through LVM_SETITEMSTATE, so the parent gets the usual notices and may refuse. The mask
// covers the state image alone and leaves selection and focus as they are; an item of -1 sets
// every row.
void ListView_SetCheckState(HWND list, int item, BOOL check)
{
    LVITEMA state{};
    state.state = INDEXTOSTATEIMAGEMASK(check ? 2 : 1);
    state.stateMask = LVIS_STATEIMAGEMASK;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
}
