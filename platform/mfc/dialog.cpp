#include "platform/mfc/dialog.h"

#include "platform/mfc/application.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

namespace {

// Everything a framework dialog does runs in its window procedure; the dialog procedure only lets the
// dialog manager's defaults run.
INT_PTR FrameworkDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpDialogTemplate(platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(templateId))), m_pParentWnd(parent)
{
    m_templateId = templateId;
}

CDialog::CDialog(LPCSTR templateName, CWnd* parent)
    : m_lpDialogTemplate(platform::dialogs::FindDialogTemplate(templateName)), m_pParentWnd(parent)
{
}

const platform::dialogs::DialogTemplate* CDialog::Template()
{
    // A template registered after the object was made is found when the dialog is made.
    if (!m_lpDialogTemplate && m_templateId)
        m_lpDialogTemplate = platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(m_templateId));
    return m_lpDialogTemplate;
}

HWND CDialog::ModalOwner() const
{
    if (m_pParentWnd && m_pParentWnd->m_hWnd)
        return m_pParentWnd->m_hWnd;
    // Without a parent, the window in use among the main window's own (the main window itself may be
    // hidden, as the tray window is).
    CWnd* main = AfxGetMainWnd();
    if (!main || main == this || !main->m_hWnd)
        return nullptr;
    const HWND popup = GetLastActivePopup(main->m_hWnd);
    return popup != m_hWnd ? popup : main->m_hWnd;
}

INT_PTR CDialog::DoModal()
{
    const platform::dialogs::DialogTemplate* dialog = Template();
    if (!dialog || m_hWnd)
        return -1;
    AfxBeginCreating(this);
    const INT_PTR result =
        DialogBoxIndirectParamA(AfxGetInstanceHandle(), dialog, ModalOwner(), FrameworkDialogProc, 0);
    AfxEndCreating(this);
    return result;
}

BOOL CDialog::InitModalIndirect(const platform::dialogs::DialogTemplate* dialog, CWnd* parent)
{
    m_lpDialogTemplate = dialog;
    m_pParentWnd = parent;
    return dialog != nullptr;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    return CreateIndirect(platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(templateId)), parent);
}

BOOL CDialog::Create(LPCSTR templateName, CWnd* parent)
{
    return CreateIndirect(platform::dialogs::FindDialogTemplate(templateName), parent);
}

BOOL CDialog::CreateIndirect(const platform::dialogs::DialogTemplate* dialog, CWnd* parent)
{
    if (!dialog || m_hWnd)
        return FALSE;
    m_lpDialogTemplate = dialog;
    if (parent)
        m_pParentWnd = parent;
    AfxBeginCreating(this);
    HWND hwnd = CreateDialogIndirectParamA(AfxGetInstanceHandle(), dialog, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr,
                                           FrameworkDialogProc, 0);
    AfxEndCreating(this);
    return hwnd != nullptr && hwnd == m_hWnd;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    return OnInitDialog();
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // Keys go to the dialog manager (Tab, Enter, Esc, arrows) of the dialog they are typed in.
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST || !m_hWnd)
        return FALSE;
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd))
        return FALSE;
    return ::IsDialogMessageA(m_hWnd, msg);
}
