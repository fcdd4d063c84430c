// The player window as a real X window over a small media folder (three tones of 6 s written by the
// content-file writer), playing on the simulated sound device on the real clock. Once the window shows
// it prints its rectangle ("x y width height"), then "playing" once a track has played a second, and
// "closed" when the window is gone; it exits 0 after "closed".
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/controller/library_controller.h"
#include "app/kit/kit_classes.h"
#include "app/resources/program_resources.h"
#include "app/shell/profile_settings.h"
#include "app/windows/player/player_dialog.h"
#include "app/windows/tray_window.h"
#include "platform/drives/paths.h"
#include "platform/present/present.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "tests/support/aac_encode.h"
#include "tests/support/core/content_audio.h"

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
    if (argc != 2) {
        std::fprintf(stderr, "usage: player_x11 <work folder>\n");
        return 2;
    }
    const std::string work = argv[1];
    if (platform::present::Start() != platform::present::Kind::x11) {
        std::fprintf(stderr, "no X display\n");
        return 77;
    }
    platform::registry::SetStorageFolder(work + "/registry");
    platform::profile::SetRegistryKey("Tavo", "OrvellaV2");
    if (!WriteMediaFolder(work + "/media")) {
        std::fprintf(stderr, "cannot write the media folder\n");
        return 1;
    }
    settings::WriteText(settings::kMediaPath, platform::paths::HostPathToWindows(work + "/media").c_str());
    // The program's own resources: its icon and hand cursor.
    app::resources::RegisterProgramResources();
    for (const char* name : {"kestrelStrJp.dll", "kestrelBmpJp.dll", "kestrelExtendBmpJp.dll"})
        if (!LoadLibraryA(name)) {
            std::fprintf(stderr, "no %s\n", name);
            return 1;
        }
    RegisterFocusRadioButtonClass();
    RegisterScrollTextClass();
    RegisterStaticBitmapClass();
    RegisterOwnerDrawScrollBarClass();
    WNDCLASSA ownerClass{};
    ownerClass.lpfnWndProc = PlayerX11OwnerProc;
    ownerClass.lpszClassName = "PlayerX11Owner";
    RegisterClassA(&ownerClass);
    HWND owner = CreateWindowExA(0, "PlayerX11Owner", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    int code = 1;
    {
        CPlayerDlg player;
        if (!player.CreatePlayer(CWnd::FromHandle(owner)))
            return 1;
        player.OnStartupSettings();
        bool announced = false, playing = false;
        player.SetTimer(kWatchTimer, 50);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_TIMER && msg.wParam == kWatchTimer && player.m_hWnd) {
                if (!announced && platform::present::Presented(player.m_hWnd)) {
                    announced = true;
                    RECT r{};
                    GetWindowRect(player.m_hWnd, &r);
                    std::printf("%d %d %d %d\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
                    std::fflush(stdout);
                }
                if (!playing && player.Controller().PlayStateValue() == CLibraryController::kPlaying &&
                    player.Controller().Position() >= 1000) {
                    playing = true;
                    std::printf("playing\n");
                    std::fflush(stdout);
                }
                continue;
            }
            if (!player.PreTranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        if (g_closed) {
            std::printf("closed\n");
            std::fflush(stdout);
            code = 0;
        }
    }
    DestroyWindow(owner);
    platform::present::Stop();
    return code;
}
