// The user's music, download and home folders: the music folder named in the desktop's user folder
// settings, else the home folder; the download folder named there, else ~/Downloads; in the layer's form for
// host paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/drives/paths.h"
#include "platform/shell/known_folders.h"
#include "tests/support/environment_value.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::shell::MusicFolderFromUserDirs;
using platform::shell::UserFolderFromUserDirs;
using test_support::EnvironmentValue;

TEST(KnownFolders, TheMusicLineOfTheUserFolderSettingsNamesTheFolder)
{
    struct Case {
        const char* text;
        std::optional<std::string> music;
    } cases[] = {
        {"# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n", "/home/me/Music"},
        {"XDG_MUSIC_DIR=\"/srv/music/\"", "/srv/music"},
        {"  XDG_MUSIC_DIR = \"$HOME/My \\\"Songs\\\"\"", "/home/me/My \"Songs\""},
        {"XDG_MUSIC_DIR=\"$HOME/a\"\nXDG_MUSIC_DIR=\"$HOME/b\"", "/home/me/b"},
        {"XDG_MUSIC_DIR=\"$HOME/\"", std::nullopt},  // the home folder itself: no music folder
        {"XDG_MUSIC_DIR=\"$HOMEX/Music\"", std::nullopt},
        {"XDG_MUSIC_DIR=\"Music\"", std::nullopt},
        {"XDG_MUSIC_DIR=\"$HOME/Music", std::nullopt},
        {"XDG_MUSIC_DIRS=\"/x\"", std::nullopt},
        {"#XDG_MUSIC_DIR=\"/x\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MusicFolderFromUserDirs(c.text, "/home/me"), c.music) << c.text;
}

TEST(KnownFolders, EachFolderIsReadFromItsOwnLine)
{
    const std::string text = "XDG_DOWNLOAD_DIR=\"$HOME/Saved\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
                             "XDG_DOWNLOAD_DIRS=\"/x\"\n";
    EXPECT_EQ(UserFolderFromUserDirs(text, "XDG_DOWNLOAD_DIR", "/home/me"), "/home/me/Saved");
    EXPECT_EQ(UserFolderFromUserDirs(text, "XDG_MUSIC_DIR", "/home/me"), "/home/me/Music");
    EXPECT_EQ(UserFolderFromUserDirs(text, "XDG_VIDEOS_DIR", "/home/me"), std::nullopt);
}

TEST(KnownFolders, TheMusicFolderIsTheOneNamedWhereItExistsElseTheHomeFolder)
{
    test_support::TempFolder temp("known-folders");
    const std::string home = temp.File("home"), config = temp.File("config");
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(config);
    EnvironmentValue homeValue("HOME", home);
    EnvironmentValue configValue("XDG_CONFIG_HOME", config);
    auto folder = [](int which) {
        char path[MAX_PATH] = {};
        return SHGetFolderPathA(nullptr, which, nullptr, 0, path) == S_OK ? std::string(path) : std::string("failed");
    };
    const std::string layerHome = platform::paths::HostPathToWindows(home);
    EXPECT_EQ(folder(CSIDL_PROFILE), layerHome);
    EXPECT_EQ(folder(CSIDL_MYMUSIC), layerHome) << "no settings";
    std::ofstream(config + "/user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Musik\"\n";
    EXPECT_EQ(folder(CSIDL_MYMUSIC), layerHome) << "named but not there";
    std::filesystem::create_directories(home + "/Musik");
    EXPECT_EQ(folder(CSIDL_MYMUSIC), layerHome + "\\Musik");
    char path[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathA(nullptr, 0x0005, nullptr, 0, path), E_INVALIDARG);
}

TEST(KnownFolders, TheDownloadFolderIsTheOneNamedElseDownloadsInTheHomeFolder)
{
    test_support::TempFolder temp("known-folders");
    const std::string home = temp.File("home"), config = temp.File("config");
    std::filesystem::create_directories(config);
    EnvironmentValue homeValue("HOME", home);
    EnvironmentValue configValue("XDG_CONFIG_HOME", config);
    const std::string layerHome = platform::paths::HostPathToWindows(home);
    // Named or not, the folder need not exist yet: a browser makes it at its first download.
    EXPECT_EQ(platform::shell::DownloadFolder(), layerHome + "\\Downloads") << "no settings";
    std::ofstream(config + "/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/\"\n";
    EXPECT_EQ(platform::shell::DownloadFolder(), layerHome + "\\Downloads") << "named as none";
    std::ofstream(config + "/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Saved\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n";
    EXPECT_EQ(platform::shell::DownloadFolder(), layerHome + "\\Saved");
    struct Case {
        const char* line;
        const char* folder;  // in the home folder; null: none, as code page 932 cannot give the name back
    } cases[] = {
        {"XDG_DOWNLOAD_DIR=\"$HOME/\xe9\x9f\xb3\"\n", "\xe9\x9f\xb3"},  // "音"
        {"XDG_DOWNLOAD_DIR=\"$HOME/Descargas \xc3\xb1\"\n", nullptr},   // "ñ": not in code page 932
        {"XDG_DOWNLOAD_DIR=\"$HOME/x\xe3\x80\x9cy\"\n", nullptr},      // "〜" reads back as "～"
    };
    for (const Case& c : cases) {
        std::ofstream(config + "/user-dirs.dirs") << c.line;
        EXPECT_EQ(platform::shell::DownloadFolder(),
                  c.folder ? platform::paths::HostPathToWindows(home + "/" + c.folder) : std::string())
            << c.line;
    }
    EnvironmentValue noHome("HOME", "");
    EXPECT_EQ(platform::shell::DownloadFolder(), "");
}

TEST(KnownFolders, AFolderTheCodePageCannotNameCountsAsNone)
{
    test_support::TempFolder temp("known-folders");
    const std::string config = temp.File("config");
    std::filesystem::create_directories(config);
    EnvironmentValue configValue("XDG_CONFIG_HOME", config);
    std::ofstream(config + "/user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/M\xc3\xbasica\"\n";  // "Música"
    struct Case {
        const char* home;
        const char* profile;  // the answers, relative to the temporary folder; null: E_FAIL
        const char* music;
    } cases[] = {
        {"plain", "plain", "plain"},                        // the music folder has a letter 932 lacks
        {"Jos\xc3\xa9", nullptr, nullptr},                   // so has the home folder
        {"\xe9\x9f\xb3\xe6\xa5\xbd", "\xe9\x9f\xb3\xe6\xa5\xbd", "\xe9\x9f\xb3\xe6\xa5\xbd"},  // "音楽": code page 932 has both
        // "a〜b": U+301C converts, but reads back as U+FF5E, a folder that is not there
        {"a\xe3\x80\x9c" "b", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        const std::string home = temp.File(c.home);
        std::filesystem::create_directories(home + "/M\xc3\xbasica");
        EnvironmentValue homeValue("HOME", home);
        for (auto [which, expected] : {std::pair{CSIDL_PROFILE, c.profile}, std::pair{CSIDL_MYMUSIC, c.music}}) {
            char path[MAX_PATH] = {};
            const HRESULT result = SHGetFolderPathA(nullptr, which, nullptr, 0, path);
            if (expected == nullptr) {
                EXPECT_EQ(result, E_FAIL) << which << ": " << path;
            } else {
                EXPECT_EQ(result, S_OK) << which;
                EXPECT_EQ(std::string(path), platform::paths::HostPathToWindows(temp.File(expected))) << which;
            }
        }
    }
}

}  // namespace
