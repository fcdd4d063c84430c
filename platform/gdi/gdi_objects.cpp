// The handle table of drawing objects, stock objects, and creation, selection and deletion.
#include "platform/gdi/gdi_objects.h"

#include <utility>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/gdi/face_names.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/screen.h"
#include "platform/gdi/window_surface.h"
#include "platform/kernel/errors.h"
#include "platform/user/user.h"

namespace platform::gdi {

namespace {

// Guards the table and the handle counter, not the objects: two threads working on one object are
// not kept apart here.
std::mutex g_lock;
// Handles grow by 4 and are not reused, so a stale handle finds nothing rather than a newer
// object.
uintptr_t g_next = 0x7100000;

// Never destroyed, so handles can still be looked up while static destructors run.
std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>>& Table()
{
    static auto* table = new std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>>;
    return *table;
}

}  // namespace

// Keeps the request as given, for GetObjectA to return, and resolves the face now, so that drawing
// needs no further font matching.
FontObject::FontObject(const LOGFONTA& l) : GdiObject(OBJ_FONT), log(l), face(SpecFromLogFont(l)) {}

FontSpec SpecFromLogFont(const LOGFONTA& log)
{
    FontSpec spec;
    // Negative heights ask for the character height; positive ones for the cell height (ascent plus
    // descent), which for the pinned faces is close enough to the em size that the kit uses it as is.
    const LONG height = log.lfHeight == 0 ? kDefaultFontHeight : std::abs(log.lfHeight);
    // Both signs give the same size: -12 and 12 become 12, while 300 is cut to 256.
    spec.pixelHeight = std::clamp<int>(static_cast<int>(height), 1, 256);
    // FW_SEMIBOLD (600) and heavier count as bold; FW_MEDIUM (500) does not.
    spec.bold = log.lfWeight >= 600;
    spec.italic = log.lfItalic != 0;
    spec.underline = log.lfUnderline != 0;
    spec.fixedPitch = DrawsFixedPitch(log);
    return spec;
}

HGDIOBJ InsertObject(std::shared_ptr<GdiObject> object)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_next += 4;
    Table().emplace(g_next, std::move(object));
    return reinterpret_cast<HGDIOBJ>(g_next);
}

// The shared pointer keeps the object alive for the caller even if its handle is removed
// meanwhile. Unknown handles give null.
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ handle)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
    return it == Table().end() ? nullptr : it->second;
}

// Drops only the table's reference; the object dies with its last shared pointer. Stock and
// selected objects are not checked here but in DeleteObject.
bool RemoveObject(HGDIOBJ handle)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return Table().erase(reinterpret_cast<uintptr_t>(handle)) > 0;
}

std::shared_ptr<DcObject> LookupDc(HDC dc)
{
    return LookupAs<DcObject>(reinterpret_cast<HGDIOBJ>(dc), OBJ_DC);
}

HDC InsertDc(std::shared_ptr<DcObject> dc)
{
    return reinterpret_cast<HDC>(InsertObject(std::move(dc)));
}

// Brings the 24-bit rows the program sees and the kit's 32-bit pixels into step. The synced copy
// holds each row as of the last call: if the memory differs from it, the program has written there
// and its row is unpacked; otherwise the kit's pixels are packed out. As the program's bytes win
// for a whole row, this must run before the kit draws, not only after.
void SyncPacked(BitmapObject& b)
{
    if (b.packed.empty())
        return;
    const int width = b.bitmap.Width();
    const int height = b.bitmap.Height();
    const size_t stride = Stride24(width);
    for (int row = 0; row < height; ++row) {
        uint8_t* memory = b.packed.data() + row * stride;
        uint8_t* last = b.synced.data() + row * stride;
        // Memory rows of a bottom-up section start with the lowest line: at height 10, memory row
        // 0 pairs with Row(9).
        uint32_t* pixels = b.bitmap.Row(b.bitmap.BottomUp() ? height - 1 - row : row);
        if (std::memcmp(memory, last, stride) != 0)
            UnpackRow24(memory, pixels, width);
        else
            PackRow24(pixels, memory, width);
        // Needed after either branch; without it the kit's own output would look like a write by
        // the program next time.
        std::memcpy(last, memory, stride);
    }
}

