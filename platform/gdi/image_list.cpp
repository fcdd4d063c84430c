// Image lists: a strip of same-sized images with an optional mask colour, drawn through the painter.
#include <utility>
#include <algorithm>
#include <memory>
#include <mutex>
#include <set>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"

using namespace platform::gdi;

// The two vectors run in parallel: entry i of transparent belongs to image i, so whatever adds or
// removes an image must do the same to both.
struct HIMAGELIST__ {
    int width = 0;
    int height = 0;
    UINT flags = 0;
    COLORREF background = CLR_NONE;
    std::vector<std::unique_ptr<Bitmap>> images;
    // Held in the painter's pixel format, not as COLORREF, to compare directly with image pixels.
    // Empty for an image without a mask colour.
    std::vector<std::optional<uint32_t>> transparent;
};

namespace {

// Guards the set of live handles only. The contents of a list are used after it is released, so
// callers must not use one list from two threads at once.
std::mutex g_imageListLock;
std::set<HIMAGELIST>& Lists()
{
    // Never deleted, so handles can still be checked while other static objects are destroyed at
    // exit.
    static auto* lists = new std::set<HIMAGELIST>;
    return *lists;
}

// Looks the pointer up without following it, so a destroyed or foreign handle just gives false.
// Don't call it with the lock held: the mutex is not recursive.
bool Valid(HIMAGELIST list)
{
    std::lock_guard<std::mutex> guard(g_imageListLock);
    return list && Lists().count(list) > 0;
}

// Copies the pixels, so the list doesn't need the bitmap afterwards. Returns the index of the
// first new image, or -1 if none was added. With 16-pixel images a bitmap 50 wide adds three, from
// x = 0, 16 and 32; the last 2 columns are dropped.
int AddStrip(HIMAGELIST list, HBITMAP image, std::optional<uint32_t> transparent)
{
    if (!Valid(list))
        return -1;
    Bitmap* source = PixelsOf(image);
    if (!source || list->width <= 0)
        return -1;
    const int first = static_cast<int>(list->images.size());
    // A wide bitmap adds one image for every image width it holds.
    for (int x = 0; x + list->width <= source->Width(); x += list->width) {
        auto one = std::make_unique<Bitmap>(list->width, list->height);
        // Stops at the smaller height so that neither bitmap is asked for a row it lacks.
        for (int y = 0; y < std::min(list->height, source->Height()); ++y)
            std::copy(source->Row(y) + x, source->Row(y) + x + list->width, one->Row(y));
        list->images.push_back(std::move(one));
        list->transparent.push_back(transparent);
    }
    return static_cast<int>(list->images.size()) > first ? first : -1;
}

}  // namespace

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int, int)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    auto* list = new HIMAGELIST__;
    list->width = width;
    list->height = height;
    list->flags = flags;
    std::lock_guard<std::mutex> guard(g_imageListLock);
    Lists().insert(list);
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    {
        // Erasing under the lock lets just one of two competing calls go on to the delete.
        std::lock_guard<std::mutex> guard(g_imageListLock);
        if (!list || !Lists().erase(list))
            return FALSE;
    }
    delete list;
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP)
{
    return AddStrip(list, image, std::nullopt);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask)
{
    // Converted once here, so drawing needs no conversion for each pixel.
    return AddStrip(list, image, ToPixel(mask));
}

BOOL ImageList_Remove(HIMAGELIST list, int index)
{
    if (!Valid(list))
        return FALSE;
    // Index -1 empties the list.
    if (index == -1) {
        list->images.clear();
        list->transparent.clear();
        return TRUE;
    }
    if (index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    // Later images move down by one, so indices the caller kept above this one must be lowered.
    list->images.erase(list->images.begin() + index);
    list->transparent.erase(list->transparent.begin() + index);
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list)
{
    return Valid(list) ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height)
{
    if (!Valid(list))
        return FALSE;
    if (width)
        *width = list->width;
    if (height)
        *height = list->height;
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color)
{
    if (!Valid(list))
        return CLR_NONE;
    // Returns the previous colour. CLR_NONE can therefore mean either a bad handle or a list that
    // had no background.
    return std::exchange(list->background, color);
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style)
{
    return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF background, COLORREF,
                      UINT style)
{
    if (!Valid(list) || index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    auto d = LookupDc(dc);
    if (!d)
        return FALSE;
    // No painter means nothing to draw into, which counts as success; only a bad list, index or DC
    // gives FALSE.
    auto painter = PainterOf(*d);
    if (!painter)
        return TRUE;
    // The top-left dx x dy part of the image, not scaled (0: the whole width or height).
    const int width = dx > 0 ? std::min(dx, list->width) : list->width;
    // Clamped to the image, which also keeps the loops below inside its pixels: dy = 40 on a
    // 16-pixel image gives 16.
    const int height = dy > 0 ? std::min(dy, list->height) : list->height;
    const Bitmap& image = *list->images[static_cast<size_t>(index)];
    const RECT dst{x, y, x + width, y + height};
    const auto& transparent = list->transparent[static_cast<size_t>(index)];
    const COLORREF under = background == CLR_DEFAULT ? list->background : background;
    // Masked pixels are left out if the caller asks for it or there is no background to fill them
    // with.
    if (transparent && (style & ILD_TRANSPARENT || under == CLR_NONE)) {
        painter->TransparentBlit(dst, image, 0, 0, *transparent);
    } else if (transparent) {
        painter->Blit(dst, image, 0, 0, SRCCOPY, 0);
        // Masked pixels show the background colour.
        const uint32_t fill = ToPixel(under);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px)
                if (image.Row(py)[px] == *transparent)
                    painter->SetPixel(x + px, y + py, fill);
    } else {
        painter->Blit(dst, image, 0, 0, SRCCOPY, 0);
    }
    if (style & ILD_SELECTED) {
        // The selected look: every other pixel in the highlight colour.
        const uint32_t highlight = ToPixel(GetSysColor(COLOR_HIGHLIGHT));
        // The start column alternates with the row: 0, 2, 4 on even rows and 1, 3, 5 on odd ones,
        // a checkerboard that leaves half of the image visible.
        for (int py = 0; py < height; ++py)
            for (int px = (py & 1); px < width; px += 2)
                painter->SetPixel(x + px, y + py, highlight);
    }
    return TRUE;
}
