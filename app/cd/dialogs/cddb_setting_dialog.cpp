/*
 * Lets the user edit the CDDB connection and local database settings, moving them between a client
 * object, the members and the controls. OnInitDialog reads them from a client and PutControls
 * shows them; on OK or Apply, ValidateAndTake checks the numbers and brings the controls back into
 * the members before Store passes them to a new client. Edits made by the user enable Apply, while
 * putting_ keeps the dialog's own writes from doing so. Emptying the database and opening the web
 * site act at once, apart from that cycle.
 */
#include "app/cd/dialogs/cddb_setting_dialog.h"

#include <string>

#include "app/cd/cddb/cddb_client.h"
#include "app/cd/dialogs/settings_number.h"
#include "app/shell/profile_settings.h"
#include "app/shell/text_utilities.h"
#include "app/windows/player/web_address.h"
#include "platform/controls/controls.h"
#include "platform/shell/shell_execute.h"

namespace {

constexpr UINT kCddbSetCaption = 58762;
constexpr UINT kCddbSetStoreFailedText = 58021;
constexpr UINT kCddbSetDeleteQuestion = 58907;
constexpr UINT kCddbSetDeletedText = 58902;
constexpr UINT kCddbSetCannotOpenText = 58821;

}  // namespace

BEGIN_MESSAGE_MAP(CCDDBSettingDlg, CSkinnedDialog)
ON_BN_CLICKED(CCDDBSettingDlg::kApply, OnApply)
ON_BN_CLICKED(CCDDBSettingDlg::kOpenSite, OnOpenSite)
ON_BN_CLICKED(CCDDBSettingDlg::kDeleteDatabase, OnDeleteDatabase)
ON_BN_CLICKED(CCDDBSettingDlg::kUseProxyCheck, OnUseProxyClicked)
ON_EN_CHANGE(CCDDBSettingDlg::kTimeoutEdit, OnEditChanged)
ON_EN_CHANGE(CCDDBSettingDlg::kServerEdit, OnEditChanged)
ON_EN_CHANGE(CCDDBSettingDlg::kPortEdit, OnEditChanged)
ON_EN_CHANGE(CCDDBSettingDlg::kSizeEdit, OnEditChanged)
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CCDDBSettingDlg::CCDDBSettingDlg(CWnd* parent) : CSkinnedDialog(kTemplateId, parent, frames::kCddbSettings)
{
    // Has to happen before DoModal, which looks the template up by its id.
    cd_dialogs::RegisterCddbSettingsTemplate();
}

CCDDBSettingDlg::~CCDDBSettingDlg() = default;

void CCDDBSettingDlg::DoDataExchange(CDataExchange* dx)
{
    CSkinnedDialog::DoDataExchange(dx);
    DDX_Control(dx, kTimeoutEdit, timeoutEdit_);
    DDX_Control(dx, kServerEdit, serverEdit_);
    DDX_Control(dx, kPortEdit, portEdit_);
    DDX_Control(dx, kSizeEdit, sizeEdit_);
    DDX_Control(dx, kTimeoutSpin, timeoutSpin_);
    DDX_Control(dx, kSizeSpin, sizeSpin_);
    DDX_Control(dx, kDeleteDatabase, deleteDatabase_);
    DDX_Control(dx, kOpenSite, openSite_);
    DDX_Control(dx, IDOK, ok_);
    DDX_Control(dx, IDCANCEL, cancel_);
    DDX_Control(dx, kApply, apply_);
}

BOOL CCDDBSettingDlg::OnInitDialog()
{
    // Attaches the member controls through DoDataExchange; the bitmap, buddy and range calls below
    // need their windows.
    CSkinnedDialog::OnInitDialog();
    FitToSkin();
    struct Skin {
        CSkinButton* button;
        const char* stem;
    };
    const Skin skins[] = {{&deleteDatabase_, "BTN_11SAKUJYO"}, {&openSite_, "BTN_11SETUZOKU"}, {&ok_, "BTN_03OK"},
                          {&cancel_, "BTN_03CANCEL"},          {&apply_, "BTN_03TEKIYOU"}};
    for (const Skin& s : skins) {
        // Each stem names four bitmaps by suffix: BTN_03OK loads BTN_03OK_U, _D, _F and _X. The
        // size is taken from them, so SizeToContent has to follow LoadBitmaps.
        const std::string stem = s.stem;
        s.button->LoadBitmaps((stem + "_U").c_str(), (stem + "_D").c_str(), (stem + "_F").c_str(),
                              (stem + "_X").c_str());
        s.button->SizeToContent();
    }
    EnableApply(false);
    // The buddy and range are set before PutControls calls SetPos, since the up-down writes its
    // position into the buddy and works within the range.
    timeoutSpin_.SetBuddy(&timeoutEdit_);
    timeoutSpin_.SetRange(static_cast<short>(kTimeoutMin), static_cast<short>(kTimeoutMax));
    sizeSpin_.SetBuddy(&sizeEdit_);
    sizeSpin_.SetRange(static_cast<short>(kSizeMin), static_cast<short>(kSizeMax));
    std::string server;
    bool read = false;
    {
        CCDDBClient client;
        read = client.GetProxySettings(&useProxy_, &timeout_, &server, &port_, &sizeMB_);
    }
    // Without readable settings the dialog ends as cancelled during its initialisation, so no
    // made-up values are offered for storing.
    if (!read) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    server_ = server.c_str();
    // The port is held twice: portText_ mirrors the edit, and port_ follows it only when Store
    // parses the text.
    portText_.Format("%d", port_);
    PutControls();
    EnableApply(false);
    return TRUE;
}

