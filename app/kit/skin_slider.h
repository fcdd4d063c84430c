// The bitmap-drawn trackbar of the player window: the trackbar keeps range, position, keys and
// notifications; this class paints a background colour, a channel bitmap and one of three thumb bitmaps
// by hover and drag state, and tracks hover with the mouse capture.
#pragma once

#include "platform/mfc/afxwin.h"

class CSkinSliderCtrl : public CSliderCtrl {
public:
    CSkinSliderCtrl() = default;
    ~CSkinSliderCtrl() override;
    BOOL LoadBitmaps(UINT normalThumbId, UINT hoverThumbId, UINT pressedThumbId, UINT channelId);
    void SizeToBitmaps();
    BOOL EnableWindow(BOOL enable = TRUE);
    bool Hovering() const { return hovering_ != 0; }
    bool Dragging() const { return dragging_ != 0; }

protected:
    void OnPaint();
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnReleasedCapture(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void RepaintNow();

    int dragging_ = 0;
    CBitmap normalThumb_, hoverThumb_, pressedThumb_, channel_;
    int hovering_ = 0;
};
