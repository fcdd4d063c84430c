/*
 * Gathers the steps and windows the application's start-up needs into one set of parts, chooses
 * the presenter, and owns the tray window. The parts begin as the system's own; some hooks are
 * installed at once, while the rest are stored as callbacks for start-up to run. The tray window
 * made by one callback lives in a function-local static until DeleteTrayWindow releases it, which
 * main does while the application object still exists.
 */
#include "app/program/program_parts.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/cd/cddb/cddb_client.h"
#include "app/cd/cddb/cddb_installation.h"
#include "app/cd/cddb_standin/standin_control.h"
#include "app/cd/dialogs/cd_detail_settings_dialog.h"
#include "app/cd/dialogs/cddb_setting_dialog.h"
#include "app/cd/dialogs/program_cddb_ui.h"
#include "app/cd/dialogs/record_dialog.h"
#include "app/kit/kit_classes.h"
#include "app/model/cd_drive_manager_lookup.h"
#include "app/shell/desktop_databases.h"
#include "app/windows/player/player_dialog.h"
#include "app/windows/player/player_ids.h"
#include "app/windows/settings/setting_dialog.h"
#include "app/windows/splash_window.h"
#include "app/windows/tray_window.h"
#include "platform/present/present.h"

namespace program {

namespace {

std::unique_ptr<CTrayWnd>& Tray()
{
    static std::unique_ptr<CTrayWnd> tray;
    return tray;
}

}  // namespace

// Runs while the argument for the CPlayerApp base is being made, before the application object
// exists. Code that needs AfxGetApp therefore has to wait inside a callback.
shell::StartUpParts ProgramStartUpParts()
{
    shell::StartUpParts parts = shell::SystemStartUpParts();
    // The library model opens a CD through the drive manager, which scans the drives when it is made.
    UseCdDriveManager();
    // The CDDB control answers from the user's disc database; it is there before start-up's CDDB step.
    cddb_standin::InstallFromEnvironment();
    parts.putInstallationInPlace = [] { cddb::PutCddbInstallationInPlace(); };
    // The CDDB client's messages and match choices are the program's boxes and dialogs from the start.
    cddb::SetCddbUi(&cd_dialogs::TheProgramCddbUi());
    CSettingDlg::CdDetailSettingsRunner() = cd_dialogs::RunCdDetailSettings;
    CSettingDlg::CddbSettingsRunner() = cd_dialogs::RunCddbSettings;
    parts.registerWindowClasses = [] {
        RegisterStaticBitmapClass();
        RegisterFocusRadioButtonClass();
        RegisterScrollTextClass();
        RegisterOwnerDrawScrollBarClass();
    };
    parts.enableSplash = CSplashWnd::EnableSplash;
    parts.updateDesktopDatabases = shell::UpdateDesktopDatabases;
    parts.createTrayWindow = []() -> CWnd* {
        PlayerServices services = DefaultServicesOfPlayer();
        // The capture takes the default runner before the assignment replaces it, so buttons other
        // than record, or a player that is no CPlayerDlg, still reach it.
        services.runToolDialog = [pending = services.runToolDialog](int button, CWnd* player) -> INT_PTR {
            auto* owner = dynamic_cast<CPlayerDlg*>(player);
            if (button == player::kRecord && owner != nullptr)
                return record::RunRecordDialog(player, owner->Controller());
            return pending(button, player);
        };
        // Services and window seam are set before the tray window is created, so they are in place
        // for whatever it opens.
        SetPlayerServices(std::move(services));
        SetPlayerWindowSeam({CreatePlayerWindow, ApplyPlayerStartUpSettings});
        auto* app = dynamic_cast<CPlayerApp*>(AfxGetApp());
        Tray() = std::make_unique<CTrayWnd>(app ? app->ModuleName() : std::string("orvella"));
        if (!Tray()->Create()) {
            Tray().reset();
            return nullptr;
        }
        // The caller gets a bare pointer; ownership stays with Tray().
        return Tray().get();
    };
    // The cast relies on createTrayWindow's result, and the pointer must not be null.
    parts.showStartup = [](CWnd* tray) { static_cast<CTrayWnd*>(tray)->ShowStartup(); };
    parts.initializeCddbOptions = [] {
        CCDDBClient client;
        client.InitializeOptions();
    };
    return parts;
}

void DeleteTrayWindow()
{
    // Does nothing when no tray window was made or its creation failed.
    Tray().reset();
}

bool StartPresenter(std::string& complaint)
{
    const char* asked = std::getenv("ORVELLA_PRESENTER");
    if (asked && std::strcmp(asked, "headless") == 0)
        return true;
    if (platform::present::Start() == platform::present::Kind::x11)
        return true;
    // An empty DISPLAY counts as unset.
    const char* display = std::getenv("DISPLAY");
    complaint = display && *display ? std::string("cannot open the display \"") + display + "\""
                                    : std::string("no display (DISPLAY is not set)");
    complaint += "; set ORVELLA_PRESENTER=headless to run without one";
    return false;
}

}  // namespace program
