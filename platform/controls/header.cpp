// "SysHeader32": the column header of a report list. Items lie left to right in their order, each
// `cxy` pixels wide; the header is kHeight pixels high (HDM_LAYOUT). A point within kDividerZone pixels
// of an item's right edge is on its divider: pressing there drags the width (full drag): HDN_BEGINTRACK
// (a nonzero answer refuses), then per move HDN_TRACK, HDN_ITEMCHANGING (a nonzero answer keeps the
// width) and HDN_ITEMCHANGED, and at the release HDN_ENDTRACK and NM_RELEASEDCAPTURE. HDM_SETITEM sends
// HDN_ITEMCHANGING and HDN_ITEMCHANGED too. With HDS_BUTTONS a click on an item sends HDN_ITEMCLICK.
// Notifications go to the header's parent (a list view passes them on to its own parent).
#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls/common_controls.h"
#include "platform/controls/control_state.h"

namespace {

using namespace platform::controls;

constexpr int kHeight = 18;
constexpr int kDividerZone = 4;

// Items are stored in display order, so an item's place in the vector is both its index and its
// order. Positions are not stored, they are summed from the widths when needed.
struct Item {
    std::string text;
    int width = 0;
    int format = HDF_LEFT | HDF_STRING;
    LPARAM param = 0;
};

// A drag or press lasts from WM_LBUTTONDOWN until the button is released or the capture goes
// elsewhere. Outside that time `mode` is idle and `active` is -1; `grab` has meaning only while
// sizing, `pressedInside` only while pressing.
struct HeaderState {
    std::vector<Item> items;
    HFONT font = nullptr;
    enum class Mode { idle, sizing, pressing } mode = Mode::idle;
    int active = -1;  // the item being sized or pressed
    int grab = 0;     // pointer minus the item's right edge while sizing
    bool pressedInside = false;
};

// Sums the widths of the items before `index`. With widths 50, 80 and 30, index 2 gives 130. An
// index past the end gives the total width.
int LeftOf(const HeaderState& s, int index)
{
    int left = 0;
    for (int i = 0; i < index && i < static_cast<int>(s.items.size()); ++i)
        left += s.items[i].width;
    return left;
}

// The item's rectangle over the full client height. `index` is used unchecked, so callers must
// have tested it against the item count.
RECT ItemRect(HWND hwnd, const HeaderState& s, int index)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    const int left = LeftOf(s, index);
    return RECT{left, 0, left + s.items[index].width, client.bottom};
}

// Finds what lies under a client point. Divider zones are tried before item bodies, because each
// zone overlaps the items on both sides of its edge. Above, below or to the right of everything
// the answer is HDHT_NOWHERE with item -1.
HDHITTESTINFO HitTest(HWND hwnd, const HeaderState& s, POINT p)
{
    HDHITTESTINFO info{p, HDHT_NOWHERE, -1};
    RECT client{};
    GetClientRect(hwnd, &client);
    if (p.y < 0 || p.y >= client.bottom)
        return info;
    // Dividers first, the last matching one winning, so that a zero-width column can be widened.
    for (int i = static_cast<int>(s.items.size()) - 1; i >= 0; --i) {
        const int right = LeftOf(s, i) + s.items[i].width;
        // The zone spans both sides of the edge: for a right edge at 100 it takes x from 96 to
        // 103. If the next item has width 0 its edge is also at 100, and the backward loop meets
        // that item first.
        if (p.x >= right - kDividerZone && p.x < right + kDividerZone) {
            info.flags = HDHT_ONDIVIDER;
            info.iItem = i;
            return info;
        }
    }
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
        const RECT r = ItemRect(hwnd, s, i);
        // Left edge included, right edge excluded, so a border shared by two items belongs to just
        // one of them.
        if (p.x >= r.left && p.x < r.right) {
            info.flags = HDHT_ONHEADER;
            info.iItem = i;
            return info;
        }
    }
    return info;
}

