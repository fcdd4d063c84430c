// "Button": push buttons (default ones framed), check boxes, radio buttons, group boxes and owner-drawn
// buttons. A press captures the mouse and shows pushed while the pointer stays inside; the release
// inside clicks. Space clicks a focused button; BM_CLICK clicks from code.
#include <algorithm>
#include <cstring>

#include "platform/controls/control_state.h"
#include "platform/dialogs/dialogs.h"
#include "platform/input/input.h"

namespace {

using namespace platform::controls;

// Turns mouse, keyboard and BM_ messages into a few flags per window, and draws the button from
// those flags. ButtonProc changes the ButtonState and calls Redraw; a later WM_PAINT reads the
// state back in Paint. A mouse release, a Space release and BM_CLICK all end in Click, which
// updates the check through BM_SETCHECK and then tells the parent. A hold begins by setting
// tracking and pushed together, and a release, a lost capture or a lost focus must clear both, or
// a later release would click.
struct ButtonState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;    // drawn pressed
    bool tracking = false;  // the mouse or Space holds it
    bool focused = false;
    bool transparent = false;  // the parent answered its colour message with the null brush
    HFONT font = nullptr;
    // Set by BM_SETIMAGE and only borrowed: nothing here deletes it.
    HANDLE image = nullptr;
};

// The type is a number in the low style bits, not a set of flags, so callers compare it with ==.
// It is read afresh on each call, so a BM_SETSTYLE takes effect at once.
DWORD Kind(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & BS_TYPEMASK;
}

bool IsCheck(DWORD kind)
{
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}

