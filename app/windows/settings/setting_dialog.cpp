/*
 * Edits the stored settings and checks them before they are written. LoadSettings reads the store
 * into members and controls; OnApply and OnOK both pass through Exchange, which validates, before
 * SaveSettings writes the members back. useCddbRead_ keeps the value as stored, because it has
 * more states than the check box can show. Work on the card goes to the controller, which may be
 * null.
 */
#include "app/windows/settings/setting_dialog.h"

#include <string>

#include "app/controller/library_controller.h"
#include "app/model/item_holders.h"
#include "app/shell/profile_settings.h"
#include "app/shell/text_utilities.h"
#include "app/windows/settings/format_dialog.h"
#include "app/windows/settings/settings_templates.h"
#include "app/windows/settings/settings_text.h"
#include "platform/drives/drives.h"
#include "platform/files/files.h"
#include "platform/mfc/file_dialog.h"
#include "platform/text/codepage.h"

namespace {

constexpr UINT kIntervalRangeText = 58872;  // "%d to %d"
constexpr UINT kIntervalWideText = 58871;
constexpr UINT kProgramCaption = 58762;
constexpr UINT kInputErrorCaption = 58001;
constexpr UINT kErrorCaption = 58002;
constexpr UINT kEmptyFolderText = 50038;
constexpr UINT kLongFolderText = 50039;
constexpr UINT kFinalBackslashText = 50032;
constexpr UINT kBadCharacterText = 58837;
constexpr UINT kBadDriveText = 50042;
constexpr UINT kCardDriveText = 58912;
constexpr UINT kCreateFolderText = 50040;
constexpr UINT kCreateFolderCaption = 58058;
constexpr UINT kCreateFailedText = 50033;
constexpr UINT kBrowseFolderTitle = 58745;
constexpr UINT kNoCardDriveText = 50043;
constexpr UINT kCardCaption = 58754;
constexpr UINT kCardProtectedText = 50041;
// "ドライブ %s" in code page 932.
constexpr char kDriveEntryFormat[] = "\x83\x68\x83\x89\x83\x43\x83\x75 %s";

bool FolderExists(const CString& path)
{
    const DWORD attributes = GetFileAttributesA(path);
    // A file of that name does not count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates the folder and every missing folder above it.
bool CreateFolderTree(const std::string& path)
{
    // The search starts behind the root: in C:\A\B it first finds the backslash at 4 and makes
    // C:\A. The full path itself is made after the loop.
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1)) {
        const std::string part = path.substr(0, at);
        // Folders made before a failure are left in place.
        if (!FolderExists(part.c_str()) && !CreateDirectoryA(part.c_str(), nullptr))
            return false;
    }
    return FolderExists(path.c_str()) || CreateDirectoryA(path.c_str(), nullptr);
}

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSettingDlg, CSkinnedDialog)
ON_WM_CLOSE()
ON_BN_CLICKED(CSettingDlg::kApply, OnApply)
ON_BN_CLICKED(CSettingDlg::kBrowseFolder, OnBrowseFolder)
ON_BN_CLICKED(CSettingDlg::kBrowseProgram, OnBrowseProgram)
ON_BN_CLICKED(CSettingDlg::kDefaults, OnDefaults)
ON_BN_CLICKED(CSettingDlg::kCdDetail, OnCdDetail)
ON_BN_CLICKED(CSettingDlg::kCddbSettings, OnCddbSettings)
ON_BN_CLICKED(CSettingDlg::kFormat, OnFormat)
ON_EN_CHANGE(CSettingDlg::kMediaFolderEdit, OnChanged)
ON_EN_CHANGE(CSettingDlg::kProgramEdit, OnChanged)
ON_EN_CHANGE(CSettingDlg::kAddressEdit, OnChanged)
ON_EN_CHANGE(CSettingDlg::kIntervalEdit, OnChanged)
ON_BN_CLICKED(CSettingDlg::kScrollCheck, OnChanged)
ON_BN_CLICKED(CSettingDlg::kPictureCheck, OnChanged)
ON_BN_CLICKED(CSettingDlg::kOptionCheck, OnChanged)
ON_BN_CLICKED(CSettingDlg::kLockedCheck, OnChanged)
ON_BN_CLICKED(CSettingDlg::kUseCddbCheck, OnChanged)
ON_CBN_SELCHANGE(CSettingDlg::kDriveList, OnChanged)
END_MESSAGE_MAP()

