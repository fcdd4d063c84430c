// The player and its playlist window as real X windows over a small media folder (three tones written by
// the content-file writer) and one empty playlist, "Road". Once the playlist window shows it prints its
// rectangle ("x y width height"), then the screen points of the first track's title and of the Road row
// ("x y x y"); "dropped x y" once Road holds a track and the window is painted, with a point off its rows
// and buttons; "settled" once the pointer is there and the window painted again; when the playlist window
// has been closed it reads the library again from the media folder and prints "file holds <n>" for Road's
// file, and exits 0.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/controller/library_controller.h"
#include "app/controller/new_playlist_info.h"
#include "app/model/item_holders.h"
#include "app/shell/profile_settings.h"
#include "app/windows/player/player_dialog.h"
#include "app/windows/playlist/playlist_dialog.h"
#include "app/windows/tray_window.h"
#include "platform/drives/paths.h"
#include "platform/present/present.h"
#include "tests/support/aac_encode.h"
#include "tests/support/core/content_audio.h"
#include "tests/support/player_resources.h"
#include "tests/support/x11/x11_program.h"

namespace {

constexpr UINT_PTR kPlaylistWatchTimer = 78;
constexpr char kRoad[] = "Road";

bool WritePlaylistMedia(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    const double pitches[] = {440.0, 660.0, 990.0};
    const char* names[] = {"First tone", "Second tone", "Third tone"};
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> adts =
            test_support::EncodeAdts(test_support::SineTone(pitches[i], 44100, 2, 2.0), 44100, 2, 128000);
        if (adts.empty() || test_support::WriteAacContentFile(folder, adts, names[i]).empty())
            return false;
    }
    return true;
}

// Road's track count, -1 when the library has no Road.
int RoadCount(CPlaylistDlg& window)
{
    CPlaylistListPane& pane = window.PlaylistPane();
    for (int row = 0; row < pane.RowCount(); ++row)
        if (std::string(static_cast<const char*>(pane.CellText(row, 0))) == kRoad)
            return pane.ItemAt(row) != nullptr ? CPlaylistItem(pane.ItemAt(row)->GetPlaylist()).GetCount() : -1;
    return -1;
}

POINT CellOnScreen(CPlaylistWindowPane& pane, int row, int column)
{
    CRect cell;
    pane.List().GetItemRect(row, &cell, LVIR_BOUNDS);
    int x = cell.left;
    for (int c = 0; c < column; ++c)
        x += pane.List().GetColumnWidth(c);
    POINT p{x + 8, cell.top + cell.Height() / 2};
    ClientToScreen(pane.List().m_hWnd, &p);
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string work;
    if (const int early = x11_test::BeginX11Program(argc, argv, "playlist_x11", work); early >= 0)
        return early;
    if (!WritePlaylistMedia(work + "/media")) {
        std::fprintf(stderr, "cannot write the media folder\n");
        return 1;
    }
    settings::WriteText(settings::kMediaPath, platform::paths::HostPathToWindows(work + "/media").c_str());
    // The playlist window opens with the player.
    settings::WriteInt(settings::kShowList, 0);
    if (!test_support::LoadPlayerResources())
        return 1;
    int code = 1;
    {
        CPlayerDlg player;
        if (!player.CreatePlayer(nullptr))
            return 1;
        NewPlaylistInfo road;
        road.name = kRoad;
        road.reading = "ROAD";
        if (player.Controller().CreatePlaylist(road) != 0) {
            std::fprintf(stderr, "cannot make the playlist\n");
            return 1;
        }
        player.SetWindowPos(nullptr, 60, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        player.OnStartupSettings();
        CPlaylistDlg& window = player.PlaylistWindow();
        bool announced = false, dropped = false, settled = false, closed = false;
        POINT rest{};
        player.SetTimer(kPlaylistWatchTimer, 50);
        x11_test::RunMessageLoop(
            player,
            [&](const MSG& msg) {
                if (msg.message != WM_TIMER || msg.wParam != kPlaylistWatchTimer)
                    return false;
                if (!announced && window.m_hWnd && platform::present::Presented(window.m_hWnd) && RoadCount(window) == 0) {
                    announced = true;
                    x11_test::SayWindowRect(window.m_hWnd);
                    const POINT track = CellOnScreen(window.TrackPane(), 0, 2);
                    int roadRow = 0;
                    for (int row = 0; row < window.PlaylistPane().RowCount(); ++row)
                        if (std::string(static_cast<const char*>(window.PlaylistPane().CellText(row, 0))) == kRoad)
                            roadRow = row;
                    const POINT target = CellOnScreen(window.PlaylistPane(), roadRow, 0);
                    std::printf("%d %d %d %d\n", track.x, track.y, target.x, target.y);
                    std::fflush(stdout);
                }
                if (announced && !dropped && window.m_hWnd && RoadCount(window) == 1 &&
                    !x11_test::PaintPending(window.m_hWnd)) {
                    dropped = true;
                    RECT r{};
                    window.GetWindowRect(&r);
                    rest = POINT{r.left + 300, r.top + 12};
                    std::printf("dropped %d %d\n", static_cast<int>(rest.x), static_cast<int>(rest.y));
                    std::fflush(stdout);
                }
                // Timers come after every posted message: what the move did is done, but for painting.
                POINT cursor{};
                if (dropped && !settled && window.m_hWnd && GetCursorPos(&cursor) && cursor.x == rest.x &&
                    cursor.y == rest.y && !x11_test::PaintPending(window.m_hWnd)) {
                    settled = true;
                    x11_test::SayLine("settled");
                }
                if (announced && window.m_hWnd == nullptr)
                    closed = true;
                return true;
            },
            &closed);
        // Road as its file holds it.
        player.Controller().ReloadLibrary();
        player.Controller().SelectSource(CLibraryController::kPcLocation, 1);
        int count = -1;
        CItemEnumerator titles;
        titles.AttachLibrary(player.Controller().Model().Library());
        for (ITitle* title = titles.NextTitle(); title != nullptr; title = titles.NextTitle()) {
            CPlaylistItem item(title);
            if (item.GetDisplayName() == kRoad)
                count = item.GetCount();
        }
        titles.Release();
        std::printf("file holds %d\n", count);
        std::fflush(stdout);
        code = closed ? 0 : 1;
    }
    platform::present::Stop();
    return code;
}
