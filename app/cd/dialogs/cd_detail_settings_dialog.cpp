/*
 * Runs the dialog for the detailed CD reading settings, moving values between the stored settings,
 * the member fields and the controls. Load fills the fields and PutControls shows them; Save
 * collects them with TakeControls and writes them back. OK and Apply validate before saving. The
 * two presets change fields and controls and leave the storing to a later Save, except that the
 * automatic one stores its own switch at once. Two variables outside the class carry state from
 * one opening of the dialog to the next.
 */
#include "app/cd/dialogs/cd_detail_settings_dialog.h"

#include <string>

#include "app/cd/dialogs/settings_number.h"
#include "app/shell/profile_settings.h"
#include "app/shell/text_utilities.h"
#include "platform/controls/controls.h"
#include "platform/text/codepage.h"

namespace {

constexpr UINT kDetailCaption = 58762;
constexpr UINT kDetailAutomaticText = 58815;
constexpr UINT kDetailAnalogText = 58860;

constexpr unsigned kDetailReadFramesMin = 1, kDetailReadFramesMax = 55, kDetailReadFramesDefault = 20;
constexpr unsigned kDetailIntervalMax = 100;
constexpr int kDetailBlockLengths[CCDDetailSettingDlg::kEntries] = {2048, 2056, 2328, 2336, 2340, 2352};
// The entry number ties the tables and the lists together: entry 3 is speed 4, shown as "４倍速". A
// change to the order has to be made in both speed tables.
constexpr int kDetailSpeeds[CCDDetailSettingDlg::kEntries] = {0, 1, 2, 4, 6, 8};
// The lists' texts, in UTF-8 here; the lists hold them in code page 932.
constexpr const char* kDetailSpeedTexts[CCDDetailSettingDlg::kEntries] = {"最高速", "等倍速", "２倍速",
                                                                         "４倍速", "６倍速", "８倍速"};

// Kept for the program's run: the standard preset's mark makes every later save reset the automatic
// values; the overlap value read lets a save keep a non-zero value the ripper stored.
bool detailStandardMark = false;
int detailJitterRead = 0;

// An unknown length selects entry 0, so the next save replaces it with 2048.
int DetailFrameSizeEntry(int blockLength)
{
    for (int entry = 0; entry < CCDDetailSettingDlg::kEntries; ++entry)
        if (kDetailBlockLengths[entry] == blockLength)
            return entry;
    return 0;
}

// Speeds between the offered ones count as the next faster step; anything unknown as the maximum.
int DetailSpeedEntry(int speed)
{
    if (speed < 0 || speed > 8)
        return 0;
    // A stored speed of 3 selects entry 3, and a save then writes that entry's speed, 4.
    static constexpr int entries[] = {0, 1, 2, 3, 3, 4, 4, 5, 5};
    return entries[speed];
}

}  // namespace

BEGIN_MESSAGE_MAP(CCDDetailSettingDlg, CSkinnedDialog)
ON_BN_CLICKED(CCDDetailSettingDlg::kApply, OnApply)
ON_BN_CLICKED(CCDDetailSettingDlg::kAutomatic, OnAutomatic)
ON_BN_CLICKED(CCDDetailSettingDlg::kStandard, OnStandard)
ON_BN_CLICKED(CCDDetailSettingDlg::kJitterCheck, OnChanged)
ON_BN_CLICKED(CCDDetailSettingDlg::kAnalogCheck, OnAnalogClicked)
ON_EN_CHANGE(CCDDetailSettingDlg::kReadFramesEdit, OnEditChanged)
ON_EN_CHANGE(CCDDetailSettingDlg::kIntervalEdit, OnEditChanged)
ON_CBN_SELCHANGE(CCDDetailSettingDlg::kFrameSizeList, OnChanged)
ON_CBN_SELCHANGE(CCDDetailSettingDlg::kSpeedList, OnChanged)
END_MESSAGE_MAP()

CCDDetailSettingDlg::CCDDetailSettingDlg(CWnd* parent)
    : CSkinnedDialog(kTemplateId, parent, frames::kCdDetailSettings)
{
    // The template has to be registered before DoModal builds the window from kTemplateId.
    cd_dialogs::RegisterCdDetailSettingsTemplate();
}