CSettingDlg::CSettingDlg(CWnd* parent) : CSkinnedDialog(kTemplateId, parent, frames::kSettings)
{
    // Registered in the constructor, so the template is there before the window is created from
    // it.
    settings_dialog::RegisterSettingsTemplate();
}

CSettingDlg::~CSettingDlg() = default;

CSettingDlg::Runner& CSettingDlg::CdDetailSettingsRunner()
{
    // Until a caller assigns another runner through the returned reference, the button does
    // nothing and the answer is IDCANCEL.
    static Runner runner = [](CWnd*) -> INT_PTR { return IDCANCEL; };
    return runner;
}

CSettingDlg::Runner& CSettingDlg::CddbSettingsRunner()
{
    static Runner runner = [](CWnd*) -> INT_PTR { return IDCANCEL; };
    return runner;
}

void CSettingDlg::DoDataExchange(CDataExchange* dx)
{
    CSkinnedDialog::DoDataExchange(dx);
    DDX_Control(dx, kMediaFolderEdit, mediaFolderEdit_);
    DDX_Control(dx, kProgramEdit, programEdit_);
    DDX_Control(dx, kAddressEdit, addressEdit_);
    DDX_Control(dx, kIntervalEdit, intervalEdit_);
    DDX_Control(dx, kDriveList, driveList_);
    DDX_Control(dx, kIntervalSpin, spin_);
    DDX_Control(dx, kBrowseFolder, browseFolder_);
    DDX_Control(dx, kCdDetail, cdDetail_);
    DDX_Control(dx, kBrowseProgram, browseProgram_);
    DDX_Control(dx, kDefaults, defaults_);
    DDX_Control(dx, kCddbSettings, cddbSettings_);
    DDX_Control(dx, kFormat, format_);
    DDX_Control(dx, IDOK, ok_);
    DDX_Control(dx, IDCANCEL, cancel_);
    DDX_Control(dx, kApply, apply_);
    DDX_Check(dx, kScrollCheck, scroll_);
    DDX_Check(dx, kPictureCheck, pictures_);
    DDX_Check(dx, kOptionCheck, option_);
    DDX_Check(dx, kLockedCheck, locked_);
    DDX_Check(dx, kUseCddbCheck, useCddb_);
    DDX_Text(dx, kMediaFolderEdit, mediaFolder_);
    DDX_Text(dx, kProgramEdit, program_);
    DDX_Text(dx, kAddressEdit, address_);
    // The interval is read by ValidateInterval, which takes any single-byte text; here it is only shown.
    if (!dx->m_bSaveAndValidate) {
        CString interval;
        interval.Format("%u", interval_);
        SetDlgItemText(kIntervalEdit, interval);
    }
}