// The pointer does not own the bitmap: the DC keeps a window's surface alive, the handle table a
// memory DC's bitmap. Null when there is neither.
Bitmap* TargetOf(DcObject& dc)
{
    if (!dc.memory)
        return dc.surface.get();
    auto bitmap = LookupAs<BitmapObject>(dc.state.bitmap, OBJ_BITMAP);
    if (!bitmap)
        return nullptr;
    // Takes in what the program wrote to a 24-bit section before anything is drawn over it. The
    // new drawing reaches that memory at a later sync.
    SyncPacked(*bitmap);
    return &bitmap->bitmap;
}

// Gives a painter set up with the DC's clip and origin, or nothing when the DC has no pixels to
// draw on, so callers must test the result.
std::optional<Painter> PainterOf(DcObject& dc)
{
    Bitmap* target = TargetOf(dc);
    if (!target || target->Empty())
        return std::nullopt;
    Painter painter(*target);
    // A window DC starts from the window's own clip, which the program's clip can only narrow; a
    // memory DC has just the latter.
    if (!dc.memory)
        painter.SetClip(dc.windowClip);
    if (dc.state.userClip)
        painter.IntersectClip(*dc.state.userClip);
    // The window's place in the surface and the program's origin add up: offset (40, 60) and
    // origin (5, 0) put logical (0, 0) at (45, 60).
    painter.SetOrigin(POINT{dc.windowOffset.x + dc.state.viewportOrigin.x,
                            dc.windowOffset.y + dc.state.viewportOrigin.y});
    return painter;
}

FontFace FaceOf(const DcObject& dc)
{
    if (auto font = LookupAs<FontObject>(dc.state.font, OBJ_FONT))
        return font->face;
    // Reached when the font was deleted while still selected, which DeleteObject does not refuse.
    return FontFace(FontSpec{kDefaultFontHeight});
}

// The pointer is good only while the bitmap object lives; the sync first brings in the program's
// writes to a 24-bit section.
Bitmap* PixelsOf(HBITMAP bitmap)
{
    auto object = LookupAs<BitmapObject>(bitmap, OBJ_BITMAP);
    if (object)
        SyncPacked(*object);
    return object ? &object->bitmap : nullptr;
}

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

namespace {

HGDIOBJ MakeStock(std::shared_ptr<GdiObject> object)
{
    // The flag makes DeleteObject succeed without removing the object, and lets SelectObject put a
    // stock bitmap into several DCs at once.
    object->stock = true;
    return InsertObject(std::move(object));
}

HGDIOBJ StockBrush(COLORREF color, bool hollow = false)
{
    auto brush = std::make_shared<BrushObject>();
    brush->color = color;
    brush->pixel = ToPixel(color);
    brush->hollow = hollow;
    return MakeStock(brush);
}

HGDIOBJ StockPen(int style, COLORREF color)
{
    auto pen = std::make_shared<PenObject>();
    pen->style = style;
    pen->color = color;
    return MakeStock(pen);
}

HGDIOBJ StockFont()
{
    LOGFONTA log{};
    log.lfHeight = -kDefaultFontHeight;
    log.lfWeight = FW_NORMAL;
    log.lfCharSet = SHIFTJIS_CHARSET;
    // The array is of fixed size, so kFontFamily and its terminator must fit in LF_FACESIZE bytes.
    std::strcpy(log.lfFaceName, kFontFamily);
    return MakeStock(std::make_shared<FontObject>(log));
}

struct Stock {
    // Indexed directly by the stock constants. Slots not filled below stay null, and
    // GetStockObject returns that null; its bound of 20 must match this size.
    HGDIOBJ objects[20] = {};
    HGDIOBJ defaultBitmap = nullptr;
    Stock()
    {
        objects[WHITE_BRUSH] = StockBrush(RGB(255, 255, 255));
        objects[LTGRAY_BRUSH] = StockBrush(RGB(192, 192, 192));
        objects[GRAY_BRUSH] = StockBrush(RGB(128, 128, 128));
        objects[DKGRAY_BRUSH] = StockBrush(RGB(64, 64, 64));
        objects[BLACK_BRUSH] = StockBrush(RGB(0, 0, 0));
        objects[NULL_BRUSH] = StockBrush(0, true);
        objects[WHITE_PEN] = StockPen(PS_SOLID, RGB(255, 255, 255));
        objects[BLACK_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0));
        objects[NULL_PEN] = StockPen(PS_NULL, 0);
        // The three indexes share one handle, so they compare equal.
        objects[ANSI_VAR_FONT] = objects[SYSTEM_FONT] = objects[DEFAULT_GUI_FONT] = StockFont();
        auto bitmap = std::make_shared<BitmapObject>();
        // A single pixel, so a memory DC has something to draw on before a bitmap is selected into
        // it.
        bitmap->bitmap.Reset(1, 1);
        defaultBitmap = MakeStock(bitmap);
    }
};

