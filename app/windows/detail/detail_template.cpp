/*
 * Builds the dialog's template in memory and registers it under its number, which the CDetailDlg
 * constructor does before DoModal needs it. The styles are chosen here, the places come from the
 * skin's table by control id. The ids must match those in CDetailDlg, since its data exchange and
 * message map find the controls by them.
 */
#include "app/windows/detail/detail_template.h"

#include <span>
#include <string>

#include "app/resources/skin_layouts.h"
#include "app/windows/detail/detail_dialog.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"

namespace skins = app::resources::skins;

namespace detail_dialog {

namespace {

platform::dialogs::ItemTemplate DetailItem(const char* cls, int id, DWORD style)
{
    // The first entry with the id wins. A control the layout does not list is still created, with
    // an empty rectangle at 0,0, so looking it up by id keeps working.
    for (const skins::Place& p : std::span<const skins::Place>(skins::kDetailControls))
        if (p.id == id)
            return {cls, "", id, style, 0, p.x, p.y, p.width, p.height};
    return {cls, "", id, style, 0, 0, 0, 0, 0};
}

const platform::dialogs::DialogTemplate& DetailTemplate()
{
    // Static because the registration is handed its address; it is built once, on the first call.
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        d.style = WS_POPUP | WS_SYSMENU;
        d.cx = 312;
        d.cy = 412;
        d.pixels = true;
        d.title = "\x8b\xc8\x82\xcc\x8f\xda\x8d\xd7";  // 曲の詳細
        constexpr DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
        constexpr DWORD value = SS_LEFT | SS_NOPREFIX;
        d.items.push_back(DetailItem("Edit", CDetailDlg::kTitle, edit));
        d.items.push_back(DetailItem("Edit", CDetailDlg::kTitleReading, edit));
        d.items.push_back(DetailItem("Edit", CDetailDlg::kArtist, edit));
        d.items.push_back(DetailItem("Edit", CDetailDlg::kArtistReading, edit));
        // A folder longer than its box stays on its line, its middle giving way, so its last folder
        // still shows.
        for (int id : {CDetailDlg::kTime, CDetailDlg::kCodec, CDetailDlg::kFolder, CDetailDlg::kChannels,
                       CDetailDlg::kSamplingRate, CDetailDlg::kBitRate, CDetailDlg::kEmpty})
            d.items.push_back(DetailItem("Static", id, id == CDetailDlg::kFolder ? value | SS_PATHELLIPSIS : value));
        // Edits rather than statics, so a long text can be scrolled sideways. Being read-only they
        // are coloured as statics, which CDetailDlg::OnCtlColor allows for.
        for (int id : {CDetailDlg::kRecordCompany, CDetailDlg::kLabelName, CDetailDlg::kCopyright})
            d.items.push_back(DetailItem("Edit", id, ES_AUTOHSCROLL | ES_READONLY));
        // Without SS_NOTIFY a static sends no click, and OnLink would not run.
        d.items.push_back(DetailItem("Static", CDetailDlg::kLink, SS_NOTIFY));
        d.items.push_back(DetailItem("Button", CDetailDlg::kEdit, BS_OWNERDRAW | WS_TABSTOP));
        d.items.push_back(DetailItem("Button", IDOK, BS_OWNERDRAW | WS_TABSTOP));
        d.items.push_back(DetailItem("Button", IDCANCEL, BS_OWNERDRAW | WS_TABSTOP));
        return d;
    }();
    return dialog;
}

}  // namespace

void RegisterDetailTemplate()
{
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(CDetailDlg::kTemplateId)))
        platform::dialogs::RegisterDialogTemplate(CDetailDlg::kTemplateId, &DetailTemplate());
}

}  // namespace detail_dialog