BOOL CSettingDlg::OnInitDialog()
{
    // Has to come first: the button members used below are attached to their controls by the data
    // exchange it starts.
    CSkinnedDialog::OnInitDialog();
    FitToSkin();
    struct Skin {
        CSkinButton* button;
        const char* stem;
        const char* suffix;
    };
    const Skin skins[] = {
        {&browseFolder_, "BTN_03SANSYOU2", ""}, {&cdDetail_, "BTN_03SYOUSAI", ""},
        {&browseProgram_, "BTN_03SANSYOU", ""}, {&defaults_, "BTN_03DEFAULT", ""},
        {&cddbSettings_, "BTN_03CDDBSYOUSAI", ""}, {&format_, "BTN_03FORMAT", "_NEW"},
        {&ok_, "BTN_03OK", ""},                 {&cancel_, "BTN_03CANCEL", ""},
        {&apply_, "BTN_03TEKIYOU", ""},
    };
    for (const Skin& s : skins) {
        const std::string stem = s.stem;
        // The state letter goes between stem and suffix, so the format button asks for
        // BTN_03FORMAT_U_NEW, then the same with D, F and X.
        s.button->LoadBitmaps((stem + "_U" + s.suffix).c_str(), (stem + "_D" + s.suffix).c_str(),
                              (stem + "_F" + s.suffix).c_str(), (stem + "_X" + s.suffix).c_str());
        s.button->SizeToContent();
    }
    GetDlgItem(kPictureCheck)->EnableWindow(TRUE);
    GetDlgItem(kLockedCheck)->EnableWindow(FALSE);
    // Comes before the drive list, which looks for cdDrive_, and before the spin button, which
    // shows interval_.
    LoadSettings();
    FillDriveList();
    spin_.SetBuddy(&intervalEdit_);
    spin_.SetRange(0, static_cast<short>(kIntervalMax));
    spin_.SetPos(static_cast<int>(interval_));
    // Filling the edit boxes above can send change notices to OnChanged, so Apply is switched off
    // only after them.
    EnableApply(FALSE);
    return TRUE;
}

void CSettingDlg::LoadSettings()
{
    const int bits = settings::ReadInt(settings::kCheckBoxes, settings::defaults::kCheckBoxes);
    // No control shows this bit; it is kept so that SaveSettings can write it back. Saving
    // rebuilds the number from this and the three check boxes, so a new flag needs a member of its
    // own or it is lost.
    bit0_ = bits & settings::kOpenPlaylistAtStart;
    scroll_ = (bits & settings::kScrollTexts) ? 1 : 0;
    pictures_ = (bits & settings::kShowPictures) ? 1 : 0;
    option_ = (bits & settings::kConversionOption) ? 1 : 0;
    mediaFolder_ = settings::ReadText(settings::kMediaPath, settings::defaults::kMediaFolder).c_str();
    program_ = settings::ReadText(settings::kBrowsePath, LoadText(settings::defaults::kBrowsePathString)).c_str();
    address_ = settings::ReadText(settings::kEmdUrl, LoadText(settings::defaults::kEmdUrlString)).c_str();
    cdDrive_ = settings::ReadText(settings::kCdMediaPath, "").c_str();
    interval_ = static_cast<unsigned>(
        settings::ReadInt(settings::kIntervalTime, settings::defaults::kIntervalTimeInSettingsDialog));
    useCddbRead_ = settings::ReadInt(settings::kUseCddb, settings::defaults::kUseCddbInSettingsDialog);
    ShowCddbUse();
    // Comes last, as it puts the members on the screen, including the useCddb_ that ShowCddbUse
    // has just set.
    UpdateData(FALSE);
}

void CSettingDlg::ShowCddbUse()
{
    // Both failed states grey out the check box and its settings button, yet the box still shows
    // whether the use was on or off before the failure.
    const bool locked = useCddbRead_ == settings::kCddbFailedWhileOff || useCddbRead_ == settings::kCddbFailedWhileOn;
    if (useCddbRead_ == settings::kCddbFailedWhileOn)
        useCddb_ = 1;
    else if (useCddbRead_ == settings::kCddbFailedWhileOff)
        useCddb_ = 0;
    else
        useCddb_ = useCddbRead_;
    GetDlgItem(kUseCddbCheck)->EnableWindow(locked ? FALSE : TRUE);
    GetDlgItem(kCddbSettings)->EnableWindow(locked ? FALSE : TRUE);
}

