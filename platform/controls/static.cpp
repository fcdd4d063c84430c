// "Static": text (left, centred, right, with or without word wrap, on one line with an ellipsis),
// bitmaps, filled and framed rectangles, owner-drawn statics; with SS_NOTIFY it reports clicks,
// otherwise the mouse passes through it to its parent.
#include <cstring>

#include "platform/controls/control_state.h"
#include "platform/input/input.h"

namespace {

using namespace platform::controls;

struct StaticState {
    HFONT font = nullptr;
    HANDLE image = nullptr;
    bool transparent = false;  // the parent answered WM_CTLCOLORSTATIC with the null brush
};

void Paint(HWND hwnd, StaticState& s, HDC dc)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    const DWORD kind = style & SS_TYPEMASK;
    if (kind == SS_OWNERDRAW) {
        SendDrawItem(hwnd, ODT_STATIC, 0, ODA_DRAWENTIRE, 0, dc, client, 0);
        return;
    }
    HBRUSH background = ParentBrush(hwnd, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    // Drawn without a ground of its own, the static repaints over its parent's picture of its place when it
    // changes, so that its old text or picture does not stay under the new.
    s.transparent = background == static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    switch (kind) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(kind == SS_BLACKRECT ? BLACK_BRUSH : kind == SS_GRAYRECT ? GRAY_BRUSH : WHITE_BRUSH)));
        return;
    case SS_BLACKFRAME:
        FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return;
    case SS_ETCHEDFRAME:
        DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT);
        return;
    default:
        break;
    }
    FillRect(dc, &client, background);
    if (kind == SS_BITMAP) {
        int x = 0, y = 0;
        if (style & SS_CENTERIMAGE) {
            const SIZE size = BitmapSize(s.image);
            x = (client.right - size.cx) / 2;
            y = (client.bottom - size.cy) / 2;
        }
        DrawBitmapAt(dc, s.image, x, y);
        return;
    }
    char text[1024];
    GetWindowTextA(hwnd, text, sizeof text);
    HGDIOBJ oldFont = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(hwnd))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    UINT format = kind == SS_CENTER ? DT_CENTER : kind == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    if (kind == SS_LEFTNOWORDWRAP || kind == SS_SIMPLE)
        format |= DT_SINGLELINE;
    else
        format |= DT_WORDBREAK | DT_EXPANDTABS;
    if (style & SS_CENTERIMAGE)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    // An ellipsis style keeps the text on one line, its end or its middle giving way to "...".
    const DWORD ellipsis = style & SS_ELLIPSISMASK;
    if (ellipsis == SS_ENDELLIPSIS || ellipsis == SS_PATHELLIPSIS)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | (ellipsis == SS_ENDELLIPSIS ? DT_END_ELLIPSIS : DT_PATH_ELLIPSIS);
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    DrawTextA(dc, text, -1, &client, format);
    SelectObject(dc, oldFont);
}

LRESULT StaticProc(HWND hwnd, StaticState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, s, dc); });
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        return (GetWindowLongA(hwnd, GWL_STYLE) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
        Notify(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        Notify(hwnd, STN_DBLCLK);
        return 0;
    case WM_GETDLGCODE:
        return 0x0100;  // DLGC_STATIC
    case STM_SETIMAGE: {
        HANDLE previous = s.image;
        s.image = reinterpret_cast<HANDLE>(lParam);
        RedrawOverParent(hwnd, s.transparent);
        return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(s.image);
    default: {
        LRESULT result = 0;
        if (HandleFontAndText(hwnd, s.font, message, wParam, lParam, result, s.transparent))
            return result;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    }
}

const platform::user::BuiltInClass g_staticClass{
    [] { RegisterControlClass("Static", StatefulProc<StaticState, StaticProc>, CS_DBLCLKS); }};

}  // namespace
