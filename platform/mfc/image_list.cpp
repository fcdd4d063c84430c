/*
 * Builds an image list from a bitmap resource, taking the image height from the bitmap; the
 * temporary bitmap is deleted on return, as the list keeps copies.
 */
#include "platform/mfc/image_list.h"

BOOL CImageList::Create(UINT bitmapId, int width, int grow, COLORREF mask)
{
    CBitmap strip;
    if (!strip.LoadBitmap(bitmapId))
        return FALSE;
    BITMAP info{};
    strip.GetBitmap(&info);
    if (width <= 0 || !Create(width, info.bmHeight, ILC_COLOR32 | (mask != CLR_NONE ? ILC_MASK : 0), 0, grow))
        return FALSE;
    return (mask != CLR_NONE ? Add(&strip, mask) : Add(&strip, static_cast<CBitmap*>(nullptr))) >= 0;
}
