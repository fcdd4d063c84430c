// "msctls_progress32": a bar filled in proportion to its position within its range (0..100 by default),
// smooth (PBS_SMOOTH) or in blocks of two thirds of its height, vertical with PBS_VERTICAL.
#include <algorithm>

#include "platform/controls/common_controls.h"
#include "platform/controls/control_state.h"

namespace {

using namespace platform::controls;

// Keeps a progress bar's range, position, step and colours for each window and draws the bar from
// them. ProgressProc turns the PBM_* messages into changes of this state, and position changes go
// through Set, which holds the value inside the range and asks for a repaint. Paint only reads the
// state, working out the filled length anew each time.
struct ProgressState {
    int low = 0;
    int high = 100;
    int position = 0;
    int step = 10;
    COLORREF bar = CLR_DEFAULT;
    COLORREF background = CLR_DEFAULT;
};

int Set(HWND hwnd, ProgressState& s, int position)
{
    const int previous = s.position;
    // The upper bound is at least low because std::clamp needs ordered bounds; an inverted range
    // pins the position to low.
    s.position = std::clamp(position, s.low, std::max(s.low, s.high));
    if (s.position != previous)
        InvalidateRect(hwnd, nullptr, TRUE);
    return previous;
}

void Paint(HWND hwnd, ProgressState& s, HDC dc)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    HBRUSH back = CreateSolidBrush(s.background == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : s.background);
    FillRect(dc, &r, back);
    DeleteObject(back);
    RECT edge = r;
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    InflateRect(&r, -1, -1);
    const bool vertical = (GetWindowLongA(hwnd, GWL_STYLE) & PBS_VERTICAL) != 0;
    const int length = vertical ? r.bottom - r.top : r.right - r.left;
    const int range = s.high - s.low;
    // Widened to 64 bits, as length times position can exceed an int with a 32-bit range. A length
    // of 198 at position 50 of 0..100 gives 99; an empty or inverted range gives 0.
    int filled = range > 0 ? static_cast<int>(static_cast<long long>(length) * (s.position - s.low) / range) : 0;
    HBRUSH bar = CreateSolidBrush(s.bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : s.bar);
    if (GetWindowLongA(hwnd, GWL_STYLE) & PBS_SMOOTH) {
        RECT fill = vertical ? RECT{r.left, r.bottom - filled, r.right, r.bottom} : RECT{r.left, r.top, r.left + filled, r.bottom};
        FillRect(dc, &fill, bar);
    } else {
        const int across = vertical ? r.right - r.left : r.bottom - r.top;
        // A bar 16 across has blocks of 10, starting every 12 pixels. The minimum of 2 keeps very
        // thin bars visible.
        const int block = std::max(2, across * 2 / 3);
        for (int at = 0; at < filled; at += block + 2) {
            // Cut at the full length, not at filled, so a block that has begun is drawn whole:
            // with filled at 30, the block from 24 reaches 34.
            const int end = std::min(length, at + block);
            // Vertical bars measure from the bottom, so they grow upwards.
            RECT fill = vertical ? RECT{r.left, r.bottom - end, r.right, r.bottom - at} : RECT{r.left + at, r.top, r.left + end, r.bottom};
            FillRect(dc, &fill, bar);
        }
    }
    DeleteObject(bar);
}

LRESULT ProgressProc(HWND hwnd, ProgressState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, s, dc); });
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, since Paint fills the whole client area itself;
        // erasing first would only add flicker.
        return 1;
    case PBM_SETRANGE: {
        const LRESULT previous = MAKELONG(static_cast<WORD>(s.low), static_cast<WORD>(s.high));
        s.low = LOWORD(lParam);
        s.high = HIWORD(lParam);
        // Brings the position into the new range. The repaint below is still needed, because the
        // same position fills a different share of the new range.
        Set(hwnd, s, s.position);
        InvalidateRect(hwnd, nullptr, TRUE);
        return previous;
    }
    case PBM_SETRANGE32: {
        const LRESULT previous = MAKELONG(static_cast<WORD>(s.low), static_cast<WORD>(s.high));
        // Takes full signed limits, unlike PBM_SETRANGE with its two 16-bit words, though the
        // returned previous range is packed into words in both cases.
        s.low = static_cast<int>(wParam);
        s.high = static_cast<int>(lParam);
        Set(hwnd, s, s.position);
        InvalidateRect(hwnd, nullptr, TRUE);
        return previous;
    }
    case PBM_GETRANGE:
        if (lParam) {
            auto* range = reinterpret_cast<PBRANGE*>(lParam);
            range->iLow = s.low;
            range->iHigh = s.high;
        }
        return wParam ? s.low : s.high;
    case PBM_SETPOS:
        return Set(hwnd, s, static_cast<int>(wParam));
    case PBM_DELTAPOS:
        return Set(hwnd, s, s.position + static_cast<int>(wParam));
    case PBM_SETSTEP: {
        const int previous = s.step;
        s.step = static_cast<int>(wParam);
        return previous;
    }
    case PBM_STEPIT: {
        // Stepping past the end starts again from the beginning.
        int next = s.position + s.step;
        // Landing exactly on high stays there; only the excess wraps. In 0..100, a step of 10 from
        // 95 makes 105 and continues at 5.
        if (next > s.high)
            next = s.low + (next - s.high);
        return Set(hwnd, s, next);
    }
    case PBM_GETPOS:
        return s.position;
    case PBM_SETBARCOLOR: {
        const COLORREF previous = s.bar;
        s.bar = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return previous;
    }
    case PBM_SETBKCOLOR: {
        const COLORREF previous = s.background;
        s.background = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return previous;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

const platform::user::BuiltInClass g_progressClass{
    [] { RegisterControlClass(PROGRESS_CLASSA, StatefulProc<ProgressState, ProgressProc>, 0); }};

}  // namespace
