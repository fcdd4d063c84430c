// The menu objects behind HMENU handles (internal to the menus service).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/menus/menus.h"

namespace platform::menus {

struct MenuItem {
    UINT flags = 0;          // MF_ state and type bits (never MF_BYPOSITION)
    UINT id = 0;             // command id
    HMENU submenu = nullptr;  // for MF_POPUP
    std::string text;        // code page 932; "\t" separates the accelerator text
};

// A copy of a menu's items, for laying out and drawing without the table's lock.
std::vector<MenuItem> SnapshotItems(HMENU menu, bool* exists = nullptr);

}  // namespace platform::menus
