/*
 * Runs one cell edit from the creation of its window to its self-deletion. Keys go through
 * WindowProc, which gathers the reading, and then to OnChar, which widens the box. Enter, Esc and
 * the wheel do no more than move the focus to the list; OnKillFocus alone sends the result and
 * destroys the window. OnDestroy then unhooks the editor from its list, and PostNcDestroy frees
 * it.
 */
#include "app/kit/label_edit.h"

#include <algorithm>

#include "app/kit/editable_list.h"
#include "platform/input/ime.h"

BEGIN_MESSAGE_MAP(CLabelEdit, CEdit)
ON_WM_CREATE()
ON_WM_TIMER()
ON_WM_CHAR()
ON_WM_KILLFOCUS()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CLabelEdit::CLabelEdit(int row, int column, const CString& initialText)
    : m_row(row), m_column(column), m_initialText(initialText)
{
}

int CLabelEdit::OnCreate(LPCREATESTRUCT create)
{
    if (CEdit::OnCreate(create) == -1)
        return -1;
    // The list's font makes the editor match the cell, and WidenToText measures with that same
    // font.
    const LRESULT font = ::SendMessageA(::GetParent(m_hWnd), WM_GETFONT, 0, 0);
    SendMessage(WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    SetWindowText(m_initialText);
    SetFocus();
    SetSel(0, -1);
    SetTimer(kShowTimer, kShowDelayMs);
    return 0;
}

void CLabelEdit::OnTimer(UINT_PTR id)
{
    if (id != kShowTimer) {
        CEdit::OnTimer(id);
        return;
    }
    ShowWindow(SW_SHOW);
    // A window timer repeats until it is killed, and one showing is enough.
    KillTimer(kShowTimer);
}

// GetKeyState is negative while Ctrl is held, so Ctrl+C and the like also go straight to the edit.
// TRUE marks the message as handled; otherwise it would be dispatched a second time.
BOOL CLabelEdit::PreTranslateMessage(MSG* msg)
{
    // The dialog must not see Enter or Esc as its default or cancel button: they reach the editor now.
    if (msg->message == WM_KEYDOWN &&
        (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_DELETE || GetKeyState(VK_CONTROL) < 0)) {
        ::TranslateMessage(msg);
        ::DispatchMessageA(msg);
        return TRUE;
    }
    return CEdit::PreTranslateMessage(msg);
}

LRESULT CLabelEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_IME_COMPOSITION:
        if (lParam & GCS_RESULTCLAUSE) {
            const kit::ImeResult result = kit::ReadImeResult(::GetParent(m_hWnd));
            // The result's single-byte characters come back as WM_CHAR; announcing their number
            // here keeps them from entering the reading twice.
            m_typed.Skip(result.singleBytes);
            m_collectedReading += result.reading;
        }
        break;
    case WM_CHAR:
        if (m_typed.Take(wParam))
            m_collectedReading += CString(static_cast<char>(wParam));
        break;
    case WM_MOUSEWHEEL:
        ::SetFocus(::GetParent(m_hWnd));
        return 0;
    default:
        break;
    }
    // Enter, Esc and the loss of the focus may destroy this object: nothing here follows the call.
    return CEdit::WindowProc(message, wParam, lParam);
}

void CLabelEdit::OnChar(UINT c, UINT repeat, UINT flags)
{
    if (c == VK_ESCAPE || c == VK_RETURN) {
        // Set the flag before the focus moves: OnKillFocus runs inside SetFocus and reads it.
        if (c == VK_ESCAPE)
            m_cancelled = 1;
        ::SetFocus(::GetParent(m_hWnd));  // ends the edit: this object is gone afterwards
        return;
    }
    CEdit::OnChar(c, repeat, flags);
    WidenToText();
}

// Widens the box when text plus 5 pixels no longer fits, up to the list's right edge. With left
// 200, text 100 wide and a client edge at 290, the right side would be 305 and becomes 290.
void CLabelEdit::WidenToText()
{
    CWnd* list = GetParent();
    if (!list)
        return;
    CString text;
    GetWindowText(text);
    CSize extent;
    {
        CClientDC dc(list);
        CFont* font = list->GetFont();
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        extent = dc.GetTextExtent(text);
        if (old)
            dc.SelectObject(old);
    }
    CRect rect;
    GetWindowRect(&rect);
    list->ScreenToClient(&rect);
    CRect client;
    list->GetClientRect(&client);
    if (rect.Width() < extent.cx + 5) {
        rect.right = std::min<LONG>(rect.left + extent.cx + 5, client.right);
        MoveWindow(&rect);
    }
}

void CLabelEdit::OnKillFocus(CWnd* next)
{
    // Keep the handles in locals, because the members may be gone once the notice has been sent.
    const HWND self = m_hWnd;
    const HWND list = ::GetParent(self);
    const HWND nextFocus = next ? next->m_hWnd : nullptr;
    if (HIMC context = ImmGetContext(list)) {
        ImmSetOpenStatus(context, FALSE);
        ImmReleaseContext(list, context);
    }
    CEdit::OnKillFocus(next);
    // Moving the focus or destroying the window below can bring another WM_KILLFOCUS; the flag
    // stops a second notice.
    if (m_ending)
        return;
    m_ending = true;
    const HWND dialog = ::GetParent(list);
    if (dialog && dialog == ::GetActiveWindow()) {
        ::SetFocus(dialog);
        ::SetFocus(nextFocus);
    }
    CString text;
    GetWindowText(text);
    NMLVDISPINFOA info{};
    info.hdr.hwndFrom = list;
    info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    info.hdr.code = LVN_ENDLABELEDITA;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = m_row;
    info.item.iSubItem = m_column;
    info.item.pszText = m_cancelled ? nullptr : text.GetBuffer(text.GetLength());
    info.item.cchTextMax = text.GetLength();
    ::SendMessageA(dialog, WM_NOTIFY, static_cast<WPARAM>(::GetDlgCtrlID(list)), reinterpret_cast<LPARAM>(&info));
    // The owner may have destroyed the editor (and so deleted this object) while it handled the notice.
    if (::IsWindow(self))
        ::DestroyWindow(self);
}

void CLabelEdit::OnDestroy()
{
    KillTimer(kShowTimer);
    // The parent can still be found here because the window handle is valid until WM_DESTROY has
    // been handled.
    if (auto* list = dynamic_cast<CEditableListCtrl*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
        list->EditorClosed(this);
    CEdit::OnDestroy();
}

// The window's last message has gone: the object owns itself.
void CLabelEdit::PostNcDestroy()
{
    delete this;
}
