/*
 * Ties GDI handles to C++ objects, so that code holding only a raw handle gets back the object
 * that goes with it. Create and load calls pass their new handle to CGdiObject::Attach, which
 * registers the object in g_owned. SelectObject and the current-object getters pass the handle GDI
 * returns to FromHandle, which looks in g_owned first and otherwise finds or makes a wrapper.
 * Device contexts have a wrapper table of their own and mark ownership with the owned_ flag
 * instead. One mutex guards the tables and is not recursive, so nothing that runs under it may
 * reach Attach or Detach with a live handle.
 */
#include "platform/mfc/gdi_classes.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/mfc/application.h"
#include "platform/mfc/window.h"
#include "platform/resources/resources.h"

// The run-time class records that KindOf reads through IsKindOf; the second name is the base
// class.
IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

namespace {

// Objects that own a handle, and wrappers of handles nobody here owns. A wrapper lives until its
// handle is gone (checked whenever the table grows past its bound), so callers may keep the pointer
// SelectObject gave them for as long as the object exists. The tables are never destroyed: a process
// that did not use them pages in no destructors at exit.
std::mutex g_gdiLock;
// Filled by Attach and emptied by Detach. The pointers are plain, so an object has to leave the
// table before it dies, which its destructor does through DeleteObject.
auto& g_owned = *new std::unordered_map<HGDIOBJ, CGdiObject*>;
auto& g_gdiWrappers = *new std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>>;
auto& g_dcWrappers = *new std::unordered_map<HDC, std::unique_ptr<CDC>>;
constexpr size_t kPruneAbove = 256;

// Picks the class from the handle's real type, because the typed SelectObject and FromHandle calls
// downcast the result without a check.
std::unique_ptr<CGdiObject> WrapperFor(HGDIOBJ handle)
{
    std::unique_ptr<CGdiObject> out;
    switch (GetObjectType(handle)) {
    case OBJ_BITMAP: out = std::make_unique<CBitmap>(); break;
    case OBJ_BRUSH: out = std::make_unique<CBrush>(); break;
    case OBJ_PEN: out = std::make_unique<CPen>(); break;
    case OBJ_FONT: out = std::make_unique<CFont>(); break;
    case OBJ_REGION: out = std::make_unique<CRgn>(); break;
    // Other types, an extended pen for one, get the plain base class.
    default: out = std::make_unique<CGdiObject>(); break;
    }
    out->m_hObject = handle;
    return out;
}

// The type code a wrapper's class stands for, or 0 for the plain base class. FromHandle compares
// it with WrappedKind to see whether a cached wrapper still fits its handle.
DWORD KindOf(const CGdiObject& object)
{
    if (object.IsKindOf(RUNTIME_CLASS(CBitmap)))
        return OBJ_BITMAP;
    if (object.IsKindOf(RUNTIME_CLASS(CBrush)))
        return OBJ_BRUSH;
    if (object.IsKindOf(RUNTIME_CLASS(CPen)))
        return OBJ_PEN;
    if (object.IsKindOf(RUNTIME_CLASS(CFont)))
        return OBJ_FONT;
    if (object.IsKindOf(RUNTIME_CLASS(CRgn)))
        return OBJ_REGION;
    return 0;
}

// Reduces types without a class of their own to 0, the value KindOf gives the base class. Without
// this, such a handle would never match its wrapper and would get a new one at each look-up.
DWORD WrappedKind(HGDIOBJ handle)
{
    const DWORD type = GetObjectType(handle);
    return type == OBJ_BITMAP || type == OBJ_BRUSH || type == OBJ_PEN || type == OBJ_FONT || type == OBJ_REGION ? type : 0;
}

// Wrappers never own their handle: forget it before the wrapper goes.
void Forget(CGdiObject& object)
{
    // With a null handle the destructor's DeleteObject returns at once. Otherwise it would delete
    // a handle owned elsewhere and, through Detach, lock g_gdiLock a second time.
    object.m_hObject = nullptr;
}

void Forget(CDC& dc)
{
    dc.m_hDC = nullptr;
}

// Call with g_gdiLock held. Up to 256 entries nothing is checked; from the 257th on, each call
// sweeps the whole table and drops entries whose handle GDI no longer knows.
template <typename Map>
void PruneDead(Map& map)
{
    if (map.size() <= kPruneAbove)
        return;
    for (auto it = map.begin(); it != map.end();) {
        if (GetObjectType(it->first) == 0) {
            Forget(*it->second);
            // erase gives the next valid iterator, so the loop must not advance as well.
            it = map.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ handle)
{
    if (!handle)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_gdiLock);
    // The owner comes first: a pen selected out of a DC comes back as the caller's own CPen and
    // not as a second object for the same handle.
    if (auto it = g_owned.find(handle); it != g_owned.end())
        return it->second;
    // Creates an empty slot for a handle not seen before.
    auto& slot = g_gdiWrappers[handle];
    // GDI may reuse the value of a deleted handle. If a font now has the value a brush had, the
    // old CBrush wrapper is replaced by a CFont, and pointers to the old wrapper end here.
    if (!slot || KindOf(*slot) != WrappedKind(handle)) {
        if (slot)
            Forget(*slot);  // a handle value used again for another kind of object
        slot = WrapperFor(handle);
    }
    CGdiObject* out = slot.get();
    PruneDead(g_gdiWrappers);
    return out;
}

BOOL CGdiObject::Attach(HGDIOBJ handle)
{
    if (!handle)
        return FALSE;
    // Must come before the lock is taken, since DeleteObject goes through Detach, which takes the
    // same lock.
    if (m_hObject)
        DeleteObject();
    m_hObject = handle;
    std::lock_guard<std::mutex> guard(g_gdiLock);
    g_owned[handle] = this;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ handle = m_hObject;
    m_hObject = nullptr;
    if (handle) {
        std::lock_guard<std::mutex> guard(g_gdiLock);
        auto it = g_owned.find(handle);
        // The entry may belong to another object that attached the same handle later; only this
        // object's own entry is removed.
        if (it != g_owned.end() && it->second == this)
            g_owned.erase(it);
    }
    return handle;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // Detach runs first, so the table no longer names the handle by the time GDI frees it and can
    // give its value out again.
    return ::DeleteObject(Detach());
}

BOOL CGdiObject::CreateStockObject(int index)
{
    // Stock objects are never deleted: keep the handle without owning it.
    m_hObject = ::GetStockObject(index);
    return m_hObject != nullptr;
}

BOOL CBitmap::LoadBitmap(LPCSTR name)
{
    return Attach(::LoadBitmapA(AfxGetResourceHandle(), name));
}

BOOL CBitmap::LoadBitmap(UINT id)
{
    return LoadBitmap(MAKEINTRESOURCEA(id));
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

// The size in pixels from the bitmap's own record, or 0 by 0 if it can't be read.
CSize CBitmap::GetBitmapDimension() const
{
    BITMAP info{};
    if (!GetBitmap(&info))
        return CSize();
    return CSize(info.bmWidth, info.bmHeight);
}

BOOL CBrush::CreateSysColorBrush(int index)
{
    // Takes the system colour as it is now; a later change of the colour scheme does not reach
    // this brush.
    return Attach(::CreateSolidBrush(GetSysColor(index)));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, LPCSTR face)
{
    return Attach(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                                outPrecision, clipPrecision, quality, pitchAndFamily, face));
}

BOOL CFont::CreatePointFont(int pointSize, LPCSTR face, CDC* dc)
{
    // For example, 110 (11 points) at 96 per inch: 110 * 96 = 10560, plus 360 is 10920, divided by
    // 720 gives 15, so the height is -15.
    const int perInch = dc && dc->m_hDC ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    LOGFONT font{};
    // Tenths of a point to pixels, rounded; a negative height asks for the character (em) height.
    font.lfHeight = -((pointSize * perInch + 360) / 720);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    // Copies one character less than the field holds; the zeroed record then supplies the
    // terminator for a long name.
    if (face)
        std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&font);
}

CDC::~CDC()
{
    // Wrappers and the paint, client and window DCs leave owned_ false, so DeleteDC is not called
    // for them.
    if (m_hDC && owned_)
        ::DeleteDC(m_hDC);
}

CDC* CDC::FromHandle(HDC dc)
{
    if (!dc)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_gdiLock);
    auto& slot = g_dcWrappers[dc];
    if (!slot) {
        // owned_ stays false here, so dropping the wrapper leaves the DC alone.
        slot = std::make_unique<CDC>();
        slot->m_hDC = dc;
    }
    CDC* out = slot.get();
    PruneDead(g_dcWrappers);
    return out;
}

