// "SysAnimate32": plays a frame strip (RT_FRAMESTRIP: frame count and period, then one bitmap holding the
// frames side by side) on the layer's clock. ACM_OPEN loads a strip (and shows its first frame; null
// closes), ACM_PLAY plays from one frame to another (0xFFFF: the last) so many times (-1: until stopped),
// ACM_STOP stops on the frame shown. The frame sits at the top left, or centred with ACS_CENTER; with
// ACS_TRANSPARENT the colour of the strip's top-left pixel lets the parent show through.
#include <algorithm>

#include "platform/controls/common_controls.h"
#include "platform/controls/control_state.h"
#include "platform/resources/resources.h"

namespace {

using namespace platform::controls;

constexpr UINT_PTR kFrameTimer = 1;

struct AnimateState {
    HBITMAP strip = nullptr;
    int frames = 0;
    UINT periodMs = 0;
    int frame = 0;
    int last = 0;        // the frame a play ends on
    int first = 0;       // where a play starts again
    int repeats = 0;     // plays left after this one; -1 without end
    bool playing = false;
    bool transparent = false;  // the parent answered the null brush
};

void Close(HWND hwnd, AnimateState& s)
{
    KillTimer(hwnd, kFrameTimer);
    s.playing = false;
    if (s.strip)
        DeleteObject(s.strip);
    s.strip = nullptr;
    s.frames = 0;
    s.frame = 0;
}

bool Open(HWND hwnd, AnimateState& s, HINSTANCE module, LPCSTR name)
{
    Close(hwnd, s);
    HRSRC found = name ? FindResourceA(module, name, RT_FRAMESTRIP) : nullptr;
    const char* data = found ? static_cast<const char*>(LockResource(LoadResource(module, found))) : nullptr;
    const DWORD size = found ? SizeofResource(module, found) : 0;
    if (!data || size < 4)
        return false;
    const auto byte = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(data[at])); };
    const int frames = static_cast<int>(byte(0) | byte(1) << 8);
    const UINT period = byte(2) | byte(3) << 8;
    const std::string_view image(data + 4, size - 4);
    HBITMAP strip = platform::resources::BitmapFromPng(image);
    if (!strip)
        strip = platform::resources::BitmapFromDib(image);
    if (!strip || frames <= 0 || BitmapSize(strip).cx < frames) {
        if (strip)
            DeleteObject(strip);
        return false;
    }
    s.strip = strip;
    s.frames = frames;
    s.periodMs = std::max(1u, period);
    return true;
}

void Redraw(HWND hwnd, const AnimateState& s)
{
    RedrawOverParent(hwnd, s.transparent);
}

bool Play(HWND hwnd, AnimateState& s, int repeats, int from, int to)
{
    if (!s.strip || repeats == 0)
        return s.strip != nullptr;
    s.first = std::clamp(from, 0, s.frames - 1);
    s.last = to == 0xFFFF ? s.frames - 1 : std::clamp(to, s.first, s.frames - 1);
    s.repeats = repeats < 0 ? -1 : repeats - 1;
    s.frame = s.first;
    s.playing = true;
    SetTimer(hwnd, kFrameTimer, s.periodMs, nullptr);
    Redraw(hwnd, s);
    return true;
}

void Advance(HWND hwnd, AnimateState& s)
{
    if (!s.playing)
        return;
    if (s.frame < s.last) {
        ++s.frame;
    } else if (s.repeats != 0) {
        if (s.repeats > 0)
            --s.repeats;
        s.frame = s.first;
    } else {
        KillTimer(hwnd, kFrameTimer);
        s.playing = false;
        return;
    }
    Redraw(hwnd, s);
}

void Paint(HWND hwnd, AnimateState& s, HDC dc)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    HBRUSH background = ParentBrush(hwnd, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    s.transparent = background == static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    FillRect(dc, &client, background);
    if (!s.strip)
        return;
    const SIZE size = BitmapSize(s.strip);
    const int width = size.cx / s.frames, height = size.cy;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    const int x = (style & ACS_CENTER) ? (client.right - width) / 2 : 0;
    const int y = (style & ACS_CENTER) ? (client.bottom - height) / 2 : 0;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, s.strip);
    if (style & ACS_TRANSPARENT)
        TransparentBlt(dc, x, y, width, height, memory, s.frame * width, 0, width, height, GetPixel(memory, 0, 0));
    else
        BitBlt(dc, x, y, width, height, memory, s.frame * width, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

LRESULT AnimateProc(HWND hwnd, AnimateState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, s, dc); });
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_TIMER:
        if (wParam == kFrameTimer)
            Advance(hwnd, s);
        return 0;
    case ACM_OPENA: {
        const bool opened = Open(hwnd, s, reinterpret_cast<HINSTANCE>(wParam), reinterpret_cast<LPCSTR>(lParam));
        if (opened && (GetWindowLongA(hwnd, GWL_STYLE) & ACS_AUTOPLAY))
            Play(hwnd, s, -1, 0, 0xFFFF);
        Redraw(hwnd, s);
        return opened;
    }
    case ACM_PLAY:
        return Play(hwnd, s, static_cast<int>(static_cast<UINT>(wParam)), LOWORD(lParam), HIWORD(lParam));
    case ACM_STOP:
        KillTimer(hwnd, kFrameTimer);
        s.playing = false;
        return TRUE;
    case WM_DESTROY:
        Close(hwnd, s);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

const platform::user::BuiltInClass g_animateClass{
    [] { RegisterControlClass(ANIMATE_CLASSA, StatefulProc<AnimateState, AnimateProc>, 0); }};

}  // namespace
