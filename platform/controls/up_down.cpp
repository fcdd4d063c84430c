// "msctls_updown32": two arrows (up over down; left and right with UDS_HORZ). The range is 100 (lower)
// to 0 (upper) by default, so the up arrow moves toward the upper bound whichever is larger. A press on
// an arrow asks the parent with UDN_DELTAPOS (a nonzero answer refuses the step), moves the position
// (clamped, or wrapped with UDS_WRAP), writes it into the buddy with UDS_SETBUDDYINT (plain decimal), and
// sends WM_VSCROLL (WM_HSCROLL with UDS_HORZ) SB_THUMBPOSITION with the position; it repeats after 400 ms
// and every 100 ms on the layer's clock while held; the release sends SB_ENDSCROLL. UDS_AUTOBUDDY takes
// the sibling created before it; UDS_ALIGNRIGHT/LEFT sit at the buddy's edge, narrowing it. A step is the
// increment of the last acceleration (UDM_SETACCEL; one of 1 from the start by default) whose seconds have
// passed since the press. With UDS_SETBUDDYINT a step, and UDM_GETPOS, start from the number the buddy
// shows, so that one the user typed there counts.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/controls/common_controls.h"
#include "platform/controls/control_state.h"
#include "platform/kernel/clock.h"

namespace {

using namespace platform::controls;


struct UpDownState {
    int lower = 100;
    int upper = 0;
    int position = 0;
    HWND buddy = nullptr;
    int pressed = 0;  // +1 up arrow, -1 down arrow
    DWORD pressedAt = 0;
    std::vector<UDACCEL> accels{{0, 1}};
};

int Increment(const UpDownState& s)
{
    const DWORD held = s.pressed ? (GetTickCount() - s.pressedAt) / 1000 : 0;
    int increment = 1;
    for (const UDACCEL& a : s.accels)
        if (a.nSec <= held)
            increment = static_cast<int>(a.nInc);
    return increment;
}

DWORD Style(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}

bool Horizontal(HWND hwnd)
{
    return (Style(hwnd) & UDS_HORZ) != 0;
}

// +1 for the up (or right) half, -1 for the other.
int ArrowAt(HWND hwnd, LPARAM lParam)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    if (Horizontal(hwnd))
        return static_cast<SHORT>(LOWORD(lParam)) >= r.right / 2 ? 1 : -1;
    return static_cast<SHORT>(HIWORD(lParam)) < r.bottom / 2 ? 1 : -1;
}

void WriteBuddy(HWND hwnd, const UpDownState& s)
{
    if (s.buddy && (Style(hwnd) & UDS_SETBUDDYINT)) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", s.position);
        SetWindowTextA(s.buddy, text);
    }
}

// With UDS_SETBUDDYINT the buddy's text is the position as the user left it: a whole decimal number
// there, clamped to the range, replaces the one last set. False when there is no such number.
bool ReadBuddy(HWND hwnd, UpDownState& s)
{
    if (!s.buddy || !(Style(hwnd) & UDS_SETBUDDYINT))
        return false;
    char text[32] = {};
    GetWindowTextA(s.buddy, text, sizeof text);
    const char* p = text;
    while (*p == ' ')
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min(value * 10 + (*p - '0'), 1LL << 40);
    while (*p == ' ')
        ++p;
    if (*p != '\0')
        return false;
    const long long low = std::min(s.lower, s.upper), high = std::max(s.lower, s.upper);
    s.position = static_cast<int>(std::clamp(negative ? -value : value, low, high));
    return true;
}

void Step(HWND hwnd, UpDownState& s, int arrow)
{
    ReadBuddy(hwnd, s);
    const int direction = s.upper >= s.lower ? arrow : -arrow;
    NMUPDOWN n{};
    n.iPos = s.position;
    n.iDelta = direction * Increment(s);
    if (NotifyParent(hwnd, UDN_DELTAPOS, &n.hdr))
        return;
    const int low = std::min(s.lower, s.upper), high = std::max(s.lower, s.upper);
    int next = s.position + n.iDelta;
    if (next < low || next > high)
        next = (Style(hwnd) & UDS_WRAP) ? (next < low ? high : low) : std::clamp(next, low, high);
    s.position = next;
    WriteBuddy(hwnd, s);
    if (HWND parent = GetParent(hwnd))
        SendMessageA(parent, Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(s.position)),
                     reinterpret_cast<LPARAM>(hwnd));
    InvalidateRect(hwnd, nullptr, TRUE);
}

