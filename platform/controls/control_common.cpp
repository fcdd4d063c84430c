// What the controls share: notifications, parent colours, owner drawing, bitmaps, fonts and texts,
// class registration; and the keyboard speed setting.
#include <atomic>

#include "platform/controls/common_controls.h"
#include "platform/controls/control_state.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/screen.h"
#include "platform/input/input.h"
#include "platform/text/codepage.h"
#include "platform/user/user.h"

namespace platform::controls {

// Carries the controls' dealings with their parent and the painting they share. News, colour
// requests and owner drawing go out through SendMessageA, so the parent's handler has finished
// when the helper goes on; without a parent, nothing is sent. Font and text messages come in
// through HandleFontAndText, which repaints by way of RedrawOverParent. FontOf falls back to a
// stock font, so callers get one even if none was set. SystemParametersInfoA keeps its keyboard
// settings in two atomics for the whole process.
HFONT FontOf(HWND control)
{
    if (HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)))
        return font;
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The id is cut to 16 bits because it shares wParam with the code.
void Notify(HWND control, WORD code)
{
    HWND parent = GetParent(control);
    if (!parent)
        return;
    const WORD id = static_cast<WORD>(GetWindowLongPtrA(control, GWLP_ID));
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

// The header is the start of the caller's larger record, so what the parent writes there can be
// read after the return. The fields are filled even without a parent.
LRESULT NotifyParent(HWND control, UINT code, NMHDR* header)
{
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(GetWindowLongPtrA(control, GWLP_ID));
    header->code = code;
    HWND parent = GetParent(control);
    return parent ? SendMessageA(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header)) : 0;
}

// Only the low 16 bits of the position survive: 70000 arrives as 4464.
void SendScroll(HWND control, bool vertical, WORD code, int position)
{
    if (HWND parent = GetParent(control))
        SendMessageA(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(position)),
                     reinterpret_cast<LPARAM>(control));
}

void RedrawOverParent(HWND control, bool transparent)
{
    HWND parent = GetParent(control);
    if (!transparent || !parent) {
        InvalidateRect(control, nullptr, TRUE);
        return;
    }
    RECT r{};
    GetWindowRect(control, &r);
    // A null source window means screen coordinates; the count of 2 treats the RECT as its two
    // corner points.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    InvalidateRect(parent, &r, TRUE);
}

// Checks the class as well as the id, since other parents may use the same id. A longer class name
// is cut to 15 characters and still cannot equal "ComboBox".
bool IsComboEdit(HWND edit)
{
    HWND parent = GetParent(edit);
    char className[16] = {};
    return parent && GetDlgCtrlID(edit) == kComboEditId && GetClassNameA(parent, className, sizeof className) > 0 &&
           lstrcmpiA(className, "ComboBox") == 0;
}

// The brush is borrowed from the parent or the system, so the caller must not delete it.
HBRUSH ParentBrush(HWND control, HDC dc, UINT ctlColorMessage, int fallbackColor)
{
    HWND parent = GetParent(control);
    HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessageA(parent, ctlColorMessage, reinterpret_cast<WPARAM>(dc),
                                                                   reinterpret_cast<LPARAM>(control)))
                          : nullptr;
    return brush ? brush : GetSysColorBrush(fallbackColor);
}

bool SendDrawItem(HWND control, UINT controlType, UINT itemId, UINT action, UINT state, HDC dc, const RECT& rect,
                  ULONG_PTR itemData)
{
    HWND parent = GetParent(control);
    if (!parent)
        return false;
    DRAWITEMSTRUCT item{controlType, static_cast<UINT>(GetDlgCtrlID(control)), itemId, action, state, control, dc, rect,
                        itemData};
    SendMessageA(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    // Means that the parent was asked, not that it drew anything.
    return true;
}

SIZE BitmapSize(HANDLE bitmap)
{
    BITMAP info{};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info))
        return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

bool DrawBitmapAt(HDC dc, HANDLE bitmap, int x, int y)
{
    const SIZE size = BitmapSize(bitmap);
    if (size.cx == 0)
        return false;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC first, as it can be selected into only one DC at a
    // time.
    SelectObject(memory, old);
    DeleteDC(memory);
    return true;
}

