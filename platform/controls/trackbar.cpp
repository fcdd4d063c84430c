// "msctls_trackbar32": a slider over a range. Geometry (horizontal; a vertical one swaps the axes):
// the thumb is `length` pixels across (TBM_SETTHUMBLENGTH, 20 by default) and length / 2 + 1 along,
// centred across the client; the channel is 4 pixels across, centred, and runs from 2 + along / 2 to
// the client's end less 2 + the rest of the thumb, so that the thumb covers 2 .. end - 2 over the range;
// the thumb's centre is at channel start + (pos - min) * channel length / (max - min), truncated.
// Notifications go to the parent as WM_HSCROLL (WM_VSCROLL when TBS_VERT) with lParam = the trackbar:
// a drag sends TB_THUMBTRACK for each new position, then at the release TB_THUMBPOSITION, TB_ENDTRACK
// and NM_RELEASEDCAPTURE (WM_NOTIFY), in that order; a press on the channel pages toward the pointer at
// once and then every kRepeatMs after kFirstDelayMs until the thumb reaches it, ending the same way
// without TB_THUMBPOSITION. Keys send their step and TB_ENDTRACK when released. TBM_SETPOS notifies
// nobody.
#include <algorithm>

#include "platform/controls/common_controls.h"
#include "platform/controls/control_state.h"

namespace {

using namespace platform::controls;

constexpr int kDefaultThumbLength = 20;
constexpr UINT_PTR kPageTimer = 1;

// State of one trackbar. SetPosition is the only writer of position and keeps it between minimum
// and max(minimum, maximum). The mode decides how mouse moves, timer ticks and the release are
// handled; grab has meaning only while dragging, pageTarget and pageDown only while paging.
struct TrackState {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    int page = 20;
    int line = 1;
    int thumbLength = kDefaultThumbLength;
    enum class Mode { idle, dragging, paging } mode = Mode::idle;
    int grab = 0;        // pointer minus thumb centre while dragging
    int pageTarget = 0;  // where the pointer pressed while paging
    bool pageDown = false;
    bool focused = false;
    // Set by a key that stepped, so that the release sends one TB_ENDTRACK however often the key
    // repeated.
    bool keyStepped = false;
};

bool IsVertical(HWND hwnd)
{
    return (GetWindowLongA(hwnd, GWL_STYLE) & TBS_VERT) != 0;
}

struct TrackLayout {
    int alongLength;  // client length along the channel
    int across;       // client size across
    int thumbAlong;
    int channelStart;
    int channelEnd;
};

TrackLayout LayoutOf(HWND hwnd, const TrackState& s)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    TrackLayout l{};
    l.alongLength = IsVertical(hwnd) ? r.bottom : r.right;
    l.across = IsVertical(hwnd) ? r.right : r.bottom;
    // With the default length of 20 the thumb is 20 / 2 + 1 = 11 along. In a client 200 long the
    // channel then runs from 2 + 5 = 7 to 200 - 2 - 6 = 192, and the thumb spans 2..13 at the
    // minimum and 187..198 at the maximum.
    l.thumbAlong = s.thumbLength / 2 + 1;
    l.channelStart = 2 + l.thumbAlong / 2;
    // A client too short for the thumb gives an empty channel rather than a reversed one;
    // PositionAt then answers the minimum instead of dividing by zero.
    l.channelEnd = std::max(l.channelStart, l.alongLength - 2 - (l.thumbAlong - l.thumbAlong / 2));
    return l;
}

int CentreOf(const TrackLayout& l, const TrackState& s, int position)
{
    const int range = s.maximum - s.minimum;
    if (range <= 0)
        return l.channelStart;
    // The product is 64-bit because a large range times the channel length can exceed an int. With
    // range 0..100 and channel 7..192, position 50 lands at 7 + 50 * 185 / 100 = 99.
    return l.channelStart + static_cast<int>(static_cast<long long>(position - s.minimum) * (l.channelEnd - l.channelStart) / range);
}

int PositionAt(const TrackLayout& l, const TrackState& s, int centre)
{
    const int span = l.channelEnd - l.channelStart;
    if (span <= 0)
        return s.minimum;
    // A pointer dragged past either end counts as being at that end.
    const long long offset = std::clamp(centre - l.channelStart, 0, span);
    // Rounds to the nearest position, which makes up for the truncation in CentreOf: centre 99 is
    // offset 92, and (92 * 100 * 2 + 185) / 370 = 50, where plain division would give 49.
    return s.minimum + static_cast<int>((offset * (s.maximum - s.minimum) * 2 + span) / (2LL * span));
}

RECT Oriented(HWND hwnd, int alongFrom, int acrossFrom, int alongTo, int acrossTo)
{
    return IsVertical(hwnd) ? RECT{acrossFrom, alongFrom, acrossTo, alongTo} : RECT{alongFrom, acrossFrom, alongTo, acrossTo};
}