// Sends one header notification and hands back the parent's answer, which callers read as a
// refusal when it is nonzero. `item` may be null for notices that carry no item data.
LRESULT NotifyItem(HWND hwnd, UINT code, int index, HDITEMA* item, int button = 0)
{
    NMHEADERA header{};
    header.iItem = index;
    header.iButton = button;
    header.pitem = item;
    return NotifyParent(hwnd, code, &header.hdr);
}

// Changes an item's width as the user or HDM_SETITEM asks, with the changing/changed notices.
bool ChangeWidth(HWND hwnd, HeaderState& s, int index, int width)
{
    // A negative width, as when the pointer is dragged left of the item's own left edge, becomes
    // 0.
    width = std::max(0, width);
    // An unchanged width sends no notices and causes no repaint.
    if (s.items[index].width == width)
        return false;
    HDITEMA change{};
    change.mask = HDI_WIDTH;
    change.cxy = width;
    // The parent is asked before anything is stored, so a refusal needs no undoing. What is stored
    // afterwards is the local `width`, so a handler that edits `cxy` does not alter the result.
    if (NotifyItem(hwnd, HDN_ITEMCHANGINGA, index, &change))
        return false;
    s.items[index].width = width;
    InvalidateRect(hwnd, nullptr, TRUE);
    NotifyItem(hwnd, HDN_ITEMCHANGEDA, index, &change);
    return true;
}

// Copies out only the fields the caller named in `mask`; the others are left untouched.
void FillItem(const Item& from, HDITEMA& to)
{
    if (to.mask & HDI_WIDTH)
        to.cxy = from.width;
    if (to.mask & HDI_FORMAT)
        to.fmt = from.format;
    if (to.mask & HDI_LPARAM)
        to.lParam = from.param;
    if ((to.mask & HDI_TEXT) && to.pszText && to.cchTextMax > 0) {
        // One byte is kept for the terminator, which string::copy does not write. "Name" with a
        // cchTextMax of 3 comes back as "Na".
        const size_t n = std::min(from.text.size(), static_cast<size_t>(to.cchTextMax - 1));
        from.text.copy(to.pszText, n);
        to.pszText[n] = '\0';
    }
}

void Paint(HWND hwnd, HeaderState& s, HDC dc)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    HGDIOBJ oldFont = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int right = 0;
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
        RECT r = ItemRect(hwnd, s, i);
        right = r.right;
        // A zero-width item has nothing to draw.
        if (r.right <= r.left)
            continue;
        const bool pressed = s.mode == HeaderState::Mode::pressing && s.active == i && s.pressedInside;
        DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
        // The text keeps 6 pixels clear at either side, and moves by one pixel right and down
        // while the item looks pressed.
        RECT text{r.left + 6, r.top, r.right - 6, r.bottom};
        if (pressed)
            OffsetRect(&text, 1, 1);
        const int justify = s.items[i].format & HDF_JUSTIFYMASK;
        const UINT align = justify == HDF_RIGHT ? DT_RIGHT : justify == HDF_CENTER ? DT_CENTER : DT_LEFT;
        DrawTextA(dc, s.items[i].text.c_str(), -1, &text, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    // The strip after the last item is drawn as a blank raised panel. Without items it covers the
    // whole header.
    RECT rest{right, 0, client.right, client.bottom};
    if (rest.right > rest.left)
        DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    SelectObject(dc, oldFont);
}

