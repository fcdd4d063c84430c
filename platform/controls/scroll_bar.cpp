// "ScrollBar": a bar control (SBS_VERT or SBS_HORZ) that sends WM_VSCROLL/WM_HSCROLL to its parent with
// its own handle in lParam. A press on an arrow or the track sends one step at once, then repeats after
// kFirstDelayMs and every kRepeatMs on the layer's clock while the button stays down over that part
// (a page step stops once the thumb reaches the pointer); the release sends SB_ENDSCROLL. Dragging the
// thumb sends SB_THUMBTRACK for each new position and SB_THUMBPOSITION at the release. The bar never
// moves its own position: the parent sets it back.
#include <algorithm>

#include "platform/controls/control_state.h"
#include "platform/controls/scroll_geometry.h"
#include "platform/input/input.h"

namespace {

using namespace platform::controls;


// Turns mouse, timer and key input on a bar into scroll codes for the parent, and keeps the range,
// page and position that the SBM_* messages read and write. BarProc handles the messages with the
// window's BarState: a button press fixes the part, WM_TIMER repeats it through Step, pointer
// moves drag the thumb, and EndPress closes the press. New range, page and position values go
// through SetInfo, which clamps them. Hit testing, dragging and painting share the geometry
// functions.
struct BarState {
    SCROLLINFO info{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0};
    ScrollPart pressed = kNoPart;  // the part the button went down on
    bool over = false;             // the pointer is over the pressed part
    int grab = 0;                  // pointer minus thumb start while dragging
    int trackPos = 0;
};

bool Vertical(HWND hwnd)
{
    return (GetWindowLongA(hwnd, GWL_STYLE) & SBS_VERT) != 0;
}

int Length(HWND hwnd)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    return Vertical(hwnd) ? r.bottom : r.right;
}

int Along(HWND hwnd, LPARAM lParam)
{
    return AlongAxis(Vertical(hwnd), lParam);
}

void Send(HWND hwnd, WORD code, int position = 0)
{
    SendScroll(hwnd, Vertical(hwnd), code, position);
}

// The default also catches kNoPart and kThumb, so callers must exclude those first. SB_LINEUP and
// SB_PAGEUP have the same values as SB_LINELEFT and SB_PAGELEFT, which lets one table serve both
// directions.
WORD CodeOf(ScrollPart part)
{
    switch (part) {
    case kFirstArrow: return SB_LINEUP;
    case kSecondArrow: return SB_LINEDOWN;
    case kPageBefore: return SB_PAGEUP;
    default: return SB_PAGEDOWN;
    }
}

ScrollPart PartAt(HWND hwnd, const BarState& s, int along)
{
    const int length = Length(hwnd);
    return HitScrollPart(ComputeScrollGeometry(length, s.info, s.info.nPos), along, length);
}

// The repeating parts: an arrow while the pointer is over it, a page while the thumb has not reached it.
void Step(HWND hwnd, BarState& s)
{
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(hwnd, &p);
    // The part is worked out anew from nPos at each tick: once the parent has paged the thumb
    // under the pointer, PartAt gives kThumb instead of the pressed page and no code is sent.
    s.over = PartAt(hwnd, s, Vertical(hwnd) ? p.y : p.x) == s.pressed;
    if (s.over)
        Send(hwnd, CodeOf(s.pressed));
    InvalidateRect(hwnd, nullptr, FALSE);
}

LRESULT SetInfo(HWND hwnd, BarState& s, const SCROLLINFO& in, bool redraw)
{
    if (in.fMask & SIF_RANGE) {
        s.info.nMin = in.nMin;
        s.info.nMax = in.nMax;
    }
    if (in.fMask & SIF_PAGE)
        s.info.nPage = in.nPage;
    if (in.fMask & SIF_POS)
        s.info.nPos = in.nPos;
    ClampScrollInfo(s.info);
    // During a drag the parent may set the position in answer to SB_THUMBTRACK; trackPos must stay
    // with the pointer then, or the thumb would jump and the next move would be compared with the
    // wrong value.
    if (s.pressed != kThumb)
        s.trackPos = s.info.nPos;
    if (redraw)
        InvalidateRect(hwnd, nullptr, FALSE);
    return s.info.nPos;
}

void EndPress(HWND hwnd, BarState& s)
{
    KillTimer(hwnd, kRepeatTimer);
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this window: that
    // handler would otherwise see a press still open and send a second SB_ENDSCROLL.
    s.pressed = kNoPart;
    s.over = false;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    InvalidateRect(hwnd, nullptr, FALSE);
}

