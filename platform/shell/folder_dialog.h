// The file chooser's dialog choosing a folder, for the folder chooser: the folder shown, its list (".."
// and the folders in it), and a box for a folder's name. A double click or a typed name (relative,
// absolute or "..") opens a folder; OK with the box empty chooses the folder shown.
#pragma once

#include <functional>
#include <string>

#include "platform/user/user_types.h"

namespace platform::shell {

struct FolderDialog {
    HWND owner = nullptr;
    std::string title;                             // code page 932, over the list
    std::function<void(HWND dialog)> initialised;  // once the dialog exists (it may send BFFM_SETSELECTIONA)
    std::function<void(const std::string&)> selected;  // each BFFM_SETSELECTIONA's folder
};

// IDOK with the chosen folder, else IDCANCEL.
INT_PTR RunFolderDialog(const FolderDialog& request, std::string& folder);

}  // namespace platform::shell
