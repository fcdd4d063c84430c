// "Edit": a single-line edit of code page 932 text. The caret and the selection always stand on
// character boundaries; a double-byte character typed as two WM_CHARs (lead, then trail) or given whole
// by WM_IME_CHAR is inserted as one, and only when both its bytes fit under the byte limit
// (EM_LIMITTEXT); otherwise the parent hears EN_MAXTEXT and nothing changes. Each change made by the
// user or by a message sends EN_UPDATE then EN_CHANGE.
#include <algorithm>
#include <string>

#include "platform/controls/control_state.h"
#include "platform/text/codepage.h"

namespace {

using namespace platform::controls;

constexpr size_t kDefaultLimit = 32767;

struct EditState {
    std::string text;
    size_t caret = 0;   // byte index of the caret
    size_t anchor = 0;  // the other end of the selection
    size_t limit = kDefaultLimit;
    int scroll = 0;     // pixels of text hidden to the left
    int lead = -1;      // a lead byte waiting for its trail byte
    bool focused = false;
    bool selecting = false;
    bool modified = false;
    bool transparent = false;  // the parent answered its colour message with the null brush
    HFONT font = nullptr;
};

// An edit drawn without a background of its own (a read-only one on a skinned dialog) is repainted over its
// parent's picture of its place, so that an old selection or text does not stay under the new one.
void Redraw(HWND hwnd, const EditState& s)
{
    RedrawOverParent(hwnd, s.transparent);
}

bool IsLead(unsigned char c)
{
    return platform::text::IsCp932LeadByte(c);
}

// The start of the character before position `at`.
size_t PreviousBoundary(const std::string& text, size_t at)
{
    size_t last = 0;
    for (size_t i = 0; i < at;) {
        last = i;
        i += (IsLead(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
    }
    return last;
}

size_t NextBoundary(const std::string& text, size_t at)
{
    if (at >= text.size())
        return text.size();
    return std::min(text.size(), at + ((IsLead(static_cast<unsigned char>(text[at])) && at + 1 < text.size()) ? 2 : 1));
}

// The nearest boundary at or before `at`.
size_t Boundary(const std::string& text, size_t at)
{
    at = std::min(at, text.size());
    size_t i = 0;
    while (i < at) {
        const size_t next = NextBoundary(text, i);
        if (next > at)
            break;
        i = next;
    }
    return i;
}

DWORD Style(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}

// The text area: the client less the border the styles ask for.
RECT TextArea(HWND hwnd)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    const int inset = (GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? 2 : (Style(hwnd) & WS_BORDER) ? 1 : 0;
    InflateRect(&r, -inset - 1, -inset);
    return r;
}

class TextMeasure {
public:
    TextMeasure(HWND hwnd, HFONT font) : hwnd_(hwnd), dc_(GetDC(hwnd))
    {
        old_ = SelectObject(dc_, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    }
    ~TextMeasure()
    {
        SelectObject(dc_, old_);
        ReleaseDC(hwnd_, dc_);
    }
    int Width(const std::string& text, size_t bytes) const
    {
        SIZE size{};
        GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(std::min(bytes, text.size())), &size);
        return size.cx;
    }
    int Height() const
    {
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc_, &metrics);
        return metrics.tmHeight;
    }

private:
    HWND hwnd_;
    HDC dc_;
    HGDIOBJ old_;
};

// Where the text starts (before scrolling) for the alignment styles, when it fits.
int AlignedStart(HWND hwnd, const EditState& s, const TextMeasure& m)
{
    const RECT area = TextArea(hwnd);
    const int room = area.right - area.left - m.Width(s.text, s.text.size());
    if (room <= 0)
        return area.left;
    const DWORD align = Style(hwnd) & (ES_CENTER | ES_RIGHT);
    return area.left + (align == ES_CENTER ? room / 2 : align == ES_RIGHT ? room : 0);
}

void PlaceCaret(HWND hwnd, EditState& s)
{
    TextMeasure m(hwnd, s.font);
    const RECT area = TextArea(hwnd);
    const int x = m.Width(s.text, s.caret);
    // Keep the caret in view: scroll by whole quarters of the width, as far as needed.
    const int width = std::max(1, static_cast<int>(area.right - area.left));
    if (x - s.scroll > width - 1)
        s.scroll = x - width + 1 + width / 4;
    if (x < s.scroll)
        s.scroll = std::max(0, x - width / 4);
    const int total = m.Width(s.text, s.text.size());
    if (total < width)
        s.scroll = 0;
    if (s.focused)
        SetCaretPos(AlignedStart(hwnd, s, m) + x - s.scroll, area.top + (area.bottom - area.top - m.Height()) / 2);
}

void Changed(HWND hwnd, EditState& s)
{
    s.modified = true;
    DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.text.c_str()));
    PlaceCaret(hwnd, s);
    Redraw(hwnd, s);
    Notify(hwnd, EN_UPDATE);
    Notify(hwnd, EN_CHANGE);
}

bool HasSelection(const EditState& s)
{
    return s.caret != s.anchor;
}

