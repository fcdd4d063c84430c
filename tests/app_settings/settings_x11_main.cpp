// The settings dialog as a real X window, opened by the player's Option button. The program prints the
// player's rectangle ("x y width height") once it shows, "dialog x y width height" once the settings
// dialog shows, "typed" once its interval reads 7, "saved N" with the profile's interval once the
// dialog has gone, and "closed" when the player is gone; it exits 0 after "closed".
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/shell/profile_settings.h"
#include "app/windows/player/player_dialog.h"
#include "app/windows/settings/setting_dialog.h"
#include "app/windows/tray_window.h"
#include "platform/drives/drives.h"
#include "platform/present/present.h"
#include "tests/support/player_resources.h"
#include "tests/support/x11/x11_program.h"

namespace {

constexpr UINT_PTR kSettingsWatchTimer = 78;
bool g_settingsClosed = false;
CPlayerDlg* g_player = nullptr;
int g_stage = 0;
HWND g_dialog = nullptr;

// Steps through what the script waits for, one line each.
void WatchSettings()
{
    if (g_player == nullptr || g_player->m_hWnd == nullptr)
        return;
    if (g_stage == 0 && platform::present::Presented(g_player->m_hWnd)) {
        x11_test::SayWindowRect(g_player->m_hWnd);
        g_stage = 1;
    } else if (g_stage == 1) {
        HWND active = GetActiveWindow();
        if (active != nullptr && GetDlgItem(active, CSettingDlg::kIntervalEdit) != nullptr &&
            platform::present::Presented(active)) {
            g_dialog = active;
            x11_test::SayWindowRect(active, "dialog ");
            g_stage = 2;
        }
    } else if (g_stage == 2) {
        char text[16] = {};
        GetDlgItemTextA(g_dialog, CSettingDlg::kIntervalEdit, text, sizeof text);
        if (std::string(text) == "7") {
            x11_test::SayLine("typed");
            g_stage = 3;
        }
    } else if (g_stage == 3 && !IsWindow(g_dialog)) {
        std::printf("saved %d\n", settings::ReadInt(settings::kIntervalTime, -1));
        std::fflush(stdout);
        g_stage = 4;
    }
}

LRESULT CALLBACK SettingsX11OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_PLAYER_CLOSED) {
        g_settingsClosed = true;
        PostQuitMessage(0);
        return 0;
    }
    if (message == WM_TIMER && wParam == kSettingsWatchTimer) {
        WatchSettings();
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string work;
    if (const int early = x11_test::BeginX11Program(argc, argv, "settings_x11", work); early >= 0)
        return early;
    // The media folder on a drive of its own, so that the dialog shows the same path wherever this runs.
    std::filesystem::create_directories(work + "/media");
    platform::drives::ClearDrives();
    platform::drives::MapDirectoryDrive('M', work);
    settings::WriteText(settings::kMediaPath, "M:\\media");
    settings::WriteInt(settings::kIntervalTime, 0);
    if (!test_support::LoadPlayerResources())
        return 1;
    HWND owner = x11_test::CreateOwnerWindow("SettingsX11Owner", SettingsX11OwnerProc);
    int code = 1;
    {
        CPlayerDlg player;
        g_player = &player;
        if (!player.CreatePlayer(CWnd::FromHandle(owner)))
            return 1;
        player.OnStartupSettings();
        SetTimer(owner, kSettingsWatchTimer, 50, nullptr);
        x11_test::RunMessageLoop(player);
        g_player = nullptr;
        if (g_settingsClosed) {
            x11_test::SayLine("closed");
            code = 0;
        }
    }
    DestroyWindow(owner);
    platform::present::Stop();
    return code;
}
