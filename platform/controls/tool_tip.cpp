// "tooltips_class32": a pop-up that shows the text of the tool under the pointer. The program relays
// mouse messages (TTM_RELAYEVENT); there is no TTF_SUBCLASS. A tool is the rectangle `rect` of window
// `hwnd`, or with TTF_IDISHWND the whole window `uId`. Over a tool for the initial delay (500 ms on the
// layer's clock; 100 ms when another tip just showed), the tip asks for a callback text with
// TTN_NEEDTEXT (WM_NOTIFY to the tool's `hwnd`, idFrom = uId; the answer is lpszText, szText or a string
// id in lpszText with hinst), shows below the pointer without activation (TTN_SHOW), and hides after
// 5000 ms, on a button press, when the pointer leaves the tool, or on TTM_POP (TTN_POP). A press keeps
// the tip away until the pointer leaves that tool.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/common_controls.h"
#include "platform/controls/control_state.h"
#include "platform/loader/loader.h"
#include "platform/resources/resources.h"

namespace {

using namespace platform::controls;

// Decides from relayed mouse messages which tool the pointer is over, and shows, fills and hides
// one tip window for it. Relay uses ToolAt to find the tool and starts kShowTimer; when that
// fires, Show fetches the text through TextOf, sizes and places the window and starts kPopTimer,
// whose firing leads to Hide. TipState ties these steps together: current is an index into tools,
// so a change to the list has to keep the two in step.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr UINT kInitialMs = 500;
constexpr UINT kReshowMs = 100;
constexpr UINT kAutoPopMs = 5000;
constexpr int kMargin = 3;

struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    // With TTF_IDISHWND this holds a window handle; together with hwnd it identifies the tool.
    UINT_PTR id = 0;
    RECT rect{};
    HINSTANCE instance = nullptr;
    bool callback = false;
    // Empty for callback tools, whose text is fetched when it is needed.
    std::string text;
    LPARAM param = 0;
};

struct TipState {
    std::vector<Tool> tools;
    bool active = true;
    int current = -1;        // the tool under the pointer
    bool shown = false;
    bool suppressed = false;  // a press hid the tip; wait for the pointer to leave the tool
    // Set by Show; makes the next tool use the reshow delay. It is cleared when the pointer moves
    // off a tool to none while no tip is up.
    bool recentlyShown = false;
    UINT initial = kInitialMs;
    UINT reshow = kReshowMs;
    UINT autoPop = kAutoPopMs;
    // Zero or less means a single line; a positive value wraps the text at that many pixels.
    int maxWidth = -1;
    // The text as measured by Show, kept so that WM_PAINT does not have to ask the program again.
    std::string showing;
    HFONT font = nullptr;
};

bool Same(const Tool& tool, HWND hwnd, UINT_PTR id)
{
    return tool.hwnd == hwnd && tool.id == id;
}

int Find(const TipState& s, const TOOLINFOA* info)
{
    if (!info)
        return -1;
    for (size_t i = 0; i < s.tools.size(); ++i)
        if (Same(s.tools[i], info->hwnd, info->uId))
            return static_cast<int>(i);
    return -1;
}

void SetToolText(Tool& tool, const TOOLINFOA& info)
{
    // The order of the tests matters: a null pointer also satisfies IS_INTRESOURCE, since its high
    // bits are zero, so it must be caught before the string-id branch. The callback mark is a
    // special pointer value and must not be read as a string.
    tool.callback = info.lpszText == LPSTR_TEXTCALLBACKA;
    tool.instance = info.hinst;
    if (tool.callback || !info.lpszText)
        tool.text.clear();
    else if (IS_INTRESOURCE(info.lpszText)) {
        char buffer[512] = {};
        LoadStringA(info.hinst, static_cast<UINT>(reinterpret_cast<uintptr_t>(info.lpszText)), buffer, sizeof buffer);
        tool.text = buffer;
    } else
        tool.text = info.lpszText;
}

