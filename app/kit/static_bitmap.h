// A row of skin bitmaps, one per character of the window text ("0".."9", ":", and the play-state and
// sign pictures for ";" to "?"); other bytes are not drawn and take no width. Changing the text repaints
// from the first changed character on; clicks go to the parent as if they had hit it.
#pragma once

#include "platform/mfc/afxwin.h"

class CStaticBitmap : public CWnd {
public:
    CStaticBitmap();
    ~CStaticBitmap() override;
    void SetText(CString text);
    // The width a byte of the text takes (0 for bytes the display does not draw).
    int WidthOf(unsigned char c);

protected:
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void Forward(UINT message, UINT flags, CPoint point);

    CBitmap digits_[16];
};