bool IsRadio(DWORD kind)
{
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

void Redraw(HWND hwnd, const ButtonState& s)
{
    // The flag is the one the last Paint stored, so the choice of how to redraw follows the
    // parent's latest answer.
    RedrawOverParent(hwnd, s.transparent);
}

// An automatic radio button, clicked, checks itself and unchecks the others of its group.
void CheckInGroup(HWND hwnd)
{
    HWND parent = GetParent(hwnd);
    int guard = 0;
    // GetNextDlgGroupItem wraps round the group, so the walk normally ends back at hwnd; the guard
    // ends it after 1000 steps if it never gets there. Without a parent the loop is skipped and
    // the button is still checked.
    for (HWND walk = parent ? GetNextDlgGroupItem(parent, hwnd, FALSE) : nullptr; walk && walk != hwnd && guard < 1000;
         walk = GetNextDlgGroupItem(parent, walk, FALSE), ++guard)
        if (Kind(walk) == BS_AUTORADIOBUTTON)
            SendMessageA(walk, BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
}

void Click(HWND hwnd, ButtonState& s)
{
    const DWORD kind = Kind(hwnd);
    // Only the automatic kinds change their own check; for the others the parent decides after
    // BN_CLICKED. A two-state box goes from anything but checked to checked, and a three-state one
    // cycles 0, 1, 2, 0.
    if (kind == BS_AUTOCHECKBOX)
        SendMessageA(hwnd, BM_SETCHECK, s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    else if (kind == BS_AUTO3STATE)
        SendMessageA(hwnd, BM_SETCHECK, (s.check + 1) % 3, 0);
    else if (kind == BS_AUTORADIOBUTTON)
        CheckInGroup(hwnd);
    // Sent after the check has changed, so a handler asking BM_GETCHECK reads the new value.
    // Click's callers return without touching s again, which matters if the handler destroys the
    // button.
    Notify(hwnd, BN_CLICKED);
}

void Paint(HWND hwnd, ButtonState& s, HDC dc)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    const DWORD kind = style & BS_TYPEMASK;
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    if (kind == BS_OWNERDRAW) {
        // The parent draws the whole button from these state bits, so no brush, font or text is
        // prepared here.
        SendDrawItem(hwnd, ODT_BUTTON, 0, ODA_DRAWENTIRE,
                     (s.pushed ? ODS_SELECTED : 0u) | (enabled ? 0u : ODS_DISABLED) | (s.focused ? ODS_FOCUS : 0u), dc,
                     client, 0);
        return;
    }
    // Check boxes and radio buttons take their colours from the parent as static controls do: the text
    // colour it sets, and its brush, which may be the null brush that leaves the parent's picture showing.
    const bool staticLike = IsCheck(kind) || IsRadio(kind);
    HBRUSH background = ParentBrush(hwnd, dc, staticLike ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN, COLOR_BTNFACE);
    s.transparent = staticLike && background == static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    // A group box leaves its inside to the controls it groups.
    if (kind != BS_GROUPBOX)
        FillRect(dc, &client, background);
    HGDIOBJ oldFont = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    // An enabled check box or radio button keeps the text colour the parent set while answering
    // ParentBrush; setting one here would overwrite it.
    if (!staticLike || !enabled)
        SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    char text[512];
    GetWindowTextA(hwnd, text, sizeof text);
    if (kind == BS_GROUPBOX) {
        SIZE extent{};
        GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &extent);
        // The frame starts half a text height down so that its top line runs through the middle of
        // the caption: a text 13 high puts it at 6.
        RECT frame{client.left, client.top + extent.cy / 2, client.right, client.bottom};
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        if (text[0]) {
            // Clears the line behind the caption with two pixels to spare on each side: a text 40
            // wide is drawn from 10 to 50 and the gap runs from 8 to 52.
            RECT label{client.left + 8, client.top, client.left + 12 + extent.cx, client.top + extent.cy};
            FillRect(dc, &label, background);
            TextOutA(dc, client.left + 10, client.top, text, static_cast<int>(strlen(text)));
        }
    } else if (IsCheck(kind) || IsRadio(kind)) {
        const int size = 13;
        // Centres the mark: in a client 21 high, (21 - 13) / 2 puts it at 4.
        const int top = (client.bottom - client.top - size) / 2;
        RECT box{client.left, top, client.left + size, top + size};
        DrawCheckMark(dc, box, s.check, IsRadio(kind), enabled);
        RECT label{client.left + size + 4, client.top, client.right, client.bottom};
        DrawTextA(dc, text, -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (s.focused) {
            // DT_CALCRECT shrinks the copy to the text but leaves it at the top, so it is moved
            // down by half the spare height to surround the centred label.
            RECT focus = label;
            DrawTextA(dc, text, -1, &focus, DT_CALCRECT | DT_SINGLELINE);
            OffsetRect(&focus, 0, (client.bottom - client.top - (focus.bottom - focus.top)) / 2);
            InflateRect(&focus, 1, 1);
            DrawFocusRect(dc, &focus);
        }
    } else {
        RECT face = client;
        const bool isDefault = kind == BS_DEFPUSHBUTTON;
        // The black frame takes the outermost pixel, so the face shrinks by one to keep the raised
        // edge inside it.
        if (isDefault) {
            FrameRect(dc, &face, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            InflateRect(&face, -1, -1);
        }
        DrawEdge(dc, &face, s.pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
        RECT label = face;
        if (s.pushed)
            OffsetRect(&label, 1, 1);
        if (s.image && (style & BS_BITMAP)) {
            const SIZE size = BitmapSize(s.image);
            DrawBitmapAt(dc, s.image, label.left + (label.right - label.left - size.cx) / 2,
                         label.top + (label.bottom - label.top - size.cy) / 2);
        } else {
            DrawTextA(dc, text, -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        if (s.focused) {
            RECT focus = face;
            InflateRect(&focus, -3, -3);
            DrawFocusRect(dc, &focus);
        }
    }
    SelectObject(dc, oldFont);
}

LRESULT ButtonProc(HWND hwnd, ButtonState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, s, dc); });
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        // A group box lets the mouse through to the windows it surrounds.
        return Kind(hwnd) == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_GETDLGCODE: {
        const DWORD kind = Kind(hwnd);
        if (kind == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (kind == BS_PUSHBUTTON || kind == BS_OWNERDRAW)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (IsRadio(kind))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (kind == BS_GROUPBOX)
            return DLGC_STATIC;
        return DLGC_BUTTON;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        SetCapture(hwnd);
        s.tracking = true;
        s.pushed = true;
        Redraw(hwnd, s);
        return 0;
    case WM_MOUSEMOVE:
        // Space also sets tracking but takes no capture, so the capture test keeps pointer moves
        // from changing a button held by the key.
        if (s.tracking && GetCapture() == hwnd) {
            RECT client{};
            GetClientRect(hwnd, &client);
            // Captured moves can lie left of or above the client area, so the halves are read as
            // signed: 0xFFFB is -5.
            POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            const bool inside = PtInRect(&client, p) != FALSE;
            if (inside != s.pushed) {
                s.pushed = inside;
                Redraw(hwnd, s);
            }
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!s.tracking)
            return 0;
        // Kept before the flags are cleared. They must be cleared before ReleaseCapture, whose
        // WM_CAPTURECHANGED would otherwise be taken for a cancelled press.
        const bool click = s.pushed;
        s.tracking = false;
        s.pushed = false;
        if (GetCapture() == hwnd)
            ReleaseCapture();
        Redraw(hwnd, s);
        if (click)
            Click(hwnd, s);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the press is dropped without a click.
        if (s.tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
            s.tracking = false;
            s.pushed = false;
            Redraw(hwnd, s);
        }
        return 0;
    case WM_KEYDOWN:
        // Auto-repeat sends more key-downs while Space is held; tracking makes the first the only
        // one that counts.
        if (wParam == VK_SPACE && !s.tracking) {
            s.tracking = true;
            s.pushed = true;
            Redraw(hwnd, s);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && s.tracking && GetCapture() != hwnd) {
            s.tracking = false;
            s.pushed = false;
            Redraw(hwnd, s);
            Click(hwnd, s);
        }
        return 0;
    case WM_CHAR:
        return 0;
    case WM_SETFOCUS:
        s.focused = true;
        Redraw(hwnd, s);
        if (GetWindowLongA(hwnd, GWL_STYLE) & BS_NOTIFY)
            Notify(hwnd, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.focused = false;
        // Losing the focus cancels a Space hold, since its key-up will go elsewhere. A mouse hold
        // goes on, because the capture still brings its release here.
        if (s.tracking && GetCapture() != hwnd) {
            s.tracking = false;
            s.pushed = false;
        }
        Redraw(hwnd, s);
        if (GetWindowLongA(hwnd, GWL_STYLE) & BS_NOTIFY)
            Notify(hwnd, BN_KILLFOCUS);
        return 0;
    case BM_GETCHECK:
        return s.check;
    case BM_SETCHECK:
        if (IsCheck(Kind(hwnd)) || IsRadio(Kind(hwnd))) {
            // The remainder keeps the value within the three BST_ check states, 0 to 2.
            s.check = static_cast<UINT>(wParam) % 3;
            Redraw(hwnd, s);
        }
        return 0;
    case BM_GETSTATE:
        return s.check | (s.pushed ? BST_PUSHED : 0) | (s.focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        // Changes the look alone: tracking stays as it is, so this starts no click.
        s.pushed = wParam != 0;
        Redraw(hwnd, s);
        return 0;
    case BM_SETSTYLE: {
        const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
        // Only the low 16 bits, the button's own styles, are replaced; the WS_ bits above them
        // stay.
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>((style & ~0xFFFF) | (wParam & 0xFFFF)));
        if (lParam)
            Redraw(hwnd, s);
        return 0;
    }
    case BM_CLICK:
        Click(hwnd, s);
        return 0;
    case BM_SETIMAGE: {
        // The old image goes back to the sender, who stays responsible for deleting it.
        HANDLE previous = s.image;
        s.image = reinterpret_cast<HANDLE>(lParam);
        Redraw(hwnd, s);
        return reinterpret_cast<LRESULT>(previous);
    }
    case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(s.image);
    default: {
        LRESULT result = 0;
        if (HandleFontAndText(hwnd, s.font, message, wParam, lParam, result, s.transparent))
            return result;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    }
}

// CS_DBLCLKS turns the second of two quick presses into WM_LBUTTONDBLCLK, which ButtonProc handles
// as a press, so both clicks count.
const platform::user::BuiltInClass g_buttonClass{
    [] { RegisterControlClass("Button", StatefulProc<ButtonState, ButtonProc>, CS_DBLCLKS); }};

}  // namespace
