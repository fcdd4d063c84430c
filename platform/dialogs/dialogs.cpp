// Dialog creation from templates, the dialog procedure's default, the modal loop and the dialog
// manager's keyboard.
#include "platform/dialogs/dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/screen.h"
#include "platform/input/input.h"
#include "platform/loader/loader.h"
#include "platform/text/codepage.h"
#include "platform/user/builtin_class.h"
#include "platform/user/user.h"

using namespace platform::dialogs;

namespace {

struct DialogState {
    bool ended = false;
    INT_PTR result = 0;
    int defaultId = IDOK;
    HWND lastFocus = nullptr;
};

std::mutex g_lock;
std::map<HWND, std::shared_ptr<DialogState>>& States()
{
    static auto* states = new std::map<HWND, std::shared_ptr<DialogState>>;
    return *states;
}
std::map<UINT, const DialogTemplate*>& Templates()
{
    static auto* templates = new std::map<UINT, const DialogTemplate*>;
    return *templates;
}
std::function<void(HWND)>& IdleHandler()
{
    static auto* handler = new std::function<void(HWND)>;
    return *handler;
}

std::shared_ptr<DialogState> DialogStateOf(HWND dialog)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = States().find(dialog);
    return it == States().end() ? nullptr : it->second;
}

int ToPixelsX(int units) { return (units * platform::gdi::kDialogBaseX + 2) / 4; }
int ToPixelsY(int units) { return (units * platform::gdi::kDialogBaseY + 4) / 8; }

// A control the dialog manager moves to: its own WS_VISIBLE set and WS_DISABLED clear. The dialog itself
// may not show yet (its first focus is given before it is shown).
bool Usable(HWND hwnd)
{
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

std::vector<HWND> Children(HWND dialog)
{
    std::vector<HWND> out;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        out.push_back(child);
    return out;
}

DWORD StyleOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}

// The control of the dialog that holds (or is) the window; null for a window outside it (a box it owns:
// GetParent answers a popup's owner).
HWND ControlOf(HWND dialog, HWND hwnd)
{
    for (; hwnd && (StyleOf(hwnd) & WS_CHILD); hwnd = GetParent(hwnd))
        if (GetParent(hwnd) == dialog)
            return hwnd;
    return nullptr;
}

bool IsButtonOfKind(HWND hwnd, DWORD kind)
{
    char name[16] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return lstrcmpiA(name, "Button") == 0 && (StyleOf(hwnd) & BS_TYPEMASK) == kind;
}