CCDDetailSettingDlg::~CCDDetailSettingDlg() = default;

// Puts the two variables that outlive the dialog back to the values they have when the program
// starts.
void CCDDetailSettingDlg::ResetProgramRunState()
{
    detailStandardMark = false;
    detailJitterRead = 0;
}

void CCDDetailSettingDlg::DoDataExchange(CDataExchange* dx)
{
    CSkinnedDialog::DoDataExchange(dx);
    DDX_Control(dx, kReadFramesEdit, readFramesEdit_);
    DDX_Control(dx, kIntervalEdit, intervalEdit_);
    DDX_Control(dx, kReadFramesSpin, readFramesSpin_);
    DDX_Control(dx, kIntervalSpin, intervalSpin_);
    DDX_Control(dx, kFrameSizeList, frameSizeList_);
    DDX_Control(dx, kSpeedList, speedList_);
    DDX_Control(dx, kAutomatic, automatic_);
    DDX_Control(dx, kStandard, standard_);
    DDX_Control(dx, IDOK, ok_);
    DDX_Control(dx, IDCANCEL, cancel_);
    DDX_Control(dx, kApply, apply_);
}

BOOL CCDDetailSettingDlg::OnInitDialog()
{
    // MFC binds the member controls through DoDataExchange during the base call, so they cannot be
    // used before it.
    CSkinnedDialog::OnInitDialog();
    FitToSkin();
    CenterWindow();
    struct Skin {
        CSkinButton* button;
        const char* stem;
    };
    const Skin skins[] = {{&automatic_, "BTN_02JIDOUSAN"}, {&standard_, "BTN_02HYOUJUN"}, {&ok_, "BTN_02OK"},
                          {&cancel_, "BTN_02CANCEL"},      {&apply_, "BTN_02TEKIYOU"}};
    for (const Skin& s : skins) {
        const std::string stem = s.stem;
        // The stem "BTN_02OK" becomes BTN_02OK_U, BTN_02OK_D, BTN_02OK_F and BTN_02OK_X. The
        // joined strings are temporaries that last until the call returns.
        s.button->LoadBitmaps((stem + "_U").c_str(), (stem + "_D").c_str(), (stem + "_F").c_str(),
                              (stem + "_X").c_str());
        s.button->SizeToContent();
    }
    // The lists come first so that Load can select its entries in them.
    for (int entry = 0; entry < kEntries; ++entry) {
        CString size;
        size.Format("             %d", kDetailBlockLengths[entry]);
        frameSizeList_.SetItemData(frameSizeList_.AddString(size), static_cast<DWORD_PTR>(entry));
        // If a text could not be converted, its entry would still be added with the padding alone,
        // so the later entries keep their positions.
        const std::string speed =
            "          " + platform::text::Utf8ToCp932(kDetailSpeedTexts[entry]).value_or(std::string());
        speedList_.SetItemData(speedList_.AddString(speed.c_str()), static_cast<DWORD_PTR>(entry));
    }
    Load();
    readFramesSpin_.SetBuddy(&readFramesEdit_);
    // The range is set before the position because an up-down control limits a position to its
    // range.
    readFramesSpin_.SetRange(static_cast<short>(kDetailReadFramesMin), static_cast<short>(kDetailReadFramesMax));
    readFramesSpin_.SetPos(static_cast<int>(readFrames_));
    intervalSpin_.SetBuddy(&intervalEdit_);
    intervalSpin_.SetRange(0, static_cast<short>(kDetailIntervalMax));
    // From the first moment on, each step is 10, so the arrows move the interval through 0, 10, 20
    // and on to 100.
    UDACCEL accel{0, 10};
    intervalSpin_.SetAccel(1, &accel);
    intervalSpin_.SetPos(static_cast<int>(interval_));
    // Nothing has changed yet, whatever filling the controls announced.
    EnableApply(false);
    return TRUE;
}

