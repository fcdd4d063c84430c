// The framework's image list over the kit's image lists (one strip of equal images, an optional
// mask colour).
#pragma once

#include "platform/mfc/gdi_classes.h"

// Owns one image list handle and destroys it with itself; copying is off because two owners would
// destroy it twice.
class CImageList : public CObject {
public:
    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    ~CImageList() override { DeleteImageList(); }

    HIMAGELIST m_hImageList = nullptr;
    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }

    // A list held before is destroyed only if the new one was made.
    BOOL Create(int width, int height, UINT flags, int initial, int grow)
    {
        return Attach(ImageList_Create(width, height, flags, initial, grow));
    }
    // A strip from a bitmap resource, cut into images `width` wide; `mask` is the transparent colour.
    BOOL Create(UINT bitmapId, int width, int grow, COLORREF mask);
    // Takes ownership. Null answers FALSE and keeps the present list.
    BOOL Attach(HIMAGELIST list)
    {
        if (!list)
            return FALSE;
        DeleteImageList();
        m_hImageList = list;
        return TRUE;
    }
    // The caller must destroy the list from then on.
    HIMAGELIST Detach()
    {
        HIMAGELIST list = m_hImageList;
        m_hImageList = nullptr;
        return list;
    }
    // Detach clears the member before the list is destroyed, so a second call just answers FALSE.
    BOOL DeleteImageList() { return m_hImageList ? ImageList_Destroy(Detach()) : FALSE; }
    // Answers the index of the first new image, or -1 on failure. mask may be null.
    int Add(CBitmap* image, CBitmap* mask)
    {
        return ImageList_Add(m_hImageList, CGdiObject::HandleOf(image), CGdiObject::HandleOf(mask));
    }
    int Add(CBitmap* image, COLORREF mask) { return ImageList_AddMasked(m_hImageList, CGdiObject::HandleOf(image), mask); }
    // Later images move down by one index; -1 removes all.
    BOOL Remove(int index) { return ImageList_Remove(m_hImageList, index); }
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    COLORREF SetBkColor(COLORREF color) { return ImageList_SetBkColor(m_hImageList, color); }
    BOOL Draw(CDC* dc, int index, POINT at, UINT style)
    {
        // dc must not be null.
        return ImageList_Draw(m_hImageList, index, dc->m_hDC, at.x, at.y, style);
    }
};
