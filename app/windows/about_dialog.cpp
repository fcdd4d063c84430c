/*
 * Makes the about box from a template built in code, which the constructor registers if its number
 * is still free. OnInitDialog then fills in the text and the logo. OK and Cancel only hide the
 * window, so it can be shown again with its contents in place.
 */
#include "app/windows/about_dialog.h"

#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"

namespace {

constexpr UINT kAboutText = 58838;
constexpr char kLogoBitmap[] = "CDDBLOGO";

const platform::dialogs::DialogTemplate& AboutTemplate()
{
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        // Without the pixels flag that the transfer templates set, these measures are dialog units
        // and follow the font.
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        d.cx = 220;
        d.cy = 130;
        d.title = "OrvellaV2";
        // SS_NOTIFY makes the link texts report clicks to the dialog, which a plain static does
        // not do.
        d.items = {
            {"Static", "", CAboutDlg::kTextId, SS_LEFT, 0, 10, 10, 200, 24},
            {"Static", "https://orvella.example/", CAboutDlg::kFirstLinkId, SS_LEFT | SS_NOTIFY, 0, 10, 40, 200, 10},
            {"Static", "https://orvella.example/support/", CAboutDlg::kSecondLinkId, SS_LEFT | SS_NOTIFY, 0, 10, 52, 200, 10},
            {"Static", "CD texts come from a CDDB disc database.", 0, SS_LEFT, 0, 10, 64, 200, 10},
            {"Static", "https://orvella.example/moved/", CAboutDlg::kMoveLinkId, SS_LEFT | SS_NOTIFY, 0, 10, 76, 200, 10},
            {"Static", "", CAboutDlg::kLogoId, SS_BITMAP, 0, 10, 90, 80, 27},
            {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 160, 106, 50, 14},
        };
        return d;
    }();
    return dialog;
}

}  // namespace

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX)
{
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(IDD_ABOUTBOX)))
        platform::dialogs::RegisterDialogTemplate(IDD_ABOUTBOX, &AboutTemplate());
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString text;
    text.LoadString(kAboutText);
    SetDlgItemTextA(m_hWnd, kTextId, text);
    // If the bitmap can't be loaded the logo control stays empty. The control uses the handle held
    // by logo_, so that member must keep it while the window exists.
    if (logo_.LoadBitmap(kLogoBitmap))
        ::SendMessageA(::GetDlgItem(m_hWnd, kLogoId), STM_SETIMAGE, IMAGE_BITMAP,
                       reinterpret_cast<LPARAM>(static_cast<HBITMAP>(logo_)));
    return TRUE;
}

void CAboutDlg::SetMoveLinkVisible(bool show)
{
    ::ShowWindow(::GetDlgItem(m_hWnd, kMoveLinkId), show ? SW_SHOW : SW_HIDE);
    ::SetFocus(::GetDlgItem(m_hWnd, IDOK));
}

void CAboutDlg::OnOK()
{
    // The base class's OnOK is not called, as it would end the dialog.
    ShowWindow(SW_HIDE);
}

void CAboutDlg::OnCancel()
{
    ShowWindow(SW_HIDE);
}
