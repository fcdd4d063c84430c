// The framework's dialog: a CWnd over a dialog of the kit's dialog manager, made from a template
// registered by id (platform::dialogs::RegisterDialogTemplate). DoModal runs the kit's modal loop
// (owner disabled, the idle handler of tests); every message of that loop first passes the
// PreTranslateMessage of its window and its ancestors, so the dialog and its controls can filter keys.
// OnInitDialog fills the controls (UpdateData(FALSE)); OnOK reads them back (UpdateData(TRUE)).
#pragma once

#include "platform/mfc/window.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(LPCSTR templateName, CWnd* parent = nullptr);

    // The dialog's result (IDOK, IDCANCEL, an EndDialog value), or -1 when it could not be made.
    virtual INT_PTR DoModal();
    // Modeless: the dialog is shown when its template says WS_VISIBLE.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL Create(LPCSTR templateName, CWnd* parent = nullptr);
    BOOL CreateIndirect(const platform::dialogs::DialogTemplate* dialog, CWnd* parent = nullptr);
    BOOL InitModalIndirect(const platform::dialogs::DialogTemplate* dialog, CWnd* parent = nullptr);
    void EndDialog(int result) { ::EndDialog(m_hWnd, result); }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* msg) override;

    void NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
    void GotoDlgCtrl(CWnd* control) { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), 1); }
    void SetDefID(UINT id) { ::SendMessageA(m_hWnd, DM_SETDEFID, id, 0); }
    DWORD GetDefID() const { return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0)); }
    void MapDialogRect(RECT* rect) const { ::MapDialogRect(m_hWnd, rect); }

    const platform::dialogs::DialogTemplate* m_lpDialogTemplate = nullptr;
    CWnd* m_pParentWnd = nullptr;

protected:
    LRESULT HandleInitDialog(WPARAM, LPARAM);
    const platform::dialogs::DialogTemplate* Template();
    UINT m_templateId = 0;
    // The owner of a modal dialog: the parent given, else the application's main window.
    HWND ModalOwner() const;

    DECLARE_MESSAGE_MAP()
};

// Moves data between a dialog's controls and its members: DoDataExchange calls the DDX_ functions
// below, which fill the controls (m_bSaveAndValidate FALSE) or read them back (TRUE). A value that
// cannot be read fails the exchange: the control gets the focus and UpdateData answers FALSE.
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    bool m_bFailed = false;
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id) { return PrepareCtrl(id); }
    void Fail();

private:
    HWND m_lastControl = nullptr;
};

// Binds a member control object to the dialog's control of that id (once).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
// A check box: BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
void DDX_Check(CDataExchange* dx, int id, int& value);
// A group of radio buttons starting at the control `id` (which has WS_GROUP) up to the next group:
// the index of the checked one, -1 for none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
