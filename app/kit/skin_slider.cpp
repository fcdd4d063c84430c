/*
 * Tracks the pointer in two flags, hovering_ and dragging_, and picks the thumb bitmap from them
 * at paint time. Entering takes the mouse capture so that leaving can be noticed. Pressing the
 * thumb starts a drag; the trackbar's released-capture notification ends it and decides the hover
 * anew. The base class still moves the position, from the mouse messages passed on to it.
 */
#include "app/kit/skin_slider.h"

#include <algorithm>

#include "app/kit/skin_button.h"

namespace {
constexpr COLORREF kBackground = RGB(57, 56, 118);
}

BEGIN_MESSAGE_MAP(CSkinSliderCtrl, CSliderCtrl)
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_NOTIFY_REFLECT(NM_RELEASEDCAPTURE, OnReleasedCapture)
END_MESSAGE_MAP()

CSkinSliderCtrl::~CSkinSliderCtrl()
{
    normalThumb_.DeleteObject();
    hoverThumb_.DeleteObject();
    pressedThumb_.DeleteObject();
    channel_.DeleteObject();
}

BOOL CSkinSliderCtrl::LoadBitmaps(UINT normalThumbId, UINT hoverThumbId, UINT pressedThumbId, UINT channelId)
{
    CBitmap* bitmaps[] = {&normalThumb_, &hoverThumb_, &pressedThumb_, &channel_};
    const UINT ids[] = {normalThumbId, hoverThumbId, pressedThumbId, channelId};
    for (CBitmap* bitmap : bitmaps)
        if (bitmap->m_hObject)
            bitmap->DeleteObject();
    // Loading stops at the first failure, so bitmaps later in the array stay empty; the earlier
    // set is already gone by then.
    for (int i = 0; i < 4; ++i)
        if (!bitmaps[i]->LoadBitmap(LOWORD(ids[i])))
            return FALSE;
    return TRUE;
}

void CSkinSliderCtrl::SizeToBitmaps()
{
    // The style comes first, because a trackbar takes a thumb length only with TBS_FIXEDLENGTH.
    // That length runs across the direction of travel: the bitmap's width on a vertical slider,
    // its height on a horizontal one.
    ModifyStyle(0, TBS_FIXEDLENGTH);
    const CSize thumb = kit::BitmapSize(normalThumb_);
    if (thumb.cx)
        SetThumbLength((GetStyle() & TBS_VERT) ? thumb.cx : thumb.cy);
    const CSize channel = kit::BitmapSize(channel_);
    if (channel.cx && GetParent())
        kit::ResizeKeepingCorner(this, channel.cx, channel.cy);
}

BOOL CSkinSliderCtrl::EnableWindow(BOOL enable)
{
    // A hovering slider may hold the mouse capture; giving it back keeps a disabled slider from
    // tying up the mouse.
    if (hovering_) {
        ReleaseCapture();
        hovering_ = 0;
        dragging_ = 0;
    }
    return CSliderCtrl::EnableWindow(enable);
}

void CSkinSliderCtrl::RepaintNow()
{
    InvalidateRect(nullptr, FALSE);
    UpdateWindow();
}

void CSkinSliderCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetWindowRect(&r);
    ScreenToClient(&r);
    dc.FillSolidRect(&r, kBackground);
    // A disabled slider shows the normal thumb, and dragging_ counts just while hovering_ is set.
    CBitmap& thumb = IsWindowEnabled() && hovering_ ? (dragging_ ? pressedThumb_ : hoverThumb_) : normalThumb_;
    const CSize size = kit::BitmapSize(thumb);
    if (size.cx == 0)
        return;
    kit::BlitBitmap(&dc, channel_, 0, 0);
    CRect thumbRect;
    GetThumbRect(&thumbRect);
    const int w = std::min(static_cast<int>(size.cx), thumbRect.Width());
    const int h = std::min(static_cast<int>(size.cy), thumbRect.Height());
    // Centred across, aligned at the top: an 11-pixel bitmap in a 15-pixel thumb rectangle starts
    // (15 - 11) / 2 = 2 pixels in. A larger bitmap is cut to the rectangle.
    kit::BlitBitmap(&dc, thumb, thumbRect.left + (thumbRect.Width() - w) / 2, thumbRect.top, w, h);
}

void CSkinSliderCtrl::OnMouseMove(UINT flags, CPoint point)
{
    // No hover while a window of another module is active.
    HWND active = ::GetActiveWindow();
    CWnd* parent = GetParent();
    CWnd* top = GetTopLevelParent();
    if (active && parent && (!top || top->m_hWnd != active) && parent->m_hWnd != active &&
        GetClassLongPtrA(active, GCLP_HMODULE) != GetClassLongPtrA(parent->m_hWnd, GCLP_HMODULE)) {
        if (hovering_) {
            hovering_ = 0;
            RepaintNow();
        }
        CSliderCtrl::OnMouseMove(flags, point);
        return;
    }
    CRect client;
    GetClientRect(&client);
    const bool inside = client.PtInRect(point) != FALSE;
    if (::GetCapture() == m_hWnd) {
        // When the pointer is outside during a drag neither branch runs: the capture stays and the
        // trackbar does not see the move.
        if (inside) {
            CSliderCtrl::OnMouseMove(flags, point);
        } else if (!dragging_) {
            ReleaseCapture();
            hovering_ = 0;
            RepaintNow();
            // The move goes on to the window below, so a neighbouring skinned control lights up at once.
            CPoint screen = point;
            ClientToScreen(&screen);
            if (HWND below = ::WindowFromPoint(screen)) {
                ::ScreenToClient(below, &screen);
                ::PostMessageA(below, WM_MOUSEMOVE, flags, MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
            }
        }
        return;
    }
    if (inside) {
        hovering_ = 1;
        SetCapture();
        RepaintNow();
    }
    CSliderCtrl::OnMouseMove(flags, point);
}

void CSkinSliderCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    CRect thumb;
    GetThumbRect(&thumb);
    // Set before the base call, so that a repaint it causes already shows the pressed thumb. A
    // press on the channel is not a drag.
    if (thumb.PtInRect(point))
        dragging_ = 1;
    CSliderCtrl::OnLButtonDown(flags, point);
}

void CSkinSliderCtrl::OnReleasedCapture(NMHDR*, LRESULT* result)
{
    dragging_ = 0;
    CPoint cursor;
    GetCursorPos(&cursor);
    CRect r;
    GetWindowRect(&r);
    // Hover relies on the capture, which the trackbar has just let go, so it is taken again while
    // the cursor is still over the window. Cursor and rectangle are both in screen coordinates.
    if (r.PtInRect(cursor)) {
        hovering_ = 1;
        SetCapture();
    } else {
        hovering_ = 0;
    }
    CRect thumb;
    GetThumbRect(&thumb);
    RedrawWindow(&thumb, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    *result = 0;
}

void CSkinSliderCtrl::OnLButtonUp(UINT flags, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    // A release inside leaves dragging_ for OnReleasedCapture to clear; one outside clears both
    // flags here.
    if (client.PtInRect(point)) {
        if (!hovering_) {
            hovering_ = 1;
            RepaintNow();
        }
    } else if (hovering_ || dragging_) {
        hovering_ = 0;
        dragging_ = 0;
        RepaintNow();
    }
    CSliderCtrl::OnLButtonUp(flags, point);
}
