// The folder chooser: a modal dialog showing the title and the folder to choose (the start folder the
// caller's callback selects), with OK and Cancel. The item list it answers holds the path.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "platform/controls/controls.h"
#include "platform/input/input.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"

using namespace platform::dialogs;

struct ITEMIDLIST {
    char path[MAX_PATH];
};

namespace {

constexpr int kPathId = 100;

std::mutex g_folderChooserLock;
std::deque<std::optional<std::string>>& Choices()
{
    static auto* choices = new std::deque<std::optional<std::string>>;
    return *choices;
}
std::string& LastSelection()
{
    static auto* selection = new std::string;
    return *selection;
}

struct ChooserData {
    BROWSEINFOA* info;
    std::string path;
};

LPITEMIDLIST MakeList(const std::string& path)
{
    auto* list = static_cast<ITEMIDLIST*>(std::calloc(1, sizeof(ITEMIDLIST)));
    if (list)
        std::strncpy(list->path, path.c_str(), MAX_PATH - 1);
    return list;
}

INT_PTR FolderChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* data = reinterpret_cast<ChooserData*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        data = reinterpret_cast<ChooserData*>(lParam);
        if (data->info->lpfn)
            data->info->lpfn(dialog, BFFM_INITIALIZED, 0, data->info->lParam);
        return TRUE;
    case BFFM_SETSELECTIONA:
        if (data && lParam) {
            data->path = reinterpret_cast<LPCSTR>(lParam);
            SetDlgItemTextA(dialog, kPathId, data->path.c_str());
            std::lock_guard<std::mutex> guard(g_folderChooserLock);
            LastSelection() = data->path;
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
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
    TakeAskedBoxes();
    ClearFileChoices();
}

}  // namespace platform::shell::test

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info)
{
    if (!info)
        return nullptr;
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
        if (stand && info->lpfn)
            info->lpfn(stand, BFFM_INITIALIZED, 0, info->lParam);
        if (stand)
            DestroyWindow(stand);
        if (!*scripted)
            return nullptr;
        if (info->pszDisplayName) {
            const std::string& p = **scripted;
            const size_t cut = p.find_last_of('\\');
            std::strncpy(info->pszDisplayName, (cut == std::string::npos ? p : p.substr(cut + 1)).c_str(), MAX_PATH - 1);
            info->pszDisplayName[MAX_PATH - 1] = '\0';
        }
        return MakeList(**scripted);
    }
    ChooserData data{info, ""};
    DialogTemplate chooser;
    chooser.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    chooser.cx = 240;
    chooser.cy = 90;
    chooser.title = "\x83\x74\x83\x48\x83\x8b\x83\x5f\x82\xcc\x8e\x51\x8f\xc6";  // "フォルダの参照"
    chooser.items = {
        {"Static", info->lpszTitle ? info->lpszTitle : "", -1, SS_LEFT, 0, 8, 8, 224, 20},
        {"Static", "", kPathId, SS_LEFT | SS_SUNKEN | SS_NOPREFIX, 0, 8, 32, 224, 12},
        {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 124, 66, 50, 14},
        {"Button", "\x83\x4c\x83\x83\x83\x93\x83\x5a\x83\x8b", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0, 182, 66, 50, 14},
    };
    const INT_PTR answer =
        DialogBoxIndirectParamA(nullptr, &chooser, info->hwndOwner, FolderChooserProc, reinterpret_cast<LPARAM>(&data));
    if (answer != IDOK || data.path.empty())
        return nullptr;
    return MakeList(data.path);
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path)
{
    if (!list || !path)
        return FALSE;
    std::strcpy(path, list->path);
    return TRUE;
}

void CoTaskMemFree(LPVOID block)
{
    std::free(block);
}
