// Painting of the list view: rows through WM_DRAWITEM (LVS_OWNERDRAWFIXED) or the default drawing with
// custom-draw notices (NM_CUSTOMDRAW: the paint cycle, each row, each cell), the item's image in the
// first column and, with LVS_EX_SUBITEMIMAGES, the sub-items' images in theirs; then the bars the list
// draws itself.
#include <algorithm>

#include "platform/controls/list_view_state.h"
#include "platform/controls/scroll_geometry.h"

namespace platform::controls::list_view {

namespace {

// Paints the list view by one of two routes, owner-draw requests to the parent or the built-in row
// drawing steered by custom-draw answers. Paint takes one Layout, clips to its content area, walks
// the rows from State's top, then lifts the clip to draw the scroll bars outside it. In the
// built-in route a single NMLVCUSTOMDRAW travels through the cycle, row and cell notices, so
// colours the parent writes into it flow down to the drawing. EraseBackground lays the ground
// beforehand, which shows through wherever the text background is CLR_NONE.
COLORREF Resolve(COLORREF colour, int system)
{
    return colour == CLR_DEFAULT ? GetSysColor(system) : colour;
}

// The structure goes by reference, so whatever the parent changes in it, such as the text colours,
// is there for the caller to use after the return. The result holds the CDRF_* flags that decide
// the next step.
LRESULT CustomDraw(HWND hwnd, NMLVCUSTOMDRAW& draw, DWORD stage)
{
    draw.nmcd.dwDrawStage = stage;
    return NotifyParent(hwnd, NM_CUSTOMDRAW, &draw.nmcd.hdr);
}

void DrawRowDefault(HWND hwnd, State& s, const Layout& l, HDC dc, int row, NMLVCUSTOMDRAW& draw, bool subItemNotices)
{
    const Row& r = s.rows[static_cast<size_t>(row)];
    const bool selected = (r.state & LVIS_SELECTED) != 0;
    const bool showSelection = selected && (s.focused || (GetWindowLongA(hwnd, GWL_STYLE) & LVS_SHOWSELALWAYS));
    RECT bounds = RowBounds(l, s, row);
    // Kept before the cell loop because a cell notice may overwrite the colours in draw. At this
    // point they already include the parent's changes from the row notice.
    const COLORREF rowText = draw.clrText;
    const COLORREF rowBack = draw.clrTextBk;
    const bool fullRow = (s.exStyle & LVS_EX_FULLROWSELECT) != 0;
    for (int column = 0; column < ColumnCount(s); ++column) {
        RECT cell = CellBounds(l, s, row, column);
        // Columns scrolled wholly out of sight are dropped before the notice, so the parent hears
        // nothing about them.
        if (cell.right <= l.content.left || cell.left >= l.content.right)
            continue;
        // Starts from the row's colours again, otherwise a colour set for one cell would run on
        // into the cells after it.
        draw.clrText = rowText;
        draw.clrTextBk = rowBack;
        draw.iSubItem = column;
        if (subItemNotices) {
            draw.nmcd.rc = cell;
            const LRESULT answer = CustomDraw(hwnd, draw, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
            // Skipping leaves out the whole cell: ground, check box, image and text.
            if (answer & CDRF_SKIPDEFAULT)
                continue;
        }
        const bool highlighted = showSelection && (fullRow || column == 0);
        // A selection kept visible without focus (LVS_SHOWSELALWAYS) gets the button face as its
        // ground and keeps the ordinary ink; only a focused list uses the highlight pair.
        COLORREF back = highlighted ? GetSysColor(s.focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE) : draw.clrTextBk;
        COLORREF ink = highlighted && s.focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : draw.clrText;
        if (!IsWindowEnabled(hwnd))
            ink = GetSysColor(COLOR_GRAYTEXT);
        RECT text = cell;
        if (column == 0) {
            if (s.exStyle & LVS_EX_CHECKBOXES) {
                const RECT box = CheckBoxRect(l, s, row);
                // The state image counts from 1, with 0 for none. State 0x2000 gives 2, which
                // draws index 1 of the state image list or, without such a list, a checked box.
                const UINT image = (r.state & LVIS_STATEIMAGEMASK) >> 12;
                if (s.images[LVSIL_STATE] && image > 0)
                    ImageList_Draw(s.images[LVSIL_STATE], static_cast<int>(image) - 1, dc, box.left, box.top, ILD_NORMAL);
                else
                    DrawCheckMark(dc, box, image == 2 ? BST_CHECKED : BST_UNCHECKED, false, IsWindowEnabled(hwnd) != FALSE);
                // From here text.left marks where the rest of the cell begins. The ground is
                // filled from it, so the fill does not cover the box just drawn.
                text.left = box.right + 2;
            }
            if (s.images[LVSIL_SMALL] && r.image >= 0) {
                int w = 0, h = 0;
                ImageList_GetIconSize(s.images[LVSIL_SMALL], &w, &h);
                // Centred in the row's height: an image 16 high in a cell of 20 starts 2 pixels
                // down.
                ImageList_Draw(s.images[LVSIL_SMALL], r.image, dc, text.left + 2, text.top + (text.bottom - text.top - h) / 2,
                               highlighted && s.focused ? ILD_SELECTED : ILD_NORMAL);
                // The image began 2 pixels in, so this lands exactly on its right edge and the
                // fill below starts beside it.
                text.left += w + 2;
            }
        }
        // CLR_NONE leaves the pixels already there, normally those from EraseBackground.
        if (back != CLR_NONE) {
            HBRUSH brush = CreateSolidBrush(back);
            RECT fill = text;
            FillRect(dc, &fill, brush);
            DeleteObject(brush);
        }
        // A sub-item's image goes over the cell's ground, at its left, the text after it.
        const int subImage = column > 0 && (s.exStyle & LVS_EX_SUBITEMIMAGES) ? SubImage(r, column) : -1;
        if (s.images[LVSIL_SMALL] && subImage >= 0) {
            int w = 0, h = 0;
            ImageList_GetIconSize(s.images[LVSIL_SMALL], &w, &h);
            ImageList_Draw(s.images[LVSIL_SMALL], subImage, dc, text.left + 2, text.top + (text.bottom - text.top - h) / 2,
                           highlighted && s.focused ? ILD_SELECTED : ILD_NORMAL);
            text.left += w + 2;
        }
        // A row may hold fewer texts than there are columns; the cells beyond them get their
        // ground but no text.
        if (static_cast<size_t>(column) < r.texts.size() && !r.texts[static_cast<size_t>(column)].empty()) {
            SetTextColor(dc, ink);
            RECT inset{text.left + 4, text.top, text.right - 4, text.bottom};
            const int justify = ColumnFormat(s, column) & LVCFMT_JUSTIFYMASK;
            const UINT align = justify == LVCFMT_RIGHT ? DT_RIGHT : justify == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
            // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter, and
            // text too wide for the inset ends in an ellipsis.
            DrawTextA(dc, r.texts[static_cast<size_t>(column)].c_str(), -1, &inset,
                      align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
    }
    // Comes after the cells, whose fills would otherwise paint over the rectangle. Without
    // full-row selection it stops at the first column's right edge.
    if ((r.state & LVIS_FOCUSED) && s.focused) {
        RECT focus = bounds;
        if (!fullRow)
            focus.right = std::min(focus.right, CellBounds(l, s, row, 0).right);
        DrawFocusRect(dc, &focus);
    }
}

void DrawOwnBars(HWND hwnd, const Layout& l, HDC dc)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    if (l.vertical) {
        // Range, page and position are read back from the window's own scroll data, so that must
        // be up to date before painting.
        SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(hwnd, SB_VERT, &info);
        RECT r{client.right - bar, 0, client.right, l.content.bottom};
        DrawScrollBar(dc, r, true, info, info.nPos, kNoPart, IsWindowEnabled(hwnd) != FALSE);
    }
    if (l.horizontal) {
        SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(hwnd, SB_HORZ, &info);
        RECT r{0, client.bottom - bar, l.content.right, client.bottom};
        DrawScrollBar(dc, r, false, info, info.nPos, kNoPart, IsWindowEnabled(hwnd) != FALSE);
    }
    // With both bars shown, each stops at the content's edge, which leaves this square for neither
    // of them to paint.
    if (l.vertical && l.horizontal) {
        RECT corner{client.right - bar, client.bottom - bar, client.right, client.bottom};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
}

}  // namespace

void EraseBackground(HWND hwnd, State& s, HDC dc)
{
    const COLORREF background = Resolve(s.background, COLOR_WINDOW);
    if (background == CLR_NONE || !dc)
        return;
    RECT client{};
    GetClientRect(hwnd, &client);
    HBRUSH brush = CreateSolidBrush(background);
    RECT rows{client.left, LayoutOf(hwnd, s).headerHeight, client.right, client.bottom};
    FillRect(dc, &rows, brush);
    DeleteObject(brush);
}

void Paint(HWND hwnd, State& s, HDC dc)
{
    const Layout l = LayoutOf(hwnd, s);
    RECT client{};
    GetClientRect(hwnd, &client);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    const COLORREF background = Resolve(s.background, COLOR_WINDOW);
    // Selected before SaveDC, so RestoreDC leaves this font in place and the previous one has to
    // be put back separately at the end.
    HGDIOBJ oldFont = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SaveDC(dc);
    IntersectClipRect(dc, l.content.left, l.content.top, l.content.right, l.content.bottom);
    // One row more than fits whole, for the one cut off at the bottom. With 100 rows, top 10 and 5
    // per page, last is 16 and rows 10 to 15 are drawn.
    const int last = std::min(static_cast<int>(s.rows.size()), s.top + l.perPage + 1);
    if (style & LVS_OWNERDRAWFIXED) {
        for (int row = s.top; row < last; ++row) {
            const Row& r = s.rows[static_cast<size_t>(row)];
            const UINT state = ((r.state & LVIS_SELECTED) ? ODS_SELECTED : 0u) |
                               ((r.state & LVIS_FOCUSED) && s.focused ? ODS_FOCUS : 0u) |
                               (IsWindowEnabled(hwnd) ? 0u : ODS_DISABLED);
            SendDrawItem(hwnd, ODT_LISTVIEW, static_cast<UINT>(row), ODA_DRAWENTIRE, state, dc, RowBounds(l, s, row),
                         static_cast<ULONG_PTR>(r.param));
        }
    } else {
        NMLVCUSTOMDRAW draw{};
        draw.nmcd.hdc = dc;
        draw.nmcd.rc = client;
        // The answer for the whole cycle governs the rest: whether rows are drawn at all, whether
        // each row is announced, and whether a closing notice follows.
        const LRESULT cycle = CustomDraw(hwnd, draw, CDDS_PREPAINT);
        for (int row = s.top; row < last && !(cycle & CDRF_SKIPDEFAULT); ++row) {
            const Row& r = s.rows[static_cast<size_t>(row)];
            draw.nmcd.rc = RowBounds(l, s, row);
            draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
            draw.nmcd.uItemState = ((r.state & LVIS_SELECTED) ? CDIS_SELECTED : 0u) |
                                   ((r.state & LVIS_FOCUSED) ? CDIS_FOCUS : 0u);
            draw.nmcd.lItemlParam = r.param;
            draw.clrText = Resolve(s.text, COLOR_WINDOWTEXT);
            // A default text background takes the list's resolved background, while CLR_NONE stays
            // as it is and makes the cells transparent.
            draw.clrTextBk = s.textBackground == CLR_DEFAULT ? background : s.textBackground;
            draw.iSubItem = 0;
            LRESULT answer = CDRF_DODEFAULT;
            if (cycle & CDRF_NOTIFYITEMDRAW)
                answer = CustomDraw(hwnd, draw, CDDS_ITEMPREPAINT);
            // A row the parent skips gets no post-paint notice either.
            if (answer & CDRF_SKIPDEFAULT)
                continue;
            DrawRowDefault(hwnd, s, l, dc, row, draw, (answer & CDRF_NOTIFYSUBITEMDRAW) != 0);
            if (answer & CDRF_NOTIFYPOSTPAINT) {
                // The cell notices narrowed rc to single cells, so the row's bounds are set again
                // for this notice.
                draw.nmcd.rc = RowBounds(l, s, row);
                CustomDraw(hwnd, draw, CDDS_ITEMPOSTPAINT);
            }
        }
        if (cycle & CDRF_NOTIFYPOSTPAINT)
            CustomDraw(hwnd, draw, CDDS_POSTPAINT);
    }
    // Removes the clip to the content area; the bars drawn below lie outside it and would not
    // appear otherwise.
    RestoreDC(dc, -1);
    SelectObject(dc, oldFont);
    DrawOwnBars(hwnd, l, dc);
}

}  // namespace platform::controls::list_view