void CCDDBSettingDlg::PutControls()
{
    // Setting an edit's text sends EN_CHANGE at once, within the call. The flag makes
    // OnEditChanged ignore these, or filling the controls would enable Apply.
    putting_ = true;
    CString number;
    number.Format("%d", timeout_);
    SetDlgItemText(kTimeoutEdit, number);
    number.Format("%d", sizeMB_);
    SetDlgItemText(kSizeEdit, number);
    SetDlgItemText(kServerEdit, server_);
    SetDlgItemText(kPortEdit, portText_);
    CheckDlgButton(kUseProxyCheck, useProxy_ ? BST_CHECKED : BST_UNCHECKED);
    // Gives the up-downs the same values as the edits, so that their arrows step on from the
    // number shown. This too can change the edits, so it stays inside the flag.
    timeoutSpin_.SetPos(timeout_);
    sizeSpin_.SetPos(sizeMB_);
    EnableProxyFields();
    putting_ = false;
}

// Makes no range check of its own, so the storing paths come here through ValidateAndTake. What it
// takes stays in the members until Store runs.
void CCDDBSettingDlg::TakeControls()
{
    CString text;
    GetDlgItemText(kTimeoutEdit, text);
    timeout_ = cd_dialogs::LeadingNumber(text);
    GetDlgItemText(kSizeEdit, text);
    sizeMB_ = cd_dialogs::LeadingNumber(text);
    GetDlgItemText(kServerEdit, server_);
    GetDlgItemText(kPortEdit, portText_);
    useProxy_ = IsDlgButtonChecked(kUseProxyCheck) == BST_CHECKED ? 1 : 0;
}

void CCDDBSettingDlg::EnableProxyFields()
{
    // Goes by the member, not the check box, so useProxy_ must be up to date before the call.
    const BOOL enable = useProxy_ ? TRUE : FALSE;
    serverEdit_.EnableWindow(enable);
    portEdit_.EnableWindow(enable);
}

// Checks the controls before taking anything: on a number out of range the members keep their
// former values. The time-out is checked first, and if it fails the size is not looked at.
bool CCDDBSettingDlg::ValidateAndTake()
{
    if (!cd_dialogs::CheckSettingsNumber(this, kTimeoutEdit, kTimeoutMin, kTimeoutMax) ||
        !cd_dialogs::CheckSettingsNumber(this, kSizeEdit, kSizeMin, kSizeMax))
        return false;
    TakeControls();
    return true;
}

bool CCDDBSettingDlg::Store()
{
    port_ = cd_dialogs::LeadingNumber(portText_);
    CCDDBClient client;
    if (client.SetProxySettings(useProxy_, timeout_, static_cast<const char*>(server_), port_, sizeMB_))
        return true;
    ShowMessageById(m_hWnd, kCddbSetStoreFailedText, kCddbSetCaption, MB_OK);
    return false;
}

void CCDDBSettingDlg::OnOK()
{
    if (!ValidateAndTake())
        return;
    Store();
    EndDialog(IDOK);
}

void CCDDBSettingDlg::OnApply()
{
    if (!ValidateAndTake())
        return;
    Store();
    // Shows the numbers as they were parsed, by writing the members back into the controls.
    PutControls();
    EnableApply(false);
    // Apply has just been clicked and disabled; moving the focus to OK keeps the keyboard working,
    // as a disabled button would not pass it on.
    GotoDlgCtrl(&ok_);
}

void CCDDBSettingDlg::OnUseProxyClicked()
{
    // Refreshes useProxy_ from the box just clicked, which EnableProxyFields reads next.
    TakeControls();
    EnableProxyFields();
    EnableApply(true);
}

void CCDDBSettingDlg::OnEditChanged()
{
    if (!putting_)
        EnableApply(true);
}

void CCDDBSettingDlg::OnDeleteDatabase()
{
    if (ShowMessageById(m_hWnd, kCddbSetDeleteQuestion, kCddbSetCaption, MB_YESNO) == IDNO)
        return;
    CCDDBClient client;
    if (client.ClearLocalDatabase())
        ShowMessageById(m_hWnd, kCddbSetDeletedText, kCddbSetCaption, MB_OK);
}

void CCDDBSettingDlg::OnOpenSite()
{
    CString fallback;
    // The string resource supplies the address to fall back on when the profile is read.
    fallback.LoadString(settings::defaults::kCddbUrlString);
    const std::string address = settings::ReadText(settings::kCddbUrl, fallback);
    // The address comes from the profile: only a web address is opened, never a file or a program.
    const bool opened =
        player::IsWebAddress(address) &&
        reinterpret_cast<INT_PTR>(ShellExecute(m_hWnd, "open", address.c_str(), nullptr, nullptr, SW_SHOW)) != SE_ERR_FNF;
    // An address that is not a web address never reaches ShellExecute, because the && stops first;
    // the user gets the same message as for a target that was not found.
    if (!opened)
        ShowMessageById(m_hWnd, kCddbSetCannotOpenText, kCddbSetCaption, MB_OK);
}

void CCDDBSettingDlg::EnableApply(bool enable)
{
    // The button has no window until DoDataExchange has attached it, so earlier calls do nothing.
    if (apply_.m_hWnd != nullptr)
        apply_.EnableWindow(enable ? TRUE : FALSE);
}

bool CCDDBSettingDlg::ApplyEnabled() const
{
    return apply_.m_hWnd != nullptr && ::IsWindowEnabled(apply_.m_hWnd) != FALSE;
}

namespace cd_dialogs {

// Gives DoModal's result: IDOK after OK, IDCANCEL after a cancel or when the settings could not be
// read at the start.
INT_PTR RunCddbSettings(CWnd*)
{
    CCDDBSettingDlg dialog(nullptr);
    return dialog.DoModal();
}

}  // namespace cd_dialogs