// Replaces the selection with `insert` cut to what the limit allows (never inside a character).
// Answers false when something had to be refused.
bool ReplaceSelection(HWND hwnd, EditState& s, std::string insert, bool notify)
{
    const size_t from = std::min(s.caret, s.anchor), to = std::max(s.caret, s.anchor);
    const size_t kept = s.text.size() - (to - from);
    const size_t room = s.limit > kept ? s.limit - kept : 0;
    bool whole = true;
    if (insert.size() > room) {
        insert.resize(Boundary(insert, room));
        whole = false;
    }
    if (insert.empty() && from == to) {
        if (!whole)
            Notify(hwnd, EN_MAXTEXT);
        return whole;
    }
    s.text.replace(from, to - from, insert);
    s.caret = s.anchor = from + insert.size();
    if (notify)
        Changed(hwnd, s);
    if (!whole)
        Notify(hwnd, EN_MAXTEXT);
    return whole;
}

size_t ByteAtX(HWND hwnd, const EditState& s, int x)
{
    TextMeasure m(hwnd, s.font);
    const int target = x - AlignedStart(hwnd, s, m) + s.scroll;
    size_t best = 0;
    for (size_t i = 0; i <= s.text.size(); i = NextBoundary(s.text, i)) {
        const int w = m.Width(s.text, i);
        best = i;
        if (w >= target) {
            // Nearer to this boundary or to the one before it?
            const size_t before = i ? PreviousBoundary(s.text, i) : 0;
            if (i && target - m.Width(s.text, before) < w - target)
                best = before;
            break;
        }
        if (i == s.text.size())
            break;
    }
    return best;
}

void Paint(HWND hwnd, EditState& s, HDC dc)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    const bool readOnly = (Style(hwnd) & ES_READONLY) != 0;
    HBRUSH background = ParentBrush(hwnd, dc, enabled && !readOnly ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                                    enabled && !readOnly ? COLOR_WINDOW : COLOR_BTNFACE);
    s.transparent = background == static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    FillRect(dc, &client, background);
    if (GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) {
        RECT edge = client;
        DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    } else if (Style(hwnd) & WS_BORDER) {
        FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
    }
    const RECT area = TextArea(hwnd);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    HGDIOBJ oldFont = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    TextMeasure m(hwnd, s.font);
    const int x = AlignedStart(hwnd, s, m) - s.scroll;
    const int y = area.top + (area.bottom - area.top - m.Height()) / 2;
    TextOutA(dc, x, y, s.text.data(), static_cast<int>(s.text.size()));
    if (HasSelection(s) && (s.focused || (Style(hwnd) & ES_NOHIDESEL))) {
        const size_t from = std::min(s.caret, s.anchor), to = std::max(s.caret, s.anchor);
        RECT band{x + m.Width(s.text, from), y, x + m.Width(s.text, to), y + m.Height()};
        FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        TextOutA(dc, band.left, y, s.text.data() + from, static_cast<int>(to - from));
    }
    SelectObject(dc, oldFont);
}

void MoveCaret(HWND hwnd, EditState& s, size_t to, bool extend)
{
    s.caret = to;
    if (!extend)
        s.anchor = to;
    PlaceCaret(hwnd, s);
    Redraw(hwnd, s);
}

void TypeCharacter(HWND hwnd, EditState& s, const std::string& character)
{
    if (Style(hwnd) & ES_READONLY) {
        MessageBeep(0);
        return;
    }
    if (Style(hwnd) & ES_NUMBER) {
        if (character.size() != 1 || character[0] < '0' || character[0] > '9') {
            MessageBeep(0);
            return;
        }
    }
    if (!ReplaceSelection(hwnd, s, character, true))
        MessageBeep(0);
}

