// Tracking a popup menu: its window of class "#32768", its layout and painting, and the modal loop
// that reads the mouse (captured) and the keyboard until an item is chosen or the menu is cancelled.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/metrics.h"
#include "platform/gdi/screen.h"
#include "platform/input/input.h"
#include "platform/menus/menu_table.h"
#include "platform/user/builtin_class.h"
#include "platform/user/user.h"

using platform::menus::MenuItem;

namespace {

// Shows a popup menu and runs its own message loop until a choice or a cancel. TrackPopupMenu
// keeps the whole state in a Tracking on its stack, copies the items, lays them out and opens the
// window. The loop takes mouse and key messages itself and passes them to handlers, which act
// through SetHot and Finish. A thread-local pointer gives the window procedure, EndMenu and
// GetMenuItemRect access to the same state while the loop runs. Once it ends, the window is torn
// down before the owner hears of the result.
constexpr const char* kMenuClass = platform::menus::kMenuWindowClass;

struct Tracking {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    HWND window = nullptr;
    UINT flags = 0;
    bool notify = true;
    // A copy taken when the menu opens; changes to the menu after that do not show. `rects` runs
    // parallel to it, index by index, separators included.
    std::vector<MenuItem> items;
    std::vector<RECT> rects;  // client coordinates of the menu window
    // The index of the highlighted item, -1 for none.
    int hot = -1;
    bool armed = false;  // a button went down, or the pointer moved, since the menu opened
    bool done = false;
    // The command id of the choice. 0 stands for cancelled, so an item with id 0 ends the menu
    // like a cancel.
    UINT chosen = 0;
};

// Set only while the loop runs, and per thread: a second menu on the same thread is refused, while
// another thread can track its own.
thread_local Tracking* t_tracking = nullptr;

bool IsSeparator(const MenuItem& item)
{
    return (item.flags & MF_SEPARATOR) != 0;
}

// Whether choosing the item yields a command. Popups are left out because they carry a submenu and
// no id.
bool IsChoosable(const MenuItem& item)
{
    return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_POPUP));
}

// "Close(&C)\tAlt+F4" gives "Close(&C)" here and "Alt+F4" from AcceleratorOf. Without a tab, find
// answers npos and substr keeps the whole text. Searching byte by byte works in code page 932,
// whose second bytes start at 0x40, above both the tab and "&".
std::string LabelOf(const MenuItem& item)
{
    return item.text.substr(0, item.text.find('\t'));
}

std::string AcceleratorOf(const MenuItem& item)
{
    const size_t tab = item.text.find('\t');
    return tab == std::string::npos ? std::string() : item.text.substr(tab + 1);
}

// The letter after a single "&" (ASCII, upper case), 0 for none.
char MnemonicOf(const MenuItem& item)
{
    const std::string label = LabelOf(item);
    // Stops one short of the end, so a last "&" with nothing after it is no mnemonic.
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&')
            continue;
        // "&&" is a literal ampersand and both characters are skipped: "A && B(&C)" gives C.
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::toupper(static_cast<unsigned char>(label[i + 1])));
    }
    return 0;
}

int TextWidth(HDC dc, const std::string& text)
{
    // A width of 0 matters to Layout, which then leaves out the accelerator column and its gap.
    if (text.empty())
        return 0;
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
    return r.right - r.left;
}

// Item rectangles and the window's size.
SIZE Layout(Tracking& t)
{
    using namespace platform::menus;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    int labels = 0, accelerators = 0;
    for (const MenuItem& item : t.items) {
        labels = std::max(labels, TextWidth(dc, LabelOf(item)));
        accelerators = std::max(accelerators, TextWidth(dc, AcceleratorOf(item)));
    }
    SelectObject(dc, oldFont);
    DeleteDC(dc);
    // Labels of 60 and accelerators of 40 pixels give 6 + 20 + 60 + 64 + 16 = 166. Without
    // accelerators the 24 pixel gap goes too, which makes 102. Nothing gets narrower than 80.
    const int width = std::max(kBorder * 2 + kTextLeft + labels + (accelerators ? 24 + accelerators : 0) + kTextRight, 80);
    int y = kBorder;
    t.rects.clear();
    for (const MenuItem& item : t.items) {
        const int height = IsSeparator(item) ? kSeparatorHeight : kItemHeight;
        // An item, a separator and an item span 3 to 22, 22 to 31 and 31 to 50, which makes the
        // window 53 high. The rectangles touch, so the pointer meets no gap between items.
        t.rects.push_back(RECT{kBorder, y, width - kBorder, y + height});
        y += height;
    }
    return SIZE{width, y + kBorder};
}

