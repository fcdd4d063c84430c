// The CD detail settings dialog (ORVELLA_X11_DIALOG=detail) or the CDDB settings dialog (=cddb) as a real
// X window. The program prints "dialog x y width height" once the dialog shows, "edit x y" (a point at the
// right end of the edit to type into: read frames, or the CDDB time-out) and "ok x y" (OK's centre), then
// "typed" once the edit reads the number the script types (12, or 90), and after the dialog has gone
// "saved N result R" with the stored value and the dialog's result; it exits 0 then.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/cd/cddb/cddb_client.h"
#include "app/cd/cddb/cddb_ui.h"
#include "app/cd/cddb_standin/standin_control.h"
#include "app/cd/dialogs/cd_detail_settings_dialog.h"
#include "app/cd/dialogs/cddb_setting_dialog.h"
#include "app/cd/dialogs/program_cddb_ui.h"
#include "app/shell/profile_settings.h"
#include "tests/support/player_resources.h"
#include "tests/support/x11/x11_program.h"

namespace {

constexpr UINT_PTR kCdSettingsWatchTimer = 79;
int g_cdSettingsStage = 0;
HWND g_cdSettingsDialog = nullptr;
int g_cdSettingsEdit = 0;
const char* g_cdSettingsTyped = "";

void SayPoint(const char* head, HWND control, bool rightEnd)
{
    RECT r{};
    GetWindowRect(control, &r);
    const int x = rightEnd ? static_cast<int>(r.right) - 6 : static_cast<int>(r.left + r.right) / 2;
    std::printf("%s %d %d\n", head, x, static_cast<int>(r.top + r.bottom) / 2);
    std::fflush(stdout);
}

void WatchCdSettings()
{
    if (g_cdSettingsStage == 0) {
        HWND active = GetActiveWindow();
        if (active != nullptr && GetDlgItem(active, g_cdSettingsEdit) != nullptr && platform::present::Presented(active)) {
            g_cdSettingsDialog = active;
            x11_test::SayWindowRect(active, "dialog ");
            SayPoint("edit", GetDlgItem(active, g_cdSettingsEdit), true);
            SayPoint("ok", GetDlgItem(active, IDOK), false);
            g_cdSettingsStage = 1;
        }
    } else if (g_cdSettingsStage == 1 && IsWindow(g_cdSettingsDialog)) {
        char text[16] = {};
        GetDlgItemTextA(g_cdSettingsDialog, g_cdSettingsEdit, text, sizeof text);
        if (std::strcmp(text, g_cdSettingsTyped) == 0) {
            x11_test::SayLine("typed");
            g_cdSettingsStage = 2;
        }
    }
}

LRESULT CALLBACK CdSettingsX11OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kCdSettingsWatchTimer) {
        WatchCdSettings();
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string work;
    if (const int early = x11_test::BeginX11Program(argc, argv, "cd_settings_x11", work); early >= 0)
        return early;
    const char* which = std::getenv("ORVELLA_X11_DIALOG");
    const bool cddbDialog = which != nullptr && std::strcmp(which, "cddb") == 0;
    if (!test_support::LoadPlayerResources())
        return 1;
    cddb::SetCddbUi(&cd_dialogs::TheProgramCddbUi());
    std::filesystem::create_directories(work + "/cddb");
    cddb_standin::Install(work + "/cddb");
    settings::WriteInt(settings::kUseCddb, 1);
    g_cdSettingsEdit = cddbDialog ? static_cast<int>(CCDDBSettingDlg::kTimeoutEdit)
                                  : static_cast<int>(CCDDetailSettingDlg::kReadFramesEdit);
    g_cdSettingsTyped = cddbDialog ? "90" : "12";
    HWND owner = x11_test::CreateOwnerWindow("CdSettingsX11Owner", CdSettingsX11OwnerProc);
    SetTimer(owner, kCdSettingsWatchTimer, 50, nullptr);
    const INT_PTR result = cddbDialog ? cd_dialogs::RunCddbSettings(nullptr) : cd_dialogs::RunCdDetailSettings(nullptr);
    const int saved = cddbDialog ? static_cast<int>(cddb_standin::State().options.timeoutMs / 1000)
                                 : settings::ReadInt(settings::kReadFrame, -1);
    std::printf("saved %d result %d\n", saved, static_cast<int>(result));
    std::fflush(stdout);
    DestroyWindow(owner);
    cddb_standin::Remove();
    platform::present::Stop();
    return 0;
}
