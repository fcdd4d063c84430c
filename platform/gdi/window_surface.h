// Internal: the surfaces of top-level windows. Each shown top-level window draws into one 32-bit bitmap
// of its size; a child window draws into its top-level window's surface at its offset, clipped to the
// visible part of it and its ancestors. The presenters show the surfaces.
#pragma once

#include <memory>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi_types.h"

namespace platform::gdi {

struct WindowPlacement {
    HWND topLevel = nullptr;
    POINT offset{0, 0};  // the origin of the window's client area (or of the whole window) in its surface
    RECT clip{};         // the visible part of that area in its surface
};

// Where a window's client area (or, with wholeWindow, all of it) lies in its top-level window's surface:
// children show only within their ancestors' client areas.
bool PlaceWindow(HWND hwnd, WindowPlacement& out, bool wholeWindow = false);
// The surface of a top-level window, made or resized to the window's size.
std::shared_ptr<Bitmap> SurfaceOf(HWND topLevel);
// The surface as it stands, or null.
std::shared_ptr<Bitmap> ExistingSurface(HWND topLevel);
void DropSurface(HWND topLevel);

// The presenter hears about every change to a surface (after painting ends).
using SurfaceListener = void (*)(HWND topLevel, const RECT& changed);
void SetSurfaceListener(SurfaceListener listener);
void NoteSurfaceChanged(HWND topLevel, const RECT& changed);

}  // namespace platform::gdi