BOOL CDC::Attach(HDC dc)
{
    if (!dc)
        return FALSE;
    m_hDC = dc;
    owned_ = true;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = nullptr;
    owned_ = false;
    return dc;
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr));
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    // Detach clears the handle and the flag first, so the destructor does not delete the DC again.
    return ::DeleteDC(Detach());
}

CWnd* CDC::GetWindow() const
{
    return CWnd::FromHandle(::WindowFromDC(m_hDC));
}

CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, CGdiObject::HandleOf(object)));
}

CGdiObject* CDC::SelectStockObject(int index)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}

CBitmap* CDC::GetCurrentBitmap() const
{
    return CBitmap::FromHandle(::GetCurrentObject(m_hDC, OBJ_BITMAP));
}

CFont* CDC::GetCurrentFont() const
{
    return CFont::FromHandle(::GetCurrentObject(m_hDC, OBJ_FONT));
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    // Zeroed so that a failed call answers (0, 0); the other origin calls and MoveTo do the same.
    POINT previous{};
    ::SetViewportOrgEx(m_hDC, x, y, &previous);
    return previous;
}

CPoint CDC::GetViewportOrg() const
{
    POINT origin{};
    ::GetViewportOrgEx(m_hDC, &origin);
    return origin;
}

CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    POINT previous{};
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &previous);
    return previous;
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT previous{};
    ::SetWindowOrgEx(m_hDC, x, y, &previous);
    return previous;
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT previous{};
    ::MoveToEx(m_hDC, x, y, &previous);
    return previous;
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color)
{
    // As the framework always did, the background colour becomes the fill colour.
    ::SetBkColor(m_hDC, color);
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(m_hDC, rect, brush);
    ::DeleteObject(brush);
}

