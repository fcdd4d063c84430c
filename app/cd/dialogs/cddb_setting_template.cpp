// The CDDB settings dialog's template (150): the controls at their places on the skin's background,
// which carries the visible labels; the check box draws its own.
#include "app/cd/dialogs/cddb_setting_dialog.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/text/codepage.h"

namespace cd_dialogs {

namespace {

// The lambda fills the template on the first call, and the static keeps it at one address for the
// registration that refers to it.
const platform::dialogs::DialogTemplate& CddbSettingsTemplate()
{
    static const platform::dialogs::DialogTemplate dialog = [] {
        using Dlg = CCDDBSettingDlg;
        platform::dialogs::DialogTemplate d;
        // There is no caption bar to show the title; it remains the window's text.
        d.style = WS_POPUP | WS_SYSMENU;
        d.cx = 433;
        d.cy = 370;
        d.pixels = true;
        d.title = platform::text::Utf8ToCp932("CDDB設定").value_or(std::string());
        constexpr DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
        // These styles do not pair an up-down with an edit by themselves; OnInitDialog does that
        // with SetBuddy.
        constexpr DWORD spin = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
        // Owner drawing takes the place of the button type, so OK cannot also carry
        // BS_DEFPUSHBUTTON.
        constexpr DWORD skinned = BS_OWNERDRAW | WS_TABSTOP;
        // The up-downs adjoin their edits: 175 + 90 = 265 and 270 + 90 = 360. In the bottom row
        // each button is 76 wide with a gap of 14, giving 157, 247 and 337; the two action buttons
        // share that last column. Reordering the items changes the tab order.
        d.items = {
            {"Edit", "", Dlg::kTimeoutEdit, edit | ES_RIGHT, 0, 175, 52, 90, 20},
            {UPDOWN_CLASSA, "", Dlg::kTimeoutSpin, spin, 0, 265, 52, 16, 20},
            {"Button", platform::text::Utf8ToCp932("プロキシサーバーを使用する").value_or(std::string()),
             Dlg::kUseProxyCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 50, 84, 180, 19},
            {"Edit", "", Dlg::kServerEdit, edit, 0, 110, 108, 170, 20},
            {"Edit", "", Dlg::kPortEdit, edit, 0, 340, 108, 30, 20},
            {"Edit", "", Dlg::kSizeEdit, edit | ES_RIGHT, 0, 270, 183, 90, 20},
            {UPDOWN_CLASSA, "", Dlg::kSizeSpin, spin, 0, 360, 183, 16, 20},
            {"Button", "", Dlg::kDeleteDatabase, skinned, 0, 337, 210, 76, 27},
            {"Button", "", Dlg::kOpenSite, skinned, 0, 337, 281, 76, 27},
            {"Button", "", IDOK, skinned, 0, 157, 330, 76, 27},
            {"Button", "", IDCANCEL, skinned, 0, 247, 330, 76, 27},
            {"Button", "", Dlg::kApply, skinned, 0, 337, 330, 76, 27},
        };
        return d;
    }();
    return dialog;
}

}  // namespace

void RegisterCddbSettingsTemplate()
{
    // The constructor calls this for each dialog made, so an id already registered is left alone.
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(CCDDBSettingDlg::kTemplateId)))
        platform::dialogs::RegisterDialogTemplate(CCDDBSettingDlg::kTemplateId, &CddbSettingsTemplate());
}

}  // namespace cd_dialogs