// Draws the mark 10 pixels from the item's left edge, inside the margin before the text. The tick
// uses the pen that Paint has selected; the radio dot, 5 pixels square, is black whatever the ink.
void DrawCheck(HDC dc, const RECT& item, bool radio)
{
    const int cx = item.left + 10, cy = (item.top + item.bottom) / 2;
    if (radio) {
        RECT dot{cx - 2, cy - 2, cx + 3, cy + 3};
        FillRect(dc, &dot, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return;
    }
    // A tick three pixels thick: down-right, then up-right.
    for (int d = 0; d < 3; ++d) {
        MoveToEx(dc, cx - 4, cy - 1 + d, nullptr);
        LineTo(dc, cx - 1, cy + 2 + d);
        LineTo(dc, cx + 5, cy - 4 + d);
    }
}

void Paint(HWND hwnd, const Tracking& t)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
    DrawEdge(dc, &client, EDGE_RAISED, BF_RECT);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < t.items.size() && i < t.rects.size(); ++i) {
        const MenuItem& item = t.items[i];
        RECT r = t.rects[i];
        if (IsSeparator(item)) {
            // Two pixels high around the middle: a separator from 22 to 31 has its line from 25 to
            // 27.
            RECT line{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
            DrawEdge(dc, &line, EDGE_ETCHED, BF_RECT);
            continue;
        }
        const bool hot = static_cast<int>(i) == t.hot;
        const bool grayed = (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        if (hot)
            FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        // Grey wins over the highlight colour, so a greyed item under the highlight still reads as
        // greyed.
        const COLORREF ink = grayed ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        SetTextColor(dc, ink);
        HPEN pen = CreatePen(PS_SOLID, 1, ink);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        if (item.flags & MF_CHECKED)
            DrawCheck(dc, r, (item.flags & MFT_RADIOCHECK) != 0);
        // Four vertical strokes of 7, 5, 3 and 1 pixels, since LineTo leaves out its end point.
        if (item.flags & MF_POPUP)
            for (int d = 0; d < 4; ++d) {  // an arrow pointing right
                const int x = r.right - 10 + d, cy = (r.top + r.bottom) / 2;
                MoveToEx(dc, x, cy - 3 + d, nullptr);
                LineTo(dc, x, cy + 4 - d);
            }
        // The pen must be out of the device context before it is deleted; GDI does not delete a
        // selected object properly.
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        // Label and accelerator share this rectangle, one at its left and one at its right. The
        // width from Layout keeps them apart.
        RECT text{r.left + platform::menus::kTextLeft, r.top, r.right - platform::menus::kTextRight, r.bottom};
        const std::string label = LabelOf(item), accelerator = AcceleratorOf(item);
        DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        if (!accelerator.empty())
            DrawTextA(dc, accelerator.c_str(), static_cast<int>(accelerator.size()), &text,
                      DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// Only painting is handled here. Mouse and key messages are taken by the loop in TrackPopupMenu
// before they could be dispatched to this window.
LRESULT MenuWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        if (t_tracking && t_tracking->window == hwnd) {
            Paint(hwnd, *t_tracking);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        // Claims the background as erased, because Paint fills the whole client area; erasing as
        // well would flicker.
        return 1;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

const platform::user::BuiltInClass g_menuWindowClass{[] {
    WNDCLASSA c{};
    c.style = CS_SAVEBITS;
    c.lpfnWndProc = MenuWindowProc;
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.lpszClassName = kMenuClass;
    RegisterClassA(&c);
}};

// Moves the highlight and tells the owner. An unchanged index returns at once, so pointer moves
// within one item cause neither repaints nor repeated WM_MENUSELECT messages.
void SetHot(Tracking& t, int index)
{
    if (index == t.hot)
        return;
    t.hot = index;
    InvalidateRect(t.window, nullptr, FALSE);
    if (!t.notify)
        return;
    if (index < 0) {
        SendMessageA(t.owner, WM_MENUSELECT, MAKEWPARAM(0, 0), reinterpret_cast<LPARAM>(t.menu));
        return;
    }
    const MenuItem& item = t.items[static_cast<size_t>(index)];
    // WM_MENUSELECT names a popup item by its position and any other item by its command id;
    // MF_POPUP in the flags tells the owner which it is.
    const WORD id = (item.flags & MF_POPUP) ? static_cast<WORD>(index) : static_cast<WORD>(item.id);
    SendMessageA(t.owner, WM_MENUSELECT, MAKEWPARAM(id, static_cast<WORD>(item.flags | MF_HILITE)),
                 reinterpret_cast<LPARAM>(t.menu));
}

// Only marks the end. The loop notices it after the current handler has returned, so this may be
// called from within messages sent to the owner.
void Finish(Tracking& t, UINT chosen)
{
    t.chosen = chosen;
    t.done = true;
}

int HitTest(const Tracking& t, POINT screen)
{
    RECT window;
    GetWindowRect(t.window, &window);
    // The window is a bare WS_POPUP without a frame, so an offset from its corner is also a client
    // coordinate as used in rects. For a window at (100, 200), the point (110, 225) becomes (10,
    // 25).
    const POINT p{screen.x - window.left, screen.y - window.top};
    // Separators count as no item, but greyed items are hit and can be highlighted.
    for (size_t i = 0; i < t.rects.size(); ++i)
        if (PtInRect(&t.rects[i], p) && !IsSeparator(t.items[i]))
            return static_cast<int>(i);
    return -1;
}

void OnMouse(Tracking& t, const MSG& msg)
{
    // The coordinates are signed 16-bit values: with the mouse captured, a point left of or above
    // the window is negative, and 0xFFFB must become -5 and not 65531.
    POINT screen{static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(msg.lParam))),
                 static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(msg.lParam)))};
    ClientToScreen(msg.hwnd, &screen);
    RECT window;
    GetWindowRect(t.window, &window);
    const bool inside = PtInRect(&window, screen) != FALSE;
    const int index = HitTest(t, screen);
    switch (msg.message) {
    case WM_MOUSEMOVE:
        t.armed = true;
        if (inside || t.hot >= 0)
            SetHot(t, index);
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // A press outside cancels, and since the loop does not dispatch it, the window under the
        // pointer never sees that click.
        if (!inside) {
            Finish(t, 0);
            break;
        }
        t.armed = true;
        // A press only highlights; the choice falls on release, so the pointer can still slide to
        // another item.
        SetHot(t, index);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        // The left button always chooses; the right one does so only if the caller asked for it
        // with TPM_RIGHTBUTTON.
        const bool tracks = msg.message == WM_LBUTTONUP || (t.flags & TPM_RIGHTBUTTON);
        // The release of the click that opened the menu chooses nothing.
        if (!tracks || !t.armed || index < 0)
            break;
        // Releasing on a greyed item or a popup leaves the menu open.
        if (IsChoosable(t.items[static_cast<size_t>(index)]))
            Finish(t, t.items[static_cast<size_t>(index)].id);
        break;
    }
    default:
        break;
    }
}