bool HandleFontAndText(HWND control, HFONT& font, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                       bool transparent)
{
    switch (message) {
    case WM_SETFONT:
        font = reinterpret_cast<HFONT>(wParam);
        // lParam is the sender's wish for a redraw; without it the new font shows at the next
        // paint.
        if (lParam)
            RedrawOverParent(control, transparent);
        result = 0;
        return true;
    case WM_GETFONT:
        result = reinterpret_cast<LRESULT>(font);
        return true;
    case WM_SETTEXT:
        // The text is stored before the repaint is requested, so the paint finds the new one.
        result = DefWindowProcA(control, message, wParam, lParam);
        RedrawOverParent(control, transparent);
        return true;
    default:
        return false;
    }
}

void DrawCheckMark(HDC dc, const RECT& box, UINT check, bool radio, bool enabled)
{
    HBRUSH window = GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    RECT inner = box;
    FillRect(dc, &inner, window);
    RECT edge = box;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    // Leaves before the pen is made, so there is nothing to free here.
    if (check == BST_UNCHECKED)
        return;
    const COLORREF ink = check == BST_INDETERMINATE ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_WINDOWTEXT);
    HPEN pen = CreatePen(PS_SOLID, 1, ink);
    HGDIOBJ old = SelectObject(dc, pen);
    if (radio) {
        // In a 13-pixel box this leaves a square 5 pixels wide, from 4 up to but not including 9.
        RECT dot{box.left + 4, box.top + 4, box.right - 4, box.bottom - 4};
        HBRUSH brush = CreateSolidBrush(ink);
        FillRect(dc, &dot, brush);
        DeleteObject(brush);
    } else {
        // Three copies of the tick, each one pixel lower, make it three pixels thick. The first
        // runs from (3, 5) through (5, 7) towards (10, 2); LineTo leaves out the end point.
        for (int i = 0; i < 3; ++i) {
            MoveToEx(dc, box.left + 3, box.top + 5 + i, nullptr);
            LineTo(dc, box.left + 5, box.top + 7 + i);
            LineTo(dc, box.left + 10, box.top + 2 + i);
        }
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

ATOM RegisterControlClass(const char* name, WNDPROC proc, UINT style, LPCSTR cursor)
{
    WNDCLASSA c{};
    c.style = style;
    c.lpfnWndProc = proc;
    // Room for the state pointer that StatefulProc keeps at offset 0.
    c.cbWndExtra = sizeof(void*);
    c.hCursor = LoadCursorA(nullptr, cursor ? cursor : IDC_ARROW);
    c.lpszClassName = name;
    return RegisterClassA(&c);
}

}  // namespace platform::controls

namespace {
std::atomic<UINT> g_keyboardSpeed{31};
std::atomic<UINT> g_keyboardDelay{1};
}  // namespace

BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT)
{
    switch (action) {
    case SPI_GETKEYBOARDSPEED:
        if (!pvParam)
            return FALSE;
        *static_cast<DWORD*>(pvParam) = g_keyboardSpeed.load();
        return TRUE;
    case SPI_SETKEYBOARDSPEED:
        // Keeps the speed within 0 to 31: 40 is stored as 31. The value is unsigned, so no lower
        // check is needed.
        g_keyboardSpeed = uiParam > 31 ? 31 : uiParam;
        return TRUE;
    case SPI_GETKEYBOARDDELAY:
        if (!pvParam)
            return FALSE;
        *static_cast<int*>(pvParam) = static_cast<int>(g_keyboardDelay.load());
        return TRUE;
    case SPI_GETWORKAREA:
        if (!pvParam)
            return FALSE;
        *static_cast<RECT*>(pvParam) = platform::gdi::WorkArea();
        return TRUE;
    default:
        return FALSE;
    }
}

// Nothing needs starting here, so calling it repeatedly changes nothing.
BOOL InitCommonControls()
{
    return TRUE;
}
