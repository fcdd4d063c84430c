// The framework's drawing classes: GDI objects (bitmap, brush, pen, font, region) that own their
// handle and delete it with themselves, and device contexts (memory, paint, client and window DCs).
// FromHandle gives a wrapper of a handle the framework does not own (kept until the handle dies);
// SelectObject answers the object it replaced that way.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/object.h"

// Declared ahead because CBitmap and CFont take a CDC pointer before the class is defined; CWnd is
// needed here only as a pointer, so its header stays out.
class CDC;
class CWnd;

// Base of the handle owners. The derived classes add creation calls and typed conversions but no
// data, so the handle and its registration are managed here alone.
class CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    // Null while there is no object. Writing it directly skips the owner table, so use Attach and
    // Detach to change ownership.
    HGDIOBJ m_hObject = nullptr;

    CGdiObject() = default;
    // Not copyable: two objects with one handle would both delete it.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    ~CGdiObject() override;
    // Null for a null handle. The pointer is borrowed: it is either the registered owner or a
    // wrapper kept in the table, so the caller must not delete it.
    static CGdiObject* FromHandle(HGDIOBJ handle);
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // The handle of an object that may be null.
    static HGDIOBJ HandleOf(const CGdiObject* object) { return object ? object->m_hObject : nullptr; }
    // Lends the handle to GDI calls; this object still owns it.
    operator HGDIOBJ() const { return m_hObject; }
    // Takes ownership and deletes the object held before. A null handle returns FALSE and leaves
    // the present object in place, so a failed Create call does not lose the old one.
    BOOL Attach(HGDIOBJ handle);
    // Gives the handle up: the caller must delete it from then on. Null if there was none.
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int size, LPVOID buffer) const { return ::GetObjectA(m_hObject, size, buffer); }
    BOOL CreateStockObject(int index);
};

class CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    // The cast is unchecked, so the handle must be a bitmap's. The same holds for the typed
    // FromHandle of the other classes.
    static CBitmap* FromHandle(HBITMAP handle) { return static_cast<CBitmap*>(CGdiObject::FromHandle(handle)); }
    operator HBITMAP() const { return m_hObject; }
    // From the resource look-up: the program, then every loaded resource library.
    BOOL LoadBitmap(LPCSTR name);
    // Packs the number into a resource name pointer and goes through the overload above.
    BOOL LoadBitmap(UINT id);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    // Answers 0 if there is no bitmap to describe.
    int GetBitmap(BITMAP* info) const { return GetObject(sizeof(BITMAP), info); }
    CSize GetBitmapDimension() const;
};

class CBrush : public CGdiObject {
    DECLARE_DYNAMIC(CBrush)
public:
    CBrush() = default;
    // A constructor can't report failure; m_hObject is then null, which GetSafeHandle shows.
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    static CBrush* FromHandle(HBRUSH handle) { return static_cast<CBrush*>(CGdiObject::FromHandle(handle)); }
    operator HBRUSH() const { return m_hObject; }
    // The new brush is made before Attach deletes the old one. The old brush should no longer be
    // selected in a DC at that point.
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
    BOOL CreateBrushIndirect(const LOGBRUSH* brush) { return Attach(::CreateBrushIndirect(brush)); }
    BOOL CreateSysColorBrush(int index);
};

class CPen : public CGdiObject {
    DECLARE_DYNAMIC(CPen)
public:
    CPen() = default;
    // As with the brush, a failed creation shows only as a null handle.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    static CPen* FromHandle(HPEN handle) { return static_cast<CPen*>(CGdiObject::FromHandle(handle)); }
    operator HPEN() const { return m_hObject; }
    BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
    BOOL CreatePenIndirect(const LOGPEN* pen) { return Attach(::CreatePenIndirect(pen)); }
};

class CFont : public CGdiObject {
    DECLARE_DYNAMIC(CFont)
public:
    static CFont* FromHandle(HFONT handle) { return static_cast<CFont*>(CGdiObject::FromHandle(handle)); }
    operator HFONT() const { return m_hObject; }
    // GDI picks the nearest font it has, so success does not prove that the named face exists.
    BOOL CreateFontIndirect(const LOGFONT* font) { return Attach(::CreateFontIndirectA(font)); }
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, LPCSTR face);
    // A size in tenths of a point at the DC's (else the screen's) vertical resolution.
    BOOL CreatePointFont(int pointSize, LPCSTR face, CDC* dc = nullptr);
    // Gives back the values the font was asked for, not the measures of the face in use;
    // GetTextMetrics has those.
    int GetLogFont(LOGFONT* font) const { return GetObject(sizeof(LOGFONT), font); }
};