// The next item that is not a separator, `step` (1 or -1) away from `from` (-1: from the first or the
// last item), wrapping around; -1 when there is none.
int NextItem(const Tracking& t, int from, int step)
{
    const int n = static_cast<int>(t.items.size());
    for (int k = 1; k <= n; ++k) {
        // Adding n before the second remainder keeps the index positive, because % keeps the sign
        // in C++: with n 4, from 0 and step -1, -1 % 4 is -1 and the result is 3. At k equal to n
        // the search is back at `from`, so a lone item finds itself. Greyed items are stopped at
        // too.
        const int i = from < 0 ? (step > 0 ? k - 1 : n - k) : ((from + step * k) % n + n) % n;
        if (!IsSeparator(t.items[static_cast<size_t>(i)]))
            return i;
    }
    return -1;
}

void OnKey(Tracking& t, WPARAM key)
{
    switch (key) {
    case VK_ESCAPE:
    case VK_MENU:
    case 0x79:  // F10
        Finish(t, 0);
        break;
    case VK_DOWN:
        SetHot(t, NextItem(t, t.hot, 1));
        break;
    case VK_UP:
        SetHot(t, NextItem(t, t.hot, -1));
        break;
    case VK_HOME:
        // Home and End search from -1, which also passes over a separator at either end.
        SetHot(t, NextItem(t, -1, 1));
        break;
    case VK_END:
        SetHot(t, NextItem(t, -1, -1));
        break;
    case VK_RETURN:
        // Enter without a highlight does nothing and the menu stays open.
        if (t.hot < 0)
            break;
        // Enter on a greyed item closes the menu without a command.
        Finish(t, IsChoosable(t.items[static_cast<size_t>(t.hot)]) ? t.items[static_cast<size_t>(t.hot)].id : 0);
        break;
    default:
        break;
    }
}

