// A scroll bar drawn with colours: two arrows and a thumb over the track the parent's
// WM_CTLCOLORSCROLLBAR brush paints. It keeps its own scroll information, sends WM_VSCROLL/WM_HSCROLL
// (line, page and thumb-track steps; never SB_THUMBPOSITION or SB_ENDSCROLL) to its parent, which clamps
// and sets the position back, repeats an arrow step while the arrow is held, and takes the keyboard
// focus while the mouse is over it (its hover look).
#pragma once

#include "platform/mfc/afxwin.h"

class COwnerDrawScrollBar : public CWnd {
public:
    enum Part { kFirstArrow = 0, kSecondArrow = 1, kThumb = 2 };
    enum State { kNormal = 0, kPressed = 1, kHot = 2 };
    struct Colors {
        COLORREF face, light, dark;
    };

    COwnerDrawScrollBar();
    BOOL Create(BOOL vertical, const RECT& rect, CWnd* parent, UINT id);
    void SetPartColors(int part, COLORREF normalFace, COLORREF normalLight, COLORREF normalDark, COLORREF pressedFace,
                       COLORREF pressedLight, COLORREF pressedDark, COLORREF hotFace, COLORREF hotLight, COLORREF hotDark);
    BOOL SetScrollInfo(const SCROLLINFO* info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(SCROLLINFO* info, UINT mask = SIF_ALL) const;
    int GetScrollPos() const { return position_; }
    int SetScrollPos(int position, BOOL redraw = TRUE);
    void GetScrollRange(int* minimum, int* maximum) const;
    void SetScrollRange(int minimum, int maximum, BOOL redraw = TRUE);
    void ShowScrollBar(BOOL show = TRUE) { ShowWindow(show ? SW_SHOW : SW_HIDE); }
    // 0 outside, 1 first arrow, 2 second arrow, 3 thumb, 4 before it, 5 beyond it (from the cursor).
    int HitTest() const;
    CRect GetThumbRect() const;
    static void DrawPart(CDC* dc, CRect rect, const Colors& colors, int glyph);

    // For tests and the owner: what the bar is doing.
    int PressedArrow() const { return pressedArrow_; }
    int TrackingMode() const { return trackingMode_; }

protected:
    // A bar taken over from a dialog template missed its WM_CREATE: the arrow lengths are set here then.
    void PreSubclassWindow() override;
    int OnCreate(LPCREATESTRUCT create);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    bool Vertical() const { return (GetStyle() & 1) != 0; }
    int Along(CPoint p) const { return Vertical() ? p.y : p.x; }
    int Length() const;
    void SendStep(WORD code, int position = 0);
    void SetArrowLengths(bool vertical);
    void StartRepeat(int arrow);
    void EndRepeat();
    void RepaintNow();

    int pressedArrow_ = 0;
    int trackingMode_ = 0;
    double grabOffset_ = 0;
    Colors colors_[3][3];
    int minimum_ = 0;
    int maximum_ = 0;
    UINT page_ = 0;
    int position_ = 0;
    int trackPosition_ = 0;
    int firstArrow_ = 0;
    int secondArrow_ = 0;
    // The arrow repeat on the layer's clock: delay ticks while the button is held, then steps.
    int delayTicks_ = 0;
    bool repeating_ = false;
    // The thumb-track value last sent during this drag.
    double lastTrack_ = 0;
};
