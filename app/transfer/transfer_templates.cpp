/*
 * Builds the four transfer dialog templates in code and registers them under their numbers. Each
 * builder fills a function-local static once, on first use, taking the position and size of its
 * controls from a skin layout through ItemAt and PlaceOf. RegisterTransferTemplates hands out the
 * addresses of these statics, so they have to live as long as the program. The order in which
 * items are added is also the order in which Tab visits the controls that have WS_TABSTOP.
 */
#include "app/transfer/transfer_templates.h"

#include "app/kit/kit_classes.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/controls.h"

namespace skins = app::resources::skins;

namespace transfer {

// Searches from the front, so when several places share an id the first one wins. The result is a
// reference into the layout, which must outlive it.
const skins::Place& PlaceOf(std::span<const skins::Place> layout, int id)
{
    // Static, because a reference to it is returned.
    static const skins::Place none{0, 0, 0, 0, 0};
    for (const skins::Place& place : layout)
        if (place.id == id)
            return place;
    return none;
}

namespace {

// A control the layout lacks is still added, with size 0 at the corner, so it exists but can't be
// seen. The text is left empty; a caller that needs one sets it on the returned item.
platform::dialogs::ItemTemplate ItemAt(std::span<const skins::Place> layout, const char* cls, int id, DWORD style)
{
    const skins::Place& p = PlaceOf(layout, id);
    return {cls, "", id, style, 0, p.x, p.y, p.width, p.height};
}

const platform::dialogs::DialogTemplate& ProgressTemplate()
{
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        const std::span<const skins::Place> l = skins::kProgressControls;
        d.style = WS_POPUP | WS_SYSMENU;
        d.cx = 322;
        d.cy = 200;
        // The skin places are pixels: the progress window passes this same layout straight to
        // MoveWindow.
        d.pixels = true;
        // Stays visible in modes 2 and 3, whose caption is 0; the other modes replace it in
        // OnInitDialog.
        d.title = "\x98\x5E\x89\xB9\x92\x86\x81\x42\x81\x42\x81\x42";
        // The ids in this template are those of CTransferProgressDlg::Control, and DoDataExchange
        // binds its members by them, so a number has to change in both places. The cancel button
        // is the only Tab stop.
        d.items.push_back(ItemAt(l, "Button", IDCANCEL, BS_OWNERDRAW | WS_TABSTOP));
        d.items.push_back(ItemAt(l, "Static", 1032, SS_BITMAP));
        d.items.push_back(ItemAt(l, "Static", 1033, SS_BITMAP));
        d.items.push_back(ItemAt(l, PROGRESS_CLASSA, 1047, 0));
        d.items.push_back(ItemAt(l, PROGRESS_CLASSA, 1046, 0));
        d.items.push_back(ItemAt(l, ANIMATE_CLASSA, 1050, ACS_CENTER | ACS_TRANSPARENT));
        // Action, time left, item number and item count, all of the kit's scrolling text class.
        for (int id : {1036, 1037, 1034, 1035})
            d.items.push_back(ItemAt(l, kit::kScrollTextClass, id, 0));
        return d;
    }();
    return dialog;
}

const platform::dialogs::DialogTemplate& CheckOutTemplate()
{
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        const std::span<const skins::Place> l = skins::kCheckOutControls;
        d.style = WS_POPUP | WS_SYSMENU;
        d.cx = 732;
        d.cy = 465;
        d.pixels = true;
        d.title = "\x83\x60\x83\x46\x83\x62\x83\x4E\x83\x41\x83\x45\x83\x67";
        // Ids are unique only within one template: 1037 is a button here and a scrolling text in
        // the progress window.
        d.items.push_back(ItemAt(l, "Static", 1026, SS_BITMAP));
        // This box only offers its list, while 1021 below, with CBS_DROPDOWN, also takes typed
        // text.
        d.items.push_back(ItemAt(l, "ComboBox", 1020, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
        // LVS_SHOWSELALWAYS keeps the selection visible when the focus moves from the list to a
        // button.
        d.items.push_back(ItemAt(l, WC_LISTVIEWA, 1018, LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP));
        d.items.push_back(ItemAt(l, "Button", 1037, BS_OWNERDRAW | WS_TABSTOP));
        d.items.push_back(ItemAt(l, "Button", 1038, BS_OWNERDRAW | WS_TABSTOP));
        d.items.push_back(ItemAt(l, "Button", 1025, BS_OWNERDRAW | WS_TABSTOP));
        d.items.push_back(ItemAt(l, "Static", 1027, SS_BITMAP));
        d.items.push_back(ItemAt(l, "ComboBox", 1021, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP));
        d.items.push_back(ItemAt(l, "Edit", 1022, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP));
        d.items.push_back(ItemAt(l, WC_LISTVIEWA, 1019, LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP));
        d.items.push_back(ItemAt(l, PROGRESS_CLASSA, 1003, 0));
        d.items.push_back(ItemAt(l, PROGRESS_CLASSA, 1004, 0));
        d.items.push_back(ItemAt(l, "Button", 1039, BS_OWNERDRAW | WS_TABSTOP));
        d.items.push_back(ItemAt(l, "Button", 1042, BS_OWNERDRAW | WS_TABSTOP));
        return d;
    }();
    return dialog;
}

const platform::dialogs::DialogTemplate& FileConvertTemplate()
{
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        const std::span<const skins::Place> l = skins::kFileConvertControls;
        d.style = WS_POPUP | WS_SYSMENU;
        d.cx = 732;
        d.cy = 465;
        d.pixels = true;
        d.title = "\x83\x74\x83\x40\x83\x43\x83\x8b\x95\xcf\x8a\xb7";
        d.items.push_back(ItemAt(l, "Static", 1035, SS_BITMAP));
        d.items.push_back(ItemAt(l, kit::kScrollTextClass, 1029, 0));
        d.items.push_back(ItemAt(l, "Button", 1028, BS_OWNERDRAW | WS_TABSTOP));
        d.items.push_back(ItemAt(l, WC_LISTVIEWA, 1030, LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP));
        d.items.push_back(ItemAt(l, "Button", 1040, BS_OWNERDRAW | WS_TABSTOP));
        d.items.push_back(ItemAt(l, "Button", 1041, BS_OWNERDRAW | WS_TABSTOP));
        // WS_GROUP starts the radio group, and the next button joins it by following without that
        // style. With BS_AUTORADIOBUTTON, checking one clears the other, so the two must stay
        // together and in this order. Only the first is a Tab stop; the arrow keys reach the
        // second.
        platform::dialogs::ItemTemplate both = ItemAt(l, "Button", 1056, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP);
        both.text = "MPEG1/MPEG2";
        d.items.push_back(both);
        platform::dialogs::ItemTemplate one = ItemAt(l, "Button", 1057, BS_AUTORADIOBUTTON);
        one.text = "MPEG1\x82\xcc\x82\xdd";
        d.items.push_back(one);
        d.items.push_back(ItemAt(l, "Static", 1026, SS_BITMAP));
        d.items.push_back(ItemAt(l, "ComboBox", 1033, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP));
        d.items.push_back(ItemAt(l, "Edit", 1034, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP));
        d.items.push_back(ItemAt(l, WC_LISTVIEWA, 1031, LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP));
        d.items.push_back(ItemAt(l, "ComboBox", 1004, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
        d.items.push_back(ItemAt(l, kit::kScrollTextClass, 1038, 0));
        d.items.push_back(ItemAt(l, kit::kScrollTextClass, 1039, 0));
        d.items.push_back(ItemAt(l, "Button", 1058, BS_OWNERDRAW | WS_TABSTOP));
        d.items.push_back(ItemAt(l, "Button", 1042, BS_OWNERDRAW | WS_TABSTOP));
        return d;
    }();
    return dialog;
}

const platform::dialogs::DialogTemplate& CheckInTemplate()
{
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        const std::span<const skins::Place> l = skins::kCheckInControls;
        d.style = WS_POPUP | WS_SYSMENU;
        d.cx = 452;
        d.cy = 465;
        d.pixels = true;
        d.title = "\x53\x44\x82\xA9\x82\xE7\x50\x43\x82\xD6\x83\x60\x83\x46\x83\x62\x83\x4E\x83\x43\x83\x93";
        d.items.push_back(ItemAt(l, "Static", 1031, SS_BITMAP));
        d.items.push_back(ItemAt(l, WC_LISTVIEWA, 1005, LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP));
        d.items.push_back(ItemAt(l, "Button", 1037, BS_OWNERDRAW | WS_TABSTOP));
        d.items.push_back(ItemAt(l, "Button", 1038, BS_OWNERDRAW | WS_TABSTOP));
        // The labels share the id -1, for which PlaceOf would return the first place each time, so
        // the layout is walked directly. The first match gets the first text and any later match
        // the second: label is 0, then 1. Swapping the two places in the layout therefore swaps
        // the texts.
        int label = 0;
        for (const skins::Place& p : l)
            if (p.id == -1)
                d.items.push_back({"Static",
                                   label++ == 0 ? "\x43\x2F\x4F\x82\xC9\x95\x4B\x97\x76\x82\xC8\x97\x65\x97\xCA"
                                                : "\x53\x44\x82\xCC\x8B\xF3\x82\xAB\x97\x65\x97\xCA",
                                   -1, SS_RIGHT, 0, p.x, p.y, p.width, p.height});
        d.items.push_back(ItemAt(l, PROGRESS_CLASSA, 1003, 0));
        d.items.push_back(ItemAt(l, PROGRESS_CLASSA, 1004, 0));
        d.items.push_back(ItemAt(l, "Button", 1000, BS_OWNERDRAW | WS_TABSTOP));
        d.items.push_back(ItemAt(l, "Button", 1042, BS_OWNERDRAW | WS_TABSTOP));
        return d;
    }();
    return dialog;
}

}  // namespace

// A number that already has a template is left alone, so this can run before each window is made,
// as CreateProgress does.
void RegisterTransferTemplates()
{
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(kCheckOutTemplate)))
        platform::dialogs::RegisterDialogTemplate(kCheckOutTemplate, &CheckOutTemplate());
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(kFileConvertTemplate)))
        platform::dialogs::RegisterDialogTemplate(kFileConvertTemplate, &FileConvertTemplate());
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(kCheckInTemplate)))
        platform::dialogs::RegisterDialogTemplate(kCheckInTemplate, &CheckInTemplate());
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(kProgressTemplate)))
        platform::dialogs::RegisterDialogTemplate(kProgressTemplate, &ProgressTemplate());
}

}  // namespace transfer
