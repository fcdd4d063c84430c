/*
 * Builds two dialog templates in memory and registers each under its dialog's id on request. A
 * register function first looks the id up and adds its template only when nothing is found. The
 * templates are function-local statics, built on first use and kept until the program ends, so the
 * address handed over stays valid. Control rectangles of the settings dialog come from the skin
 * layout table, while the format dialog has its own written out.
 */
#include "app/windows/settings/settings_templates.h"

#include <span>
#include <string>

#include "app/resources/skin_layouts.h"
#include "app/windows/settings/format_dialog.h"
#include "app/windows/settings/setting_dialog.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/text/codepage.h"

namespace skins = app::resources::skins;

namespace settings_dialog {

namespace {

// Control texts are written here in UTF-8 and kept in the template in code page 932.
std::string Sjis(const char* utf8)
{
    // A text that cannot be converted becomes an empty string, so the control is still made, only
    // without its caption.
    return platform::text::Utf8ToCp932(utf8).value_or(std::string());
}

// Takes position and size from the first entry of the skin table with this id. An id missing from
// the table still yields an item, but with a rectangle of zero size: the control exists and can be
// reached by id, yet nothing of it shows.
platform::dialogs::ItemTemplate SettingsItem(const char* cls, const std::string& text, int id, DWORD style)
{
    for (const skins::Place& p : std::span<const skins::Place>(skins::kSettingsControls))
        if (p.id == id)
            return {cls, text, id, style, 0, p.x, p.y, p.width, p.height};
    return {cls, text, id, style, 0, 0, 0, 0, 0};
}

// The order of the items is also the tab order, so moving a line here changes how the Tab key
// walks through the dialog.
const platform::dialogs::DialogTemplate& SettingsTemplate()
{
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        d.style = WS_POPUP | WS_SYSMENU;
        d.cx = 532;
        d.cy = 484;
        // The skin places are copied into the items unscaled, so the template's measures are
        // marked as pixels. The format template does not set this and gives its measures in
        // smaller numbers of its own.
        d.pixels = true;
        d.title = Sjis("設定");
        constexpr DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP;
        constexpr DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
        // Owner-drawn buttons are given empty texts below, because their faces are painted by code
        // and not by the system.
        constexpr DWORD skinned = BS_OWNERDRAW | WS_TABSTOP;
        d.items.push_back(SettingsItem("Button", Sjis("ジャケット画像を表示する"), CSettingDlg::kPictureCheck, check));
        d.items.push_back(SettingsItem("Button", Sjis("文字をスクロールする"), CSettingDlg::kScrollCheck, check));
        d.items.push_back(SettingsItem("Button", Sjis("歌詞を表示する"), CSettingDlg::kLockedCheck, check | WS_DISABLED));
        d.items.push_back(SettingsItem("Button", Sjis("変換の詳細を毎回確認する"), CSettingDlg::kOptionCheck, check));
        d.items.push_back(SettingsItem("Edit", "", CSettingDlg::kMediaFolderEdit, edit));
        d.items.push_back(SettingsItem("Button", "", CSettingDlg::kBrowseFolder, skinned));
        d.items.push_back(SettingsItem("ComboBox", "", CSettingDlg::kDriveList, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
        d.items.push_back(SettingsItem("Button", "", CSettingDlg::kCdDetail, skinned));
        d.items.push_back(SettingsItem("Edit", "", CSettingDlg::kProgramEdit, edit));
        d.items.push_back(SettingsItem("Button", "", CSettingDlg::kBrowseProgram, skinned));
        d.items.push_back(SettingsItem("Edit", "", CSettingDlg::kAddressEdit, edit));
        d.items.push_back(SettingsItem("Button", "", CSettingDlg::kDefaults, skinned));
        d.items.push_back(SettingsItem("Edit", "", CSettingDlg::kIntervalEdit, edit));
        // Without UDS_AUTOBUDDY the template alone does not tie the spin control to the edit; the
        // buddy has to be set in code before UDS_SETBUDDYINT can write numbers into it.
        // UDS_NOTHOUSANDS keeps separators out of those numbers.
        platform::dialogs::ItemTemplate spin = SettingsItem(UPDOWN_CLASSA, "", CSettingDlg::kIntervalSpin,
                                                            UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS);
        // This must be the interval edit, so nothing may be pushed between it and this line. The
        // reference is read before the spin item is pushed, since growing the vector can move the
        // items. An edit at x 100 with width 40 puts the spin at x 140, touching its right edge.
        const platform::dialogs::ItemTemplate& interval = d.items.back();
        spin.x = interval.x + interval.cx;
        spin.y = interval.y;
        spin.cx = 16;
        spin.cy = interval.cy;
        d.items.push_back(spin);
        d.items.push_back(SettingsItem("Button", Sjis("CDDBを使用する"), CSettingDlg::kUseCddbCheck, check));
        d.items.push_back(SettingsItem("Button", "", CSettingDlg::kFormat, skinned));
        d.items.push_back(SettingsItem("Button", "", CSettingDlg::kCddbSettings, skinned));
        // With the standard ids IDOK and IDCANCEL, the dialog manager's handling of Enter and Esc
        // leads to the same commands as these buttons.
        d.items.push_back(SettingsItem("Button", "", IDOK, skinned));
        d.items.push_back(SettingsItem("Button", "", IDCANCEL, skinned));
        d.items.push_back(SettingsItem("Button", "", CSettingDlg::kApply, skinned));
        return d;
    }();
    return dialog;
}

const platform::dialogs::DialogTemplate& FormatTemplate()
{
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        d.cx = 230;
        d.cy = 78;
        d.title = Sjis("メモリーカードのフォーマット");
        // The four texts share one rectangle, and OK (x 90 to 140) overlaps both Yes (60 to 110)
        // and No (120 to 170). The dialog therefore has to show one text at a time, with either
        // the Yes and No pair or OK. No has the default style, so Enter answers No unless another
        // button has the focus.
        d.items = {
            {"Static", "", CFormatDlg::kQuestionText, SS_LEFT, 0, 10, 10, 210, 30},
            {"Static", "", CFormatDlg::kWorkingText, SS_LEFT, 0, 10, 10, 210, 30},
            {"Static", "", CFormatDlg::kDoneText, SS_LEFT, 0, 10, 10, 210, 30},
            {"Static", "", CFormatDlg::kFailedText, SS_LEFT, 0, 10, 10, 210, 30},
            {"Button", Sjis("はい"), CFormatDlg::kYes, BS_PUSHBUTTON | WS_TABSTOP, 0, 60, 52, 50, 14},
            {"Button", Sjis("いいえ"), CFormatDlg::kNo, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 120, 52, 50, 14},
            {"Button", "OK", CFormatDlg::kOk, BS_PUSHBUTTON | WS_TABSTOP, 0, 90, 52, 50, 14},
        };
        return d;
    }();
    return dialog;
}

}  // namespace

void RegisterSettingsTemplate()
{
    // A template already found under this id is kept, so repeated calls change nothing and the
    // static one is not even built for them.
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(CSettingDlg::kTemplateId)))
        platform::dialogs::RegisterDialogTemplate(CSettingDlg::kTemplateId, &SettingsTemplate());
}

void RegisterFormatTemplate()
{
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(CFormatDlg::kTemplateId)))
        platform::dialogs::RegisterDialogTemplate(CFormatDlg::kTemplateId, &FormatTemplate());
}

}  // namespace settings_dialog