void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF color)
{
    // Right and bottom are exclusive: x = 10 and width = 5 give right = 15 and fill columns 10 to
    // 14.
    const RECT rect{x, y, x + width, y + height};
    FillSolidRect(&rect, color);
}

void CDC::Draw3dRect(const RECT* r, COLORREF topLeft, COLORREF bottomRight)
{
    Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight)
{
    // For 10 by 8 at (0, 0), the top line covers columns 0 to 8 and the left line rows 0 to 6. The
    // right line (column 9) and the bottom line (row 7) run full length, so the top-right and
    // bottom-left corners take the bottomRight colour.
    FillSolidRect(x, y, width - 1, 1, topLeft);
    FillSolidRect(x, y, 1, height - 1, topLeft);
    FillSolidRect(x + width - 1, y, 1, height, bottomRight);
    FillSolidRect(x, y + height - 1, width, 1, bottomRight);
}

CSize CDC::GetTextExtent(LPCSTR text, int length) const
{
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(m_hDC, text, length, &size);
    return size;
}

// wnd must not be null, unlike in the client and window DCs below.
CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd)
{
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
    m_hDC = nullptr;
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr)
{
    // With no window this is the DC of the whole screen.
    m_hDC = ::GetDC(m_hWnd);
}

CClientDC::~CClientDC()
{
    ::ReleaseDC(m_hWnd, m_hDC);
    m_hDC = nullptr;
}

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr)
{
    m_hDC = ::GetWindowDC(m_hWnd);
}

CWindowDC::~CWindowDC()
{
    ::ReleaseDC(m_hWnd, m_hDC);
    m_hDC = nullptr;
}
