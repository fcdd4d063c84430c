// The playlist window's dialog template (659) and the two context menus of menu resource 137 (the
// playlist pane's popup 0 and the track pane's popup 1, whose one item is replaced at run time).
#pragma once

#include "platform/dialogs/dialogs.h"
#include "platform/menus/menus.h"

namespace playlist {

// Registers template 659 once.
void RegisterPlaylistTemplate();
const platform::dialogs::DialogTemplate& PlaylistTemplate();
// The menu resource's first two popups; the tray menu that registers the resource puts them first.
platform::menus::MenuItemTemplate PlaylistPopupTemplate();
platform::menus::MenuItemTemplate TrackPopupTemplate();

}  // namespace playlist
