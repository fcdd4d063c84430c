// The folder chooser: the file chooser's dialog choosing a folder (platform/shell/folder_dialog.h),
// starting in the folder the caller's callback selects. The item list it answers holds the path.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "platform/controls/controls.h"
#include "platform/input/input.h"
#include "platform/shell/folder_dialog.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"

using namespace platform::dialogs;

// The item list is one flat block holding the path and nothing else, so a single CoTaskMemFree
// releases it and SHGetPathFromIDListA can copy the path straight back.
struct ITEMIDLIST {
    char path[MAX_PATH];
};

namespace {

// Guards Choices() and LastSelection(). It must not be held while the caller's callback runs: the
// callback may send BFFM_SETSELECTIONA, whose handlers take this non-recursive lock on the same
// thread.
std::mutex g_folderChooserLock;
std::deque<std::optional<std::string>>& Choices()
{
    // Allocated on first use and left alive at exit, so no destructor order can take the queue
    // away from a late caller.
    static auto* choices = new std::deque<std::optional<std::string>>;
    return *choices;
}
std::string& LastSelection()
{
    static auto* selection = new std::string;
    return *selection;
}

LPITEMIDLIST MakeList(const std::string& path)
{
    // calloc zeroes the block and the copy stops at MAX_PATH - 1 bytes, so the path stays
    // terminated even when it is cut. A failed allocation answers null.
    auto* list = static_cast<ITEMIDLIST*>(std::calloc(1, sizeof(ITEMIDLIST)));
    if (list)
        std::strncpy(list->path, path.c_str(), MAX_PATH - 1);
    return list;
}

// The chosen folder's own name, for the caller's display buffer.
void SetDisplayName(BROWSEINFOA* info, const std::string& path)
{
    if (!info->pszDisplayName)
        return;
    // "\home\me\Music" gives "Music"; a path without a backslash is copied whole, and one ending
    // in a backslash gives an empty name. The buffer must hold MAX_PATH bytes, since strncpy pads
    // the rest with zeros.
    const size_t cut = path.find_last_of('\\');
    std::strncpy(info->pszDisplayName, (cut == std::string::npos ? path : path.substr(cut + 1)).c_str(), MAX_PATH - 1);
    info->pszDisplayName[MAX_PATH - 1] = '\0';
}

// A stand-in for the dialog when a test answers: it hears the callback's selection only.
INT_PTR ScriptedProc(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message == BFFM_SETSELECTIONA && lParam) {
        std::lock_guard<std::mutex> guard(g_folderChooserLock);
        LastSelection() = reinterpret_cast<LPCSTR>(lParam);
        return TRUE;
    }
    (void)dialog;
    return FALSE;
}

}  // namespace

namespace platform::shell::test {

void QueueFolderChoice(std::optional<std::string> path)
{
    std::lock_guard<std::mutex> guard(g_folderChooserLock);
    Choices().push_back(std::move(path));
}

std::string LastChooserSelection()
{
    std::lock_guard<std::mutex> guard(g_folderChooserLock);
    return LastSelection();
}

void ClearAnswers()
{
    std::lock_guard<std::mutex> guard(g_folderChooserLock);
    Choices().clear();
    LastSelection().clear();
    // Called to empty the record of asked boxes; the returned list is dropped. The message box
    // functions lock their own mutex, not the one held here.
    TakeAskedBoxes();
    ClearMessageBoxAnswers();
    ClearFileChoices();
}

}  // namespace platform::shell::test

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info)
{
    if (!info)
        return nullptr;
    // The outer optional says whether an answer was queued at all, the inner one whether that
    // answer is a folder or, when empty, a cancel.
    std::optional<std::optional<std::string>> scripted;
    {
        std::lock_guard<std::mutex> guard(g_folderChooserLock);
        if (!Choices().empty()) {
            scripted = Choices().front();
            Choices().pop_front();
        }
    }
    if (scripted) {
        // The callback still initialises against a (hidden) window of the chooser.
        DialogTemplate hidden;
        hidden.style = WS_POPUP;
        hidden.pixels = true;
        hidden.cx = hidden.cy = 1;
        HWND stand = CreateDialogIndirectParamA(nullptr, &hidden, info->hwndOwner, ScriptedProc, 0);
        // The callback runs before the answer is looked at, so LastChooserSelection() holds its
        // starting folder even when the scripted answer is a cancel.
        if (stand && info->lpfn)
            info->lpfn(stand, BFFM_INITIALIZED, 0, info->lParam);
        if (stand)
            DestroyWindow(stand);
        if (!*scripted)
            return nullptr;
        SetDisplayName(info, **scripted);
        return MakeList(**scripted);
    }
    platform::shell::FolderDialog request;
    request.owner = info->hwndOwner;
    request.title = info->lpszTitle ? info->lpszTitle : "";
    request.initialised = [info](HWND dialog) {
        if (info->lpfn)
            info->lpfn(dialog, BFFM_INITIALIZED, 0, info->lParam);
    };
    // Records into the same place as ScriptedProc, so the last selection reads alike for a real
    // and a scripted dialog.
    request.selected = [](const std::string& path) {
        std::lock_guard<std::mutex> guard(g_folderChooserLock);
        LastSelection() = path;
    };
    std::string folder;
    // A cancel leaves the caller's display buffer untouched.
    if (platform::shell::RunFolderDialog(request, folder) != IDOK || folder.empty())
        return nullptr;
    SetDisplayName(info, folder);
    return MakeList(folder);
}

// The caller's buffer must hold MAX_PATH bytes: the copy has no length of its own and relies on
// MakeList having terminated the path within that size.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path)
{
    if (!list || !path)
        return FALSE;
    std::strcpy(path, list->path);
    return TRUE;
}

// Pairs with the calloc in MakeList, and a null block is allowed, as free allows it.
void CoTaskMemFree(LPVOID block)
{
    std::free(block);
}
