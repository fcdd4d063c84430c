/*
 * Paints a scroll bar and turns mouse input into scroll messages for its parent. Input does not
 * move the stored position: SendStep asks the parent, which answers through SetScrollPos or
 * SetScrollInfo, and these repaint. GetThumbRect turns range, page and position into pixels for
 * painting, hit testing and dragging alike. A press sets trackingMode_ and then becomes an arrow
 * repeat run by OnTimer, a thumb drag run by OnMouseMove, or a single page step; the button-up
 * clears that state. Hovering is shown through the keyboard focus, so painting depends on who
 * holds it.
 */
#include "app/kit/owner_draw_scroll_bar.h"

#include <algorithm>

#include "app/kit/kit_classes.h"

namespace {

constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kDelayTickMs = 100;
// Five ticks of 100 ms hold the repeat back for about half a second after the first step.
constexpr int kDelayTicks = 5;
// Smallest thumb length in pixels, so that a long range still leaves something to grab.
constexpr int kMinThumb = 10;

bool LeftButtonDown()
{
    // The top bit, which makes the value negative, means down at this moment. It does not depend
    // on messages, so a release that this window never heard of is noticed too.
    return GetAsyncKeyState(VK_LBUTTON) < 0;
}

UINT RepeatInterval()
{
    DWORD speed = 0;
    SystemParametersInfoA(SPI_GETKEYBOARDSPEED, 0, &speed, 0);
    // Zero, whether it is the setting or left by a failed call, becomes 100 ms, so the timer is
    // never started with no interval.
    return speed == 0 ? 100u : static_cast<UINT>(speed);
}

}  // namespace

BEGIN_MESSAGE_MAP(COwnerDrawScrollBar, CWnd)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_TIMER()
END_MESSAGE_MAP()

COwnerDrawScrollBar::COwnerDrawScrollBar()
{
    const Colors normal{GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW)};
    // Swapping the light and dark edges makes a part look pushed in. The thumb keeps its raised
    // look when pressed.
    const Colors sunken{normal.face, normal.dark, normal.light};
    for (int part = 0; part < 3; ++part) {
        colors_[part][kNormal] = normal;
        colors_[part][kPressed] = part == kThumb ? normal : sunken;
        colors_[part][kHot] = normal;
    }
}

BOOL COwnerDrawScrollBar::Create(BOOL vertical, const RECT& rect, CWnd* parent, UINT id)
{
    // The lowest style bit stores the direction, and Vertical() reads it back from the window. The
    // bar starts hidden, since WS_VISIBLE is not set.
    return CWnd::Create(kit::kOwnerDrawScrollBarClass, "", WS_CHILD | (vertical ? 1u : 0u), rect, parent, id);
}

void COwnerDrawScrollBar::SetPartColors(int part, COLORREF normalFace, COLORREF normalLight, COLORREF normalDark,
                                        COLORREF pressedFace, COLORREF pressedLight, COLORREF pressedDark, COLORREF hotFace,
                                        COLORREF hotLight, COLORREF hotDark)
{
    if (part < 0 || part > 2)
        return;
    colors_[part][kNormal] = {normalFace, normalLight, normalDark};
    colors_[part][kPressed] = {pressedFace, pressedLight, pressedDark};
    colors_[part][kHot] = {hotFace, hotLight, hotDark};
}