// The default frame follows the focus: a push button that takes it is framed (Enter presses it); when a
// control of another kind takes it, the dialog's default button has the frame again.
void MoveDefaultFrame(HWND dialog, HWND focus)
{
    auto state = DialogStateOf(dialog);
    if (!state)
        return;
    const bool push = IsButtonOfKind(focus, BS_PUSHBUTTON) || IsButtonOfKind(focus, BS_DEFPUSHBUTTON);
    HWND framed = push ? focus : GetDlgItem(dialog, state->defaultId);
    for (HWND child : Children(dialog))
        if (child != framed && IsButtonOfKind(child, BS_DEFPUSHBUTTON))
            SendMessageA(child, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if (framed && IsButtonOfKind(framed, BS_PUSHBUTTON))
        SendMessageA(framed, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// The dialog manager gives a control the focus (the dialog's start, Tab, a mnemonic, WM_NEXTDLGCTL): an
// edit's whole text is selected, so that typing replaces it, and the default frame moves.
void FocusControl(HWND dialog, HWND control)
{
    if (!control)
        return;
    if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageA(control, EM_SETSEL, 0, -1);
    MoveDefaultFrame(dialog, control);
    SetFocus(control);
    if (auto state = DialogStateOf(dialog))
        state->lastFocus = control;
}

// The control the dialog's focus comes back to: the one that had it last, or, when that one can no longer
// take it (disabled or hidden since), the next tab stop after it.
HWND RestoredFocus(HWND dialog, const DialogState* state)
{
    HWND last = state && state->lastFocus && IsWindow(state->lastFocus) && IsChild(dialog, state->lastFocus)
                    ? state->lastFocus
                    : nullptr;
    if (last && Usable(last))
        return last;
    return GetNextDlgTabItem(dialog, last, FALSE);
}

LRESULT DialogDefault(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto state = DialogStateOf(dialog);
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel))
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessageA(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        RECT client{};
        GetClientRect(dialog, &client);
        FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case DM_GETDEFID:
        return state ? MAKELONG(static_cast<WORD>(state->defaultId), DC_HASDEFID) : 0;
    case DM_SETDEFID: {
        if (!state)
            return FALSE;
        // The old default button loses its frame, the new one gets it.
        if (HWND old = GetDlgItem(dialog, state->defaultId))
            if ((StyleOf(old) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        state->defaultId = static_cast<int>(wParam);
        if (HWND now = GetDlgItem(dialog, state->defaultId))
            if ((StyleOf(now) & BS_TYPEMASK) == BS_PUSHBUTTON)
                SendMessageA(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        HWND target = lParam ? reinterpret_cast<HWND>(wParam)
                             : GetNextDlgTabItem(dialog, ControlOf(dialog, GetFocus()), wParam != 0);
        FocusControl(dialog, target);
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (state && ControlOf(dialog, GetFocus()))
                state->lastFocus = ControlOf(dialog, GetFocus());
        } else if (HWND target = RestoredFocus(dialog, state.get())) {
            SetFocus(target);
        } else {
            SetFocus(dialog);
        }
        return 0;
    case WM_SETFOCUS:
        FocusControl(dialog, RestoredFocus(dialog, state.get()));
        return 0;
    case WM_NCDESTROY: {
        std::lock_guard<std::mutex> guard(g_lock);
        States().erase(dialog);
        break;
    }
    default:
        break;
    }
    return DefWindowProcA(dialog, message, wParam, lParam);
}

// Messages whose answer is the dialog procedure's return value rather than DWLP_MSGRESULT.
bool AnswersDirectly(UINT message)
{
    return (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) || message == WM_INITDIALOG ||
           message == 0x0039 /* WM_COMPAREITEM */ || message == 0x002E /* WM_VKEYTOITEM */ ||
           message == 0x002F /* WM_CHARTOITEM */ || message == 0x0037 /* WM_QUERYDRAGICON */;
}

const platform::user::BuiltInClass g_dialogClass{[] {
    WNDCLASSA c{};
    c.style = CS_DBLCLKS | CS_SAVEBITS;
    c.lpfnWndProc = DefDlgProcA;
    c.cbWndExtra = DLGWINDOWEXTRA;
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.lpszClassName = WC_DIALOG;
    RegisterClassA(&c);
}};

HWND CreateFromTemplate(HINSTANCE instance, const DialogTemplate* t, HWND owner, DLGPROC proc, LPARAM param,
                        bool showNow)
{
    if (!t)
        return nullptr;
    DWORD style = t->style;
    const bool child = (style & WS_CHILD) != 0;
    if (!child)
        style |= WS_POPUP;
    const bool visible = (style & WS_VISIBLE) != 0;
    style &= ~WS_VISIBLE;
    int x = t->pixels ? t->x : ToPixelsX(t->x);
    int y = t->pixels ? t->y : ToPixelsY(t->y);
    const int width = t->pixels ? t->cx : ToPixelsX(t->cx);
    const int height = t->pixels ? t->cy : ToPixelsY(t->cy);
    if (!child) {
        const RECT area = platform::dialogs::CentringArea(owner);
        if ((t->style & DS_CENTER) || (t->x == 0 && t->y == 0)) {
            x = area.left + (area.right - area.left - width) / 2;
            y = area.top + (area.bottom - area.top - height) / 2;
        } else {
            x += area.left;
            y += area.top;
        }
        const RECT placed = platform::gdi::KeepWithinWorkArea(RECT{x, y, x + width, y + height}, area);
        x = placed.left;
        y = placed.top;
    }
    HWND dialog = CreateWindowExA(t->exStyle, WC_DIALOG, t->title.c_str(), style, x, y, width, height, owner, nullptr,
                                  instance, nullptr);
    if (!dialog)
        return nullptr;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        States()[dialog] = std::make_shared<DialogState>();
    }
    SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (const ItemTemplate& item : t->items) {
        const int ix = t->pixels ? item.x : ToPixelsX(item.x);
        const int iy = t->pixels ? item.y : ToPixelsY(item.y);
        const int iw = t->pixels ? item.cx : ToPixelsX(item.cx);
        const int ih = t->pixels ? item.cy : ToPixelsY(item.cy);
        HWND control = CreateWindowExA(item.exStyle, item.className.c_str(), item.text.c_str(),
                                       WS_CHILD | WS_VISIBLE | item.style, ix, iy, iw, ih, dialog,
                                       reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), instance, nullptr);
        if (!control) {
            DestroyWindow(dialog);
            return nullptr;
        }
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (auto state = DialogStateOf(dialog))
        for (const ItemTemplate& item : t->items)
            if ((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && (item.className == "Button" || item.className == "BUTTON"))
                state->defaultId = item.id;
    // TRUE from WM_INITDIALOG asks for the first tab stop, found again (the handler may have changed them).
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(dialog))
        FocusControl(dialog, GetNextDlgTabItem(dialog, nullptr, FALSE));
    else if (auto state = DialogStateOf(dialog))
        state->lastFocus = ControlOf(dialog, GetFocus());
    if (!IsWindow(dialog))
        return nullptr;
    if (visible || showNow) {
        ShowWindow(dialog, SW_SHOW);
        if (!child)
            SetActiveWindow(dialog);
    }
    return dialog;
}

}  // namespace

namespace platform::dialogs {

void RegisterDialogTemplate(UINT id, const DialogTemplate* dialog)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Templates()[id] = dialog;
}

const DialogTemplate* FindDialogTemplate(LPCSTR name)
{
    if (!name)
        return nullptr;
    UINT id = 0;
    if (IS_INTRESOURCE(name))
        id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
    else if (name[0] == '#')
        id = static_cast<UINT>(std::strtoul(name + 1, nullptr, 10));
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : it->second;
}

RECT CentringArea(HWND owner)
{
    RECT area{};
    if (owner && IsWindowVisible(owner) && !IsIconic(owner) && GetWindowRect(owner, &area))
        return area;
    if (owner && GetWindowRect(owner, &area))
        return gdi::MonitorOf(area).work;
    return gdi::WorkArea();
}

void SetModalIdleHandler(std::function<void(HWND)> handler)
{
    IdleHandler() = std::move(handler);
}

bool RunModalIdleHandler(HWND window)
{
    if (!IdleHandler())
        return false;
    auto handler = IdleHandler();  // the handler may replace itself
    handler(window);
    return true;
}

}  // namespace platform::dialogs

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dialog, DWLP_DLGPROC));
    if (proc) {
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
        const INT_PTR handled = proc(dialog, message, wParam, lParam);
        if (handled)
            return AnswersDirectly(message) ? handled : GetWindowLongPtrA(dialog, DWLP_MSGRESULT);
        if (message == WM_INITDIALOG)
            return FALSE;
    }
    return DialogDefault(dialog, message, wParam, lParam);
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc, LPARAM param)
{
    return CreateFromTemplate(instance, dialog, owner, proc, param, false);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    return CreateDialogIndirectParamA(instance, FindDialogTemplate(templateName), owner, proc, param);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate* t, HWND owner, DLGPROC proc, LPARAM param)
{
    if (!t)
        return -1;
    // The owner is a top-level window: a child owner stands for its top-level window.
    while (owner && (StyleOf(owner) & WS_CHILD))
        owner = GetParent(owner);
    DialogTemplate hidden = *t;
    hidden.style &= ~WS_VISIBLE;
    HWND dialog = CreateFromTemplate(instance, &hidden, owner, proc, param, false);
    if (!dialog)
        return -1;
    auto state = DialogStateOf(dialog);
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (disableOwner)
        EnableWindow(owner, FALSE);
    if (!state->ended) {
        // Shown on top: above the owner it disables and whatever came up since it was made.
        SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ShowWindow(dialog, SW_SHOW);
        SetActiveWindow(dialog);
    }
    MSG msg;
    while (!state->ended && IsWindow(dialog)) {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (owner)
                SendMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
            if (IdleHandler())
                IdleHandler()(dialog);
            else
                WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (CallMsgFilterA(&msg, MSGF_DIALOGBOX))
            continue;
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // The owner comes back before the dialog goes, so that it is the one activated.
    if (disableOwner)
        EnableWindow(owner, TRUE);
    if (owner && IsWindow(dialog))
        SetActiveWindow(owner);
    const INT_PTR result = state->ended ? state->result : -1;
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    return result;
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    return DialogBoxIndirectParamA(instance, FindDialogTemplate(templateName), owner, proc, param);
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    auto state = DialogStateOf(dialog);
    if (!state)
        return FALSE;
    state->ended = true;
    state->result = result;
    ShowWindow(dialog, SW_HIDE);
    PostMessageA(dialog, WM_NULL, 0, 0);  // wakes the modal loop
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    // From the control's place in the dialog's order (a control that is no tab stop has one too), round
    // to the next (or previous) tab stop that can take the focus.
    const std::vector<HWND> all = Children(dialog);
    const size_t n = all.size();
    const size_t at = static_cast<size_t>(std::find(all.begin(), all.end(), control) - all.begin());
    for (size_t step = 1; step <= n; ++step) {
        size_t index = 0;
        if (at == n)
            index = previous ? n - step : step - 1;
        else
            index = previous ? (at + n - step) % n : (at + step) % n;
        if ((StyleOf(all[index]) & WS_TABSTOP) && Usable(all[index]))
            return all[index];
    }
    return nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    const std::vector<HWND> all = Children(dialog);
    auto it = std::find(all.begin(), all.end(), control);
    if (it == all.end())
        return nullptr;
    // The group: from the WS_GROUP control at or before this one up to the next WS_GROUP control.
    auto start = it;
    while (start != all.begin() && !(StyleOf(*start) & WS_GROUP))
        --start;
    auto end = it + 1;
    while (end != all.end() && !(StyleOf(*end) & WS_GROUP))
        ++end;
    std::vector<HWND> group;
    for (auto g = start; g != end; ++g)
        if (*g == control || Usable(*g))
            group.push_back(*g);
    auto at = std::find(group.begin(), group.end(), control);
    const size_t index = static_cast<size_t>(at - group.begin());
    const size_t n = group.size();
    return group[previous ? (index + n - 1) % n : (index + 1) % n];
}

namespace {

// The mnemonic of a control's text: the character after a lone '&' ("&&" is an ampersand); 0 for none. The
// text is in code page 932, whose second byte of a pair may be any byte, '&' or a letter included.
unsigned char MnemonicOf(const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (platform::text::IsCp932LeadByte(*p)) {
            if (!*++p)
                break;
            continue;
        }
        if (*p != '&')
            continue;
        if (p[1] == '&') {
            ++p;
            continue;
        }
        return platform::text::IsCp932LeadByte(p[1]) ? 0 : p[1];
    }
    return 0;
}

unsigned char Folded(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// The control whose mnemonic is `c`: a button, or a static (a label), that shows and is enabled, looked
// for from the control after `from` round the dialog.
HWND MnemonicControl(HWND dialog, HWND from, unsigned char c)
{
    const std::vector<HWND> all = Children(dialog);
    const size_t n = all.size();
    const size_t at = static_cast<size_t>(std::find(all.begin(), all.end(), from) - all.begin());
    for (size_t step = 1; step <= n; ++step) {
        HWND control = all[at == n ? step - 1 : (at + step) % n];
        if (!Usable(control) || !(SendMessageA(control, WM_GETDLGCODE, 0, 0) & (DLGC_BUTTON | DLGC_STATIC)))
            continue;
        char name[16] = {};
        GetClassNameA(control, name, sizeof name);
        if (lstrcmpiA(name, "Static") == 0 && (StyleOf(control) & SS_NOPREFIX))
            continue;
        char text[256] = {};
        GetWindowTextA(control, text, sizeof text);
        const unsigned char mnemonic = MnemonicOf(text);
        if (mnemonic && Folded(mnemonic) == Folded(c))
            return control;
    }
    return nullptr;
}

// A mnemonic's control acts: a label (or group box) passes the focus to the tab stop after it; a button
// takes the focus and is clicked.
void RunMnemonic(HWND dialog, HWND control)
{
    if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) {
        FocusControl(dialog, GetNextDlgTabItem(dialog, control, FALSE));
        return;
    }
    FocusControl(dialog, control);
    SendMessageA(control, BM_CLICK, 0, 0);
}

}  // namespace

