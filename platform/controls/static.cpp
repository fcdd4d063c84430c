// "Static": text (left, centred, right, with or without word wrap), bitmaps, filled and framed
// rectangles, owner-drawn statics; with SS_NOTIFY it reports clicks, otherwise the mouse passes through
// it to its parent.
#include <cstring>

#include "platform/controls/control_state.h"
#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/input/input.h"

namespace {

using namespace platform::controls;

struct StaticState {
    HFONT font = nullptr;
    HANDLE image = nullptr;
};

void Paint(HWND hwnd, StaticState& s, HDC dc)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    const DWORD kind = style & SS_TYPEMASK;
    HWND parent = GetParent(hwnd);
    if (kind == SS_OWNERDRAW) {
        DRAWITEMSTRUCT item{ODT_STATIC, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, ODA_DRAWENTIRE, 0, hwnd, dc, client, 0};
        if (parent)
            SendMessageA(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        return;
    }
    HBRUSH background = parent ? reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                                        reinterpret_cast<LPARAM>(hwnd)))
                               : nullptr;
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
    FillRect(dc, &client, background ? background : GetSysColorBrush(COLOR_BTNFACE));
    if (kind == SS_BITMAP) {
        if (!s.image)
            return;
        BITMAP info{};
        GetObjectA(s.image, sizeof info, &info);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, s.image);
        int x = 0, y = 0;
        if (style & SS_CENTERIMAGE) {
            x = (client.right - info.bmWidth) / 2;
            y = (client.bottom - info.bmHeight) / 2;
        }
        BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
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
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    DrawTextA(dc, text, -1, &client, format);
    SelectObject(dc, oldFont);
}

LRESULT StaticProc(HWND hwnd, StaticState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        if (dc)
            Paint(hwnd, s, dc);
        EndPaint(hwnd, &paint);
        return 0;
    }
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
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(s.image);
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        if (lParam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_SETTEXT: {
        LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return result;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

struct Registration {
    Registration()
    {
        WNDCLASSA c{};
        c.style = CS_DBLCLKS;
        c.lpfnWndProc = platform::controls::StatefulProc<StaticState, StaticProc>;
        c.cbWndExtra = sizeof(void*);
        c.lpszClassName = "Static";
        RegisterClassA(&c);
    }
} g_registration;

}  // namespace