// Takes over only the fields named in fMask and stores them as given. Nothing is clamped here, so
// the caller must keep the position within the range.
BOOL COwnerDrawScrollBar::SetScrollInfo(const SCROLLINFO* info, BOOL redraw)
{
    const int previous = position_;
    if (info->fMask & SIF_RANGE) {
        minimum_ = info->nMin;
        maximum_ = info->nMax;
    }
    if (info->fMask & SIF_PAGE)
        page_ = info->nPage;
    if (info->fMask & SIF_POS)
        position_ = info->nPos;
    if (info->fMask & SIF_TRACKPOS)
        trackPosition_ = info->nTrackPos;
    // This flag shows the bar; it does not disable it.
    if (info->fMask & SIF_DISABLENOSCROLL)
        ShowWindow(SW_SHOW);
    // The thumb's size follows the range and the page too, so any change repaints.
    if (redraw && m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    static_cast<void>(previous);
    return TRUE;
}

BOOL COwnerDrawScrollBar::GetScrollInfo(SCROLLINFO* info, UINT mask) const
{
    // The mask argument alone decides which fields are written. The structure's own fMask is
    // neither read nor set.
    if (mask & SIF_RANGE) {
        info->nMin = minimum_;
        info->nMax = maximum_;
    }
    if (mask & SIF_PAGE)
        info->nPage = page_;
    if (mask & SIF_POS)
        info->nPos = position_;
    if (mask & SIF_TRACKPOS)
        info->nTrackPos = trackPosition_;
    return TRUE;
}

int COwnerDrawScrollBar::SetScrollPos(int position, BOOL redraw)
{
    const int previous = position_;
    position_ = position;
    // The erase flag is needed because only OnEraseBkgnd paints the track: without it the thumb's
    // old place would stay on screen. An unchanged position costs no repaint.
    if (redraw && previous != position && m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return previous;
}

void COwnerDrawScrollBar::GetScrollRange(int* minimum, int* maximum) const
{
    if (minimum)
        *minimum = minimum_;
    if (maximum)
        *maximum = maximum_;
}

void COwnerDrawScrollBar::SetScrollRange(int minimum, int maximum, BOOL redraw)
{
    // The position stays as it is, even if it now lies outside the new range.
    const bool changed = minimum != minimum_ || maximum != maximum_;
    minimum_ = minimum;
    maximum_ = maximum;
    if (redraw && changed && m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

int COwnerDrawScrollBar::Length() const
{
    CRect client;
    GetClientRect(&client);
    return Vertical() ? client.Height() : client.Width();
}

CRect COwnerDrawScrollBar::GetThumbRect() const
{
    CRect client;
    GetClientRect(&client);
    const int range = maximum_ - minimum_;
    const int start = firstArrow_, end = Length() - secondArrow_;
    // An empty rectangle means there is no thumb: the range is below 2 or the arrows leave no
    // track. Callers test for it, and the early return also keeps the divisions below from
    // dividing by zero.
    if (range < 2 || start >= end)
        return CRect(0, 0, 0, 0);
    const double track = end - start;
    // Example: length 200, arrows of 17, range 0 to 100, page 20, position 50. The track is 166,
    // the thumb 33 long and offset by 83, so it runs from 100 to 133.
    const double length = track * page_ / range;
    const double offset = track * (position_ - minimum_) / range;
    int thumbStart = start + static_cast<int>(offset);
    int thumbEnd = thumbStart + static_cast<int>(length);
    if (thumbEnd - thumbStart < kMinThumb) {
        thumbEnd = thumbStart + kMinThumb;
        // With page 2 and position 98 in the same bar, the thumb would start at 179 and be 3 long.
        // Stretched to 10 it would pass the track's end at 183, so it becomes 173 to 183.
        if (thumbEnd > end) {
            thumbEnd = end;
            thumbStart = end - kMinThumb;
        }
    }
    return Vertical() ? CRect(0, thumbStart, client.right, thumbEnd) : CRect(thumbStart, 0, thumbEnd, client.bottom);
}

int COwnerDrawScrollBar::HitTest() const
{
    // The cursor is read live, so the answer can differ from the point in the mouse message being
    // handled.
    CPoint p;
    GetCursorPos(&p);
    ScreenToClient(&p);
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(p))
        return 0;
    const int along = Along(p);
    if (along < firstArrow_)
        return 1;
    if (along >= Length() - secondArrow_)
        return 2;
    if (Vertical() && maximum_ == minimum_)
        return 0;
    const CRect thumb = GetThumbRect();
    if (!thumb.IsRectEmpty() && thumb.PtInRect(p))
        return 3;
    // Without a thumb the rectangle is empty and thumbStart is 0, so a point on the track counts
    // as beyond it.
    const int thumbStart = Vertical() ? thumb.top : thumb.left;
    return along < thumbStart ? 4 : 5;
}

void COwnerDrawScrollBar::DrawPart(CDC* dc, CRect rect, const Colors& colors, int glyph)
{
    // The rectangle is a copy, so shrinking it below does not affect the caller. Glyph 0 draws no
    // arrow; 1 to 4 point up, down, left and right.
    dc->FillSolidRect(&rect, colors.face);
    const int edges = std::min(GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
    for (int i = 0; i < edges; ++i) {
        dc->Draw3dRect(&rect, colors.light, colors.dark);
        rect.DeflateRect(1, 1);
    }
    if (glyph == 0 || rect.IsRectEmpty())
        return;
    rect.DeflateRect(2, 2);
    if (rect.IsRectEmpty())
        return;
    // Shift a third toward the glyph's base, then lines across from the apex edge, one pixel wider each.
    switch (glyph) {
    case 1: rect.OffsetRect(0, rect.Height() / 3); break;
    case 2: rect.OffsetRect(0, -rect.Height() / 3); break;
    case 3: rect.OffsetRect(rect.Width() / 3, 0); break;
    default: rect.OffsetRect(-rect.Width() / 3, 0); break;
    }
    const bool vertical = glyph == 1 || glyph == 2;
    const int lines = vertical ? rect.Height() : rect.Width();
    const int nearEdge = vertical ? rect.left : rect.top;
    const int farEdge = vertical ? rect.right : rect.bottom;  // exclusive
    // A 17 by 17 part with edges of 2 leaves 9 by 9 here, from 4 to 13 across. The middle is 8, so
    // lines of 1, 3, 5, 7 and 9 pixels are drawn before the next would cross the near edge.
    const int mid = (nearEdge + farEdge) / 2;
    for (int r = 0; r <= lines; ++r) {
        if (mid - r < nearEdge)
            break;
        int line = 0;
        switch (glyph) {
        case 1: line = rect.top + r; break;
        case 2: line = rect.bottom - r; break;
        case 3: line = rect.left + r; break;
        default: line = rect.right - r; break;
        }
        for (int across = mid - r; across <= mid + r && across < farEdge; ++across) {
            if (vertical)
                dc->SetPixel(across, line, RGB(0, 0, 0));
            else
                dc->SetPixel(line, across, RGB(0, 0, 0));
        }
    }
}

void COwnerDrawScrollBar::SetArrowLengths(bool vertical)
{
    const int metric = GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
    // Only a length that is still zero is set, so it does no harm that both PreSubclassWindow and
    // OnCreate come here.
    if (firstArrow_ == 0)
        firstArrow_ = metric;
    if (secondArrow_ == 0)
        secondArrow_ = metric;
}

int COwnerDrawScrollBar::OnCreate(LPCREATESTRUCT create)
{
    const int result = CWnd::OnCreate(create);
    SetArrowLengths((create->style & 1) != 0);
    return result;
}

void COwnerDrawScrollBar::PreSubclassWindow()
{
    SetArrowLengths(Vertical());
}

BOOL COwnerDrawScrollBar::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    CWnd* parent = GetParent();
    // The parent chooses the track's brush and keeps it, so it is not deleted here. Without a
    // parent or an answer, the system's scroll bar colour is used.
    HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(parent->SendMessage(WM_CTLCOLORSCROLLBAR, reinterpret_cast<WPARAM>(dc->m_hDC),
                                                                        reinterpret_cast<LPARAM>(m_hWnd)))
                          : nullptr;
    ::FillRect(dc->m_hDC, &client, brush ? brush : GetSysColorBrush(COLOR_SCROLLBAR));
    return TRUE;
}

void COwnerDrawScrollBar::OnPaint()
{
    CPaintDC dc(this);
    const int length = Length();
    CRect client;
    GetClientRect(&client);
    CRect thumb = GetThumbRect();
    // A thumb reaching into the second arrow moves back, keeping its length.
    if (!thumb.IsRectEmpty()) {
        // Position 81 with page 20 in a bar of 200 with arrows of 17 and range 0 to 100 gives 151
        // to 184. That is one pixel past 183, so the thumb is drawn from 150 to 183.
        const int limit = length - secondArrow_;
        const int over = (Vertical() ? thumb.bottom : thumb.right) - limit;
        if (over > 0)
            Vertical() ? thumb.OffsetRect(0, -over) : thumb.OffsetRect(-over, 0);
    }
    const bool focused = ::GetFocus() == m_hWnd;
    auto stateOf = [&](int part) {
        if (!focused)
            return kNormal;
        // The mode is non-zero for a press anywhere on the bar, so the thumb also looks pressed
        // while an arrow is held.
        if (part == kThumb)
            return trackingMode_ != 0 ? kPressed : kHot;
        // pressedArrow_ counts from 1 and the parts from 0, hence the added one.
        return trackingMode_ != 0 && pressedArrow_ == part + 1 ? kPressed : kHot;
    };
    if (!thumb.IsRectEmpty())
        DrawPart(&dc, thumb, colors_[kThumb][stateOf(kThumb)], 0);
    const CRect first = Vertical() ? CRect(0, 0, client.right, firstArrow_) : CRect(0, 0, firstArrow_, client.bottom);
    const CRect second = Vertical() ? CRect(0, length - secondArrow_, client.right, length)
                                    : CRect(length - secondArrow_, 0, length, client.bottom);
    // The arrows are drawn after the thumb and so cover it where they meet.
    DrawPart(&dc, first, colors_[kFirstArrow][stateOf(kFirstArrow)], Vertical() ? 1 : 3);
    DrawPart(&dc, second, colors_[kSecondArrow][stateOf(kSecondArrow)], Vertical() ? 2 : 4);
}

void COwnerDrawScrollBar::SendStep(WORD code, int position)
{
    // The up and down codes have the same values as the left and right ones, so they serve a
    // horizontal bar too. The parent handles the message before this returns and may move or even
    // destroy the bar. Only the low 16 bits of the position are sent.
    if (CWnd* parent = GetParent())
        parent->SendMessage(Vertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(position)),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

void COwnerDrawScrollBar::RepaintNow()
{
    // No erase is asked for: the parts change their look but not their place, so they are painted
    // over themselves.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// The arrow repeat runs on timers of the layer's clock rather than in a loop of its own inside the
// button-down handler: nothing can then run on after the window is gone, and the button-down handler
// returns at once.
void COwnerDrawScrollBar::StartRepeat(int arrow)
{
    pressedArrow_ = arrow;
    repeating_ = true;
    delayTicks_ = 0;
    RepaintNow();
    SetTimer(kRepeatTimer, kDelayTickMs);
}

void COwnerDrawScrollBar::EndRepeat()
{
    if (!repeating_)
        return;
    repeating_ = false;
    KillTimer(kRepeatTimer);
    // If the pointer has left the arrows, pressedArrow_ is already 0. The button may still be down
    // then, so the mode and the capture are left for the button-up to clear.
    if (pressedArrow_ != 0) {
        trackingMode_ = 0;
        grabOffset_ = 0;
        if (::GetCapture() == m_hWnd)
            ReleaseCapture();
        pressedArrow_ = 0;
    }
    RepaintNow();
}

void COwnerDrawScrollBar::OnTimer(UINT_PTR id)
{
    // Other timers, and a tick that arrives after the repeat has ended, go to the base class.
    if (id != kRepeatTimer || !repeating_) {
        CWnd::OnTimer(id);
        return;
    }
    if (delayTicks_ < kDelayTicks) {
        // The delay: five ticks while the button stays down.
        if (!LeftButtonDown()) {
            EndRepeat();
            return;
        }
        if (++delayTicks_ == kDelayTicks) {
            if (pressedArrow_ == 0) {
                EndRepeat();
                return;
            }
            // Setting the same timer id again replaces the 100 ms tick with the repeat interval.
            // Steps begin with the next tick.
            SetTimer(kRepeatTimer, RepeatInterval());
        }
        return;
    }
    if (!LeftButtonDown() || pressedArrow_ == 0) {
        EndRepeat();
        return;
    }
    SendStep(pressedArrow_ == 1 ? SB_LINEUP : SB_LINEDOWN);
}

void COwnerDrawScrollBar::OnLButtonDown(UINT flags, CPoint point)
{
    static_cast<void>(flags);
    // Mode 3 is a press that drags nothing; 1 and 2 are a vertical and a horizontal thumb drag. It
    // is set before the repaint so that the pressed look shows at once.
    trackingMode_ = 3;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const int hit = HitTest();
    if (hit == 1 || hit == 2) {
        SendStep(hit == 1 ? SB_LINEUP : SB_LINEDOWN);
        if (!::IsWindow(m_hWnd))
            return;  // the parent destroyed the bar while it handled the step
        StartRepeat(hit);
        return;
    }
    if (Vertical() && maximum_ == minimum_)
        return;
    const CRect thumb = GetThumbRect();
    if (!thumb.IsRectEmpty() && thumb.PtInRect(point)) {
        trackingMode_ = Vertical() ? 1 : 2;
        const double length = Length() - firstArrow_ - secondArrow_;
        // The distance in pixels from the thumb's start to the pointer, kept so that the thumb
        // does not jump when grabbed. With a track of 166 after an arrow of 17, position 50 of 100
        // and a press at 110, it is 93 - 83 = 10. A thumb exists only for a range of at least 2,
        // so the divisor is not zero.
        grabOffset_ = (Along(point) - firstArrow_) - length * (position_ - minimum_) / (maximum_ - minimum_);
        lastTrack_ = position_;
        return;
    }
    const int thumbStart = Vertical() ? thumb.top : thumb.left;
    SendStep(Along(point) > thumbStart ? SB_PAGEDOWN : SB_PAGEUP);
}

void COwnerDrawScrollBar::OnMouseMove(UINT flags, CPoint point)
{
    if (pressedArrow_ != 0) {
        const int hit = HitTest();
        // Once off the arrows the repeat is over for this press: the next timer tick ends it, and
        // coming back does not restart it.
        if (hit != 1 && hit != 2)
            pressedArrow_ = 0;
    }
    if (trackingMode_ == 1 || trackingMode_ == 2) {
        const double length = Length() - firstArrow_ - secondArrow_;
        // The press from the example above, dragged to 127, gives (127 - 10 - 17) / 166 * 100 =
        // 60.24, and 60 is sent. The value is not clamped here, so a drag past the track's end
        // leaves the range.
        const double value = length > 0 ? (Along(point) - grabOffset_ - firstArrow_) / length * (maximum_ - minimum_) + minimum_
                                        : minimum_;
        // A move that leaves the value as it was, such as one across the bar, sends nothing.
        if (value == lastTrack_)
            return;
        lastTrack_ = value;
        SendStep(SB_THUMBTRACK, static_cast<int>(value));
        CWnd::OnMouseMove(flags, point);
        return;
    }
    // The bar sits in a pane inside the dialog, hence the parent's parent. While another window of
    // the program is active, hovering must not take the focus from it.
    CWnd* dialog = GetParent() ? GetParent()->GetParent() : nullptr;
    HWND active = ::GetActiveWindow();
    if (active && (!dialog || active != dialog->m_hWnd)) {
        CWnd::OnMouseMove(flags, point);
        return;
    }
    CRect client;
    GetClientRect(&client);
    const bool inside = client.PtInRect(point) != FALSE;
    // The pointer has left. This move arrives only because the capture was taken on entry. During
    // a press the capture stays, so that the button-up still comes here.
    if (::GetCapture() == m_hWnd && !inside) {
        if (trackingMode_ == 0)
            ReleaseCapture();
        if (dialog)
            dialog->SetFocus();
        else
            SendMessage(WM_KILLFOCUS, 0, 0);
        RepaintNow();
    } else if (::GetCapture() != m_hWnd && inside) {
        if (::GetFocus() != m_hWnd)
            SetFocus();
        // Focus gives the hover look, and the capture makes sure that the leaving move is seen.
        SetCapture();
        RepaintNow();
    }
    CWnd::OnMouseMove(flags, point);
}

void COwnerDrawScrollBar::OnLButtonUp(UINT flags, CPoint point)
{
    // The state is cleared here directly because EndRepeat returns at once when no repeat runs, as
    // after a thumb drag or a page step.
    repeating_ = false;
    KillTimer(kRepeatTimer);
    trackingMode_ = 0;
    grabOffset_ = 0;
    ReleaseCapture();
    pressedArrow_ = 0;
    CWnd::OnLButtonUp(flags, point);
}