LRESULT EditProc(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (create && create->lpszName)
            s.text = create->lpszName;
        return 0;
    }
    case WM_PAINT:
        PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, s, dc); });
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        // A combo box's edit wants what its combo wants (Enter and Esc while the list is open).
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
               (IsComboEdit(hwnd) ? SendMessageA(GetParent(hwnd), WM_GETDLGCODE, wParam, lParam) : 0);
    case WM_SETFOCUS: {
        s.focused = true;
        TextMeasure m(hwnd, s.font);
        CreateCaret(hwnd, nullptr, 1, m.Height());
        PlaceCaret(hwnd, s);
        ShowCaret(hwnd);
        Redraw(hwnd, s);
        Notify(hwnd, EN_SETFOCUS);
        return 0;
    }
    case WM_KILLFOCUS:
        s.focused = false;
        s.lead = -1;
        DestroyCaret();
        Redraw(hwnd, s);
        Notify(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        MoveCaret(hwnd, s, ByteAtX(hwnd, s, static_cast<SHORT>(LOWORD(lParam))), (wParam & MK_SHIFT) != 0);
        if (message == WM_LBUTTONDBLCLK)
            MoveCaret(hwnd, s, s.text.size(), false), s.anchor = 0, Redraw(hwnd, s);
        SetCapture(hwnd);
        s.selecting = true;
        return 0;
    case WM_MOUSEMOVE:
        if (s.selecting && GetCapture() == hwnd)
            MoveCaret(hwnd, s, ByteAtX(hwnd, s, static_cast<SHORT>(LOWORD(lParam))), true);
        return 0;
    case WM_LBUTTONUP:
        if (s.selecting && GetCapture() == hwnd)
            ReleaseCapture();
        s.selecting = false;
        return 0;
    case WM_KEYDOWN: {
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        // The keys of a combo box's list go to the combo.
        if (IsComboEdit(hwnd) && (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_F4 || wParam == VK_UP ||
                                  wParam == VK_DOWN))
            return SendMessageA(GetParent(hwnd), message, wParam, lParam);
        switch (wParam) {
        case VK_LEFT:
            MoveCaret(hwnd, s, HasSelection(s) && !shift ? std::min(s.caret, s.anchor) : PreviousBoundary(s.text, s.caret), shift);
            break;
        case VK_RIGHT:
            MoveCaret(hwnd, s, HasSelection(s) && !shift ? std::max(s.caret, s.anchor) : NextBoundary(s.text, s.caret), shift);
            break;
        case VK_HOME: MoveCaret(hwnd, s, 0, shift); break;
        case VK_END: MoveCaret(hwnd, s, s.text.size(), shift); break;
        case VK_DELETE:
            if (Style(hwnd) & ES_READONLY)
                break;
            if (!HasSelection(s))
                s.anchor = NextBoundary(s.text, s.caret);
            if (HasSelection(s))
                ReplaceSelection(hwnd, s, std::string(), true);
            break;
        default: break;
        }
        return 0;
    }
    case WM_CHAR: {
        const unsigned char c = static_cast<unsigned char>(wParam);
        if (s.lead >= 0) {
            const std::string character{static_cast<char>(s.lead), static_cast<char>(c)};
            s.lead = -1;
            TypeCharacter(hwnd, s, character);
            return 0;
        }
        if (IsLead(c)) {
            s.lead = c;
            return 0;
        }
        if (c == VK_BACK) {
            if (Style(hwnd) & ES_READONLY)
                return 0;
            if (!HasSelection(s))
                s.anchor = PreviousBoundary(s.text, s.caret);
            if (HasSelection(s))
                ReplaceSelection(hwnd, s, std::string(), true);
            return 0;
        }
        if (c < 0x20 || c == 0x7F)
            return 0;  // Enter, Esc, Tab and other controls are not text in a single line
        TypeCharacter(hwnd, s, std::string(1, static_cast<char>(c)));
        return 0;
    }
    case WM_IME_CHAR:
        // A double-byte character from the input method is taken whole; a single byte goes through
        // the default, which sends it as WM_CHAR.
        if (wParam > 0xFF) {
            TypeCharacter(hwnd, s, std::string{static_cast<char>((wParam >> 8) & 0xFF), static_cast<char>(wParam & 0xFF)});
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SETTEXT: {
        s.text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        s.caret = s.anchor = 0;
        s.scroll = 0;
        s.modified = false;
        DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.text.c_str()));
        PlaceCaret(hwnd, s);
        Redraw(hwnd, s);
        Notify(hwnd, EN_UPDATE);
        Notify(hwnd, EN_CHANGE);
        return TRUE;
    }
    case EM_GETSEL: {
        const DWORD from = static_cast<DWORD>(std::min(s.caret, s.anchor)), to = static_cast<DWORD>(std::max(s.caret, s.anchor));
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = from;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = to;
        return MAKELONG(static_cast<WORD>(from), static_cast<WORD>(to));
    }
    case EM_SETSEL: {
        const long long from = static_cast<int>(wParam), to = static_cast<int>(lParam);
        if (from < 0) {
            s.anchor = s.caret;  // -1 drops the selection
        } else {
            const size_t end = to < 0 ? s.text.size() : Boundary(s.text, static_cast<size_t>(to));
            s.anchor = Boundary(s.text, static_cast<size_t>(from));
            s.caret = end;
        }
        PlaceCaret(hwnd, s);
        Redraw(hwnd, s);
        return 0;
    }
    case EM_REPLACESEL:
        ReplaceSelection(hwnd, s, lParam ? reinterpret_cast<LPCSTR>(lParam) : "", true);
        return 0;
    case EM_LIMITTEXT:
        s.limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(s.limit);
    case EM_SETREADONLY: {
        const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(wParam ? (style | ES_READONLY) : (style & ~static_cast<LONG>(ES_READONLY))));
        Redraw(hwnd, s);
        return TRUE;
    }
    case EM_GETMODIFY:
        return s.modified;
    case EM_SETMODIFY:
        s.modified = wParam != 0;
        return 0;
    case EM_SCROLLCARET:
        PlaceCaret(hwnd, s);
        Redraw(hwnd, s);
        return TRUE;
    default: {
        LRESULT result = 0;
        if (message == WM_SETFONT || message == WM_GETFONT) {
            HandleFontAndText(hwnd, s.font, message, wParam, lParam, result, s.transparent);
            return result;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    }
}

const platform::user::BuiltInClass g_editClass{
    [] { RegisterControlClass("Edit", StatefulProc<EditState, EditProc>, CS_DBLCLKS, IDC_IBEAM); }};

}  // namespace
