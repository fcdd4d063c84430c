// The player window as a real X window over a small media folder (three tones of 6 s written by the
// content-file writer), playing on the simulated sound device on the real clock. Once the window shows
// it prints its rectangle ("x y width height"); once a track has played a second and nothing waits to be
// painted, "playing" and the rectangles, in the window, of what keeps moving while it plays: the time
// display and the position slider ("playing x y width height x y width height"); and "closed" when the
// window is gone. It exits 0 after "closed".
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/controller/library_controller.h"
#include "app/shell/profile_settings.h"
#include "app/windows/player/player_dialog.h"
#include "app/windows/player/player_ids.h"
#include "app/windows/tray_window.h"
#include "platform/drives/paths.h"
#include "platform/present/present.h"
#include "tests/support/aac_encode.h"
#include "tests/support/core/content_audio.h"
#include "tests/support/player_resources.h"
#include "tests/support/x11/x11_program.h"

namespace {

constexpr UINT_PTR kWatchTimer = 77;
bool g_closed = false;

LRESULT CALLBACK PlayerX11OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_PLAYER_CLOSED) {
        g_closed = true;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// " x y width height" of a control, from the window's top-left corner.
std::string PlaceInWindow(HWND window, int id)
{
    RECT outer{}, inner{};
    GetWindowRect(window, &outer);
    GetWindowRect(GetDlgItem(window, id), &inner);
    return " " + std::to_string(inner.left - outer.left) + " " + std::to_string(inner.top - outer.top) + " " +
           std::to_string(inner.right - inner.left) + " " + std::to_string(inner.bottom - inner.top);
}

bool WriteMediaFolder(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    const double pitches[] = {440.0, 660.0, 990.0};
    const char* names[] = {"First tone", "Second tone", "Third tone"};
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> adts =
            test_support::EncodeAdts(test_support::SineTone(pitches[i], 44100, 2, 6.0), 44100, 2, 128000);
        if (adts.empty() || test_support::WriteAacContentFile(folder, adts, names[i]).empty())
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string work;
    if (const int early = x11_test::BeginX11Program(argc, argv, "player_x11", work); early >= 0)
        return early;
    if (!WriteMediaFolder(work + "/media")) {
        std::fprintf(stderr, "cannot write the media folder\n");
        return 1;
    }
    settings::WriteText(settings::kMediaPath, platform::paths::HostPathToWindows(work + "/media").c_str());
    if (!test_support::LoadPlayerResources())
        return 1;
    HWND owner = x11_test::CreateOwnerWindow("PlayerX11Owner", PlayerX11OwnerProc);
    int code = 1;
    {
        CPlayerDlg player;
        if (!player.CreatePlayer(CWnd::FromHandle(owner)))
            return 1;
        player.OnStartupSettings();
        bool announced = false, playing = false;
        player.SetTimer(kWatchTimer, 50);
        x11_test::RunMessageLoop(player, [&](const MSG& msg) {
            if (msg.message != WM_TIMER || msg.wParam != kWatchTimer || !player.m_hWnd)
                return false;
            if (!announced && platform::present::Presented(player.m_hWnd)) {
                announced = true;
                x11_test::SayWindowRect(player.m_hWnd);
            }
            if (!playing && player.Controller().PlayStateValue() == CLibraryController::kPlaying &&
                player.Controller().Position() >= 1000 && !x11_test::PaintPending(player.m_hWnd)) {
                playing = true;
                const std::string line = "playing" + PlaceInWindow(player.m_hWnd, player::kTimeDisplay) +
                                         PlaceInWindow(player.m_hWnd, player::kPositionSlider);
                x11_test::SayLine(line.c_str());
            }
            return true;
        });
        if (g_closed) {
            x11_test::SayLine("closed");
            code = 0;
        }
    }
    DestroyWindow(owner);
    platform::present::Stop();
    return code;
}