void CCDDetailSettingDlg::Load()
{
    readFrames_ = static_cast<unsigned>(settings::ReadInt(settings::kReadFrame, kDetailReadFramesDefault));
    interval_ = static_cast<unsigned>(settings::ReadInt(settings::kInterval, 0));
    frameSizeEntry_ = DetailFrameSizeEntry(settings::ReadInt(settings::kFrameSize, kDetailBlockLengths[0]));
    speedEntry_ = DetailSpeedEntry(settings::ReadInt(settings::kRecordSpeed, 0));
    // The field keeps only on or off, so the stored number is remembered apart: with 3 stored the
    // box is ticked, and Save leaves the 3 in place as long as it stays ticked.
    detailJitterRead = settings::ReadInt(settings::kJitterCheck, 0);
    jitter_ = detailJitterRead != 0 ? 1 : 0;
    analog_ = settings::ReadInt(settings::kAnalogCheck, 0) != 0 ? 1 : 0;
    PutControls();
}

// Returns 1 once the values are written, or 0 when a number in the edits is out of range.
int CCDDetailSettingDlg::Save()
{
    if (detailStandardMark) {
        settings::WriteInt(settings::kRipAuto, 0);
        settings::DeleteEntry(settings::kDriveName);
    }
    if (!TakeControls())
        return 0;
    // A list without a selection reports -1; the save then falls back to speed 0 and length 2048.
    const int speed = speedEntry_ >= 0 && speedEntry_ < kEntries ? kDetailSpeeds[speedEntry_] : 0;
    const int blockLength =
        frameSizeEntry_ >= 0 && frameSizeEntry_ < kEntries ? kDetailBlockLengths[frameSizeEntry_] : 2048;
    settings::WriteInt(settings::kReadFrame, static_cast<int>(readFrames_));
    settings::WriteInt(settings::kInterval, static_cast<int>(interval_));
    settings::WriteInt(settings::kFrameSize, blockLength);
    settings::WriteInt(settings::kRecordSpeed, speed);
    // A non-zero value the ripper stored stays while the box is on.
    if (!(jitter_ != 0 && detailJitterRead != 0))
        settings::WriteInt(settings::kJitterCheck, jitter_ != 0 ? 1 : 0);
    settings::WriteInt(settings::kAnalogCheck, analog_ != 0 ? 1 : 0);
    return 1;
}

void CCDDetailSettingDlg::PutControls()
{
    // Setting an edit's text sends EN_CHANGE at once. The flag makes OnEditChanged ignore it, so
    // that showing values does not count as a change by the user.
    putting_ = true;
    CString number;
    number.Format("%u", readFrames_);
    SetDlgItemText(kReadFramesEdit, number);
    number.Format("%u", interval_);
    SetDlgItemText(kIntervalEdit, number);
    CheckDlgButton(kJitterCheck, jitter_ ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kAnalogCheck, analog_ ? BST_CHECKED : BST_UNCHECKED);
    frameSizeList_.SetCurSel(frameSizeEntry_);
    speedList_.SetCurSel(speedEntry_);
    putting_ = false;
}

bool CCDDetailSettingDlg::TakeControls()
{
    CString text;
    GetDlgItemText(kReadFramesEdit, text);
    const int frames = cd_dialogs::LeadingNumber(text);
    GetDlgItemText(kIntervalEdit, text);
    const int interval = cd_dialogs::LeadingNumber(text);
    // Both numbers are tested before any field is assigned, so refused input leaves the fields as
    // they were.
    if (frames < static_cast<int>(kDetailReadFramesMin) || frames > static_cast<int>(kDetailReadFramesMax) ||
        interval < 0 || interval > static_cast<int>(kDetailIntervalMax))
        return false;
    readFrames_ = static_cast<unsigned>(frames);
    interval_ = static_cast<unsigned>(interval);
    jitter_ = IsDlgButtonChecked(kJitterCheck) == BST_CHECKED ? 1 : 0;
    analog_ = IsDlgButtonChecked(kAnalogCheck) == BST_CHECKED ? 1 : 0;
    // The position in the list is used as the entry number, so the lists must keep the order in
    // which OnInitDialog filled them.
    frameSizeEntry_ = frameSizeList_.GetCurSel();
    speedEntry_ = speedList_.GetCurSel();
    return true;
}

// The limits are read back from the spin control, so the range set in OnInitDialog also governs
// what may be typed.
bool CCDDetailSettingDlg::ValidateEdit(int id, CSpinButtonCtrl& spin)
{
    int lower = 0, upper = 0;
    spin.GetRange(lower, upper);
    return cd_dialogs::CheckSettingsNumber(this, id, lower, upper);
}