class CRgn : public CGdiObject {
    DECLARE_DYNAMIC(CRgn)
public:
    static CRgn* FromHandle(HRGN handle) { return static_cast<CRgn*>(CGdiObject::FromHandle(handle)); }
    operator HRGN() const { return m_hObject; }
    // Right and bottom lie outside the region: (0, 0, 10, 10) holds pixels 0 to 9 each way.
    BOOL CreateRectRgn(int left, int top, int right, int bottom) { return Attach(::CreateRectRgn(left, top, right, bottom)); }
    BOOL CreateRectRgnIndirect(const RECT* rect) { return Attach(::CreateRectRgnIndirect(rect)); }
    // Reshapes the existing region and keeps its handle, so one of the Create calls must have run
    // before.
    void SetRectRgn(int left, int top, int right, int bottom) { ::SetRectRgn(m_hObject, left, top, right, bottom); }
    void SetRectRgn(const RECT* r) { SetRectRgn(r->left, r->top, r->right, r->bottom); }
    // Stores the result in this region, which must already exist, if only as an empty rectangle.
    // It may also be one of the sources; b may be null for RGN_COPY, which reads only a.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode)
    {
        return ::CombineRgn(m_hObject, HandleOf(a), HandleOf(b), mode);
    }
    int GetRgnBox(RECT* rect) const { return ::GetRgnBox(m_hObject, rect); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(m_hObject, x, y); }
    BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
};

