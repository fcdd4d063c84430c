// The skinned push button (a bitmap button whose focus bitmap is its hover look, deaf to every key
// but Tab and Space) and the two-state bitmap radio button of the player window.
#pragma once

#include "platform/mfc/afxwin.h"

class CSkinButton : public CBitmapButton {
public:
    CSkinButton() = default;
    ~CSkinButton() override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnMouseMove(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CFocusRadioButton : public CBitmapButton {
public:
    CFocusRadioButton() = default;
    ~CFocusRadioButton() override;
    BOOL LoadBitmaps(UINT upId, UINT downId, UINT focusId, UINT disabledId);
    void SizeToBitmap();
    void SetCheck(int checked);
    int GetCheck() const { return checked_; }

protected:
    void OnPaint();
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    int checked_ = 0;
    CBitmap up_, down_, focus_, disabled_;
};

namespace kit {
// Copies a bitmap (SRCCOPY) at its own size to (x, y) through a compatible memory DC; false when the
// bitmap is not loaded.
bool BlitBitmap(CDC* dc, CBitmap& bitmap, int x, int y, int width = -1, int height = -1);
CSize BitmapSize(CBitmap& bitmap);
// Moves a child window to the given size, keeping its top-left corner in the parent's client
// coordinates, and repaints it.
void ResizeKeepingCorner(CWnd* wnd, int width, int height);
}  // namespace kit
