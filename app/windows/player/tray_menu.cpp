/*
 * Builds one menu template from the playlist window's two popups and the tray icon's popup, and
 * registers it under kTrayMenuResource. The template is built on the first registration and kept
 * in a static, because the menu layer is given its address.
 */
#include "app/windows/player/tray_menu.h"

#include "app/windows/player/player_ids.h"
#include "app/windows/playlist/playlist_template.h"
#include "platform/menus/menus.h"

namespace player {

namespace {

const platform::menus::MenuTemplate& TrayMenuTemplate()
{
    using platform::menus::MenuItemTemplate;
    static const platform::menus::MenuTemplate menu = [] {
        platform::menus::MenuTemplate m;
        // The playlist window's two popups come first.
        m.items.push_back(playlist::PlaylistPopupTemplate());
        m.items.push_back(playlist::TrackPopupTemplate());
        // This popup must stay third: code that picks a popup by position finds it at index 2.
        m.items.push_back(MenuItemTemplate{
            "Tray",
            0,
            MF_POPUP,
            {
                {"\x8d\xc5\x8f\xac\x89\xbb/\x8c\xb3\x82\xc9\x96\xdf\x82\xb7", ID_TRAY_MINIMIZE, 0, {}},  // "最小化/元に戻す"
                {"", 0, MF_SEPARATOR, {}},
                {"Orvella\x82\xcc\x8f\x49\x97\xb9", ID_TRAY_EXIT, 0, {}},  // "Orvellaの終了"
                {"", 0, MF_SEPARATOR, {}},
                {"Orvella\x82\xc9\x82\xc2\x82\xa2\x82\xc4", ID_TRAY_ABOUT, 0, {}},  // "Orvellaについて"
            }});
        return m;
    }();
    return menu;
}

}  // namespace

void RegisterTrayMenu()
{
    // The initializer of a function static runs once, so later calls register nothing.
    static const bool registered = [] {
        platform::menus::RegisterMenuTemplate(kTrayMenuResource, &TrayMenuTemplate());
        return true;
    }();
    (void)registered;
}

}  // namespace player
