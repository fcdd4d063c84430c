// Internal: the kit's drawing objects behind their handles, and the device context's state.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/font_engine.h"
#include "platform/gdi/gdi_types.h"
#include "platform/gdi/painter.h"

namespace platform::gdi {

struct GdiObject {
    explicit GdiObject(DWORD type) : type(type) {}
    virtual ~GdiObject() = default;
    const DWORD type;
    bool stock = false;
};

struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(OBJ_BITMAP) {}
    Bitmap bitmap;
    WORD bitsPixel = 32;
    bool dibSection = false;
    int selectedIn = 0;  // memory DCs that hold it
    // A 24-bit DIB section: the caller's memory (rows of B, G, R padded to four bytes, in the section's
    // row order) beside the kit's 32-bit pixels, and that memory as it was at the last synchronisation.
    std::vector<uint8_t> packed;
    std::vector<uint8_t> synced;
};

// Brings a 24-bit DIB section's two stores together, row by row: a row the caller wrote since the last
// time is converted into the kit's pixels, any other row from them (what was drawn) into the memory.
void SyncPacked(BitmapObject& bitmap);

struct BrushObject : GdiObject {
    BrushObject() : GdiObject(OBJ_BRUSH) {}
    bool hollow = false;
    uint32_t pixel = 0;
    COLORREF color = 0;
};

struct PenObject : GdiObject {
    PenObject() : GdiObject(OBJ_PEN) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct FontObject : GdiObject {
    explicit FontObject(const LOGFONTA& log);
    LOGFONTA log;
    FontFace face;
};

// Regions are rectangles: the kit's callers clip to rectangles only.
struct RegionObject : GdiObject {
    RegionObject() : GdiObject(OBJ_REGION) {}
    RECT rect{};
};

struct DcState {
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ bitmap = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    POINT position{0, 0};
    POINT viewportOrigin{0, 0};
    std::optional<RECT> userClip;  // device pixels
};

struct DcObject : GdiObject {
    DcObject() : GdiObject(OBJ_DC) {}
    bool memory = false;
    HWND window = nullptr;
    HWND topLevel = nullptr;
    POINT windowOffset{0, 0};  // the window's client origin in its surface
    RECT windowClip{};         // visible part of the window in its surface
    std::shared_ptr<Bitmap> surface;  // the top-level window's surface
    bool paintDc = false;
    DcState state;
    std::vector<DcState> saved;
};

// Handle table. Lookups give a shared reference that stays valid after DeleteObject.
HGDIOBJ InsertObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ handle);
template <typename T>
std::shared_ptr<T> LookupAs(HGDIOBJ handle, DWORD type)
{
    auto object = LookupObject(handle);
    if (!object || object->type != type)
        return nullptr;
    return std::static_pointer_cast<T>(object);
}
bool RemoveObject(HGDIOBJ handle);
std::shared_ptr<DcObject> LookupDc(HDC dc);
HDC InsertDc(std::shared_ptr<DcObject> dc);

// The bitmap a DC draws into (null for a memory DC without one), and a Painter set up with the DC's
// clip and origin.
Bitmap* TargetOf(DcObject& dc);
std::optional<Painter> PainterOf(DcObject& dc);
FontFace FaceOf(const DcObject& dc);

// The face the kit uses for a requested font.
FontSpec SpecFromLogFont(const LOGFONTA& log);

}  // namespace platform::gdi
