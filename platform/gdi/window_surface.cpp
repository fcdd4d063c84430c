/*
 * Keeps one bitmap for each top-level window and works out where any window lies within the bitmap
 * of its topmost ancestor. PlaceWindow walks up the parents under the window lock and yields the
 * top-level handle, an offset and a clip; that handle is then the key for SurfaceOf, which makes
 * or resizes the bitmap. The map of bitmaps has a lock of its own, and bitmaps are shared, so a
 * holder can go on using one after it was replaced or dropped. Changes are passed straight to a
 * single listener.
 */
#include "platform/gdi/window_surface.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/user/user.h"
#include "platform/user/window_table.h"

namespace platform::gdi {

namespace {

std::mutex g_surfaceLock;
std::unordered_map<HWND, std::shared_ptr<Bitmap>>& Surfaces()
{
    // Allocated once and never freed, so the map stays usable while other static objects are being
    // destroyed at exit.
    static auto* surfaces = new std::unordered_map<HWND, std::shared_ptr<Bitmap>>;
    return *surfaces;
}
SurfaceListener g_listener = nullptr;

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet give an empty one, not an inverted one: spans 0..10 and 20..30
    // end up as 20..20.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

}  // namespace

bool PlaceWindow(HWND hwnd, WindowPlacement& out, bool wholeWindow)
{
    // Held for the whole walk, as the lookups need it and the chain of parents must not change
    // midway. On failure `out` is left untouched.
    std::lock_guard<std::mutex> guard(user::WindowLock());
    auto window = user::LookupWindowLocked(hwnd);
    if (!window)
        return false;
    auto clientOnScreen = [](const user::Window& w) {
        const POINT origin = user::ClientOriginLocked(w);
        return RECT{origin.x, origin.y, origin.x + w.client.right - w.client.left,
                    origin.y + w.client.bottom - w.client.top};
    };
    RECT area = wholeWindow ? user::ScreenRectLocked(*window) : clientOnScreen(*window);
    RECT clip = area;
    auto top = window;
    while (top->parent) {
        auto parent = user::LookupWindowLocked(top->parent);
        if (!parent)
            break;
        clip = Intersect(clip, clientOnScreen(*parent));
        top = parent;
    }
    const RECT topRect = user::ScreenRectLocked(*top);
    out.topLevel = top->handle;
    // Measured from the top-level window's outer corner, not from its client area: a client area
    // at (130, 90) in a window at (100, 50) gets the offset (30, 40).
    out.offset = POINT{area.left - topRect.left, area.top - topRect.top};
    out.clip = RECT{clip.left - topRect.left, clip.top - topRect.top, clip.right - topRect.left,
                    clip.bottom - topRect.top};
    return true;
}

std::shared_ptr<Bitmap> SurfaceOf(HWND topLevel)
{
    RECT rect{};
    // The size is read before the surface lock is taken, so the two steps never nest this lock
    // around a window call.
    if (!GetWindowRect(topLevel, &rect))
        return nullptr;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    std::lock_guard<std::mutex> guard(g_surfaceLock);
    auto& slot = Surfaces()[topLevel];
    if (!slot || slot->Width() != width || slot->Height() != height) {
        // A resized window gets a new surface; DCs still holding the old one draw into it harmlessly.
        auto fresh = std::make_shared<Bitmap>(width, height);
        if (slot) {
            // Only the part common to both sizes is carried over, so what was drawn stays visible
            // until the window paints again.
            for (int y = 0; y < std::min(height, slot->Height()); ++y)
                std::copy(slot->Row(y), slot->Row(y) + std::min(width, slot->Width()), fresh->Row(y));
        }
        slot = fresh;
    }
    return slot;
}

std::shared_ptr<Bitmap> ExistingSurface(HWND topLevel)
{
    std::lock_guard<std::mutex> guard(g_surfaceLock);
    auto it = Surfaces().find(topLevel);
    return it == Surfaces().end() ? nullptr : it->second;
}

void DropSurface(HWND topLevel)
{
    std::lock_guard<std::mutex> guard(g_surfaceLock);
    Surfaces().erase(topLevel);
}

void SetSurfaceListener(SurfaceListener listener)
{
    g_listener = listener;
}

void NoteSurfaceChanged(HWND topLevel, const RECT& changed)
{
    if (g_listener)
        g_listener(topLevel, changed);
}

}  // namespace platform::gdi
