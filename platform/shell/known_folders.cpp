/*
 * Finds the user's home, music and download folders from the environment and the desktop's
 * user-dirs.dirs text, and turns them into paths a program can use. Each lookup starts from HOME,
 * which must be an absolute path, and reads the settings file afresh, so nothing is cached. The
 * parser works on host paths only; LayerFolder converts the result last and rejects what the code
 * page or MAX_PATH cannot hold. The music lookup also wants an existing folder, while the download
 * lookup does not check.
 */
#include "platform/shell/known_folders.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/drives/paths.h"
#include "platform/text/codepage.h"

namespace {

// A file that cannot be opened gives an empty text, which the parser treats like one that names no
// folder.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The layer's form of a host folder that fits a path of the code page; none for a folder whose name holds
// a letter the code page lacks or holds only as another letter (a program could open nothing through the
// garbled path), or a path too long.
std::optional<std::string> LayerFolder(const std::string& host)
{
    if (!platform::text::Utf8ToCp932Exactly(host))
        return std::nullopt;
    std::string windows = platform::paths::HostPathToWindows(host);
    // The added one counts the terminator, which lets SHGetFolderPathA copy size() + 1 bytes into
    // a MAX_PATH buffer without a check of its own.
    if (windows.size() + 1 > MAX_PATH)
        return std::nullopt;
    return windows;
}

std::string UserDirsPath(const std::string& home)
{
    // An unset, empty or relative XDG_CONFIG_HOME is passed over in favour of ~/.config.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return (config != nullptr && config[0] == '/' ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
}

}  // namespace

namespace platform::shell {

// Scans line by line and skips a malformed line instead of giving up. With home "/home/me", the
// line XDG_MUSIC_DIR="$HOME/Music/" becomes "/home/me/Music/" and, once trimmed, "/home/me/Music".
std::optional<std::string> UserFolderFromUserDirs(const std::string& text, const std::string& key,
                                                  const std::string& home)
{
    std::optional<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(" \t");
        // The key must be the first thing after blanks, so a line commented out with # fails here.
        // A longer name that merely begins with the key passes, but fails the test for '=' below.
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        size_t at = line.find_first_not_of(" \t", start + key.size());
        if (at == std::string::npos || line[at] != '=')
            continue;
        at = line.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos || line[at] != '"')
            continue;
        // The value within the quotes, with its backslash escapes undone.
        std::string value;
        bool closed = false;
        for (size_t i = at + 1; i < line.size(); ++i) {
            if (line[i] == '"') {
                closed = true;
                break;
            }
            // The backslash is dropped and the next character taken as it is, so an escaped quote
            // does not end the value.
            if (line[i] == '\\' && i + 1 < line.size())
                ++i;
            value += line[i];
        }
        if (!closed)
            continue;
        // The variable counts only as a whole path component: "$HOME" and "$HOME/x" are expanded,
        // while "$HOMEWORK/x" is left alone and then skipped for not starting with a slash.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
            value = home + value.substr(5);
        else if (value.empty() || value[0] != '/')
            continue;
        found = value;  // the last line holds, as the desktop reads it
    }
    // Trailing slashes go from both sides so that "$HOME/" compares equal to the home folder; the
    // size test keeps the root "/" from becoming empty.
    while (found && found->size() > 1 && found->back() == '/')
        found->pop_back();
    std::string bareHome = home;
    while (bareHome.size() > 1 && bareHome.back() == '/')
        bareHome.pop_back();
    if (found && *found == bareHome)
        return std::nullopt;
    return found;
}

std::optional<std::string> MusicFolderFromUserDirs(const std::string& text, const std::string& home)
{
    return UserFolderFromUserDirs(text, "XDG_MUSIC_DIR", home);
}

std::string DownloadFolder()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return {};
    const auto named = UserFolderFromUserDirs(ReadAll(UserDirsPath(home)), "XDG_DOWNLOAD_DIR", home);
    // The default stands in only when the settings name no folder. A named folder that LayerFolder
    // rejects gives an empty string, not ~/Downloads.
    return LayerFolder(named ? *named : std::string(home) + "/Downloads").value_or(std::string());
}

}  // namespace platform::shell

namespace {

bool IsHostFolder(const std::string& path)
{
    // stat follows symbolic links, so a link to a folder counts as a folder.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::string> MusicFolder(const std::string& home)
{
    const auto music = platform::shell::MusicFolderFromUserDirs(ReadAll(UserDirsPath(home)), home);
    if (music && IsHostFolder(*music))
        if (std::optional<std::string> folder = LayerFolder(*music))
            return folder;
    // Reached when no music folder is named, when it does not exist, or when LayerFolder rejects
    // it; the home folder itself may still be rejected.
    return LayerFolder(home);
}

}  // namespace

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path)
{
    if (path == nullptr || (folder != CSIDL_MYMUSIC && folder != CSIDL_PROFILE))
        return E_INVALIDARG;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return E_FAIL;
    const std::optional<std::string> windows = folder == CSIDL_MYMUSIC ? MusicFolder(home) : LayerFolder(home);
    if (!windows)
        return E_FAIL;
    std::memcpy(path, windows->c_str(), windows->size() + 1);
    return S_OK;
}