BOOL IsDialogMessageA(HWND dialog, MSG* msg)
{
    if (!msg || !IsWindow(dialog) || !(msg->hwnd == dialog || IsChild(dialog, msg->hwnd)))
        return FALSE;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    // The keys act at WM_KEYDOWN, which is then not translated; a WM_CHAR of Tab, Enter or Esc that a
    // control made itself (translating the key down) goes to that control like any character.
    if (msg->message == WM_KEYDOWN) {
        const LRESULT code = SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        const WPARAM key = msg->wParam;
        const bool navigation = key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || key == VK_LEFT ||
                                key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
        if (navigation && !(code & DLGC_WANTMESSAGE)) {
            switch (key) {
            case VK_TAB:
                if (code & DLGC_WANTTAB)
                    break;
                SendMessageA(dialog, WM_NEXTDLGCTL, shift ? 1 : 0, 0);
                return TRUE;
            case VK_LEFT:
            case VK_RIGHT:
            case VK_UP:
            case VK_DOWN: {
                if (code & DLGC_WANTARROWS)
                    break;
                HWND next = GetNextDlgGroupItem(dialog, ControlOf(dialog, msg->hwnd), key == VK_LEFT || key == VK_UP);
                if (next && next != msg->hwnd) {
                    FocusControl(dialog, next);
                    if (SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
                        SendMessageA(next, BM_CLICK, 0, 0);
                }
                return TRUE;
            }
            case VK_RETURN: {
                HWND focus = GetFocus();
                if (focus && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(focus)) {
                    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(focus)), BN_CLICKED),
                                 reinterpret_cast<LPARAM>(focus));
                    return TRUE;
                }
                const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
                const int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
                HWND button = GetDlgItem(dialog, id);
                if (button && !IsWindowEnabled(button))
                    return TRUE;
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                             reinterpret_cast<LPARAM>(button));
                return TRUE;
            }
            case VK_ESCAPE: {
                HWND cancel = GetDlgItem(dialog, IDCANCEL);
                if (cancel && !IsWindowEnabled(cancel))
                    return TRUE;
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
                return TRUE;
            }
            default:
                break;
            }
        }
    }
    // A character with Alt, or alone where the focus takes no characters, is a mnemonic when a control has
    // it; else it goes on to the control.
    if (msg->message == WM_SYSCHAR || msg->message == WM_CHAR) {
        const LRESULT code = SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        const bool wantsIt = msg->message == WM_CHAR && (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE));
        const auto c = static_cast<unsigned char>(msg->wParam);
        if (!wantsIt && c > ' ') {
            if (HWND control = MnemonicControl(dialog, ControlOf(dialog, msg->hwnd), c)) {
                RunMnemonic(dialog, control);
                return TRUE;
            }
        }
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