void OnCharacter(Tracking& t, WPARAM character)
{
    // Upper case, to compare with what MnemonicOf answers; either case of the letter works.
    const char wanted = static_cast<char>(std::toupper(static_cast<int>(character & 0xFF)));
    std::vector<int> matches;
    for (size_t i = 0; i < t.items.size(); ++i)
        if (!IsSeparator(t.items[i]) && MnemonicOf(t.items[i]) == wanted)
            matches.push_back(static_cast<int>(i));
    if (matches.size() == 1) {
        const MenuItem& item = t.items[static_cast<size_t>(matches[0])];
        // Highlighted before the choice, so the owner gets WM_MENUSELECT for the item first. A
        // greyed item or a popup is highlighted and goes no further.
        SetHot(t, matches[0]);
        if (IsChoosable(item))
            Finish(t, item.id);
    } else if (!matches.empty()) {
        // Several items share the letter: each press moves to the next of them.
        auto next = std::upper_bound(matches.begin(), matches.end(), t.hot);
        // The matches are in ascending order, as upper_bound needs. For items 1 and 4, a highlight
        // on 1 moves to 4, and one on 4 or on nothing moves to 1.
        SetHot(t, next == matches.end() ? matches.front() : *next);
    }
}

}  // namespace

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    if (t_tracking || !IsMenu(menu) || !IsWindow(owner))
        return FALSE;
    Tracking t;
    t.menu = menu;
    t.owner = owner;
    t.flags = flags;
    t.notify = !(flags & TPM_NONOTIFY);
    if (t.notify) {
        SendMessageA(owner, WM_ENTERMENULOOP, TRUE, 0);
        SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, FALSE));
    }
    // Copied only after WM_INITMENUPOPUP, in which the owner may still add, check or grey items.
    t.items = platform::menus::SnapshotItems(menu);
    const SIZE size = Layout(t);
    // Kept on the monitor the menu opens on.
    const RECT screen = platform::gdi::MonitorAt(POINT{x, y}).whole;
    // A menu 166 wide asked for at x 500 starts at 417 when centred and at 334 when right-aligned.
    if (flags & TPM_CENTERALIGN)
        x -= size.cx / 2;
    else if (flags & TPM_RIGHTALIGN)
        x -= size.cx;
    if (flags & TPM_BOTTOMALIGN)
        y -= size.cy;
    else if (flags & TPM_VCENTERALIGN)
        y -= size.cy / 2;
    // The inner max keeps the upper limit from falling below the lower one, for which std::clamp
    // is undefined. A menu larger than the monitor thus starts at its left or top edge.
    x = std::clamp(x, static_cast<int>(screen.left), std::max<int>(screen.left, screen.right - size.cx));
    y = std::clamp(y, static_cast<int>(screen.top), std::max<int>(screen.top, screen.bottom - size.cy));
    t.window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kMenuClass, "", WS_POPUP, x, y, size.cx, size.cy,
                               owner, nullptr, nullptr, nullptr);
    if (!t.window)
        return FALSE;
    // Set before the window is shown, so that its first WM_PAINT already finds the items.
    t_tracking = &t;
    // Shown without activation: the owner's window stays active, and the loop reads the keys from
    // the thread's queue whichever window they are for.
    SetWindowPos(t.window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // With the capture, clicks outside the menu in this thread's windows also arrive for the menu
    // window and can cancel it.
    SetCapture(t.window);
    MSG msg;
    while (!t.done) {
        // Dispatched messages and the idle handler can destroy either window, so both are checked
        // on each round.
        if (!IsWindow(owner) || !IsWindow(t.window)) {
            Finish(t, 0);
            break;
        }
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (t.notify)
                SendMessageA(owner, WM_ENTERIDLE, 2 /* MSGF_MENU */, reinterpret_cast<LPARAM>(t.window));
            // `done` is checked again because the owner may have called EndMenu during
            // WM_ENTERIDLE; waiting then could block with the menu already ended. When the idle
            // handler answers true, the queue is looked at again without waiting.
            if (!t.done && !platform::dialogs::RunModalIdleHandler(t.window))
                WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT) {
            // Posted again, since this loop has removed it and the program's outer loop must still
            // see it to quit.
            PostQuitMessage(static_cast<int>(msg.wParam));
            Finish(t, 0);
            break;
        }
        // A message filter that takes the message keeps it from the menu.
        if (CallMsgFilterA(&msg, MSGF_MENU))
            continue;
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
            OnMouse(t, msg);
        } else if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
            OnKey(t, msg.wParam);
        } else if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
            OnCharacter(t, msg.wParam);
        } else if (msg.message != WM_KEYUP && msg.message != WM_SYSKEYUP) {
            // Everything else, painting and timers included, goes its normal way, so other windows
            // of the thread stay alive during the loop. Key releases are dropped.
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (!t.done && GetCapture() != t.window)
            Finish(t, 0);  // another window took the mouse
    }
    // Cleared before the teardown messages, so the owner may open another menu from within them,
    // and no pointer to the local `t` outlives this call.
    t_tracking = nullptr;
    // Released only if still held here; a window that took the mouse over keeps it.
    if (GetCapture() == t.window)
        ReleaseCapture();
    DestroyWindow(t.window);
    if (t.notify && IsWindow(owner)) {
        SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(0, MF_MENUCLOSED), 0);
        SendMessageA(owner, WM_EXITMENULOOP, TRUE, 0);
    }
    // The answer here is the command id itself, 0 when cancelled, and no WM_COMMAND is posted.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(t.chosen);
    if (!t.chosen)
        return FALSE;
    // Posted and not sent, so the owner handles the command after this call has returned and the
    // menu window is gone.
    PostMessageA(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(t.chosen), 0), 0);
    return TRUE;
}

BOOL EndMenu()
{
    if (!t_tracking)
        return FALSE;
    Finish(*t_tracking, 0);
    // An empty message to wake the loop, which may otherwise sit in WaitMessage without seeing
    // that it is done.
    PostMessageA(t_tracking->window, WM_NULL, 0, 0);
    return TRUE;
}

BOOL GetMenuItemRect(HWND, HMENU menu, UINT position, RECT* rect)
{
    const Tracking* t = t_tracking;
    // Answers only on the thread that tracks the menu, and only for that menu.
    if (!t || t->menu != menu || position >= t->rects.size() || !rect)
        return FALSE;
    RECT window;
    GetWindowRect(t->window, &window);
    *rect = t->rects[position];
    // From client to screen coordinates: with the window at (100, 200), the first item's corner
    // (3, 3) becomes (103, 203).
    OffsetRect(rect, window.left, window.top);
    return TRUE;
}
