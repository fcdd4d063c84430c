// "ComboBox": CBS_DROPDOWNLIST (the selection shows in the field) and CBS_DROPDOWN (an "Edit" child with
// id kComboEditId holds the text). The height given at creation is the field and its list together: the
// combo keeps kFieldHeight for itself and opens the rest as a "ComboLBox" pop-up below the field.
// Selections made by the user send CBN_SELCHANGE (and, from the open list, CBN_SELENDOK and CBN_CLOSEUP
// after it); CB_SETCURSEL notifies nobody. The edit's EN_CHANGE/EN_UPDATE become CBN_EDITCHANGE/
// CBN_EDITUPDATE, its focus notices CBN_SETFOCUS/CBN_KILLFOCUS.
#include <algorithm>
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/control_state.h"

namespace {

using namespace platform::controls;

// Keeps a list of entries with one selection and shows it in a field and, on demand, in a pop-up
// window. ComboProc owns the ComboState; ListProc has none of its own and reaches the combo's
// through the handle stored in its window. While the list is open, pointer and arrow keys move
// only hot, and CloseList turns hot into the selection if the choice is accepted. Selection
// changes pass through Select, which also refreshes the text, except where entries are inserted,
// deleted or cleared: those adjust the index themselves, so that it stays -1 or a valid position.
constexpr int kFieldHeight = 20;
constexpr int kButtonWidth = 16;
constexpr const char* kListClass = "ComboLBox";

// The data value belongs to the program: it starts at 0, and the combo only stores it and hands it
// back.
struct Entry {
    std::string text;
    ULONG_PTR data = 0;
};

// One per combo, shared with its open list. The edit handle doubles as the test for the kind of
// combo: where it is null, the combo itself takes focus and keys and draws the selected text.
struct ComboState {
    std::vector<Entry> entries;
    // -1 when nothing is selected; otherwise an index into entries.
    int selection = -1;
    // The most the open list may take; OpenList makes it shorter when there are few entries.
    int listHeight = 100;
    // A minimum for the list's width; 0 leaves it as wide as the field.
    int droppedWidth = 0;
    HWND edit = nullptr;
    HWND list = nullptr;  // the pop-up while open
    int hot = -1;         // the entry under the pointer or the keys while open
    // Also true while the edit child has the focus.
    bool focused = false;
    HFONT font = nullptr;
};

// The kind is a two-bit number: CBS_DROPDOWNLIST is 3 and contains the bits of CBS_DROPDOWN, 2, so
// it must be compared whole, not tested with &.
DWORD ComboKind(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & 0x3;
}

int Count(const ComboState& s)
{
    return static_cast<int>(s.entries.size());
}

// Measures the current font, plus two pixels: a text height of 13 gives rows of 15. OpenList sizes
// the window with it and ListProc draws and hit-tests with it, so the two agree.
int ItemHeight(HWND hwnd, const ComboState& s)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return metrics.tmHeight + 2;
}

