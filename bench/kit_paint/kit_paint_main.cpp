// kit-paint <frames>: paints the benchmark scene into a window of the headless presenter, frame after
// frame, through WM_PAINT and the kit's DC calls.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/kit_paint/scene.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/present/present.h"
#include "platform/user/user.h"

namespace {

// Made and filled in main before the window exists, since SceneProc draws from it on each paint.
HBITMAP g_tile = nullptr;

LRESULT SceneProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    HDC tile = CreateCompatibleDC(dc);
    // The old bitmap is selected back before the DC is deleted, which leaves g_tile free for the
    // next paint and for DeleteObject in main.
    HGDIOBJ old = SelectObject(tile, g_tile);
    for (int i = 0; i < kit_bench::kBlits; ++i)
        BitBlt(dc, kit_bench::BlitX(i), kit_bench::BlitY(i), kit_bench::kTile, kit_bench::kTile, tile, 0, 0, SRCCOPY);
    SelectObject(tile, old);
    DeleteDC(tile);
    // Keeps the text from filling boxes behind its letters, as cairo draws none either.
    SetBkMode(dc, TRANSPARENT);
    // TextOutA takes a count of bytes, and the Japanese characters have two each in this code
    // page.
    const int length = static_cast<int>(std::strlen(kit_bench::kLineCp932));
    for (int i = 0; i < kit_bench::kLines; ++i)
        TextOutA(dc, 4 + (i % 5) * 60, kit_bench::LineY(i), kit_bench::kLineCp932, length);
    EndPaint(hwnd, &paint);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 100;
    g_tile = CreateCompatibleBitmap(nullptr, kit_bench::kTile, kit_bench::kTile);
    platform::gdi::Bitmap* pixels = platform::gdi::PixelsOf(g_tile);
    // The same formula as in cairo-paint, so both programs copy an identical tile.
    for (int y = 0; y < kit_bench::kTile; ++y)
        for (int x = 0; x < kit_bench::kTile; ++x)
            pixels->Row(y)[x] = static_cast<uint32_t>((x * 8) << 16 | (y * 8) << 8 | 0x40);
    WNDCLASSA c{};
    c.lpfnWndProc = SceneProc;
    // A class brush may be a system colour index plus 1; the 1 keeps index 0 apart from a null
    // brush.
    c.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    c.lpszClassName = "KitBenchScene";
    RegisterClassA(&c);
    HWND hwnd = CreateWindowExA(0, c.lpszClassName, "scene", WS_POPUP | WS_VISIBLE, 0, 0, kit_bench::kWidth,
                                kit_bench::kHeight, nullptr, nullptr, nullptr, nullptr);
    for (int frame = 0; frame < frames; ++frame) {
        // UpdateWindow sends WM_PAINT at once, so each turn paints one frame; invalidating alone
        // would let the requests merge into one. TRUE asks for the background to be erased first,
        // the counterpart of cairo's white fill.
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
    }
    platform::gdi::Bitmap shot;
    // The centre pixel shows the scene was drawn (no frames: nothing to show).
    const bool shown = platform::present::Snapshot(hwnd, shot) && !shot.Empty();
    std::printf("%08x\n", shown ? shot.At(kit_bench::kWidth / 2, kit_bench::kHeight / 2) : 0u);
    DestroyWindow(hwnd);
    DeleteObject(g_tile);
    return 0;
}
