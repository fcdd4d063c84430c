// playlist-open MEDIA WORK: the player, headless, over the media folder MEDIA (settings kept below WORK)
// opens its playlist window as at start, with both panes filled and painted, then sorts the track pane
// by title and paints it again; prints the rows of both panes and ends.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/shell/profile_settings.h"
#include "app/windows/player/player_dialog.h"
#include "app/windows/playlist/playlist_dialog.h"
#include "app/windows/playlist/playlist_ids.h"
#include "bench/common/input_paths.h"
#include "platform/drives/paths.h"
#include "platform/mixer/mixer.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/timers/timers.h"
#include "platform/wave/wave.h"
#include "platform/win32.h"
#include "tests/support/player_resources.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: playlist-open <media folder> <work folder>\n");
        return 2;
    }
    const std::string work = argv[2];
    if (!benchsupport::NeedFolder("playlist-open", argv[1]))
        return 1;
    std::filesystem::create_directories(work);
    // The simulated sound devices: on a machine without a sound card the player's start-up would wait on
    // its "no wave audio" message box, which nobody answers here.
    platform::wave::UseSimulatedWaveOut();
    platform::mixer::UseSimulatedMixer();
    platform::registry::SetStorageFolder(work + "/registry");
    platform::profile::SetRegistryKey("Tavo", "OrvellaV2");
    settings::WriteText(settings::kMediaPath, platform::paths::HostPathToWindows(argv[1]).c_str());
    settings::WriteInt(settings::kShowList, 0);
    if (!test_support::LoadPlayerResources()) {
        std::fprintf(stderr, "playlist-open: the player's resources cannot be loaded\n");
        return 1;
    }
    int tracks = 0, playlists = 0;
    {
        CPlayerDlg player;
        if (!player.CreatePlayer(nullptr)) {
            std::fprintf(stderr, "playlist-open: the player window cannot be made\n");
            return 1;
        }
        player.OnStartupSettings();
        CPlaylistDlg& window = player.PlaylistWindow();
        if (window.m_hWnd == nullptr) {
            std::fprintf(stderr, "the playlist window did not open\n");
            return 1;
        }
        platform::test::PumpUntilIdle();
        window.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        NMLISTVIEW click{};
        click.hdr.hwndFrom = window.TrackPane().m_hWnd;
        click.hdr.idFrom = playlist::kTrackPane;
        click.hdr.code = LVN_COLUMNCLICK;
        click.iSubItem = CTrackListPane::kTitleColumn;
        window.SendMessage(WM_NOTIFY, playlist::kTrackPane, reinterpret_cast<LPARAM>(&click));
        window.TrackPane().RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        platform::test::PumpUntilIdle();
        tracks = window.TrackPane().RowCount();
        playlists = window.PlaylistPane().RowCount();
    }
    std::printf("%d playlists, %d tracks\n", playlists, tracks);
    return 0;
}
