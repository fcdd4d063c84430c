// What the player window calls beside itself, as the program has it now: the watch of the media folder
// and the CD drive, web addresses and the help file given to the desktop's opener or the browser, and
// the settings, check-out and file conversion dialogs, and tool dialogs that end as soon as they open
// (the recording dialog takes its place as it comes).
#include "app/controller/library_controller.h"
#include "app/transfer/check_out_dialog.h"
#include "app/transfer/file_convert_dialog.h"
#include "app/windows/media_watch.h"
#include "app/windows/player/player_dialog.h"
#include "app/windows/player/player_ids.h"
#include "app/windows/player/web_address.h"
#include "app/windows/settings/setting_dialog.h"
#include "platform/dialogs/dialogs.h"
#include "platform/shell/shell_execute.h"

namespace {

// A tool dialog not made yet: modal like the real one (the player disabled under it), ending at once.
class CPendingToolDlg : public CDialog {
public:
    CPendingToolDlg() { InitModalIndirect(&Template()); }

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        EndDialog(IDCANCEL);
        return TRUE;
    }

private:
    static const platform::dialogs::DialogTemplate& Template()
    {
        static const platform::dialogs::DialogTemplate dialog = [] {
            platform::dialogs::DialogTemplate d;
            d.style = WS_POPUP;
            d.cx = 10;
            d.cy = 10;
            return d;
        }();
        return dialog;
    }
};

// The program's one watch. It is never deleted: the player stops it when it goes, and no thread may be
// waited for while the process ends.
CMediaWatch& ProgramMediaWatch()
{
    static CMediaWatch* watch = new CMediaWatch();
    return *watch;
}

PlayerServices DefaultPlayerServices()
{
    PlayerServices services;
    services.startMediaWatch = [](HWND player) { ProgramMediaWatch().Start(player); };
    services.stopMediaWatch = [] { ProgramMediaWatch().Stop(); };
    services.openAddress = [](const std::string& program, const std::string& address) {
        // The desktop's opener takes the address itself; a browser gets it as its one parameter.
        const HINSTANCE result = program.empty()
                                     ? ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOW)
                                     : ShellExecuteA(nullptr, "open", program.c_str(), address.c_str(), nullptr, SW_SHOW);
        const auto code = reinterpret_cast<intptr_t>(result);
        return code > 32 ? player::kOpenDone : code == SE_ERR_FNF ? player::kOpenNotFound : static_cast<int>(code);
    };
    services.showHelp = [](HWND player, const std::string& file) { WinHelpA(player, file.c_str(), HELP_CONTENTS, 0); };
    services.runToolDialog = [](int button, CWnd* owner) -> INT_PTR {
        if (button == player::kOption) {
            CSettingDlg settings(owner);
            settings.m_controller = &static_cast<CPlayerDlg*>(owner)->Controller();
            return settings.DoModal();
        }
        if (button == player::kCheckOut) {
            // Modal without a parent; the controller sends it its lists and notices while it is open.
            CLibraryController& controller = static_cast<CPlayerDlg*>(owner)->Controller();
            CCheckOutDlg checkOut(nullptr);
            checkOut.SetController(&controller);
            controller.SetCheckOutDialog(&checkOut);
            const INT_PTR result = checkOut.DoModal();
            controller.SetCheckOutDialog(nullptr);
            controller.SetProgressDialog(nullptr);
            controller.SetCheckInDialog(nullptr);
            return result;
        }
        if (button == player::kFileConvert) {
            CLibraryController& controller = static_cast<CPlayerDlg*>(owner)->Controller();
            CFileConvertDlg conversion(nullptr);
            conversion.SetController(&controller);
            controller.SetConversionDialog(&conversion);
            const INT_PTR result = conversion.DoModal();
            controller.SetConversionDialog(nullptr);
            controller.SetProgressDialog(nullptr);
            return result;
        }
        CPendingToolDlg dialog;
        dialog.m_pParentWnd = owner;
        return dialog.DoModal();
    };
    return services;
}

}  // namespace

PlayerServices& ThePlayerServices()
{
    static PlayerServices services = DefaultPlayerServices();
    return services;
}

void SetPlayerServices(PlayerServices services)
{
    ThePlayerServices() = std::move(services);
}

PlayerServices DefaultServicesOfPlayer()
{
    return DefaultPlayerServices();
}