void Attach(HWND hwnd, UpDownState& s, HWND buddy)
{
    s.buddy = buddy;
    const DWORD style = Style(hwnd);
    if (!buddy || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
        return;
    HWND parent = GetParent(hwnd);
    RECT b{}, me{};
    GetWindowRect(buddy, &b);
    GetWindowRect(hwnd, &me);
    POINT topLeft{b.left, b.top};
    if (parent)
        ScreenToClient(parent, &topLeft);
    const int width = me.right - me.left, buddyWidth = b.right - b.left, height = b.bottom - b.top;
    if (style & UDS_ALIGNRIGHT) {
        MoveWindow(buddy, topLeft.x, topLeft.y, buddyWidth - width, height, TRUE);
        MoveWindow(hwnd, topLeft.x + buddyWidth - width, topLeft.y, width, height, TRUE);
    } else {
        MoveWindow(buddy, topLeft.x + width, topLeft.y, buddyWidth - width, height, TRUE);
        MoveWindow(hwnd, topLeft.x, topLeft.y, width, height, TRUE);
    }
}

void Paint(HWND hwnd, UpDownState& s, HDC dc)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    const bool horizontal = Horizontal(hwnd);
    RECT first = horizontal ? RECT{r.right / 2, 0, r.right, r.bottom} : RECT{0, 0, r.right, r.bottom / 2};
    RECT second = horizontal ? RECT{0, 0, r.right / 2, r.bottom} : RECT{0, r.bottom / 2, r.right, r.bottom};
    DrawEdge(dc, &first, s.pressed == 1 ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
    DrawEdge(dc, &second, s.pressed == -1 ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
    const COLORREF ink = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    for (int half = 0; half < 2; ++half) {
        const RECT& box = half == 0 ? first : second;
        const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        for (int i = 0; i < 3; ++i)
            for (int j = -i; j <= i; ++j) {
                if (horizontal)
                    SetPixelV(dc, half == 0 ? cx + 1 - (2 - i) : cx - 1 + (2 - i), cy + j, ink);
                else
                    SetPixelV(dc, cx + j, half == 0 ? cy - 1 + i : cy + 1 - i, ink);
            }
    }
}

LRESULT UpDownProc(HWND hwnd, UpDownState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if (Style(hwnd) & UDS_AUTOBUDDY)
            Attach(hwnd, s, GetWindow(hwnd, GW_HWNDPREV));
        return 0;
    case WM_PAINT:
        PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, s, dc); });
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        s.pressed = ArrowAt(hwnd, lParam);
        s.pressedAt = GetTickCount();
        SetCapture(hwnd);
        Step(hwnd, s, s.pressed);
        SetTimer(hwnd, kRepeatTimer, kFirstDelayMs, nullptr);
        return 0;
    case WM_TIMER:
        if (wParam == kRepeatTimer && s.pressed) {
            SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
            POINT p{};
            GetCursorPos(&p);
            ScreenToClient(hwnd, &p);
            RECT r{};
            GetClientRect(hwnd, &r);
            if (PtInRect(&r, p) && ArrowAt(hwnd, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y))) == s.pressed)
                Step(hwnd, s, s.pressed);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (!s.pressed || (message == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) == hwnd))
            return 0;
        s.pressed = 0;
        KillTimer(hwnd, kRepeatTimer);
        if (GetCapture() == hwnd)
            ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        if (HWND parent = GetParent(hwnd))
            SendMessageA(parent, Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(s.position)),
                         reinterpret_cast<LPARAM>(hwnd));
        return 0;
    case WM_KEYDOWN:
        if ((Style(hwnd) & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN))
            Step(hwnd, s, wParam == VK_UP ? 1 : -1);
        return 0;
    case UDM_SETRANGE:
        s.upper = static_cast<SHORT>(LOWORD(lParam));
        s.lower = static_cast<SHORT>(HIWORD(lParam));
        return 0;
    case UDM_GETRANGE:
        return MAKELONG(static_cast<WORD>(s.upper), static_cast<WORD>(s.lower));
    case UDM_SETRANGE32:
        s.lower = static_cast<int>(wParam);
        s.upper = static_cast<int>(lParam);
        return 0;
    case UDM_GETRANGE32:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = s.lower;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = s.upper;
        return 0;
    case UDM_SETPOS: {
        const int previous = s.position;
        s.position = std::clamp(static_cast<int>(static_cast<SHORT>(LOWORD(lParam))), std::min(s.lower, s.upper),
                                std::max(s.lower, s.upper));
        WriteBuddy(hwnd, s);
        return previous;
    }
    case UDM_GETPOS: {
        // The high word is nonzero when no number could be read from a buddy.
        const bool read = ReadBuddy(hwnd, s);
        return MAKELONG(static_cast<WORD>(s.position), read ? 0 : 1);
    }
    case UDM_SETBUDDY: {
        HWND previous = s.buddy;
        Attach(hwnd, s, reinterpret_cast<HWND>(wParam));
        return reinterpret_cast<LRESULT>(previous);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(s.buddy);
    case UDM_SETACCEL: {
        const auto* accels = reinterpret_cast<const UDACCEL*>(lParam);
        if (!accels || wParam == 0)
            return FALSE;
        s.accels.assign(accels, accels + wParam);
        return TRUE;
    }
    case UDM_GETACCEL: {
        auto* accels = reinterpret_cast<UDACCEL*>(lParam);
        for (size_t i = 0; accels && i < std::min<size_t>(wParam, s.accels.size()); ++i)
            accels[i] = s.accels[i];
        return static_cast<LRESULT>(s.accels.size());
    }
    case WM_DESTROY:
        KillTimer(hwnd, kRepeatTimer);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

const platform::user::BuiltInClass g_upDownClass{
    [] { RegisterControlClass(UPDOWN_CLASSA, StatefulProc<UpDownState, UpDownProc>, CS_DBLCLKS); }};

}  // namespace