bool CCDDetailSettingDlg::Validate()
{
    // The interval is checked only if the first number passed, so one check fails at a time.
    return ValidateEdit(kReadFramesEdit, readFramesSpin_) && ValidateEdit(kIntervalEdit, intervalSpin_);
}

void CCDDetailSettingDlg::OnOK()
{
    if (!Validate())
        return;
    Save();
    EndDialog(IDOK);
}

void CCDDetailSettingDlg::OnApply()
{
    if (!Validate())
        return;
    Save();
    // Reading back refreshes detailJitterRead. After a save with the box off it becomes 0, and
    // ticking the box later stores 1 instead of leaving the entry alone.
    Load();
    EnableApply(false);
    // Apply has just been disabled and may hold the focus, which would leave the keyboard without
    // a working control.
    GotoDlgCtrl(&ok_);
}

void CCDDetailSettingDlg::StandardValues()
{
    readFrames_ = kDetailReadFramesDefault;
    interval_ = 0;
    jitter_ = 0;
    analog_ = 0;
    // Forgets the number that was read, so that the next Save writes the jitter entry: 0 as
    // preset, or 1 if the user ticks the box again.
    detailJitterRead = 0;
    frameSizeEntry_ = 0;
    speedEntry_ = 0;
}

void CCDDetailSettingDlg::OnStandard()
{
    StandardValues();
    // Nothing is stored yet; the mark makes Save turn kRipAuto off and delete the drive name. It
    // stays set until the automatic preset is confirmed or ResetProgramRunState runs.
    detailStandardMark = true;
    EnableApply(true);
    PutControls();
}

void CCDDetailSettingDlg::OnAutomatic()
{
    if (ShowMessageById(m_hWnd, kDetailAutomaticText, kDetailCaption, MB_YESNO) != IDYES)
        return;
    StandardValues();
    PutControls();
    // Stored at once, so Cancel does not take it back, while the other preset values wait for a
    // save.
    settings::WriteInt(settings::kRipAuto, 1);
    // With the mark still set, the next Save would write kRipAuto back to 0.
    detailStandardMark = false;
    EnableApply(true);
}

// Switching the option off needs no question; switching it on has to be confirmed.
void CCDDetailSettingDlg::OnAnalogClicked()
{
    if (IsDlgButtonChecked(kAnalogCheck) != BST_CHECKED) {
        analog_ = 0;
        EnableApply(true);
        return;
    }
    if (ShowMessageById(m_hWnd, kDetailAnalogText, kDetailCaption, MB_YESNO) == IDYES) {
        analog_ = 1;
        EnableApply(true);
        return;
    }
    // The box was ticked by the click itself, so after a "no" it is cleared again. Apply keeps its
    // state, since nothing has changed.
    analog_ = 0;
    putting_ = true;
    CheckDlgButton(kAnalogCheck, BST_UNCHECKED);
    putting_ = false;
}

void CCDDetailSettingDlg::OnEditChanged()
{
    if (!putting_)
        EnableApply(true);
}

void CCDDetailSettingDlg::EnableApply(bool enable)
{
    // The button has no window until DoDataExchange binds it, and edit notifications may arrive
    // before that.
    if (apply_.m_hWnd != nullptr)
        apply_.EnableWindow(enable ? TRUE : FALSE);
}

bool CCDDetailSettingDlg::ApplyEnabled() const
{
    return apply_.m_hWnd != nullptr && ::IsWindowEnabled(apply_.m_hWnd) != FALSE;
}

BOOL CCDDetailSettingDlg::PreTranslateMessage(MSG* msg)
{
    // Neither Enter nor Escape ends this dialog or presses a button.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) &&
        (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return TRUE;
    return CSkinnedDialog::PreTranslateMessage(msg);
}

namespace cd_dialogs {

// The window passed in is not used; with a null parent MFC picks the owner itself.
INT_PTR RunCdDetailSettings(CWnd*)
{
    CCDDetailSettingDlg dialog(nullptr);
    return dialog.DoModal();
}

}  // namespace cd_dialogs