Stock& TheStock()
{
    // Built on first use rather than at program start, and never freed, so stock handles hold for
    // the whole process.
    static Stock* stock = new Stock;
    return *stock;
}

std::shared_ptr<DcObject> NewDc()
{
    auto dc = std::make_shared<DcObject>();
    Stock& stock = TheStock();
    dc->state.pen = stock.objects[BLACK_PEN];
    dc->state.brush = stock.objects[WHITE_BRUSH];
    dc->state.font = stock.objects[SYSTEM_FONT];
    return dc;
}

}  // namespace

namespace platform::gdi {

// A DC for a window's client area in its surface (with the window's clip), or null for a hidden one.
HDC MakeWindowDc(HWND hwnd, bool paint, bool wholeWindow)
{
    WindowPlacement place;
    // A window that cannot be placed sets the last error and gives a null DC.
    if (!PlaceWindow(hwnd, place, wholeWindow))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, HDC(nullptr));
    auto dc = NewDc();
    dc->window = hwnd;
    dc->topLevel = place.topLevel;
    // Offset and clip are copied when the DC is made, and PainterOf works from these copies.
    dc->windowOffset = place.offset;
    dc->windowClip = place.clip;
    dc->paintDc = paint;
    // Drawing goes into the surface of the top-level window; for a child, offset and clip pick out
    // its part.
    dc->surface = SurfaceOf(place.topLevel);
    return InsertDc(dc);
}

}  // namespace platform::gdi

// The DC passed in plays no part. The default bitmap is put in without raising its selectedIn,
// which is why the places that lower the count stop at 0.
HDC CreateCompatibleDC(HDC)
{
    auto dc = NewDc();
    dc->memory = true;
    dc->state.bitmap = TheStock().defaultBitmap;
    return InsertDc(dc);
}

BOOL DeleteDC(HDC handle)
{
    auto dc = LookupDc(handle);
    if (!dc)
        return FALSE;
    // Frees the bitmap for deletion or for another DC, and carries the last drawing into the
    // memory of a 24-bit section.
    if (auto bitmap = LookupAs<BitmapObject>(dc->state.bitmap, OBJ_BITMAP)) {
        bitmap->selectedIn = std::max(0, bitmap->selectedIn - 1);
        SyncPacked(*bitmap);
    }
    RemoveObject(reinterpret_cast<HGDIOBJ>(handle));
    return TRUE;
}

HDC GetDC(HWND hwnd)
{
    if (!hwnd)
        return CreateCompatibleDC(nullptr);  // the screen: drawing there shows nowhere
    return MakeWindowDc(hwnd, false, false);
}

// The whole window, its non-client part included; origin at the window's top-left corner.
HDC GetWindowDC(HWND hwnd)
{
    if (!hwnd)
        return CreateCompatibleDC(nullptr);
    return MakeWindowDc(hwnd, false, true);
}

// The window argument is ignored, as the DC knows its own. For a window DC this is the point where
// its whole clip is reported as changed, whatever was drawn.
int ReleaseDC(HWND, HDC handle)
{
    auto dc = LookupDc(handle);
    if (!dc)
        return 0;
    if (!dc->memory && dc->topLevel)
        NoteSurfaceChanged(dc->topLevel, dc->windowClip);
    RemoveObject(reinterpret_cast<HGDIOBJ>(handle));
    return 1;
}

HWND WindowFromDC(HDC handle)
{
    auto dc = LookupDc(handle);
    return dc ? dc->window : nullptr;
}

