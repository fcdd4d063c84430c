// The settings dialog as a real X window, opened by the player's Option button. The program prints the
// player's rectangle ("x y width height") once it shows, "dialog x y width height" once the settings
// dialog shows, "typed" once its interval reads 7, "saved N" with the profile's interval once the
// dialog has gone, and "closed" when the player is gone; it exits 0 after "closed".
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/kit/kit_classes.h"
#include "app/resources/program_resources.h"
#include "app/shell/profile_settings.h"
#include "app/windows/player/player_dialog.h"
#include "app/windows/settings/setting_dialog.h"
#include "app/windows/tray_window.h"
#include "platform/drives/drives.h"
#include "platform/present/present.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"

namespace {

constexpr UINT_PTR kSettingsWatchTimer = 78;
bool g_settingsClosed = false;
CPlayerDlg* g_player = nullptr;
int g_stage = 0;
HWND g_dialog = nullptr;

void PrintRect(const char* head, HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    std::printf("%s%d %d %d %d\n", head, r.left, r.top, r.right - r.left, r.bottom - r.top);
    std::fflush(stdout);
}

// Steps through what the script waits for, one line each.
void WatchSettings()
{
    if (g_player == nullptr || g_player->m_hWnd == nullptr)
        return;
    if (g_stage == 0 && platform::present::Presented(g_player->m_hWnd)) {
        PrintRect("", g_player->m_hWnd);
        g_stage = 1;
    } else if (g_stage == 1) {
        HWND active = GetActiveWindow();
        if (active != nullptr && GetDlgItem(active, CSettingDlg::kIntervalEdit) != nullptr &&
            platform::present::Presented(active)) {
            g_dialog = active;
            PrintRect("dialog ", active);
            g_stage = 2;
        }
    } else if (g_stage == 2) {
        char text[16] = {};
        GetDlgItemTextA(g_dialog, CSettingDlg::kIntervalEdit, text, sizeof text);
        if (std::string(text) == "7") {
            std::printf("typed\n");
            std::fflush(stdout);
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
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_x11 <work folder>\n");
        return 2;
    }
    const std::string work = argv[1];
    if (platform::present::Start() != platform::present::Kind::x11) {
        std::fprintf(stderr, "no X display\n");
        return 77;
    }
    platform::registry::SetStorageFolder(work + "/registry");
    platform::profile::SetRegistryKey("Tavo", "OrvellaV2");
    // The media folder on a drive of its own, so that the dialog shows the same path wherever this runs.
    std::filesystem::create_directories(work + "/media");
    platform::drives::ClearDrives();
    platform::drives::MapDirectoryDrive('M', work);
    settings::WriteText(settings::kMediaPath, "M:\\media");
    settings::WriteInt(settings::kIntervalTime, 0);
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
    ownerClass.lpfnWndProc = SettingsX11OwnerProc;
    ownerClass.lpszClassName = "SettingsX11Owner";
    RegisterClassA(&ownerClass);
    HWND owner = CreateWindowExA(0, "SettingsX11Owner", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    int code = 1;
    {
        CPlayerDlg player;
        g_player = &player;
        if (!player.CreatePlayer(CWnd::FromHandle(owner)))
            return 1;
        player.OnStartupSettings();
        SetTimer(owner, kSettingsWatchTimer, 50, nullptr);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (!player.PreTranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        g_player = nullptr;
        if (g_settingsClosed) {
            std::printf("closed\n");
            std::fflush(stdout);
            code = 0;
        }
    }
    DestroyWindow(owner);
    platform::present::Stop();
    return code;
}