// Which tool a relayed message's point lies in.
int ToolAt(const TipState& s, HWND hwnd, POINT client)
{
    // The first match in list order wins where rectangles overlap. PtInRect leaves out the right
    // and bottom edges, so tools side by side do not share a pixel column.
    for (size_t i = 0; i < s.tools.size(); ++i) {
        const Tool& tool = s.tools[i];
        if (tool.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(tool.id) == hwnd)
                return static_cast<int>(i);
        } else if (tool.hwnd == hwnd && PtInRect(&tool.rect, client)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string TextOf(HWND tip, Tool& tool)
{
    if (!tool.callback)
        return tool.text;
    NMTTDISPINFOA info{};
    info.hdr.hwndFrom = tip;
    info.hdr.idFrom = tool.id;
    info.hdr.code = TTN_NEEDTEXTA;
    info.uFlags = tool.flags;
    info.lParam = tool.param;
    // Points at the structure's own buffer, so an answer written only into szText is picked up,
    // and a program that does not answer yields an empty text.
    info.lpszText = info.szText;
    if (tool.hwnd)
        SendMessageA(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
    if (info.lpszText && IS_INTRESOURCE(info.lpszText)) {
        char buffer[512] = {};
        LoadStringA(info.hinst, static_cast<UINT>(reinterpret_cast<uintptr_t>(info.lpszText)), buffer, sizeof buffer);
        return buffer;
    }
    return info.lpszText ? info.lpszText : "";
}

void Hide(HWND tip, TipState& s)
{
    // Both timers stop even when no tip is up, which cancels a showing still in its delay.
    KillTimer(tip, kShowTimer);
    KillTimer(tip, kPopTimer);
    if (!s.shown)
        return;
    // Cleared before the notification, so that a TTM_POP sent from its handler finds nothing to
    // hide and causes no second TTN_POP.
    s.shown = false;
    ShowWindow(tip, SW_HIDE);
    NMHDR header{};
    header.hwndFrom = tip;
    header.code = TTN_POP;
    if (s.current >= 0 && s.tools[static_cast<size_t>(s.current)].hwnd)
        SendMessageA(s.tools[static_cast<size_t>(s.current)].hwnd, WM_NOTIFY, s.tools[static_cast<size_t>(s.current)].id,
                     reinterpret_cast<LPARAM>(&header));
}

void Show(HWND tip, TipState& s)
{
    if (s.current < 0 || !s.active)
        return;
    Tool& tool = s.tools[static_cast<size_t>(s.current)];
    s.showing = TextOf(tip, tool);
    // An empty text shows nothing, sends no TTN_SHOW and starts no pop timer.
    if (s.showing.empty())
        return;
    HDC dc = GetDC(tip);
    HGDIOBJ old = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
    RECT measure{0, 0, s.maxWidth > 0 ? s.maxWidth : 10000, 0};
    DrawTextA(dc, s.showing.c_str(), -1, &measure, DT_CALCRECT | DT_NOPREFIX | (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(tip, dc);
    POINT cursor{};
    GetCursorPos(&cursor);
    // The frame and margins added here are what WM_PAINT takes off again: a text of 100 by 13
    // gives a window of 108 by 19, and painting insets 4 at each side and 3 above and below.
    const int width = measure.right + 2 * kMargin + 2, height = measure.bottom + 2 * kMargin;
    SetWindowPos(tip, HWND_TOPMOST, cursor.x, cursor.y + 20, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    s.shown = true;
    s.recentlyShown = true;
    InvalidateRect(tip, nullptr, TRUE);
    NMHDR header{};
    header.hwndFrom = tip;
    header.idFrom = tool.id;
    header.code = TTN_SHOW;
    if (tool.hwnd)
        SendMessageA(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&header));
    SetTimer(tip, kPopTimer, s.autoPop, nullptr);
}

void Relay(HWND tip, TipState& s, const MSG& msg)
{
    if (!s.active)
        return;
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN) {
        Hide(tip, s);
        s.suppressed = s.current >= 0;
        return;
    }
    if (msg.message != WM_MOUSEMOVE)
        return;
    // The halves are signed: 0xFFFF is -1, a point left of or above the client area, as can happen
    // under mouse capture.
    POINT p{static_cast<SHORT>(LOWORD(msg.lParam)), static_cast<SHORT>(HIWORD(msg.lParam))};
    const int tool = ToolAt(s, msg.hwnd, p);
    // Moves within the same tool end here, so they neither restart the delay nor bring back a tip
    // that a press or the timeout hid.
    if (tool == s.current)
        return;
    // Read before Hide clears it; Hide in turn must run before current changes, as it sends
    // TTN_POP to the old tool's window.
    const bool wasShown = s.shown;
    Hide(tip, s);
    s.current = tool;
    s.suppressed = false;
    if (tool >= 0)
        SetTimer(tip, kShowTimer, wasShown || s.recentlyShown ? s.reshow : s.initial, nullptr);
    else
        s.recentlyShown = wasShown;
}

LRESULT TipProc(HWND tip, TipState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PaintControl(tip, wParam, [&](HDC dc) {
            RECT r{};
            GetClientRect(tip, &r);
            FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
            FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            HGDIOBJ old = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
            RECT text{r.left + kMargin + 1, r.top + kMargin, r.right - kMargin - 1, r.bottom - kMargin};
            DrawTextA(dc, s.showing.c_str(), -1, &text, DT_NOPREFIX | (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
            SelectObject(dc, old);
        });
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return 3;  // MA_NOACTIVATE
    case WM_TIMER:
        if (wParam == kShowTimer) {
            // Timers repeat until killed, so this one is stopped at its first tick.
            KillTimer(tip, kShowTimer);
            if (!s.suppressed)
                Show(tip, s);
        } else if (wParam == kPopTimer) {
            Hide(tip, s);
            s.suppressed = true;
        }
        return 0;
    case TTM_ADDTOOLA: {
        const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
        if (!info)
            return FALSE;
        Tool tool;
        tool.flags = info->uFlags;
        tool.hwnd = info->hwnd;
        tool.id = info->uId;
        tool.rect = info->rect;
        tool.param = info->lParam;
        SetToolText(tool, *info);
        // Adding a tool with a known hwnd and id replaces it in place, so indexes, current among
        // them, stay valid.
        const int existing = Find(s, info);
        if (existing >= 0)
            s.tools[static_cast<size_t>(existing)] = tool;
        else
            s.tools.push_back(tool);
        return TRUE;
    }
    case TTM_DELTOOLA: {
        const int index = Find(s, reinterpret_cast<const TOOLINFOA*>(lParam));
        if (index >= 0) {
            if (index == s.current) {
                // Hide needs the entry for its TTN_POP, so it runs before the erase.
                Hide(tip, s);
                s.current = -1;
            } else if (index < s.current) {
                // Erasing shifts later entries down by one: with current 3 and index 1 removed,
                // the same tool is now at 2.
                --s.current;
            }
            s.tools.erase(s.tools.begin() + index);
        }
        return 0;
    }
    case TTM_NEWTOOLRECTA: {
        const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
        const int index = Find(s, info);
        if (index >= 0)
            s.tools[static_cast<size_t>(index)].rect = info->rect;
        return 0;
    }
    case TTM_UPDATETIPTEXTA: {
        const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
        const int index = Find(s, info);
        if (index >= 0) {
            SetToolText(s.tools[static_cast<size_t>(index)], *info);
            // A visible tip takes the new text at once but keeps its size until it is next shown.
            if (index == s.current && s.shown) {
                s.showing = TextOf(tip, s.tools[static_cast<size_t>(index)]);
                InvalidateRect(tip, nullptr, TRUE);
            }
        }
        return 0;
    }
    case TTM_GETTOOLINFOA: {
        auto* info = reinterpret_cast<TOOLINFOA*>(lParam);
        const int index = Find(s, info);
        // Find gives -1 for a null info as well, so the writes below have a structure to go to.
        if (index < 0)
            return FALSE;
        const Tool& tool = s.tools[static_cast<size_t>(index)];
        info->uFlags = tool.flags;
        info->rect = tool.rect;
        info->lParam = tool.param;
        return TRUE;
    }
    case TTM_GETTEXTA: {
        auto* info = reinterpret_cast<TOOLINFOA*>(lParam);
        const int index = Find(s, info);
        if (index < 0 || !info->lpszText)
            return 0;
        const std::string& text = s.tools[static_cast<size_t>(index)].text;
        std::memcpy(info->lpszText, text.c_str(), text.size() + 1);
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(s.tools.size());
    case TTM_ACTIVATE:
        s.active = wParam != 0;
        if (!s.active) {
            Hide(tip, s);
            // Forgetting the tool lets the first move after reactivation count as entering it
            // anew.
            s.current = -1;
        }
        return 0;
    case TTM_RELAYEVENT:
        if (lParam)
            Relay(tip, s, *reinterpret_cast<const MSG*>(lParam));
        return 0;
    case TTM_POP:
        Hide(tip, s);
        return 0;
    case TTM_SETMAXTIPWIDTH: {
        const int previous = s.maxWidth;
        s.maxWidth = static_cast<int>(lParam);
        return previous;
    }
    case TTM_SETDELAYTIME: {
        // A negative delay becomes 0, and 0 restores the default in the cases below.
        const UINT value = static_cast<SHORT>(LOWORD(lParam)) < 0 ? 0u : LOWORD(lParam);
        switch (wParam) {
        case TTDT_INITIAL: s.initial = value ? value : kInitialMs; break;
        case TTDT_RESHOW: s.reshow = value ? value : kReshowMs; break;
        case TTDT_AUTOPOP: s.autoPop = value ? value : kAutoPopMs; break;
        default:
            // One value sets all three delays in the ratio of the defaults: 1000 gives 1000, 200
            // and 10000; 0 gives 500, 100 and 5000.
            s.initial = value ? value : kInitialMs;
            s.reshow = s.initial / 5;
            s.autoPop = s.initial * 10;
            break;
        }
        return 0;
    }
    case WM_DESTROY:
        KillTimer(tip, kShowTimer);
        KillTimer(tip, kPopTimer);
        return 0;
    default: {
        LRESULT result = 0;
        if (message == WM_SETFONT || message == WM_GETFONT) {
            HandleFontAndText(tip, s.font, message, wParam, lParam, result);
            return result;
        }
        return DefWindowProcA(tip, message, wParam, lParam);
    }
    }
}

const platform::user::BuiltInClass g_toolTipClass{
    [] { RegisterControlClass(TOOLTIPS_CLASSA, StatefulProc<TipState, TipProc>, CS_SAVEBITS); }};

}  // namespace