int SaveDC(HDC handle)
{
    auto dc = LookupDc(handle);
    if (!dc)
        return 0;
    dc->saved.push_back(dc->state);
    // The depth of the stack after the push, so the first level is 1 and 0 can mean failure.
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC handle, int saved)
{
    auto dc = LookupDc(handle);
    if (!dc)
        return FALSE;
    const int count = static_cast<int>(dc->saved.size());
    // Positive values are levels from SaveDC, negative ones count back from the latest: with three
    // saved, 3 and -1 both mean index 2. Zero gives -1 and is refused.
    const int index = saved < 0 ? count + saved : saved - 1;
    if (index < 0 || index >= count)
        return FALSE;
    HGDIOBJ oldBitmap = dc->state.bitmap;
    dc->state = dc->saved[static_cast<size_t>(index)];
    // Drops the restored level together with those saved after it.
    dc->saved.resize(static_cast<size_t>(index));
    // The counts must follow the swap: otherwise the old bitmap could not be deleted, and the
    // restored one could be deleted while in use.
    if (dc->memory && oldBitmap != dc->state.bitmap) {
        if (auto b = LookupAs<BitmapObject>(oldBitmap, OBJ_BITMAP))
            b->selectedIn = std::max(0, b->selectedIn - 1);
        if (auto b = LookupAs<BitmapObject>(dc->state.bitmap, OBJ_BITMAP))
            b->selectedIn++;
    }
    return TRUE;
}