// A device context with thin calls over GDI. Only a DC that came through Attach, and so also
// CreateCompatibleDC, is deleted with the object; the derived classes release theirs in their own
// way.
class CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    HDC m_hDC = nullptr;

    CDC() = default;
    // Not copyable, since both copies would delete the same DC.
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    ~CDC() override;  // deletes a DC it created or attached
    // Answers the same wrapper for a handle while its table entry lasts; the caller must not
    // delete it.
    static CDC* FromHandle(HDC dc);
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    // The DC will end with DeleteDC, so attach one that was created, not one borrowed with GetDC.
    BOOL Attach(HDC dc);
    HDC Detach();
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    CWnd* GetWindow() const;
    // Pass the result to RestoreDC to return to this state. Saved states stack, and restoring an
    // older one drops those above it.
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

    // Objects: each answers the object it replaced.
    CGdiObject* SelectObject(CGdiObject* object);
    // The inner cast picks the CGdiObject overload; without it the call would pick itself and
    // recurse without end. The outer cast holds because GDI answers the replaced object of the
    // same kind, here a pen. Keep the result and select it back before deleting the new pen.
    CPen* SelectObject(CPen* pen) { return static_cast<CPen*>(SelectObject(static_cast<CGdiObject*>(pen))); }
    CBrush* SelectObject(CBrush* brush) { return static_cast<CBrush*>(SelectObject(static_cast<CGdiObject*>(brush))); }
    CFont* SelectObject(CFont* font) { return static_cast<CFont*>(SelectObject(static_cast<CGdiObject*>(font))); }
    CBitmap* SelectObject(CBitmap* bitmap) { return static_cast<CBitmap*>(SelectObject(static_cast<CGdiObject*>(bitmap))); }
    // A region has no replaced object to answer: the result is the kind of clip region or an error
    // code. GDI copies the region, so it can be deleted right after the call.
    int SelectObject(CRgn* region) { return ::SelectClipRgn(m_hDC, CGdiObject::HandleOf(region)); }
    // Handy for pushing an own pen, brush or font out of the DC before it is deleted.
    CGdiObject* SelectStockObject(int index);
    CBitmap* GetCurrentBitmap() const;
    CFont* GetCurrentFont() const;

    // Attributes.
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    CPoint GetViewportOrg() const;
    // Moves the origin relative to where it is and answers the old one, which SetViewportOrg can
    // put back.
    CPoint OffsetViewportOrg(int dx, int dy);
    CPoint SetWindowOrg(int x, int y);

    // Clipping.
    int SelectClipRgn(CRgn* region) { return ::SelectClipRgn(m_hDC, CGdiObject::HandleOf(region)); }
    // Can only shrink the clip area; to widen it again, use SaveDC before and RestoreDC after, or
    // select a new region.
    int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
    int IntersectClipRect(const RECT* r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
    int GetClipBox(RECT* rect) const { return ::GetClipBox(m_hDC, rect); }

    // Bitmaps and raster operations.
    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, DWORD rop)
    {
        // src may be null for operations that read no source, such as BLACKNESS.
        return ::BitBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, srcX, srcY, rop);
    }
    BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth, int srcHeight,
                    DWORD rop)
    {
        return ::StretchBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, srcX, srcY, srcWidth, srcHeight,
                            rop);
    }
    BOOL TransparentBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth,
                        int srcHeight, UINT transparent)
    {
        // src is read without a check and must be given. Source pixels of the colour `transparent`
        // are left out.
        return ::TransparentBlt(m_hDC, x, y, width, height, src->m_hDC, srcX, srcY, srcWidth, srcHeight, transparent);
    }
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop) { return ::PatBlt(m_hDC, x, y, width, height, rop); }

    // Fills, frames, lines, pixels.
    void FillRect(const RECT* rect, CBrush* brush) { ::FillRect(m_hDC, rect, CGdiObject::HandleOf(brush)); }
    // Also leaves the DC's background colour set to `color`, which later opaque text will show.
    void FillSolidRect(const RECT* rect, COLORREF color);
    void FillSolidRect(int x, int y, int width, int height, COLORREF color);
    void FrameRect(const RECT* rect, CBrush* brush) { ::FrameRect(m_hDC, rect, CGdiObject::HandleOf(brush)); }
    // Inverting the same rectangle twice restores the picture.
    void InvertRect(const RECT* rect) { ::InvertRect(m_hDC, rect); }
    // One-pixel frame: top-left colour on the top and left edges, bottom-right on the others.
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
    // Drawn with FillSolidRect, so the background colour is bottomRight afterwards.
    void Draw3dRect(int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight);
    // rect is not const because the BF_ADJUST flag shrinks it to the area inside the edge.
    BOOL DrawEdge(RECT* rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }
    // Drawn by XOR: a second call with the same rectangle removes it.
    void DrawFocusRect(const RECT* rect) { ::DrawFocusRect(m_hDC, rect); }
    // Outlines with the selected pen and fills with the selected brush; select a null brush for an
    // outline alone.
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(const RECT* r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    // Draws from the current position, leaves out the end point itself and makes it the new
    // position.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

    // Text (code page 932).
    BOOL TextOut(int x, int y, LPCSTR text, int length) { return ::TextOutA(m_hDC, x, y, text, length); }
    // The length counts bytes, so a double-byte character counts as two.
    BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text, text.GetLength()); }
    // dx gives the advance for each character cell; null uses the font's own spacing.
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT* dx)
    {
        return ::ExtTextOutA(m_hDC, x, y, options, rect, text, length, dx);
    }
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, const CString& text, const INT* dx)
    {
        return ExtTextOut(x, y, options, rect, text, static_cast<UINT>(text.GetLength()), dx);
    }
    // rect is not const because DT_CALCRECT writes the needed size into it instead of drawing. A
    // length of -1 means the text ends at its zero byte.
    int DrawText(LPCSTR text, int length, RECT* rect, UINT format) { return ::DrawTextA(m_hDC, text, length, rect, format); }
    int DrawText(const CString& text, RECT* rect, UINT format) { return DrawText(text, text.GetLength(), rect, format); }
    // Measures one line with the selected font, so select the font first; line breaks are not
    // applied.
    CSize GetTextExtent(LPCSTR text, int length) const;
    CSize GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const { return ::GetTextMetricsA(m_hDC, metrics); }

protected:
    // False for FromHandle wrappers and for the paint, client and window DCs.
    bool owned_ = false;  // created by CreateCompatibleDC: deleted with the object
};

// The paint DC of a window's WM_PAINT (BeginPaint in the constructor, EndPaint in the destructor).
class CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    // Filled by BeginPaint, with the area to redraw in rcPaint; EndPaint needs the same record, so
    // leave it unchanged.
    PAINTSTRUCT m_ps{};

protected:
    // Kept from construction so that EndPaint gets the window BeginPaint had.
    HWND m_hWnd;
};

// The DC of a window's client area (GetDC / ReleaseDC).
class CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)
public:
    // A null window gives the DC of the screen.
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd;
};

// The DC of a whole window, with its caption and borders; the origin is the window's corner, not
// that of the client area.
class CWindowDC : public CDC {
    DECLARE_DYNAMIC(CWindowDC)
public:
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd;
};
