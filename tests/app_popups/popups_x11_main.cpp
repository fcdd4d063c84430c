// The player with both pop-ups as real X windows, playing a track with lyrics and two page sequences on
// the simulated sound device on the real clock. It prints, one line each: the player's rectangle once it
// shows ("x y width height"); "popups" and the lyrics' and the picture's rectangles once both show
// their contents; "page W H" whenever the picture pop-up shows another page, once both pop-ups are
// painted; "closed" when the player is gone. It exits 0 after "closed".
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/controller/library_controller.h"
#include "app/shell/profile_settings.h"
#include "app/windows/player/player_dialog.h"
#include "app/windows/popups/lyrics_dialog.h"
#include "app/windows/popups/picture_dialog.h"
#include "app/windows/tray_window.h"
#include "platform/drives/paths.h"
#include "platform/present/present.h"
#include "tests/app_popups/popup_media.h"
#include "tests/support/player_resources.h"
#include "tests/support/x11/x11_program.h"

namespace {

// Set on the player's own window, so the id must differ from the timers the player sets there; an
// equal id would replace one of them.
constexpr UINT_PTR kPopupsWatchTimer = 77;
bool g_popupsClosed = false;

// Sets the flag before it posts the quit message, so that main can tell a closed player from a
// loop that ended some other way.
LRESULT CALLBACK PopupsX11OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_PLAYER_CLOSED) {
        g_popupsClosed = true;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool Shown(HWND hwnd)
{
    // A window can be visible before its contents have reached the screen, so both are asked; a
    // null handle counts as not shown.
    return hwnd && IsWindowVisible(hwnd) && platform::present::Presented(hwnd);
}

void PrintRect(HWND hwnd)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    // Each number brings its own leading space, so the rectangle can follow a word such as
    // "popups" directly. Edges 100 and 260 print as position 100, width 160.
    std::printf(" %d %d %d %d", static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
                static_cast<int>(r.bottom - r.top));
}

}  // namespace

int main(int argc, char** argv)
{
    std::string work;
    // A result of 0 or more is the exit code to end with at once; a negative one means carry on.
    if (const int early = x11_test::BeginX11Program(argc, argv, "popups_x11", work); early >= 0)
        return early;
    for (const char* folder : {"/media", "/scratch"})
        std::filesystem::create_directories(work + folder);
    auto layer = [](const std::string& host) { return platform::paths::HostPathToWindows(host); };
    // "第一の歌\r\nことばを\r\n\r\n第二の歌"
    const std::string lyrics =
        "\x91\xe6\x88\xea\x82\xcc\x89\xcc\r\n\x82\xb1\x82\xc6\x82\xce\x82\xf0\r\n\r\n\x91\xe6\x93\xf1\x82\xcc\x89\xcc";
    // The media and scratch folders are passed as host paths, but the pictures as layer paths,
    // because the slides keep them in that form. The pictures must already be in the work folder.
    const std::string track = popups_test::WritePopupTrack(
        work + "/media", "slides.sdi", work + "/scratch",
        {"Slides", 30.0, lyrics, {{layer(work + "/a.png"), layer(work + "/b.png")}, {layer(work + "/c.png")}}});
    if (track.empty()) {
        std::fprintf(stderr, "cannot write the media folder\n");
        return 1;
    }
    // Both settings are written before the player is created, so that it can find the folder and
    // the two pop-up choices from its start.
    settings::WriteText(settings::kMediaPath, layer(work + "/media").c_str());
    settings::WriteInt(settings::kCheckBoxes, settings::kShowPictures | settings::kShowLyrics);
    if (!test_support::LoadPlayerResources())
        return 1;
    HWND owner = x11_test::CreateOwnerWindow("PopupsX11Owner", PopupsX11OwnerProc);
    int code = 1;
    {
        // The inner block destroys the player before its owner window goes and the presenter
        // stops.
        CPlayerDlg player;
        player.SetCommandLineFile(layer(track));
        if (!player.CreatePlayer(CWnd::FromHandle(owner)))
            return 1;
        player.OnStartupSettings();
        bool announced = false, popups = false;
        SIZE lastPage{0, 0};
        player.SetTimer(kPopupsWatchTimer, 50);
        // Each tick tests again what has not been printed yet. The player's handle is checked as
        // well, because a last tick may come when its window is gone. The answer is true for these
        // ticks only.
        x11_test::RunMessageLoop(player, [&](const MSG& msg) {
            if (msg.message == WM_TIMER && msg.wParam == kPopupsWatchTimer && player.m_hWnd) {
                if (!announced && platform::present::Presented(player.m_hWnd)) {
                    announced = true;
                    PrintRect(player.m_hWnd);
                    std::printf("\n");
                    // Output to a pipe is buffered in full, so without the flush a reader would
                    // not see the line while the program runs.
                    std::fflush(stdout);
                }
                // Fetched anew on each tick, as a pop-up's window may not exist yet.
                HWND lyricsWindow = player.LyricsPopup().m_hWnd;
                HWND pictureWindow = player.PicturePopup().m_hWnd;
                if (!popups && Shown(lyricsWindow) && Shown(pictureWindow) && player.PicturePopup().HasSection()) {
                    popups = true;
                    std::printf("popups");
                    PrintRect(lyricsWindow);
                    PrintRect(pictureWindow);
                    std::printf("\n");
                    std::fflush(stdout);
                }
                if (popups) {
                    IMenuPage* page = player.PicturePopup().GetCurrentPage();
                    // Pages are told apart by picture size alone, so neighbouring pages need
                    // pictures of different sizes. Having no picture counts as 0 by 0, which is
                    // also where `lastPage` starts, so the first picture is reported as a change.
                    const SIZE now = page && page->HasPicture()
                                         ? SIZE{page->GetPictureWidth(), page->GetPictureHeight()}
                                         : SIZE{0, 0};
                    // `lastPage` moves only when the line is printed, so a change seen while a
                    // paint is pending is reported on a later tick.
                    if ((now.cx != lastPage.cx || now.cy != lastPage.cy) && !x11_test::PaintPending(pictureWindow) &&
                        !x11_test::PaintPending(lyricsWindow)) {
                        lastPage = now;
                        std::printf("page %d %d\n", static_cast<int>(now.cx), static_cast<int>(now.cy));
                        std::fflush(stdout);
                    }
                }
                return true;
            }
            return false;
        });
        // Any other end of the loop leaves the exit code at 1.
        if (g_popupsClosed) {
            x11_test::SayLine("closed");
            code = 0;
        }
    }
    DestroyWindow(owner);
    platform::present::Stop();
    return code;
}