// Puts the object into the slot for its kind and returns the handle it replaces. Null means an
// unknown handle, a kind that cannot be selected, or a bitmap that was refused.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ object)
{
    auto dc = LookupDc(handle);
    auto target = LookupObject(object);
    if (!dc || !target)
        return nullptr;
    HGDIOBJ previous = nullptr;
    switch (target->type) {
    case OBJ_PEN:
        previous = std::exchange(dc->state.pen, object);
        break;
    case OBJ_BRUSH:
        previous = std::exchange(dc->state.brush, object);
        break;
    case OBJ_FONT:
        previous = std::exchange(dc->state.font, object);
        break;
    case OBJ_BITMAP: {
        // A window DC draws into its window's surface, so it takes no bitmap.
        if (!dc->memory)
            return nullptr;
        auto bitmap = std::static_pointer_cast<BitmapObject>(target);
        if (bitmap->selectedIn > 0 && dc->state.bitmap != object && !bitmap->stock)
            return nullptr;  // a bitmap is selected into one memory DC at a time
        previous = std::exchange(dc->state.bitmap, object);
        // Selecting the same bitmap again must not count it twice.
        if (previous != object) {
            bitmap->selectedIn++;
            if (auto old = LookupAs<BitmapObject>(previous, OBJ_BITMAP)) {
                old->selectedIn = std::max(0, old->selectedIn - 1);
                SyncPacked(*old);  // what was drawn into a 24-bit section reaches its memory
            }
        }
        break;
    }
    case OBJ_REGION:
        // A region becomes the clip and does not stay selected; the result is SelectClipRgn's int
        // carried in a handle, not an earlier object.
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(handle, object)));
    default:
        return nullptr;
    }
    return previous;
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type)
{
    auto dc = LookupDc(handle);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_PEN:
        return dc->state.pen;
    case OBJ_BRUSH:
        return dc->state.brush;
    case OBJ_FONT:
        return dc->state.font;
    case OBJ_BITMAP:
        return dc->state.bitmap;
    default:
        return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ object)
{
    auto target = LookupObject(object);
    if (!target)
        return FALSE;
    // Reports success but keeps the object, since other DCs share it.
    if (target->stock)
        return TRUE;
    // Only bitmaps are held back. A pen, brush or font goes even while selected, leaving its old
    // handle in the DC.
    if (target->type == OBJ_BITMAP && std::static_pointer_cast<BitmapObject>(target)->selectedIn > 0)
        return FALSE;  // still selected into a DC
    return RemoveObject(object) ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int index)
{
    if (index < 0 || index >= 20)
        return nullptr;
    return TheStock().objects[index];
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer)
{
    auto target = LookupObject(object);
    if (!target)
        return 0;
    switch (target->type) {
    case OBJ_BITMAP: {
        auto b = std::static_pointer_cast<BitmapObject>(target);
        // Here and for the other kinds a null buffer asks for the size needed.
        if (!buffer)
            return b->dibSection ? sizeof(DIBSECTION) : sizeof(BITMAP);
        // The program may read through the pointer it gets here, so the packed rows must be
        // current.
        SyncPacked(*b);
        const bool packed = !b->packed.empty();
        BITMAP bm{0, b->bitmap.Width(), b->bitmap.Height(),
                  packed ? static_cast<LONG>(Stride24(b->bitmap.Width())) : b->bitmap.Width() * 4, 1, b->bitsPixel,
                  !b->dibSection ? nullptr : packed ? static_cast<void*>(b->packed.data()) : b->bitmap.Bits()};
        // A section answers with the larger structure only if the buffer holds it; a smaller
        // buffer gets the plain BITMAP.
        if (size >= static_cast<int>(sizeof(DIBSECTION)) && b->dibSection) {
            DIBSECTION ds{};
            ds.dsBm = bm;
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = bm.bmWidth;
            // The sign tells the row order: positive for bottom-up, negative for top-down.
            ds.dsBmih.biHeight = b->bitmap.BottomUp() ? bm.bmHeight : -bm.bmHeight;
            ds.dsBmih.biPlanes = 1;
            ds.dsBmih.biBitCount = b->bitsPixel;
            std::memcpy(buffer, &ds, sizeof ds);
            return sizeof ds;
        }
        if (size < static_cast<int>(sizeof(BITMAP)))
            return 0;
        std::memcpy(buffer, &bm, sizeof bm);
        return sizeof bm;
    }
    case OBJ_FONT: {
        auto f = std::static_pointer_cast<FontObject>(target);
        if (!buffer)
            return sizeof(LOGFONTA);
        if (size < static_cast<int>(sizeof(LOGFONTA)))
            return 0;
        std::memcpy(buffer, &f->log, sizeof f->log);
        return sizeof(LOGFONTA);
    }
    case OBJ_BRUSH: {
        auto b = std::static_pointer_cast<BrushObject>(target);
        LOGBRUSH lb{b->hollow ? BS_NULL : BS_SOLID, b->color, 0};
        if (!buffer)
            return sizeof lb;
        if (size < static_cast<int>(sizeof lb))
            return 0;
        std::memcpy(buffer, &lb, sizeof lb);
        return sizeof lb;
    }
    case OBJ_PEN: {
        auto p = std::static_pointer_cast<PenObject>(target);
        LOGPEN lp{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
        if (!buffer)
            return sizeof lp;
        if (size < static_cast<int>(sizeof lp))
            return 0;
        std::memcpy(buffer, &lp, sizeof lp);
        return sizeof lp;
    }
    default:
        return 0;
    }
}

DWORD GetObjectType(HGDIOBJ object)
{
    auto target = LookupObject(object);
    if (!target)
        return 0;
    // Both sorts of DC are stored as OBJ_DC; the distinction is made only in this answer.
    if (target->type == OBJ_DC && std::static_pointer_cast<DcObject>(target)->memory)
        return OBJ_MEMDC;
    return target->type;
}

int GetDeviceCaps(HDC, int index)
{
    switch (index) {
    case HORZRES:
        return ScreenRect().right - ScreenRect().left;
    case VERTRES:
        return ScreenRect().bottom - ScreenRect().top;
    case BITSPIXEL:
        return 32;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return kDpi;
    default:
        return 0;
    }
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    // At most 2^26 pixels, 256 MB at four bytes each. The product is taken in 64 bits, as 70000 x
    // 70000 would overflow an int. Zero sizes pass.
    if (width < 0 || height < 0 || static_cast<int64_t>(width) * height > (1 << 26))
        return FailWith(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->bitmap.Reset(width, height);
    return InsertObject(bitmap);
}

HBITMAP CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits)
{
    HBITMAP handle = CreateCompatibleBitmap(nullptr, width, height);
    // Finds nothing when the size was refused above, so the null handle needs no separate test.
    auto bitmap = LookupAs<BitmapObject>(handle, OBJ_BITMAP);
    if (!bitmap)
        return nullptr;
    // Only recorded, for GetObjectA to report; the pixels are stored in 32 bits whatever the
    // depth.
    bitmap->bitsPixel = static_cast<WORD>(bitsPerPixel);
    if (bits && bitsPerPixel == 32) {
        const auto* src = static_cast<const uint32_t*>(bits);
        for (int y = 0; y < height; ++y)
            std::copy(src + static_cast<ptrdiff_t>(y) * width, src + static_cast<ptrdiff_t>(y + 1) * width,
                      bitmap->bitmap.Row(y));
    } else if (bits && bitsPerPixel == 1) {
        // Monochrome rows are padded to 16 bits; a set bit is white.
        const auto* src = static_cast<const uint8_t*>(bits);
        // Bytes per row, rounded up to whole 16-bit words: width 8 gives 2, width 17 gives 4. The
        // highest bit of each byte is its leftmost pixel.
        const int stride = ((width + 15) / 16) * 2;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bitmap->bitmap.Row(y)[x] = (src[y * stride + x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
    }
    return handle;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD)
{
    if (!info || info->bmiHeader.biWidth <= 0 || info->bmiHeader.biHeight == 0 ||
        info->bmiHeader.biCompression != BI_RGB)
        return FailWith(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
    const int width = info->bmiHeader.biWidth;
    const int height = std::abs(info->bmiHeader.biHeight);
    if (static_cast<int64_t>(width) * height > (1 << 26))
        return FailWith(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
    // A 32-bit section is the kit's own pixel store; a 24-bit one keeps the caller's rows beside it, and
    // the two are converted row by row whenever the kit uses the section.
    const WORD depth = info->bmiHeader.biBitCount;
    if (depth != 32 && depth != 24)
        return FailWith(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
    auto bitmap = std::make_shared<BitmapObject>();
    // A positive header height means the rows run bottom-up.
    bitmap->bitmap.Reset(width, height, info->bmiHeader.biHeight > 0);
    bitmap->dibSection = true;
    bitmap->bitsPixel = depth;
    if (depth == 24) {
        // Both copies start as equal zeros, so the first sync does not mistake the fresh memory
        // for a write by the program.
        bitmap->packed.assign(Stride24(width) * static_cast<size_t>(height), 0);
        bitmap->synced = bitmap->packed;
    }
    // The program keeps this pointer for the life of the section, so neither store may be
    // reallocated afterwards.
    if (bits)
        *bits = depth == 24 ? static_cast<void*>(bitmap->packed.data()) : bitmap->bitmap.Bits();
    return InsertObject(bitmap);
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto brush = std::make_shared<BrushObject>();
    brush->color = color & 0xFFFFFF;
    brush->pixel = ToPixel(color);
    return InsertObject(brush);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* log)
{
    if (!log)
        return nullptr;
    // Only BS_NULL is told apart; other styles give a solid brush of lbColor.
    if (log->lbStyle == BS_NULL) {
        auto brush = std::make_shared<BrushObject>();
        brush->hollow = true;
        return InsertObject(brush);
    }
    return CreateSolidBrush(log->lbColor);
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    auto pen = std::make_shared<PenObject>();
    pen->style = style;
    // A width of 0 or less becomes 1, and GetObjectA then reports 1.
    pen->width = std::max(width, 1);
    pen->color = color & 0xFFFFFF;
    return InsertObject(pen);
}

HPEN CreatePenIndirect(const LOGPEN* log)
{
    return log ? CreatePen(static_cast<int>(log->lopnStyle), log->lopnWidth.x, log->lopnColor) : nullptr;
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face)
{
    LOGFONTA log{height,
                 width,
                 escapement,
                 orientation,
                 weight,
                 static_cast<BYTE>(italic),
                 static_cast<BYTE>(underline),
                 static_cast<BYTE>(strikeOut),
                 static_cast<BYTE>(charSet),
                 static_cast<BYTE>(outPrecision),
                 static_cast<BYTE>(clipPrecision),
                 static_cast<BYTE>(quality),
                 static_cast<BYTE>(pitchAndFamily),
                 {}};
    // Copies at most LF_FACESIZE - 1 bytes into the zeroed array, so a longer name is cut but
    // stays terminated. A null face leaves the name empty, and the pitch and family then decide.
    if (face)
        std::strncpy(log.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&log);
}

HFONT CreateFontIndirectA(const LOGFONTA* log)
{
    if (!log)
        return nullptr;
    // The structure is copied, so the caller may reuse its own at once.
    return InsertObject(std::make_shared<FontObject>(*log));
}
