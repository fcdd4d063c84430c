// What the player window calls beside itself, as the program has it now: the watch of the media folder
// and the CD drive, web addresses run by the desktop's opener, and tool dialogs that end as soon as they open (the recording, conversion,
// check-out and settings dialogs take their place as they come).
#include "app/windows/media_watch.h"
#include "app/windows/player/player_dialog.h"
#include "app/windows/player/web_address.h"
#include "platform/dialogs/dialogs.h"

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
    services.openAddress = player::RunWithAddress;
    services.runToolDialog = [](int, CWnd* player) -> INT_PTR {
        CPendingToolDlg dialog;
        dialog.m_pParentWnd = player;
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
