// What the program hands the application object: the system's gates and its windows.
#pragma once

#include "app/shell/player_app.h"

namespace program {

shell::StartUpParts ProgramStartUpParts();
// The tray window made by the start-up, destroyed (if it still has a window) and deleted.
void DeleteTrayWindow();

// True unless the presenter the environment asks for cannot start: X11 when DISPLAY opens, headless
// only when ORVELLA_PRESENTER=headless asks for it. `complaint` says why not.
bool StartPresenter(std::string& complaint);

}  // namespace program
