/*
 * Copies a top-level window's picture, caret included, for PNG export and the X11 presenter, and
 * drives windows with simulated input. The input helpers hand their events to platform::input in
 * the order a user would make them. The screen setters reach gdi only while the headless presenter
 * is current.
 */
#include <algorithm>

#include "platform/gdi/png_file.h"
#include "platform/gdi/screen.h"
#include "platform/gdi/window_surface.h"
#include "platform/present/present.h"
#include "platform/user/user.h"

namespace platform::present {

bool Snapshot(HWND topLevel, gdi::Bitmap& out)
{
    auto surface = gdi::ExistingSurface(topLevel);
    if (!surface)
        return false;
    out.Reset(surface->Width(), surface->Height());
    for (int y = 0; y < surface->Height(); ++y)
        std::copy(surface->Row(y), surface->Row(y) + surface->Width(), out.Row(y));
    // The caret is inverted in the copy only, so repeated snapshots do not toggle it on and off; a
    // 0xFFFFFF pixel becomes 0.
    RECT caret{};
    if (input::CaretInSurface(topLevel, caret))
        for (int y = caret.top; y < caret.bottom; ++y)
            for (int x = caret.left; x < caret.right; ++x)
                out.Row(y)[x] ^= 0xFFFFFF;
    return true;
}

bool SavePng(HWND topLevel, const std::string& path)
{
    gdi::Bitmap image;
    return Snapshot(topLevel, image) && gdi::WritePng(image, path);
}

}  // namespace platform::present

namespace platform::present::headless {

void Click(POINT screen, input::Button button)
{
    input::MouseMove(screen);
    input::MouseButton(screen, button, true);
    input::MouseButton(screen, button, false);
}

void ClickWindow(HWND hwnd, input::Button button)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    // Integer midpoint in screen coordinates: left 100 and right 201 give x 150.
    Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, button);
}

void Press(UINT virtualKey)
{
    input::Key(virtualKey, true);
    input::Key(virtualKey, false);
}

void PressWith(UINT modifier, UINT virtualKey)
{
    input::Key(modifier, true);
    Press(virtualKey);
    input::Key(modifier, false);
}

void SetScreen(int width, int height, const RECT& workArea)
{
    // Under X11 the size comes from the server through ReportScreen, so the call is ignored.
    if (Current() == Kind::headless)
        gdi::SetScreen(width, height, workArea);
}

void SetMonitors(const std::vector<gdi::Monitor>& monitors)
{
    if (Current() == Kind::headless)
        gdi::SetMonitors(monitors);
}

}  // namespace platform::present::headless
