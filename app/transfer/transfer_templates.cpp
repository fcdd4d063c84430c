#include "app/transfer/transfer_templates.h"

#include "app/kit/kit_classes.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/controls.h"

namespace skins = app::resources::skins;

namespace transfer {

const skins::Place& PlaceOf(std::span<const skins::Place> layout, int id)
{
    static const skins::Place none{0, 0, 0, 0, 0};
    for (const skins::Place& place : layout)
        if (place.id == id)
            return place;
    return none;
}

namespace {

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
        d.pixels = true;
        d.title = "\x98\x5E\x89\xB9\x92\x86\x81\x42\x81\x42\x81\x42";
        d.items.push_back(ItemAt(l, "Button", IDCANCEL, BS_OWNERDRAW | WS_TABSTOP));
        d.items.push_back(ItemAt(l, "Static", 1032, SS_BITMAP));
        d.items.push_back(ItemAt(l, "Static", 1033, SS_BITMAP));
        d.items.push_back(ItemAt(l, PROGRESS_CLASSA, 1047, 0));
        d.items.push_back(ItemAt(l, PROGRESS_CLASSA, 1046, 0));
        d.items.push_back(ItemAt(l, ANIMATE_CLASSA, 1050, ACS_CENTER | ACS_TRANSPARENT));
        for (int id : {1036, 1037, 1034, 1035})
            d.items.push_back(ItemAt(l, kit::kScrollTextClass, id, 0));
        return d;
    }();
    return dialog;
}

}  // namespace

void RegisterTransferTemplates()
{
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(kProgressTemplate)))
        platform::dialogs::RegisterDialogTemplate(kProgressTemplate, &ProgressTemplate());
}

}  // namespace transfer