LRESULT HeaderProc(HWND hwnd, HeaderState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Taken afresh for each message. The drag code compares `active` with it, since items may have
    // been deleted since the button went down.
    const int count = static_cast<int>(s.items.size());
    switch (message) {
    case WM_PAINT:
        PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, s, dc); });
        return 0;
    // Paint fills the items and the strip after them, so erasing first would only add flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN: {
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        const HDHITTESTINFO hit = HitTest(hwnd, s, p);
        if (hit.flags == HDHT_ONDIVIDER) {
            HDITEMA item{};
            item.mask = HDI_WIDTH;
            item.cxy = s.items[hit.iItem].width;
            if (NotifyItem(hwnd, HDN_BEGINTRACKA, hit.iItem, &item))
                return 0;
            s.mode = HeaderState::Mode::sizing;
            s.active = hit.iItem;
            // Remembers how far from the edge the pointer took hold, so that the edge does not
            // jump on the first move. Pressing at 98 on an edge at 100 gives -2.
            s.grab = p.x - (LeftOf(s, hit.iItem) + s.items[hit.iItem].width);
            SetCapture(hwnd);
        } else if (hit.flags == HDHT_ONHEADER && (GetWindowLongA(hwnd, GWL_STYLE) & HDS_BUTTONS)) {
            s.mode = HeaderState::Mode::pressing;
            s.active = hit.iItem;
            s.pressedInside = true;
            SetCapture(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    }
    // With CS_DBLCLKS the second of two quick presses arrives as this message. Away from a divider
    // it is handled as an ordinary press, so that fast repeated clicks each count.
    case WM_LBUTTONDBLCLK: {
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        const HDHITTESTINFO hit = HitTest(hwnd, s, p);
        if (hit.flags == HDHT_ONDIVIDER)
            NotifyItem(hwnd, HDN_DIVIDERDBLCLICKA, hit.iItem, nullptr);
        else
            return HeaderProc(hwnd, s, WM_LBUTTONDOWN, wParam, lParam);
        return 0;
    }
    case WM_MOUSEMOVE: {
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        if (s.mode == HeaderState::Mode::sizing && s.active < count) {
            // Worked out from the item's left edge each time, not added to the last width, so
            // refused steps leave no drift. With a grab of -2 and a left edge at 0, a pointer at
            // 118 gives 120.
            const int width = p.x - s.grab - LeftOf(s, s.active);
            HDITEMA item{};
            item.mask = HDI_WIDTH;
            item.cxy = std::max(0, width);
            // A nonzero answer skips this step only; the drag itself goes on.
            if (!NotifyItem(hwnd, HDN_TRACKA, s.active, &item))
                ChangeWidth(hwnd, s, s.active, width);
        } else if (s.mode == HeaderState::Mode::pressing && s.active < count) {
            const RECT r = ItemRect(hwnd, s, s.active);
            const bool inside = PtInRect(&r, p) != FALSE;
            // Repaints only when the pointer crosses the item's border, not on each move.
            if (inside != s.pressedInside) {
                s.pressedInside = inside;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
        }
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
        if (s.mode == HeaderState::Mode::idle)
            return 0;
        // The capture was taken by this same window, so the drag has not ended.
        if (message == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) == hwnd)
            return 0;
        // The state is copied and reset before anything is sent. ReleaseCapture below sends
        // WM_CAPTURECHANGED back into this procedure, which must find the mode idle or the end
        // would be reported twice.
        const auto mode = s.mode;
        const int active = s.active;
        const bool click = mode == HeaderState::Mode::pressing && s.pressedInside;
        s.mode = HeaderState::Mode::idle;
        s.active = -1;
        if (mode == HeaderState::Mode::sizing && active < count) {
            HDITEMA item{};
            item.mask = HDI_WIDTH;
            item.cxy = s.items[active].width;
            NotifyItem(hwnd, HDN_ENDTRACKA, active, &item);
        }
        if (GetCapture() == hwnd)
            ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        // Sent after the capture is released, so a click handler finds the header idle.
        if (click && active < count)
            NotifyItem(hwnd, HDN_ITEMCLICKA, active, nullptr);
        NMHDR header{};
        NotifyParent(hwnd, NM_RELEASEDCAPTURE, &header);
        return 0;
    }
    case WM_SETCURSOR:
        return 0;
    case HDM_GETITEMCOUNT:
        return count;
    case HDM_INSERTITEMA: {
        const auto* in = reinterpret_cast<const HDITEMA*>(lParam);
        if (!in)
            return -1;
        // An index out of range is clamped: with 3 items, 99 appends at 3. The answer is the index
        // really used.
        const int at = std::clamp(static_cast<int>(wParam), 0, count);
        Item item;
        if (in->mask & HDI_WIDTH)
            item.width = std::max(0, in->cxy);
        // LPSTR_TEXTCALLBACKA is a marker, not a readable string, so such an item keeps an empty
        // text.
        if ((in->mask & HDI_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACKA)
            item.text = in->pszText;
        if (in->mask & HDI_FORMAT)
            item.format = in->fmt;
        if (in->mask & HDI_LPARAM)
            item.param = in->lParam;
        s.items.insert(s.items.begin() + at, item);
        InvalidateRect(hwnd, nullptr, TRUE);
        return at;
    }
    case HDM_DELETEITEM:
        if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= count)
            return FALSE;
        s.items.erase(s.items.begin() + static_cast<int>(wParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case HDM_GETITEMA: {
        auto* out = reinterpret_cast<HDITEMA*>(lParam);
        if (!out || static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= count)
            return FALSE;
        FillItem(s.items[static_cast<size_t>(wParam)], *out);
        // Order and index are the same here.
        if (out->mask & HDI_ORDER)
            out->iOrder = static_cast<int>(wParam);
        return TRUE;
    }
    case HDM_SETITEMA: {
        const auto* in = reinterpret_cast<const HDITEMA*>(lParam);
        const int index = static_cast<int>(wParam);
        if (!in || index < 0 || index >= count)
            return FALSE;
        Item& item = s.items[static_cast<size_t>(index)];
        if ((in->mask & HDI_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACKA)
            item.text = in->pszText;
        if (in->mask & HDI_FORMAT)
            item.format = in->fmt;
        if (in->mask & HDI_LPARAM)
            item.param = in->lParam;
        // Only the width goes through the notices. If the parent refuses it, the text, format and
        // parameter set above stay changed and the answer is still TRUE.
        if (in->mask & HDI_WIDTH)
            ChangeWidth(hwnd, s, index, in->cxy);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    // Does not move the header; it fills in the position for the caller to apply and takes the
    // header's strip off the caller's rectangle. A visible header in {0, 0, 300, 200} gets 300 by
    // 18 at the top, and the rectangle's top becomes 18.
    case HDM_LAYOUT: {
        auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
        if (!layout || !layout->prc || !layout->pwpos)
            return FALSE;
        // Its own visibility, not its ancestors': a header in a dialog not shown yet keeps its height.
        const bool hidden = (GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE) == 0;
        *layout->pwpos = WINDOWPOS{hwnd, nullptr, layout->prc->left, layout->prc->top,
                                   layout->prc->right - layout->prc->left, hidden ? 0 : kHeight, 0};
        // A hidden header gets height 0 and leaves the whole rectangle to the content.
        if (!hidden)
            layout->prc->top += kHeight;
        return TRUE;
    }
    case HDM_GETITEMRECT:
        if (!lParam || static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= count)
            return FALSE;
        *reinterpret_cast<RECT*>(lParam) = ItemRect(hwnd, s, static_cast<int>(wParam));
        return TRUE;
    case HDM_HITTEST: {
        auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
        if (!info)
            return -1;
        *info = HitTest(hwnd, s, info->pt);
        return info->iItem;
    }
    case HDM_ORDERTOINDEX:
        return static_cast<LRESULT>(wParam);
    default: {
        LRESULT result = 0;
        if (message == WM_SETFONT || message == WM_GETFONT) {
            HandleFontAndText(hwnd, s.font, message, wParam, lParam, result);
            return result;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    }
}

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive, and with it the divider double-click
// notice.
const platform::user::BuiltInClass g_headerClass{
    [] { RegisterControlClass(WC_HEADERA, StatefulProc<HeaderState, HeaderProc>, CS_DBLCLKS); }};

}  // namespace