void CSettingDlg::FillDriveList()
{
    driveList_.ResetContent();
    int selected = -1;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char root[] = {letter, ':', '\\', '\0'};
        if (GetDriveTypeA(root) != DRIVE_CDROM)
            continue;
        CString entry;
        entry.Format(kDriveEntryFormat, root);
        const int index = driveList_.AddString(entry);
        // The letter is kept as item data, so it can be read back without parsing the label.
        driveList_.SetItemData(index, static_cast<DWORD_PTR>(static_cast<unsigned char>(letter)));
        // The store holds the bare letter, so "D" is compared here and not "D:\".
        const char name[] = {letter, '\0'};
        if (cdDrive_ == name)
            selected = index;
    }
    if (selected >= 0) {
        driveList_.SetCurSel(selected);
        return;
    }
    // The stored drive is gone: the first one takes its place at once.
    driveList_.SetCurSel(0);
    std::string first;
    // Without a CD drive the list is empty, and an empty text is stored.
    if (driveList_.GetCount() > 0)
        first.assign(1, static_cast<char>(driveList_.GetItemData(0)));
    // Written while the dialog is still opening, so cancelling does not undo it.
    settings::WriteText(settings::kCdMediaPath, first.c_str());
    cdDrive_ = first.c_str();
}

void CSettingDlg::SaveSettings()
{
    int bits = bit0_;
    if (scroll_)
        bits |= settings::kScrollTexts;
    if (pictures_)
        bits |= settings::kShowPictures;
    if (option_)
        bits |= settings::kConversionOption;
    settings::WriteInt(settings::kCheckBoxes, bits);
    settings::WriteText(settings::kMediaPath, mediaFolder_);
    std::string program = settings_text::TrimTrailingSpaces(static_cast<const char*>(program_));
    // A text of nothing but spaces counts as blank, and a blank one is stored as the default. The
    // same holds for the address below.
    if (program.empty())
        program = static_cast<const char*>(LoadText(settings::defaults::kBrowsePathString));
    std::string address = settings_text::TrimTrailingSpaces(static_cast<const char*>(address_));
    if (address.empty())
        address = static_cast<const char*>(LoadText(settings::defaults::kEmdUrlString));
    settings::WriteText(settings::kBrowsePath, program.c_str());
    settings::WriteText(settings::kEmdUrl, address.c_str());
    std::string drive;
    const int selected = driveList_.GetCurSel();
    if (selected >= 0) {
        const char letter = static_cast<char>(driveList_.GetItemData(selected));
        const char root[] = {letter, ':', '\\', '\0'};
        // Asked again, because the drive may have gone since the list was filled; an empty text is
        // stored then.
        if (GetDriveTypeA(root) == DRIVE_CDROM)
            drive.assign(1, letter);
    }
    settings::WriteText(settings::kCdMediaPath, drive.c_str());
    settings::WriteInt(settings::kIntervalTime, static_cast<int>(interval_));
    // In a failed state the check box is locked, and writing its 0 or 1 would wipe out the state
    // that was read.
    if (useCddbRead_ != settings::kCddbFailedWhileOff && useCddbRead_ != settings::kCddbFailedWhileOn)
        settings::WriteInt(settings::kUseCddb, useCddb_ ? 1 : 0);
}

int CSettingDlg::Message(UINT text, UINT caption, UINT type)
{
    return ShowMessageById(m_hWnd, text, caption, type);
}

void CSettingDlg::SelectAndFocus(int id)
{
    auto* edit = static_cast<CEdit*>(GetDlgItem(id));
    if (edit == nullptr)
        return;
    // Selects the whole text, so that typing replaces the refused entry.
    edit->SetSel(0, -1);
    edit->SetFocus();
}

bool CSettingDlg::ValidateInterval()
{
    CString text;
    GetDlgItemText(kIntervalEdit, text);
    unsigned value = 0;
    if (!settings_text::ReadInterval(static_cast<const char*>(text), &value)) {
        Message(kIntervalWideText, kProgramCaption, MB_OK);
        SelectAndFocus(kIntervalEdit);
        return false;
    }
    int lower = 0, upper = 0;
    // The bounds are only for the message; OnInitDialog set them to 0 and kIntervalMax. The test
    // needs no lower bound, since the value is unsigned.
    spin_.GetRange(lower, upper);
    if (value > kIntervalMax) {
        CString format = LoadText(kIntervalRangeText);
        CString shown;
        shown.Format(format, lower, upper);
        MessageBoxA(m_hWnd, shown, LoadText(kProgramCaption), MB_OK);
        SelectAndFocus(kIntervalEdit);
        return false;
    }
    // Reached only after both checks, so a refused text leaves the former interval in place.
    interval_ = value;
    return true;
}