void ShowSelectionText(HWND hwnd, ComboState& s)
{
    // A copy, so the text stays valid even if the messages below lead to a change of the entries.
    // No selection gives an empty text, which clears the field.
    const std::string text = s.selection >= 0 ? s.entries[static_cast<size_t>(s.selection)].text : std::string();
    if (s.edit) {
        SendMessageA(s.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageA(s.edit, EM_SETSEL, 0, -1);
    }
    // Goes straight to DefWindowProcA: the combo's own WM_SETTEXT would pass the text to the edit
    // or search the entries for it.
    DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    InvalidateRect(hwnd, nullptr, TRUE);
}

void Select(HWND hwnd, ComboState& s, int index, bool notify)
{
    // Any index outside the entries means no selection.
    index = index >= 0 && index < Count(s) ? index : -1;
    // A silent call for the same entry does nothing, but a notifying one goes on even if the index
    // is unchanged.
    if (index == s.selection && !notify)
        return;
    s.selection = index;
    ShowSelectionText(hwnd, s);
    // Sent once the index and the text are both new, so a handler that asks for either gets the
    // new one.
    if (notify)
        Notify(hwnd, CBN_SELCHANGE);
}

void CloseList(HWND hwnd, ComboState& s, bool accept)
{
    // With no list open nothing happens and no notice is sent, so callers need not check first.
    if (!s.list)
        return;
    HWND list = s.list;
    // Cleared before the capture is released and the window destroyed, so that a call arriving
    // meanwhile stops at the test above and the closing notices are sent once.
    s.list = nullptr;
    if (GetCapture() == list)
        ReleaseCapture();
    DestroyWindow(list);
    // With selection 1 and hot 3, accepting sends CBN_SELCHANGE, CBN_SELENDOK and CBN_CLOSEUP in
    // that order. If hot equals the selection, the first is left out. A cancel leaves the
    // selection alone and sends CBN_SELENDCANCEL instead.
    if (accept && s.hot >= 0 && s.hot != s.selection)
        Select(hwnd, s, s.hot, true);
    Notify(hwnd, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    Notify(hwnd, CBN_CLOSEUP);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void OpenList(HWND hwnd, ComboState& s)
{
    if (s.list)
        return;
    // Sent before the entries are counted, so a parent may fill the combo in its handler and the
    // list still gets the right height.
    Notify(hwnd, CBN_DROPDOWN);
    RECT field{};
    GetWindowRect(hwnd, &field);
    // One row for each entry and two pixels for the frame, up to listHeight. With rows of 15 and a
    // limit of 100, 3 entries give 47 and 10 give 100; an empty combo still opens one row.
    const int height = std::min(s.listHeight, std::max(1, Count(s)) * ItemHeight(hwnd, s) + 2);
    const int width = std::max(static_cast<int>(field.right - field.left), s.droppedWidth);
    // Starting on the selection means that accepting without a move changes nothing.
    s.hot = s.selection;
    // The last argument hands the combo's handle to ListProc, which stores it in WM_NCCREATE. The
    // position is in screen coordinates, as a pop-up needs.
    s.list = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kListClass, "", WS_POPUP | WS_BORDER, field.left, field.bottom,
                             width, height, hwnd, nullptr, nullptr, hwnd);
    if (!s.list)
        return;
    // Shown without being activated, so the focus, and with it the keys, stays with the combo or
    // its edit.
    SetWindowPos(s.list, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // The capture brings presses outside the list to ListProc too, which is how they close it.
    SetCapture(s.list);
}

// Returns the position the entry got, or CB_ERR. Null text is stored as an empty string.
int Insert(HWND hwnd, ComboState& s, int at, LPCSTR text, bool sorted)
{
    Entry entry{text ? text : "", 0};
    // A sorted insert ignores the requested position. Case does not count, and <= places a new
    // entry after its equals: "pear" added to "Apple", "Pear" goes to 2.
    if (sorted) {
        at = 0;
        while (at < Count(s) && strcasecmp(s.entries[static_cast<size_t>(at)].text.c_str(), entry.text.c_str()) <= 0)
            ++at;
    } else if (at < 0 || at > Count(s)) {
        // A negative position means the end; one beyond the end is refused.
        if (at > Count(s))
            return CB_ERR;
        at = Count(s);
    }
    s.entries.insert(s.entries.begin() + at, entry);
    // Keeps the same entry selected: with selection 2, an insert at 1 moves it to 3. No notice is
    // sent, as the choice has not changed.
    if (s.selection >= at)
        ++s.selection;
    if (s.list)
        InvalidateRect(s.list, nullptr, TRUE);
    (void)hwnd;
    return at;
}

// Looks from the entry behind after, wraps round and tries after itself last. With 3 entries,
// after = 1 tries 2, 0, 1 and after = -1 tries 0, 1, 2. Case is ignored; unless exact is set, a
// matching beginning is enough. With no entries the loop never runs, so the remainder by Count is
// not reached.
int Find(const ComboState& s, int after, LPCSTR text, bool exact)
{
    if (!text)
        return CB_ERR;
    const size_t length = std::strlen(text);
    for (int step = 1; step <= Count(s); ++step) {
        const int i = (after + step + Count(s)) % Count(s);
        const std::string& entry = s.entries[static_cast<size_t>(i)].text;
        if (exact ? strcasecmp(entry.c_str(), text) == 0 : strncasecmp(entry.c_str(), text, length) == 0)
            return i;
    }
    return CB_ERR;
}

void Paint(HWND hwnd, ComboState& s, HDC dc)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    HBRUSH background = ParentBrush(hwnd, dc, WM_CTLCOLOREDIT, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    FillRect(dc, &client, background);
    RECT edge = client;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    RECT button{client.right - 2 - kButtonWidth, 2, client.right - 2, client.bottom - 2};
    DrawEdge(dc, &button, s.list ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
    const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
    // The arrow: four rows of 7, 5, 3 and 1 pixels, pointing down.
    for (int i = 0; i < 4; ++i)
        for (int j = -3 + i; j <= 3 - i; ++j)
            SetPixelV(dc, cx + j, cy - 1 + i, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // In the other kinds the edit child shows the text, so the combo draws only the edge and the
    // button.
    if (ComboKind(hwnd) != CBS_DROPDOWNLIST)
        return;
    RECT text{3, 3, button.left - 1, client.bottom - 3};
    HGDIOBJ oldFont = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    // The field is highlighted only while the list is closed; once it opens, the highlight marks
    // the hot row there.
    if (s.focused && !s.list) {
        FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (!enabled) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    if (s.selection >= 0) {
        RECT inset{text.left + 2, text.top, text.right, text.bottom};
        DrawTextA(dc, s.entries[static_cast<size_t>(s.selection)].text.c_str(), -1, &inset,
                  DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    if (s.focused && !s.list)
        DrawFocusRect(dc, &text);
    SelectObject(dc, oldFont);
}

LRESULT ComboProc(HWND hwnd, ComboState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // A creation height of 120 leaves 100 for the list; the list never gets less than
        // kFieldHeight.
        s.listHeight = std::max(kFieldHeight, create->cy - kFieldHeight);
        RECT r{};
        GetWindowRect(hwnd, &r);
        POINT origin{r.left, r.top};
        // GetWindowRect answers in screen coordinates, while MoveWindow places a child in its
        // parent's client area.
        if (HWND parent = GetParent(hwnd))
            ScreenToClient(parent, &origin);
        // This comes back as WM_WINDOWPOSCHANGING, which leaves listHeight alone because the
        // height is already kFieldHeight.
        MoveWindow(hwnd, origin.x, origin.y, create->cx, kFieldHeight, FALSE);
        if (ComboKind(hwnd) != CBS_DROPDOWNLIST) {
            // The edit stops just short of the arrow button: in a combo 100 wide it covers 3 to 81
            // and the button begins at 82. WM_SIZE must use the same sums.
            s.edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 3, 3,
                                     std::max(0, create->cx - 6 - kButtonWidth), kFieldHeight - 6, hwnd,
                                     reinterpret_cast<HMENU>(static_cast<intptr_t>(kComboEditId)), nullptr, nullptr);
        }
        return 0;
    }
    case WM_WINDOWPOSCHANGING: {
        // As at creation, a new height is the field and its list together: the field keeps its height.
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        // A height of exactly kFieldHeight is taken as the field alone and keeps the list's
        // height; 150 would set the list to 130 and the field to 20.
        if (!(pos->flags & SWP_NOSIZE) && pos->cy != kFieldHeight) {
            s.listHeight = std::max(kFieldHeight, pos->cy - kFieldHeight);
            pos->cy = kFieldHeight;
        }
        return 0;
    }
    case WM_SIZE:
        if (s.edit)
            MoveWindow(s.edit, 3, 3, std::max(0, static_cast<int>(LOWORD(lParam)) - 6 - kButtonWidth), kFieldHeight - 6,
                       TRUE);
        return 0;
    case WM_PAINT:
        PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, s, dc); });
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE: {
        // While the list is open, Enter and Esc close it rather than reach the dialog's buttons.
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        // The dialog may ask without a message at hand, so msg is tested before it is read.
        const bool listKey = s.list && msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE);
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (listKey ? DLGC_WANTMESSAGE : 0);
    }
    case WM_SETFOCUS:
        // Passes the focus on. CBN_SETFOCUS is not sent here, because the edit's EN_SETFOCUS will
        // lead to it.
        if (s.edit) {
            SetFocus(s.edit);
            SendMessageA(s.edit, EM_SETSEL, 0, -1);
            return 0;
        }
        s.focused = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // With an edit, the combo loses the focus only by handing it over; the edit's EN_KILLFOCUS
        // handles the real loss.
        if (s.edit)
            return 0;
        s.focused = false;
        CloseList(hwnd, s, false);
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, CBN_KILLFOCUS);
        return 0;
    case WM_COMMAND:
        // The edit child's notices become the combo's.
        if (reinterpret_cast<HWND>(lParam) == s.edit && s.edit) {
            switch (HIWORD(wParam)) {
            case EN_CHANGE: {
                // The combo's own text follows its edit's, so that GetWindowText reads it.
                char text[1024] = {};
                GetWindowTextA(s.edit, text, sizeof text);
                // Sent to DefWindowProcA because the combo's own WM_SETTEXT would write the text
                // back into the edit.
                DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
                Notify(hwnd, CBN_EDITCHANGE);
                break;
            }
            case EN_UPDATE: Notify(hwnd, CBN_EDITUPDATE); break;
            case EN_SETFOCUS:
                s.focused = true;
                Notify(hwnd, CBN_SETFOCUS);
                break;
            case EN_KILLFOCUS:
                s.focused = false;
                // If the focus moved to the combo itself, WM_SETFOCUS will return it to the edit,
                // so the list stays open and the parent hears nothing.
                if (GetFocus() != hwnd) {
                    CloseList(hwnd, s, false);
                    Notify(hwnd, CBN_KILLFOCUS);
                }
                break;
            default: break;
            }
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The focus is taken before the list opens, since a loss of focus closes the list.
        if (!s.edit && GetFocus() != hwnd)
            SetFocus(hwnd);
        else if (s.edit && GetFocus() != s.edit)
            SetFocus(s.edit);
        if (s.list)
            CloseList(hwnd, s, false);
        else
            OpenList(hwnd, s);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+Down and Alt+Up (system keys) open and close the list.
        if (wParam == VK_DOWN || wParam == VK_UP) {
            s.list ? CloseList(hwnd, s, true) : OpenList(hwnd, s);
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_KEYDOWN:
        // Closing by these keys accepts the hot entry, unlike a second press on the field, which
        // cancels.
        if (wParam == VK_F4 || ((wParam == VK_DOWN || wParam == VK_UP) && GetKeyState(VK_MENU) < 0)) {
            s.list ? CloseList(hwnd, s, true) : OpenList(hwnd, s);
            return 0;
        }
        // An open list takes the keys: arrows move hot without notices, and other keys than those
        // handled here do nothing.
        if (s.list) {
            if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
                CloseList(hwnd, s, wParam == VK_RETURN);
            } else if (wParam == VK_DOWN || wParam == VK_UP) {
                // From no hot entry, -1, either arrow lands on the first; at the ends hot stays
                // where it is.
                s.hot = std::clamp(s.hot + (wParam == VK_DOWN ? 1 : -1), 0, std::max(0, Count(s) - 1));
                InvalidateRect(s.list, nullptr, TRUE);
            }
            return 0;
        }
        if (Count(s) > 0) {
            int next = s.selection;
            switch (wParam) {
            case VK_DOWN:
            case VK_RIGHT: next = s.selection + 1; break;
            case VK_UP:
            case VK_LEFT: next = std::max(0, s.selection - 1); break;
            case VK_HOME: next = 0; break;
            case VK_END: next = Count(s) - 1; break;
            default: return 0;
            }
            // Down on the last entry comes back to the same index, and the test below then sends
            // no CBN_SELCHANGE.
            next = std::clamp(next, 0, Count(s) - 1);
            if (next != s.selection)
                Select(hwnd, s, next, true);
        }
        return 0;
    case WM_CHAR:
        // Printable ASCII without the space. The search starts behind the selection, so repeating
        // a letter steps through its entries: in "Bach", "Berg", "Cage" with the first selected, b
        // goes to 1 and then back to 0.
        if (!s.edit && wParam > 0x20 && wParam < 0x80) {
            const char prefix[2] = {static_cast<char>(wParam), '\0'};
            const int found = Find(s, s.selection, prefix, false);
            if (found != CB_ERR && found != s.selection)
                Select(hwnd, s, found, true);
        }
        return 0;
    case WM_SETTEXT:
        if (s.edit)
            return SendMessageA(s.edit, WM_SETTEXT, wParam, lParam);
        {
            // Without an edit, setting the text means selecting the first entry that equals it,
            // case aside. It sends no notice, and without a match the selection stays.
            const int found = Find(s, -1, reinterpret_cast<LPCSTR>(lParam), true);
            if (found == CB_ERR)
                return CB_ERR;
            Select(hwnd, s, found, false);
            return TRUE;
        }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        if (s.edit)
            return SendMessageA(s.edit, message, wParam, lParam);
        // ShowSelectionText keeps the window text equal to the selection, so the default answer is
        // the right one.
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_ENABLE:
        if (s.edit)
            EnableWindow(s.edit, static_cast<BOOL>(wParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETFONT:
        // Only the handle is kept; the font stays the sender's to delete.
        s.font = reinterpret_cast<HFONT>(wParam);
        if (s.edit)
            SendMessageA(s.edit, WM_SETFONT, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_DESTROY:
        // The pop-up draws from this state, so it is closed while the state is still there.
        CloseList(hwnd, s, false);
        return 0;

    case CB_ADDSTRING:
        // -1 asks for the end, unless CBS_SORT picks the place. CB_INSERTSTRING below keeps the
        // given position even in a sorted combo.
        return Insert(hwnd, s, -1, reinterpret_cast<LPCSTR>(lParam), (GetWindowLongA(hwnd, GWL_STYLE) & CBS_SORT) != 0);
    case CB_INSERTSTRING:
        return Insert(hwnd, s, static_cast<int>(wParam), reinterpret_cast<LPCSTR>(lParam), false);
    case CB_DELETESTRING: {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= Count(s))
            return CB_ERR;
        s.entries.erase(s.entries.begin() + index);
        // Deleting the selected entry clears the field without a notice. Deleting an earlier one
        // shifts the index: with selection 3, removing 1 leaves the same entry at 2.
        if (s.selection == index) {
            s.selection = -1;
            ShowSelectionText(hwnd, s);
        } else if (s.selection > index) {
            --s.selection;
        }
        if (s.list)
            InvalidateRect(s.list, nullptr, TRUE);
        return Count(s);
    }
    case CB_RESETCONTENT:
        s.entries.clear();
        s.selection = -1;
        ShowSelectionText(hwnd, s);
        // CB_ERR is -1, so this answers 0 for success.
        return CB_ERR + 1;
    case CB_GETCOUNT:
        return Count(s);
    case CB_GETCURSEL:
        return s.selection;
    case CB_SETCURSEL: {
        const int index = static_cast<int>(wParam);
        Select(hwnd, s, index, false);
        // An index out of range, -1 included, has cleared the selection and still answers CB_ERR.
        return index >= 0 && index < Count(s) ? index : CB_ERR;
    }
    case CB_GETLBTEXT: {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= Count(s) || !lParam)
            return CB_ERR;
        const std::string& text = s.entries[static_cast<size_t>(index)].text;
        // Copies the terminating null too, so the caller's buffer needs one byte more than
        // CB_GETLBTEXTLEN reports: "Berlin" reports 6 and takes 7.
        std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(text.size());
    }
    case CB_GETLBTEXTLEN: {
        const int index = static_cast<int>(wParam);
        return index >= 0 && index < Count(s) ? static_cast<LRESULT>(s.entries[static_cast<size_t>(index)].text.size()) : CB_ERR;
    }
    case CB_SETITEMDATA: {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= Count(s))
            return CB_ERR;
        s.entries[static_cast<size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
        return TRUE;
    }
    case CB_GETITEMDATA: {
        const int index = static_cast<int>(wParam);
        return index >= 0 && index < Count(s) ? static_cast<LRESULT>(s.entries[static_cast<size_t>(index)].data) : CB_ERR;
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return Find(s, static_cast<int>(wParam), reinterpret_cast<LPCSTR>(lParam), message == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        const int found = Find(s, static_cast<int>(wParam), reinterpret_cast<LPCSTR>(lParam), false);
        if (found != CB_ERR)
            Select(hwnd, s, found, false);
        return found;
    }
    case CB_SHOWDROPDOWN:
        wParam ? OpenList(hwnd, s) : CloseList(hwnd, s, false);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s.list != nullptr;
    case CB_GETDROPPEDCONTROLRECT:
        if (lParam) {
            RECT r{};
            GetWindowRect(hwnd, &r);
            // Covers the field and the full listHeight, however few entries there are, in screen
            // coordinates.
            r.bottom = r.top + kFieldHeight + s.listHeight;
            *reinterpret_cast<RECT*>(lParam) = r;
        }
        return TRUE;
    case CB_SETDROPPEDWIDTH:
        // Used from the next opening on; a list already open keeps its width.
        s.droppedWidth = static_cast<int>(wParam);
        return s.droppedWidth;
    case CB_LIMITTEXT:
        if (s.edit)
            SendMessageA(s.edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_GETEDITSEL:
        return s.edit ? SendMessageA(s.edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
        // The words are read as signed so that 0xFFFF becomes -1, which EM_SETSEL takes as the end
        // of the text.
        return s.edit ? (SendMessageA(s.edit, EM_SETSEL, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))), TRUE) : CB_ERR;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// The open list: entries one below the other; the pointer lights them; a press inside picks, a press
// outside closes without a change.
LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // Offset 0 lies in the window's extra bytes, so the class must be registered with room for
        // a pointer there.
        SetWindowLongPtrA(list, 0, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return TRUE;
    }
    HWND combo = reinterpret_cast<HWND>(GetWindowLongPtrA(list, 0));
    // Messages that arrive before WM_NCCREATE find no handle, and late ones may find the combo
    // gone; both get the default handling.
    ComboState* s = combo && IsWindow(combo) ? platform::controls::StateOf<ComboState>(combo) : nullptr;
    if (!s)
        return DefWindowProcA(list, message, wParam, lParam);
    const int itemHeight = ItemHeight(combo, *s);
    // Gives an entry's index, -1 for the space below the last entry, or -2 outside the window.
    // With rows of 15, y = 40 is entry 2. The capture brings points outside the client area, hence
    // the signed coordinates.
    auto entryAt = [&](LPARAM point) {
        POINT p{static_cast<SHORT>(LOWORD(point)), static_cast<SHORT>(HIWORD(point))};
        RECT client{};
        GetClientRect(list, &client);
        if (!PtInRect(&client, p))
            return -2;  // outside the list
        const int index = p.y / std::max(1, itemHeight);
        return index < Count(*s) ? index : -1;
    };
    switch (message) {
    case WM_PAINT:
        PaintControl(list, wParam, [&](HDC dc) {
            RECT client{};
            GetClientRect(list, &client);
            FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
            FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
            HGDIOBJ oldFont = SelectObject(dc, s->font ? s->font : GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(dc, TRANSPARENT);
            for (int i = 0; i < Count(*s); ++i) {
                // Rows begin one pixel in, leaving the frame visible.
                RECT row{1, 1 + i * itemHeight, client.right - 1, 1 + (i + 1) * itemHeight};
                const bool hot = i == s->hot;
                if (hot)
                    FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
                RECT text{row.left + 2, row.top, row.right - 2, row.bottom};
                DrawTextA(dc, s->entries[static_cast<size_t>(i)].text.c_str(), -1, &text,
                          DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
            }
            SelectObject(dc, oldFont);
        });
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        return 3;  // MA_NOACTIVATE: the dialog stays active and the combo keeps the focus
    case WM_MOUSEMOVE: {
        const int index = entryAt(lParam);
        // Over empty space or outside the list, the last lit entry stays hot.
        if (index >= 0 && index != s->hot) {
            s->hot = index;
            InvalidateRect(list, nullptr, TRUE);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        const int index = entryAt(lParam);
        // A press cancels only outside; inside, the choice waits for the release. The release of
        // the click that opened the list usually falls on the field, gives -2 and is ignored, so
        // the list stays open.
        if (index == -2 && message == WM_LBUTTONDOWN) {
            CloseList(combo, *s, false);
        } else if (index >= 0 && message == WM_LBUTTONUP) {
            s->hot = index;
            // This destroys the window whose message is being handled, so nothing after it may use
            // list.
            CloseList(combo, *s, true);
        }
        return 0;
    }
    default:
        return DefWindowProcA(list, message, wParam, lParam);
    }
}

const platform::user::BuiltInClass g_comboBoxClass{
    [] { RegisterControlClass("ComboBox", StatefulProc<ComboState, ComboProc>, CS_DBLCLKS); }};
// Registered with ListProc directly, without StatefulProc, because the list works on the combo's
// state.
const platform::user::BuiltInClass g_listRegistration{
    [] { RegisterControlClass(kListClass, ListProc, CS_SAVEBITS); }};

}  // namespace
