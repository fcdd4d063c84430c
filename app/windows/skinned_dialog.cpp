/*
 * Paints a title bar in the non-client area and a background in the client area, and turns mouse
 * messages into dragging or a click on the close button. Hit testing answers HTCLOSE or HTCAPTION
 * for every point, so presses normally arrive as non-client messages. While the button object
 * reports a capture, the client mouse handlers take over and map their points back to hit codes.
 * Both paths end in OnFrameClose, which the derived dialog supplies.
 */
#include "app/windows/skinned_dialog.h"

#include "app/kit/skin_button.h"

BEGIN_MESSAGE_MAP(CSkinnedDialog, CDialog)
ON_WM_NCCALCSIZE()
ON_WM_NCPAINT()
ON_WM_NCACTIVATE()
ON_WM_NCHITTEST()
ON_WM_NCLBUTTONDOWN()
ON_WM_NCLBUTTONUP()
ON_WM_NCMOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CSkinnedDialog::CSkinnedDialog(UINT templateId, CWnd* parent, const SkinnedFrameRow& row)
    : CDialog(templateId, parent)
{
    background_.LoadBitmap(row.background);
    // A row without bar names leaves both bars empty. Such a dialog has to call SetBars before
    // FitToSkin, because the window height and the top of the client area are measured from the
    // active bar.
    if (row.barActive != nullptr)
        SetBars(row.barActive, row.barInactive);
    const FrameButtonLook close{HTCLOSE, "BTN_CLOSE_U", "BTN_CLOSE_D", "BTN_CLOSE_F", "BTN_CLOSE_G",
                                row.closeX, row.closeY};
    close_.Load({&close, 1});
}

void CSkinnedDialog::SetBars(const char* active, const char* inactive)
{
    // A CBitmap holds one handle, so the old bitmaps are freed before new ones are loaded into the
    // same objects.
    barActive_.DeleteObject();
    barInactive_.DeleteObject();
    barActive_.LoadBitmap(active);
    barInactive_.LoadBitmap(inactive);
}

const char* CSkinnedDialog::CloseLook() const
{
    const CFrameButtons::State& s = CloseState();
    if (!active_)
        return "BTN_CLOSE_G";
    return s.pressed ? "BTN_CLOSE_D" : s.hover ? "BTN_CLOSE_F" : "BTN_CLOSE_U";
}

void CSkinnedDialog::FitToSkin()
{
    const CSize base = kit::BitmapSize(background_);
    // A 300 x 200 background under a bar 20 high gives a window of 300 x 220. SWP_FRAMECHANGED
    // makes Windows send WM_NCCALCSIZE, so the client area is worked out again even if the size
    // stays the same.
    SetWindowPos(nullptr, 0, 0, base.cx, kit::BitmapSize(barActive_).cy + base.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    CenterWindow(GetParent());
}

void CSkinnedDialog::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* params)
{
    // The rectangle comes in as the whole window and goes out as the client area. Only the bar's
    // height is cut off, and as the default handling is not called, no system borders are added.
    params->rgrc[0].top += kit::BitmapSize(barActive_).cy;
}

void CSkinnedDialog::DrawFrame()
{
    close_.DrawFrame(this, barActive_, barInactive_, active_ != 0);
}

BOOL CSkinnedDialog::OnNcActivate(BOOL active)
{
    // The message is not passed on, since the default handling would paint the system caption over
    // the skin. Returning TRUE lets the change of activation go ahead.
    active_ = active ? 1 : 0;
    DrawFrame();
    return TRUE;
}

UINT CSkinnedDialog::FrameHitTest(CPoint screen) const
{
    CRect window;
    GetWindowRect(&window);
    // The button lies in the bar above the client area, so the point is taken relative to the
    // window's corner and not the client's.
    if (CloseOffered() && close_.HitTest(CPoint(screen.x - window.left, screen.y - window.top)) == HTCLOSE)
        return HTCLOSE;
    return HTCAPTION;
}

void CSkinnedDialog::OnNcLButtonDown(UINT hit, CPoint)
{
    // A press taken by the button must not reach Default, which would start the system's own
    // tracking of a close button.
    if (hit == HTCLOSE && close_.Press(this, hit)) {
        DrawFrame();
        return;
    }
    Default();
}

void CSkinnedDialog::OnNcMouseMove(UINT hit, CPoint)
{
    if (close_.Move(this, hit))
        DrawFrame();
    Default();
}

void CSkinnedDialog::OnNcLButtonUp(UINT hit, CPoint)
{
    const UINT released = close_.Release(hit);
    if (released == HTCLOSE) {
        DrawFrame();
        // Comes last, after the released look is drawn, because the derived handler may close the
        // dialog.
        OnFrameClose();
        return;
    }
    Default();
}

void CSkinnedDialog::OnLButtonDown(UINT flags, CPoint point)
{
    if (!close_.AnyCaptured()) {
        CDialog::OnLButtonDown(flags, point);
        return;
    }
    // Client coordinates are converted because FrameHitTest expects a screen point; above the
    // client area their y is negative.
    ClientToScreen(&point);
    const UINT hit = FrameHitTest(point);
    if (close_.Press(this, hit))
        DrawFrame();
}

void CSkinnedDialog::OnMouseMove(UINT flags, CPoint point)
{
    if (!close_.AnyCaptured()) {
        CDialog::OnMouseMove(flags, point);
        return;
    }
    ClientToScreen(&point);
    if (close_.Move(this, FrameHitTest(point)))
        DrawFrame();
}

void CSkinnedDialog::OnLButtonUp(UINT flags, CPoint point)
{
    if (!close_.AnyCaptured()) {
        CDialog::OnLButtonUp(flags, point);
        return;
    }
    // The capture is given up before the click is judged, so the mouse is already free when
    // OnFrameClose runs. ReleaseCapture is called only if this window still holds the capture.
    close_.DropCaptures();
    if (::GetCapture() == m_hWnd)
        ReleaseCapture();
    ClientToScreen(&point);
    const UINT released = close_.Release(FrameHitTest(point));
    DrawFrame();
    if (released == HTCLOSE)
        OnFrameClose();
}

void CSkinnedDialog::OnPaint()
{
    CPaintDC dc(this);
    kit::BlitBitmap(&dc, background_, 0, 0);
}

HBRUSH CSkinnedDialog::OnCtlColor(CDC* dc, CWnd* control, UINT kind)
{
    // Check boxes ask for their colours with this kind too, so their labels also let the
    // background through. The null brush erases nothing: after a text changes, the dialog beneath
    // has to be repainted or the old letters remain.
    if (kind == CTLCOLOR_STATIC) {
        dc->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    }
    return CDialog::OnCtlColor(dc, control, kind);
}
