// Menu resource 137: its third popup is the tray icon's menu (minimise or restore, exit, about); the
// first two belong to the playlist window's panes.
#pragma once

namespace player {

void RegisterTrayMenu();

}  // namespace player
