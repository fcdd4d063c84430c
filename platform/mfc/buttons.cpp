/*
 * Turns the button and static wrappers' calls into control messages and paints the bitmap button.
 * LoadBitmaps fills up to four bitmap objects; when the parent's WM_DRAWITEM is passed back,
 * CButton::OnChildNotify calls the virtual DrawItem, where CBitmapButton picks a bitmap by state
 * and copies it to the button.
 */
#include "platform/mfc/buttons.h"

#include "platform/resources/resources.h"

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CBitmapButton, CButton)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BOOL CButton::Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("Button", caption, style, rect, parent, id);
}

// Returns the bitmap that was set before; the control does not delete it, so its owner still has
// to.
HBITMAP CButton::SetBitmap(HBITMAP bitmap)
{
    return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}

HBITMAP CButton::GetBitmap() const
{
    return reinterpret_cast<HBITMAP>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP));
}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, result);
    // For WM_DRAWITEM, lParam points to the draw structure, valid only during this message.
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (result)
        *result = TRUE;
    return TRUE;
}

BOOL CStatic::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("Static", text, style, rect, parent, id);
}

HBITMAP CStatic::SetBitmap(HBITMAP bitmap)
{
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}

HBITMAP CStatic::GetBitmap() const
{
    return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP));
}

BOOL CBitmapButton::LoadBitmaps(LPCSTR up, LPCSTR down, LPCSTR focus, LPCSTR disabled)
{
    // The old bitmaps go first, so a state not named in this call ends up empty and DrawItem falls
    // back to the up bitmap.
    m_bitmap.DeleteObject();
    m_bitmapSel.DeleteObject();
    m_bitmapFocus.DeleteObject();
    m_bitmapDisabled.DeleteObject();
    BOOL all = m_bitmap.LoadBitmap(up);
    // A name made from a resource number is not an address, so the first character may be read
    // only when IS_INTRESOURCE says no.
    const auto asked = [](LPCSTR name) { return name && (IS_INTRESOURCE(name) ? name != nullptr : *name != '\0'); };
    if (asked(down) && !m_bitmapSel.LoadBitmap(down))
        all = FALSE;
    if (asked(focus) && !m_bitmapFocus.LoadBitmap(focus))
        all = FALSE;
    if (asked(disabled) && !m_bitmapDisabled.LoadBitmap(disabled))
        all = FALSE;
    return all;
}

BOOL CBitmapButton::LoadBitmaps(UINT up, UINT down, UINT focus, UINT disabled)
{
    // Id 0 becomes a null name, which the other overload treats as not asked for.
    const auto name = [](UINT id) { return id ? MAKEINTRESOURCEA(id) : nullptr; };
    return LoadBitmaps(name(up), name(down), name(focus), name(disabled));
}

void CBitmapButton::SizeToContent()
{
    BITMAP info{};
    // Without an up bitmap there is no size to take, and the button keeps its own.
    if (!m_bitmap.m_hObject || !m_bitmap.GetBitmap(&info))
        return;
    SetWindowPos(nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    CBitmap* bitmap = &m_bitmap;
    // The order is the priority: a button both pressed and focused shows the pressed bitmap if it
    // has one.
    if ((item->itemState & ODS_SELECTED) && m_bitmapSel.m_hObject)
        bitmap = &m_bitmapSel;
    else if ((item->itemState & ODS_FOCUS) && m_bitmapFocus.m_hObject)
        bitmap = &m_bitmapFocus;
    else if ((item->itemState & ODS_DISABLED) && m_bitmapDisabled.m_hObject)
        bitmap = &m_bitmapDisabled;
    if (!bitmap->m_hObject)
        return;
    CDC* dc = CDC::FromHandle(item->hDC);
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* old = memory.SelectObject(bitmap);
    const CRect r(item->rcItem);
    // Copies one to one from the bitmap's top left corner without stretching, so a button of
    // another size does not scale it.
    dc->BitBlt(r.left, r.top, r.Width(), r.Height(), &memory, 0, 0, SRCCOPY);
    // The bitmap must leave the memory context before that goes away, since a bitmap still
    // selected into a context cannot be deleted or selected elsewhere.
    memory.SelectObject(old);
}