BOOL MapDialogRect(HWND, RECT* rect)
{
    if (!rect)
        return FALSE;
    *rect = RECT{ToPixelsX(rect->left), ToPixelsY(rect->top), ToPixelsX(rect->right), ToPixelsY(rect->bottom)};
    return TRUE;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        if (buffer && size > 0)
            buffer[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(item, buffer, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    char text[16];
    std::snprintf(text, sizeof text, isSigned ? "%d" : "%u", isSigned ? static_cast<int>(value) : value);
    return SetDlgItemTextA(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    char text[32];
    GetDlgItemTextA(dialog, id, text, sizeof text);
    char* end = nullptr;
    const char* start = text;
    while (*start == ' ')
        ++start;
    const long long value = std::strtoll(start, &end, 10);
    const bool ok = end != start && *end == '\0' && (isSigned ? value >= INT32_MIN && value <= INT32_MAX
                                                                : value >= 0 && value <= UINT32_MAX);
    if (translated)
        *translated = ok ? TRUE : FALSE;
    return ok ? static_cast<UINT>(value) : 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    return SendDlgItemMessageA(dialog, id, BM_SETCHECK, check, 0) == 0 && GetDlgItem(dialog, id) ? TRUE : FALSE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    for (int id = first; id <= last; ++id)
        SendDlgItemMessageA(dialog, id, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}
