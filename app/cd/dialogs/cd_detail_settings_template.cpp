// The CD detail settings dialog's template (140). Its labels are drawn by the skin's background; the
// controls sit on the background's fields.
#include "app/cd/dialogs/cd_detail_settings_dialog.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/text/codepage.h"

namespace cd_dialogs {

namespace {

// The dialog's strings are in code page 932, so the UTF-8 literals are converted first. A text
// that cannot be converted becomes an empty string, and its control then appears without a
// caption.
std::string DetailTemplateText(const char* utf8)
{
    return platform::text::Utf8ToCp932(utf8).value_or(std::string());
}

// Built once, by the lambda on the first call, and kept in a static because registration is handed
// its address: the object has to outlive each dialog made from it.
const platform::dialogs::DialogTemplate& CdDetailTemplate()
{
    static const platform::dialogs::DialogTemplate dialog = [] {
        using Dlg = CCDDetailSettingDlg;
        platform::dialogs::DialogTemplate d;
        // Without WS_CAPTION no title bar is drawn, so the title set below serves only as the
        // window's text.
        d.style = WS_POPUP | WS_SYSMENU;
        d.cx = 335;
        d.cy = 330;
        d.pixels = true;
        d.title = DetailTemplateText("詳細設定");
        constexpr DWORD edit = ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP;
        // UDS_SETBUDDYINT makes an up-down write its position into its edit, and UDS_NOTHOUSANDS
        // keeps that text plain digits. UDS_AUTOBUDDY is absent, so the pairing does not follow
        // from the order of the items.
        constexpr DWORD spin = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
        constexpr DWORD list = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
        constexpr DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP;
        constexpr DWORD skinned = BS_OWNERDRAW | WS_TABSTOP;
        // The order here is also the tab order, which skips the up-downs because they lack
        // WS_TABSTOP. Each up-down starts where its edit ends: 190 + 70 = 260. A combo box's
        // height of 200 includes its dropped list.
        d.items = {
            {"Edit", "", Dlg::kReadFramesEdit, edit, 0, 190, 50, 70, 20},
            {UPDOWN_CLASSA, "", Dlg::kReadFramesSpin, spin, 0, 260, 50, 16, 20},
            {"Edit", "", Dlg::kIntervalEdit, edit, 0, 190, 80, 70, 20},
            {UPDOWN_CLASSA, "", Dlg::kIntervalSpin, spin, 0, 260, 80, 16, 20},
            {"ComboBox", "", Dlg::kFrameSizeList, list, 0, 190, 110, 110, 200},
            {"ComboBox", "", Dlg::kSpeedList, list, 0, 190, 140, 110, 200},
            {"Button", DetailTemplateText("ジッター補正を行う"), Dlg::kJitterCheck, check, 0, 40, 172, 250, 18},
            {"Button", DetailTemplateText("アナログで録音する"), Dlg::kAnalogCheck, check, 0, 40, 196, 250, 18},
            {"Button", DetailTemplateText("自動算出"), Dlg::kAutomatic, skinned, 0, 60, 240, 100, 27},
            {"Button", DetailTemplateText("標準に戻す"), Dlg::kStandard, skinned, 0, 175, 240, 100, 27},
            // The buttons take their pictures' width, 76: a gap of 14 between them, the row centred.
            {"Button", "", IDOK, skinned, 0, 40, 276, 76, 27},
            {"Button", "", IDCANCEL, skinned, 0, 130, 276, 76, 27},
            {"Button", "", Dlg::kApply, skinned, 0, 220, 276, 76, 27},
        };
        return d;
    }();
    return dialog;
}

}  // namespace

void RegisterCdDetailSettingsTemplate()
{
    // Registers only when the id is not yet known, so repeated calls do no harm.
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(CCDDetailSettingDlg::kTemplateId)))
        platform::dialogs::RegisterDialogTemplate(CCDDetailSettingDlg::kTemplateId, &CdDetailTemplate());
}

}  // namespace cd_dialogs