bool CSettingDlg::ValidateMediaFolder()
{
    // Works on the member and not on the control, so UpdateData must have run before; Exchange
    // sees to that order.
    std::string path = static_cast<const char*>(mediaFolder_);
    if (path.empty()) {
        Message(kEmptyFolderText, kInputErrorCaption, MB_OK);
        mediaFolderEdit_.SetFocus();
        return false;
    }
    // Returns false itself, so each check below can show its text, move the focus and refuse in
    // one statement.
    const auto refuse = [&](UINT text) {
        Message(text, kInputErrorCaption, MB_OK);
        SelectAndFocus(kMediaFolderEdit);
        return false;
    };
    // The limit counts bytes, so a double-byte character uses up two of it.
    if (path.size() > static_cast<size_t>(kMediaFolderMaxBytes))
        return refuse(kLongFolderText);
    // Slashes become backslashes, stepping over double-byte characters (whose trail byte may be 0x5C).
    for (size_t at = 0; at < path.size(); ++at) {
        // For the bytes 0x83 0x5C followed by a slash, the pair is skipped whole and just the
        // slash is changed. A lead byte at the very end has no partner and is treated as a single
        // byte.
        if (platform::text::IsCp932LeadByte(static_cast<unsigned char>(path[at])) && at + 1 < path.size()) {
            ++at;
            continue;
        }
        if (path[at] == '/')
            path[at] = '\\';
    }
    // SaveSettings writes the member, so the converted path has to go back into it.
    mediaFolder_ = path.c_str();
    if (CFolderPath(path.c_str()).GetLastChar() == "\\")
        return refuse(kFinalBackslashText);
    if (path.find_first_of("*?<>") != std::string::npos)
        return refuse(kBadCharacterText);
    const UINT type = GetDriveTypeA(path.substr(0, 3).c_str());
    if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR || type == DRIVE_REMOTE || type == DRIVE_CDROM)
        return refuse(kBadDriveText);
    // The letter is taken in either case: a lower-case one names the same drive.
    if (m_controller != nullptr && m_controller->CardDrives().Find(settings_text::DriveNumberOf(path)) != nullptr)
        return refuse(kCardDriveText);
    if (!FolderExists(path.c_str())) {
        // Declining shows no further message, but false still stops the saving and leaves the
        // dialog open.
        if (Message(kCreateFolderText, kCreateFolderCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        // The only step that changes the disk, so it comes after all the refusals.
        if (!CreateFolderTree(path))
            return refuse(kCreateFailedText);
    }
    return true;
}

bool CSettingDlg::Exchange()
{
    // Stops at the first failure. UpdateData has to stand before the folder check because it fills
    // mediaFolder_. Some members may already hold new values when this gives false, so callers
    // must not save then.
    return ValidateInterval() && UpdateData(TRUE) && ValidateMediaFolder();
}

void CSettingDlg::EnableApply(BOOL enable)
{
    // Does nothing until the data exchange has attached the button.
    if (apply_.m_hWnd != nullptr)
        apply_.EnableWindow(enable);
}

bool CSettingDlg::ApplyEnabled() const
{
    return apply_.m_hWnd != nullptr && ::IsWindowEnabled(apply_.m_hWnd) != FALSE;
}

void CSettingDlg::OnApply()
{
    if (!Exchange())
        return;
    SaveSettings();
    // Reads everything back, so that trimmed texts and defaults put in for blank ones appear in
    // the controls. This refills the edit boxes, so Apply is disabled after it.
    LoadSettings();
    EnableApply(FALSE);
    // Apply has just been disabled and could not take keys any more, so the focus moves to OK.
    GotoDlgCtrl(&ok_);
}

void CSettingDlg::OnOK()
{
    if (!Exchange())
        return;
    SaveSettings();
    EndDialog(IDOK);
}

void CSettingDlg::OnClose()
{
    // Closing counts as cancelling: unsaved edits are dropped.
    EndDialog(IDCANCEL);
}

void CSettingDlg::OnBrowseFolder()
{
    CString current;
    mediaFolderEdit_.GetWindowText(current);
    char chosen[MAX_PATH] = {};
    // Any answer but 1 leaves the edit box as it was.
    if (BrowseForFolder(m_hWnd, current, LoadText(kBrowseFolderTitle), chosen, sizeof chosen) != 1)
        return;
    // Applies the card drive rule of ValidateMediaFolder at once; the other folder rules wait for
    // Exchange.
    if (m_controller != nullptr && m_controller->CardDrives().Find(settings_text::DriveNumberOf(chosen)) != nullptr) {
        Message(kCardDriveText, kErrorCaption, MB_OK);
        return;
    }
    // Choosing the same folder again does not count as a change, so Apply stays as it is.
    if (current != chosen) {
        mediaFolderEdit_.SetWindowText(chosen);
        EnableApply(TRUE);
    }
}

void CSettingDlg::OnBrowseProgram()
{
    CString current;
    programEdit_.GetWindowText(current);
    const DWORD attributes = GetFileAttributesA(current);
    const bool exists = !current.IsEmpty() && attributes != INVALID_FILE_ATTRIBUTES &&
                        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    // Programs here carry no extension of their own: the chooser lists every file.
    CFileDialog dialog(TRUE, nullptr, exists ? static_cast<const char*>(current) : nullptr,
                       OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "All Files (*)|*||", this);
    if (!exists)
        dialog.m_ofn.lpstrInitialDir = "C:\\";
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    if (path != current) {
        programEdit_.SetWindowText(path);
        EnableApply(TRUE);
    }
}

void CSettingDlg::OnDefaults()
{
    // Changes the edit boxes alone; nothing is stored until Apply or OK. The folder, interval,
    // drive and check boxes keep their values.
    programEdit_.SetWindowText(LoadText(settings::defaults::kBrowsePathString));
    addressEdit_.SetWindowText(LoadText(settings::defaults::kEmdUrlString));
    EnableApply(TRUE);
}

void CSettingDlg::OnCdDetail()
{
    CdDetailSettingsRunner()(this);
}

void CSettingDlg::OnCddbSettings()
{
    // Takes the controls into the members without validating or saving them.
    UpdateData(TRUE);
    CddbSettingsRunner()(this);
    // The runner may have changed the stored value, so it is read again before the lock and the
    // check box are worked out.
    useCddbRead_ = settings::ReadInt(settings::kUseCddb, settings::defaults::kUseCddbInSettingsDialog);
    ShowCddbUse();
    // Sets this one box instead of calling LoadSettings, which would overwrite edits not yet
    // saved.
    CheckDlgButton(kUseCddbCheck, useCddb_ ? BST_CHECKED : BST_UNCHECKED);
}

void CSettingDlg::OnFormat()
{
    // Without a controller GetCardDrive gives -1 as well, so past this test m_controller can be
    // used directly.
    if (GetCardDrive() == -1) {
        Message(kNoCardDriveText, kCardCaption, MB_OK);
        return;
    }
    // A protected card is turned away here, before the format dialog asks its questions.
    if (m_controller->GetCardState(0) == CLibraryController::kCardReadyProtected) {
        Message(kCardProtectedText, kCardCaption, MB_OK);
        return;
    }
    CFormatDlg dialog(this);
    dialog.DoModal();
}

int CSettingDlg::FormatCard(bool format)
{
    // CFormatDlg shows 1 as a failure, so a missing controller ends in its failure text.
    if (m_controller == nullptr)
        return 1;
    const int result = m_controller->InitializeCard(format ? 1 : 0);
    // Only 0 refreshes the card library; after any other result the old listing is kept. The
    // result goes back unchanged for CFormatDlg to choose its text.
    if (result == 0)
        m_controller->RefreshCardLibrary();
    return result;
}

int CSettingDlg::GetCardDrive() const
{
    return m_controller != nullptr ? m_controller->CurrentCardDrive() : -1;
}