LRESULT BarProc(HWND hwnd, BarState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PaintControl(hwnd, wParam, [&](HDC dc) {
            RECT r{};
            GetClientRect(hwnd, &r);
            DrawScrollBar(dc, r, Vertical(hwnd), s.info, s.pressed == kThumb ? s.trackPos : s.info.nPos,
                          s.over ? s.pressed : kNoPart, IsWindowEnabled(hwnd) != FALSE);
        });
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const int along = Along(hwnd, lParam);
        const ScrollPart part = PartAt(hwnd, s, along);
        if (part == kNoPart)
            return 0;
        SetCapture(hwnd);
        s.pressed = part;
        s.over = true;
        if (part == kThumb) {
            // Keeps the caught point of the thumb under the pointer: with the thumb at 56 and a
            // press at 60, grab is 4, and a move to 70 asks for a thumb start of 66.
            s.grab = along - ComputeScrollGeometry(Length(hwnd), s.info, s.info.nPos).thumbStart;
            s.trackPos = s.info.nPos;
        } else {
            Send(hwnd, CodeOf(part));
            SetTimer(hwnd, kRepeatTimer, kFirstDelayMs, nullptr);
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kRepeatTimer && s.pressed != kNoPart && s.pressed != kThumb) {
            // Setting the same timer id again replaces the first delay with the repeat interval.
            SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
            Step(hwnd, s);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (s.pressed == kThumb) {
            const int position = PositionAtThumb(Length(hwnd), s.info, Along(hwnd, lParam) - s.grab);
            // Several pixels can map to one position, so the parent hears only of real changes.
            if (position != s.trackPos) {
                s.trackPos = position;
                Send(hwnd, SB_THUMBTRACK, position);
                InvalidateRect(hwnd, nullptr, FALSE);
            }
        } else if (s.pressed != kNoPart) {
            // Only the pressed look changes here; the codes come from the timer, which goes on
            // running while the pointer is off the part, so the steps resume when it returns.
            const bool over = PartAt(hwnd, s, Along(hwnd, lParam)) == s.pressed;
            if (over != s.over) {
                s.over = over;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.pressed == kNoPart)
            return 0;
        if (s.pressed == kThumb)
            Send(hwnd, SB_THUMBPOSITION, s.trackPos);
        EndPress(hwnd, s);
        Send(hwnd, SB_ENDSCROLL);
        return 0;
    case WM_CAPTURECHANGED:
        // Capture taken by another window ends the press, and a drag cut short this way sends no
        // SB_THUMBPOSITION.
        if (s.pressed != kNoPart && reinterpret_cast<HWND>(lParam) != hwnd) {
            EndPress(hwnd, s);
            Send(hwnd, SB_ENDSCROLL);
        }
        return 0;
    case WM_KEYDOWN: {
        const bool vertical = Vertical(hwnd);
        // 0xFFFF marks a key without a code; zero cannot, because SB_LINEUP is 0. Arrow keys
        // across the bar's direction keep the mark and send nothing.
        WORD code = 0xFFFF;
        switch (wParam) {
        case VK_UP: code = vertical ? SB_LINEUP : 0xFFFF; break;
        case VK_DOWN: code = vertical ? SB_LINEDOWN : 0xFFFF; break;
        case VK_LEFT: code = vertical ? 0xFFFF : SB_LINELEFT; break;
        case VK_RIGHT: code = vertical ? 0xFFFF : SB_LINERIGHT; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: break;
        }
        if (code != 0xFFFF) {
            Send(hwnd, code);
            Send(hwnd, SB_ENDSCROLL);
        }
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case SBM_SETSCROLLINFO:
        return lParam ? SetInfo(hwnd, s, *reinterpret_cast<const SCROLLINFO*>(lParam), wParam != 0) : s.info.nPos;
    case SBM_GETSCROLLINFO: {
        auto* out = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!out)
            return FALSE;
        if (out->fMask & SIF_RANGE) {
            out->nMin = s.info.nMin;
            out->nMax = s.info.nMax;
        }
        if (out->fMask & SIF_PAGE)
            out->nPage = s.info.nPage;
        if (out->fMask & SIF_POS)
            out->nPos = s.info.nPos;
        if (out->fMask & SIF_TRACKPOS)
            out->nTrackPos = s.trackPos;
        return TRUE;
    }
    case SBM_SETPOS: {
        const int previous = s.info.nPos;
        // SIF_POS alone leaves range and page as they are; the new position is still clamped to
        // them.
        SCROLLINFO in{sizeof in, SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
        SetInfo(hwnd, s, in, lParam != 0);
        return previous;
    }
    case SBM_GETPOS:
        return s.info.nPos;
    case SBM_SETRANGE: {
        SCROLLINFO in{sizeof in, SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
        return SetInfo(hwnd, s, in, false);
    }
    case SBM_GETRANGE:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = s.info.nMin;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = s.info.nMax;
        return 0;
    case WM_DESTROY:
        KillTimer(hwnd, kRepeatTimer);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

const platform::user::BuiltInClass g_scrollBarClass{
    [] { RegisterControlClass("ScrollBar", StatefulProc<BarState, BarProc>, CS_DBLCLKS); }};

}  // namespace
