// The framework's wrappers of the kit's "Button" and "Static" controls, and the bitmap button: an
// owner-drawn button that shows one of four bitmaps (up, down, focus, disabled) by its state.
// Wrappers of the other standard controls sit beside these, one header each.
#pragma once

#include "platform/mfc/window.h"

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    BOOL Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight)); }
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
    // Owner-drawn buttons draw here (the parent's WM_DRAWITEM comes back to the button).
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
};

class CBitmapButton : public CButton {
    DECLARE_DYNAMIC(CBitmapButton)
public:
    // Loads the bitmaps by resource name (null or empty names are skipped); TRUE when every one asked
    // for loaded. The button must be owner drawn (BS_OWNERDRAW).
    BOOL LoadBitmaps(LPCSTR up, LPCSTR down = nullptr, LPCSTR focus = nullptr, LPCSTR disabled = nullptr);
    BOOL LoadBitmaps(UINT up, UINT down = 0, UINT focus = 0, UINT disabled = 0);
    // Resizes the button to its up bitmap.
    void SizeToContent();
    // Down while pressed, else focus while focused, else disabled while disabled, else up; a missing
    // bitmap of a state falls back to the up bitmap.
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    CBitmap m_bitmap;
    CBitmap m_bitmapSel;
    CBitmap m_bitmapFocus;
    CBitmap m_bitmapDisabled;
};

// The scroll-bar control's wrapper; the kit's scroll bar gives it its calls.
class CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
};
