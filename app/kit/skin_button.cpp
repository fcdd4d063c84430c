/*
 * Gives the skinned buttons their hover look by moving the keyboard focus. When the pointer
 * enters, the button takes the focus and the mouse capture; the capture keeps moves coming from
 * outside, which is how leaving is noticed and both are given up. The kit functions measure, copy
 * and resize by bitmap; CFocusRadioButton paints itself with them, while CSkinButton leaves the
 * drawing to the framework class.
 */
#include "app/kit/skin_button.h"

namespace kit {

CSize BitmapSize(CBitmap& bitmap)
{
    BITMAP info{};
    // An object without a bitmap gives (0, 0), which callers take to mean "not loaded".
    if (!bitmap.m_hObject || !bitmap.GetBitmap(&info))
        return CSize(0, 0);
    return CSize(info.bmWidth, info.bmHeight);
}

bool BlitBitmap(CDC* dc, CBitmap& bitmap, int x, int y, int width, int height)
{
    const CSize size = BitmapSize(bitmap);
    if (size.cx == 0)
        return false;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* old = memory.SelectObject(&bitmap);
    // A negative width or height stands for the bitmap's own; a smaller one cuts the picture, as
    // BitBlt does not scale.
    dc->BitBlt(x, y, width < 0 ? size.cx : width, height < 0 ? size.cy : height, &memory, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC, since it can be selected into one DC at a time and
    // the next paint selects it again.
    memory.SelectObject(old);
    return true;
}

void ResizeKeepingCorner(CWnd* wnd, int width, int height)
{
    CWnd* parent = wnd->GetParent();
    if (!parent)
        return;
    CRect r;
    wnd->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    wnd->MoveWindow(r.left, r.top, width, height, TRUE);
}

}  // namespace kit

BEGIN_MESSAGE_MAP(CSkinButton, CBitmapButton)
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CSkinButton::~CSkinButton()
{
    m_bitmap.DeleteObject();
    m_bitmapSel.DeleteObject();
    m_bitmapFocus.DeleteObject();
    m_bitmapDisabled.DeleteObject();
}

void CSkinButton::OnMouseMove(UINT flags, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    if (::GetCapture() == m_hWnd) {
        if (!client.PtInRect(point)) {
            ReleaseCapture();
            // Sent by hand, so the button handles the loss of focus even when there is no parent
            // to take it.
            SendMessage(WM_KILLFOCUS, 0, 0);
            if (CWnd* parent = GetParent())
                parent->SetFocus();
        }
    } else if (client.PtInRect(point) && IsWindowEnabled()) {
        // The framework button draws its focus bitmap while focused: the hover look. A disabled button
        // has none: a move posted before it was disabled would take the focus from where it was sent.
        if (CWnd* parent = GetParent())
            parent->SetFocus();
        SetFocus();
        SetCapture();
    }
    CBitmapButton::OnMouseMove(flags, point);
}

BOOL CSkinButton::PreTranslateMessage(MSG* msg)
{
    // Key releases and WM_SYSKEYDOWN are not stopped here and go on to the base class.
    if (msg->message == WM_KEYDOWN && msg->wParam != VK_TAB && msg->wParam != VK_SPACE) {
        msg->message = WM_NULL;
        return TRUE;
    }
    return CBitmapButton::PreTranslateMessage(msg);
}

BEGIN_MESSAGE_MAP(CFocusRadioButton, CBitmapButton)
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CFocusRadioButton::~CFocusRadioButton()
{
    up_.DeleteObject();
    down_.DeleteObject();
    focus_.DeleteObject();
    disabled_.DeleteObject();
}

BOOL CFocusRadioButton::LoadBitmaps(UINT upId, UINT downId, UINT focusId, UINT disabledId)
{
    up_.DeleteObject();
    down_.DeleteObject();
    focus_.DeleteObject();
    disabled_.DeleteObject();
    // The up bitmap is required, as SizeToBitmap measures it. An id of 0 leaves out one of the
    // others; one that fails to load makes the result FALSE, but those that did load stay usable.
    if (!up_.LoadBitmap(LOWORD(upId)))
        return FALSE;
    BOOL all = TRUE;
    if (LOWORD(downId) && !down_.LoadBitmap(LOWORD(downId)))
        all = FALSE;
    if (LOWORD(focusId) && !focus_.LoadBitmap(LOWORD(focusId)))
        all = FALSE;
    if (LOWORD(disabledId) && !disabled_.LoadBitmap(LOWORD(disabledId)))
        all = FALSE;
    return all;
}

void CFocusRadioButton::SizeToBitmap()
{
    const CSize size = kit::BitmapSize(up_);
    if (size.cx == 0 || !GetParent())
        return;
    kit::ResizeKeepingCorner(this, size.cx, size.cy);
}

void CFocusRadioButton::SetCheck(int checked)
{
    if (checked == checked_)
        return;
    checked_ = checked;
    InvalidateRect(nullptr, FALSE);
    UpdateWindow();
}

void CFocusRadioButton::OnPaint()
{
    CPaintDC dc(this);
    // The check wins over the focus: a checked button shows down_ even under the pointer.
    CBitmap& chosen = checked_ ? down_ : ::GetFocus() == m_hWnd ? focus_ : up_;
    kit::BlitBitmap(&dc, chosen, 0, 0);
}

void CFocusRadioButton::OnMouseMove(UINT flags, CPoint point)
{
    CRect r;
    GetWindowRect(&r);
    ScreenToClient(&r);
    CWnd* parent = GetParent();
    HWND active = ::GetActiveWindow();
    // Hover does not start or end while another window of this thread is active. GetActiveWindow
    // gives null when the thread has none, and tracking then goes on.
    if (active && (!parent || active != parent->m_hWnd)) {
        CBitmapButton::OnMouseMove(flags, point);
        return;
    }
    if (::GetCapture() == m_hWnd) {
        if (!r.PtInRect(point)) {
            ReleaseCapture();
            if (parent)
                parent->SetFocus();
        }
    } else if (r.PtInRect(point)) {
        if (parent)
            parent->SetFocus();
        SetFocus();
        SetCapture();
    }
    CBitmapButton::OnMouseMove(flags, point);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CFocusRadioButton::OnLButtonDown(UINT flags, CPoint point)
{
    CBitmapButton::OnLButtonDown(flags, point);
    // BN_CLICKED goes out at the press, and checked_ stays as it is until SetCheck is called.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
}
