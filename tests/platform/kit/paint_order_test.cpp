// A parent paints over its children's place: a child painted between its parent's invalidation and the
// parent's paint (a text set and shown at once) is painted once more after the parent.
#include <gtest/gtest.h>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/present/present.h"
#include "platform/timers/timers.h"
#include "platform/user/user.h"

namespace {

// Fills its client area with the colour kept in its user data.
LRESULT CALLBACK FillProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    RECT client{};
    GetClientRect(hwnd, &client);
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &paint);
    return 0;
}

TEST(PaintOrder, AChildPaintedBeforeItsParentsPendingPaintIsPaintedAgainAfterIt)
{
    WNDCLASSA fill{};
    fill.lpfnWndProc = FillProc;
    fill.lpszClassName = "PaintOrderFill";
    RegisterClassA(&fill);
    HWND parent = CreateWindowExA(0, "PaintOrderFill", nullptr, WS_POPUP, 0, 0, 60, 60, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExA(0, "PaintOrderFill", nullptr, WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    SetWindowLongPtrA(parent, GWLP_USERDATA, RGB(255, 0, 0));
    SetWindowLongPtrA(child, GWLP_USERDATA, RGB(0, 0, 255));
    ShowWindow(parent, SW_SHOW);
    platform::test::PumpUntilIdle();
    auto childPixel = [&] {
        platform::gdi::Bitmap shot;
        EXPECT_TRUE(platform::present::Snapshot(parent, shot));
        return shot.Empty() ? 0u : shot.At(15, 15) & 0xFFFFFF;
    };
    const uint32_t blue = childPixel();
    ASSERT_NE(blue, 0u);

    InvalidateRect(parent, nullptr, TRUE);  // as a window closing over it does
    InvalidateRect(child, nullptr, FALSE);
    UpdateWindow(child);  // the child shows its new state at once
    platform::test::PumpUntilIdle();
    EXPECT_EQ(childPixel(), blue);
    DestroyWindow(parent);
    UnregisterClassA("PaintOrderFill", nullptr);
}

}  // namespace
