// The DDX_ functions: each fills a control from a member or reads it back.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/mfc/dialog.h"

namespace {

constexpr UINT kSelectText = 0x00B1;  // EM_SETSEL: a failed edit gets its whole text selected

// A whole signed or unsigned decimal number (blanks around it allowed); false for anything else.
bool ParseNumber(const CString& text, bool isSigned, long long low, long long high, long long& out)
{
    const char* begin = text;
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    // Empty or blank text is refused, and so is any minus sign for an unsigned field, even in
    // "-0".
    if (!*begin || (!isSigned && *begin == '-'))
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would make
    // a good number fail.
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (errno != 0 || end == begin)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Leftover text such as the "a" of "12a" fails. The range test works on 64 bits, so 4294967296
    // is seen as too big for a UINT instead of wrapping to 0. out is written only on success.
    if (*end || value < low || value > high)
        return false;
    out = value;
    return true;
}

// Shared by the numeric DDX_Text overloads, which differ in their limits and sign. When the text
// cannot be read, value keeps its old content and Fail marks the exchange.
template <typename T>
void ExchangeNumber(CDataExchange* dx, int id, T& value, bool isSigned, long long low, long long high)
{
    HWND control = dx->PrepareEditCtrl(id);
    // After one failure the later fields are skipped, so the focus stays on the first bad one. A
    // missing control is passed over without failing.
    if (dx->m_bFailed || !control)
        return;
    if (!dx->m_bSaveAndValidate) {
        // The longest 64-bit number takes 20 characters and a NUL, so 32 bytes are enough.
        char text[32];
        std::snprintf(text, sizeof text, isSigned ? "%lld" : "%llu", static_cast<long long>(value));
        ::SetWindowTextA(control, text);
        return;
    }
    CString text;
    CWnd::FromHandle(control)->GetWindowText(text);
    long long parsed = 0;
    if (!ParseNumber(text, isSigned, low, high, parsed)) {
        dx->Fail();
        return;
    }
    value = static_cast<T>(parsed);
}

bool IsRadioButton(HWND hwnd)
{
    const DWORD type = static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_STYLE)) & BS_TYPEMASK;
    // The style bits alone are not enough, because the low bits mean something else in other
    // window classes; the control must also answer as a radio button.
    return (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) &&
           (::SendMessageA(hwnd, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON);
}

}  // namespace

HWND CDataExchange::PrepareCtrl(int id)
{
    // Remembered for Fail, which acts on the control looked up last. Each DDX_ function must
    // therefore call this before it can fail.
    m_lastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    return m_lastControl;
}

void CDataExchange::Fail()
{
    m_bFailed = true;
    if (m_lastControl) {
        ::SetFocus(m_lastControl);
        ::SendMessageA(m_lastControl, kSelectText, 0, -1);
    }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // A control bound by an earlier exchange is left alone, so repeated UpdateData calls do not
    // subclass it twice. Unlike the value exchanges, a missing control fails here.
    if (control.m_hWnd)
        return;
    HWND hwnd = dx->PrepareCtrl(id);
    if (!hwnd || !control.SubclassWindow(hwnd))
        dx->Fail();
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bFailed || !control)
        return;
    if (dx->m_bSaveAndValidate)
        CWnd::FromHandle(control)->GetWindowText(value);
    else
        ::SetWindowTextA(control, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    ExchangeNumber(dx, id, value, true, INT_MIN, INT_MAX);
}

void DDX_Text(CDataExchange* dx, int id, UINT& value)
{
    ExchangeNumber(dx, id, value, false, 0, UINT_MAX);
}

void DDX_Text(CDataExchange* dx, int id, long& value)
{
    ExchangeNumber(dx, id, value, true, LONG_MIN, LONG_MAX);
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bFailed || !control)
        return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageA(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    HWND first = dx->PrepareCtrl(id);
    if (dx->m_bFailed || !first)
        return;
    // Stays -1 when no button in the group is checked. In the other direction, a value of -1
    // matches no index and unchecks them all.
    if (dx->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (HWND button = first; button; button = ::GetWindow(button, GW_HWNDNEXT)) {
        // The first button is exempt because it carries WS_GROUP itself; the next control with
        // that style begins another group.
        if (button != first && (static_cast<DWORD>(::GetWindowLongA(button, GWL_STYLE)) & WS_GROUP))
            break;
        if (!IsRadioButton(button))
            continue;
        if (dx->m_bSaveAndValidate) {
            if (::SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        } else {
            ::SendMessageA(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        // Reached only for radio buttons, so with a label between two of them the second still has
        // index 1.
        ++index;
    }
}
