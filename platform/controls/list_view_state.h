// Internal to the list view: its rows, its geometry and its painting.
#pragma once

#include <string>
#include <vector>

#include "platform/controls/common_controls.h"
#include "platform/controls/control_state.h"

namespace platform::controls::list_view {

struct Row {
    std::vector<std::string> texts;  // by sub-item
    int image = -1;
    std::vector<int> subImages;  // by sub-item from 1 (index 0 unused), -1 none; drawn with LVS_EX_SUBITEMIMAGES
    LPARAM param = 0;
    UINT state = 0;  // LVIS_* and the state image in bits 12-15
};

struct State {
    std::vector<Row> rows;
    HWND header = nullptr;
    HWND editor = nullptr;
    int editRow = -1;
    DWORD exStyle = 0;
    HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
    COLORREF background = CLR_DEFAULT;
    COLORREF text = CLR_DEFAULT;
    COLORREF textBackground = CLR_NONE;
    int top = 0;      // first shown row
    int scrollX = 0;  // pixels of the columns hidden to the left
    int measuredRowHeight = 0;
    HFONT font = nullptr;
    bool focused = false;
    // The selection mark: the row a Shift range reaches from (-1 none).
    int anchor = -1;
    // A press on a row waits for its release (NM_CLICK) or a drag (LVN_BEGINDRAG).
    int pressedRow = -1;
    POINT pressedAt{};
    bool pressedRight = false;
    // Dragging one of the bars the list draws itself.
    int draggingBar = -1;
    int barGrab = 0;
};

State& StateOf(HWND hwnd);

// The image of a sub-item from 1, -1 when it has none.
inline int SubImage(const Row& r, int subItem)
{
    const auto at = static_cast<size_t>(subItem);
    return subItem > 0 && at < r.subImages.size() ? r.subImages[at] : -1;
}

// Geometry, all in client coordinates.
struct Layout {
    RECT content;  // where rows show (below the header, left of a shown vertical bar, above a horizontal one)
    int headerHeight;
    bool vertical;    // a vertical bar is shown
    bool horizontal;  // a horizontal bar is shown
    int rowHeight;
    int perPage;      // whole rows that fit
    int totalWidth;   // sum of the column widths
};
Layout LayoutOf(HWND hwnd, State& s);
int RowHeight(HWND hwnd, State& s);
int ColumnCount(const State& s);
int ColumnWidth(const State& s, int column);
int ColumnFormat(const State& s, int column);
RECT RowBounds(const Layout& l, const State& s, int row);
RECT CellBounds(const Layout& l, const State& s, int row, int column);
// The check box of a row, in client coordinates (empty without LVS_EX_CHECKBOXES).
RECT CheckBoxRect(const Layout& l, const State& s, int row);

// The background below the header, in the list's colour (WM_ERASEBKGND, as a subclass may answer it
// itself); Paint draws the rows over it.
void EraseBackground(HWND hwnd, State& s, HDC dc);
void Paint(HWND hwnd, State& s, HDC dc);

}  // namespace platform::controls::list_view