// Drawing, hit testing and TBM_GETTHUMBRECT share this rectangle, so the thumb is grabbed exactly
// where it is drawn.
RECT ThumbRect(HWND hwnd, const TrackState& s)
{
    const TrackLayout l = LayoutOf(hwnd, s);
    const int start = CentreOf(l, s, s.position) - l.thumbAlong / 2;
    const int top = (l.across - s.thumbLength) / 2;
    return Oriented(hwnd, start, top, start + l.thumbAlong, top + s.thumbLength);
}

RECT ChannelRect(HWND hwnd, const TrackState& s)
{
    const TrackLayout l = LayoutOf(hwnd, s);
    const int top = l.across / 2 - 2;
    return Oriented(hwnd, l.channelStart, top, l.channelEnd, top + 4);
}

// Only TB_THUMBTRACK and TB_THUMBPOSITION are sent with a position; the other codes carry 0, so a
// parent reads TBM_GETPOS for them.
void Notify(HWND hwnd, WORD code, int position = 0)
{
    SendScroll(hwnd, IsVertical(hwnd), code, position);
}

void SetPosition(HWND hwnd, TrackState& s, int position)
{
    // std::clamp needs a low bound that is not above the high one, so a reversed range pins the
    // position to minimum.
    position = std::clamp(position, s.minimum, std::max(s.minimum, s.maximum));
    if (position != s.position) {
        s.position = position;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

int AlongTrack(HWND hwnd, LPARAM lParam)
{
    return AlongAxis(IsVertical(hwnd), lParam);
}

// One page toward the pressed point, in the direction of the first step; false once the thumb covers
// or passed the point.
bool PageTowardTarget(HWND hwnd, TrackState& s)
{
    const TrackLayout l = LayoutOf(hwnd, s);
    const int centre = CentreOf(l, s, s.position);
    const int start = centre - l.thumbAlong / 2, end = start + l.thumbAlong;
    // The thumb covers start up to end - 1. With range 0..100, page 20 and channel 7..192, a press
    // at 150 from position 0 pages through 20, 40 and 60 to 80, where the thumb spans 150..161 and
    // paging stops.
    if (s.pageDown ? end > s.pageTarget : start <= s.pageTarget)
        return false;
    SetPosition(hwnd, s, s.position + (s.pageDown ? s.page : -s.page));
    Notify(hwnd, s.pageDown ? TB_PAGEDOWN : TB_PAGEUP);
    return true;
}

void EndTracking(HWND hwnd, TrackState& s)
{
    const bool dragged = s.mode == TrackState::Mode::dragging;
    KillTimer(hwnd, kPageTimer);
    // The mode goes idle before ReleaseCapture, which sends WM_CAPTURECHANGED back to this window
    // at once; still in its old mode, that handler would run EndTracking a second time and repeat
    // the notifications.
    s.mode = TrackState::Mode::idle;
    if (dragged)
        Notify(hwnd, TB_THUMBPOSITION, s.position);
    Notify(hwnd, TB_ENDTRACK);
    // When tracking ends because another window took the capture, that window keeps it.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    NMHDR header{};
    NotifyParent(hwnd, NM_RELEASEDCAPTURE, &header);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void Paint(HWND hwnd, TrackState& s, HDC dc)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, ParentBrush(hwnd, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
    RECT channel = ChannelRect(hwnd, s);
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
    if (!(GetWindowLongA(hwnd, GWL_STYLE) & TBS_NOTHUMB)) {
        RECT thumb = ThumbRect(hwnd, s);
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
    if (s.focused) {
        RECT focus = client;
        DrawFocusRect(dc, &focus);
    }
}

LRESULT TrackProc(HWND hwnd, TrackState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, s, dc); });
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client itself, so a separate erase would only add flicker.
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s.focused = message == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        const RECT thumb = ThumbRect(hwnd, s);
        SetCapture(hwnd);
        if (PtInRect(&thumb, p)) {
            s.mode = TrackState::Mode::dragging;
            // Keeping the offset from the centre stops the thumb jumping under the pointer: with
            // the centre at 99, a press at 102 stores 3, and a move to 120 then places the centre
            // at 117.
            s.grab = AlongTrack(hwnd, lParam) - CentreOf(LayoutOf(hwnd, s), s, s.position);
        } else {
            s.mode = TrackState::Mode::paging;
            s.pageTarget = AlongTrack(hwnd, lParam);
            // The direction is fixed at the press, so paging does not swing back and forth around
            // the target. A press level with the thumb but beside it finds the point already
            // covered and sends no page step.
            s.pageDown = s.pageTarget >= CentreOf(LayoutOf(hwnd, s), s, s.position);
            PageTowardTarget(hwnd, s);
            SetTimer(hwnd, kPageTimer, kFirstDelayMs, nullptr);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.mode == TrackState::Mode::dragging) {
            const int position = PositionAt(LayoutOf(hwnd, s), s, AlongTrack(hwnd, lParam) - s.grab);
            // Several pixels can map to one position, so moves within the same position send
            // nothing. The new position is stored before the parent is told, so TBM_GETPOS agrees
            // with the notification.
            if (position != s.position) {
                SetPosition(hwnd, s, position);
                Notify(hwnd, TB_THUMBTRACK, s.position);
            }
        } else if (s.mode == TrackState::Mode::paging) {
            // The timer keeps running after the thumb reaches the pointer, so moving the pointer
            // further in the same direction resumes the paging.
            s.pageTarget = AlongTrack(hwnd, lParam);
        }
        return 0;
    case WM_TIMER:
        if (wParam == kPageTimer && s.mode == TrackState::Mode::paging) {
            // Setting the same timer id again replaces the first delay with the shorter repeat
            // period.
            SetTimer(hwnd, kPageTimer, kRepeatMs, nullptr);
            PageTowardTarget(hwnd, s);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.mode != TrackState::Mode::idle)
            EndTracking(hwnd, s);
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture to another window ends tracking just as a release does; the idle
        // check ignores the change that EndTracking itself causes.
        if (s.mode != TrackState::Mode::idle && reinterpret_cast<HWND>(lParam) != hwnd)
            EndTracking(hwnd, s);
        return 0;
    case WM_KEYDOWN: {
        // Marks a key the trackbar does not handle. Zero would not do, as TB_LINEUP is 0.
        WORD code = 0xFFFF;
        int target = s.position;
        switch (wParam) {
        case VK_LEFT:
        case VK_UP: code = TB_LINEUP; target -= s.line; break;
        case VK_RIGHT:
        case VK_DOWN: code = TB_LINEDOWN; target += s.line; break;
        case VK_PRIOR: code = TB_PAGEUP; target -= s.page; break;
        case VK_NEXT: code = TB_PAGEDOWN; target += s.page; break;
        case VK_HOME: code = TB_TOP; target = s.minimum; break;
        case VK_END: code = TB_BOTTOM; target = s.maximum; break;
        default: break;
        }
        if (code != 0xFFFF) {
            // The target may lie outside the range, since SetPosition clamps it; the code is sent
            // even if the position stays the same.
            SetPosition(hwnd, s, target);
            Notify(hwnd, code);
            s.keyStepped = true;
        }
        return 0;
    }
    case WM_KEYUP:
        if (s.keyStepped) {
            s.keyStepped = false;
            Notify(hwnd, TB_ENDTRACK);
        }
        return 0;
    case TBM_GETPOS:
        return s.position;
    case TBM_GETRANGEMIN:
        return s.minimum;
    case TBM_GETRANGEMAX:
        return s.maximum;
    case TBM_SETPOS:
        SetPosition(hwnd, s, static_cast<int>(lParam));
        return 0;
    case TBM_SETRANGE:
        // Both ends are signed 16-bit halves: 0x0064FFF6 means -10..100. TBM_SETRANGEMIN and
        // TBM_SETRANGEMAX take a full int each.
        s.minimum = static_cast<SHORT>(LOWORD(lParam));
        s.maximum = static_cast<SHORT>(HIWORD(lParam));
        SetPosition(hwnd, s, s.position);
        // SetPosition repaints only when the position changes, but a new range moves the thumb
        // even when the position stays.
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETRANGEMIN:
        s.minimum = static_cast<int>(lParam);
        SetPosition(hwnd, s, s.position);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETRANGEMAX:
        s.maximum = static_cast<int>(lParam);
        SetPosition(hwnd, s, s.position);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETPAGESIZE: {
        const int previous = s.page;
        s.page = static_cast<int>(lParam);
        return previous;
    }
    case TBM_GETPAGESIZE:
        return s.page;
    case TBM_SETLINESIZE: {
        const int previous = s.line;
        s.line = static_cast<int>(lParam);
        return previous;
    }
    case TBM_GETLINESIZE:
        return s.line;
    case TBM_SETTHUMBLENGTH:
        // A length of at least 1 keeps the thumb at least one pixel in both directions.
        s.thumbLength = std::max(1, static_cast<int>(wParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_GETTHUMBLENGTH:
        return s.thumbLength;
    case TBM_GETTHUMBRECT:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = ThumbRect(hwnd, s);
        return 0;
    case TBM_GETCHANNELRECT:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = ChannelRect(hwnd, s);
        return 0;
    case WM_DESTROY:
        KillTimer(hwnd, kPageTimer);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

const platform::user::BuiltInClass g_trackbarClass{
    [] { RegisterControlClass(TRACKBAR_CLASSA, StatefulProc<TrackState, TrackProc>, 0); }};

}  // namespace
