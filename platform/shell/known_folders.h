// The user's own folders on the host: the home folder, the music folder named in the desktop's user
// folder settings ($XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs), else the home folder,
// and the download folder named there, else ~/Downloads. Paths come back in the layer's form for host
// paths ("\home\me\Music"), code page 932; a folder whose name the code page cannot hold counts as none
// (a music folder gives way to the home folder).
#pragma once

#include <optional>
#include <string>

#include "platform/ole/ole.h"

constexpr int CSIDL_MYMUSIC = 0x000d;
constexpr int CSIDL_PROFILE = 0x0028;

// S_OK with the folder in `path` (MAX_PATH bytes); E_INVALIDARG for another folder, E_FAIL when the host
// has none (no home folder, or none the code page can name) or it does not fit.
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);
inline HRESULT SHGetFolderPath(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path)
{
    return SHGetFolderPathA(owner, folder, token, flags, path);
}

namespace platform::shell {

// The folder a user-dirs.dirs text names under `key` (its line XDG_MUSIC_DIR="$HOME/..." or "/..."), as a
// host path; nullopt when the text names none or names the home folder itself (the desktop's way to say
// none).
std::optional<std::string> UserFolderFromUserDirs(const std::string& text, const std::string& key,
                                                  const std::string& home);
std::optional<std::string> MusicFolderFromUserDirs(const std::string& text, const std::string& home);

// Where the user's browser saves what it downloads: the folder XDG_DOWNLOAD_DIR names, else ~/Downloads,
// whether or not it exists; empty without a home folder.
std::string DownloadFolder();

}  // namespace platform::shell
