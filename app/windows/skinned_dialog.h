// A dialog that draws its own frame from skin bitmaps: the title bar across the top with a close button
// in four looks, the background bitmap over the client area, and dragging by every point of the dialog
// that no control covers. The close button reacts only while the dialog offers it; the derived dialog
// says what a click on it does. Static controls are drawn transparently over the background.
#pragma once

#include "app/windows/frame_buttons.h"
#include "platform/mfc/afxwin.h"

class CSkinnedDialog : public CDialog {
public:
    CSkinnedDialog(UINT templateId, CWnd* parent, const SkinnedFrameRow& row);

    // The title bars by name (the progress window's follow its mode).
    void SetBars(const char* active, const char* inactive);
    // The hit code of a screen point: HTCLOSE on an offered close button, else HTCAPTION.
    UINT FrameHitTest(CPoint screen) const;
    bool FrameActive() const { return active_ != 0; }
    const CFrameButtons::State& CloseState() const { return close_.StateOf(HTCLOSE); }
    bool FrameNcDown() const { return close_.ButtonDown() != 0; }
    // The look the close button is drawn with: "BTN_CLOSE_U", "_D", "_F" or "_G".
    const char* CloseLook() const;
    CBitmap& Background() { return background_; }
    CBitmap& ActiveBar() { return barActive_; }

protected:
    // Whether the close button reacts; otherwise its rectangle is part of the caption.
    virtual bool CloseOffered() const { return true; }
    // A click completed on the close button.
    virtual void OnFrameClose() = 0;
    // Sizes the window to the bitmaps: the background's width, the bar's height plus the background's.
    void FitToSkin();
    void DrawFrame();

    void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
    void OnNcPaint() { DrawFrame(); }
    BOOL OnNcActivate(BOOL active);
    LRESULT OnNcHitTest(CPoint point) { return FrameHitTest(point); }
    void OnNcLButtonDown(UINT hit, CPoint point);
    void OnNcLButtonUp(UINT hit, CPoint point);
    void OnNcMouseMove(UINT hit, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    void OnSetFocus(CWnd*) { SetFocus(); }
    DECLARE_MESSAGE_MAP()

private:
    CBitmap background_, barActive_, barInactive_;
    CFrameButtons close_;
    int active_ = 0;
};
