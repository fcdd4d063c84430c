// The CD detail settings dialog (140): how the drive is read when a CD is recorded - sectors per read,
// the pause after each request, block length, speed, the overlap check and the analogue path - kept in
// the profile's CDSettings section, with a standard preset and a request to find the values
// automatically at the next rip.
#pragma once

#include "app/kit/skin_button.h"
#include "app/windows/skinned_dialog.h"
#include "platform/mfc/afxwin.h"

class CCDDetailSettingDlg : public CSkinnedDialog {
public:
    static constexpr UINT kTemplateId = 140;
    enum Control {
        kApply = 3,
        kAutomatic = 1000,
        kStandard = 1001,
        kIntervalEdit = 1022,
        kIntervalSpin = 1023,
        kJitterCheck = 1027,
        kAnalogCheck = 1028,
        kReadFramesEdit = 1029,
        kReadFramesSpin = 1030,
        kFrameSizeList = 1048,
        kSpeedList = 1049,
    };
    static constexpr int kEntries = 6;

    explicit CCDDetailSettingDlg(CWnd* parent = nullptr);
    ~CCDDetailSettingDlg() override;

    // Reads the profile into the members and the controls.
    void Load();
    // Writes the controls' values; 0 when they cannot be taken.
    int Save();

    BOOL PreTranslateMessage(MSG* msg) override;
    bool ApplyEnabled() const;

    // The standard preset's mark and the overlap value last read live for the program's run; a new run
    // starts without them.
    static void ResetProgramRunState();

protected:
    void OnFrameClose() override { OnCancel(); }
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnApply();
    void OnAutomatic();
    void OnStandard();
    void OnAnalogClicked();
    void OnEditChanged();
    void OnChanged() { EnableApply(true); }
    DECLARE_MESSAGE_MAP()

private:
    void PutControls();
    bool TakeControls();
    bool Validate();
    bool ValidateEdit(int id, CSpinButtonCtrl& spin);
    void StandardValues();
    void EnableApply(bool enable);

    CEdit readFramesEdit_, intervalEdit_;
    CSpinButtonCtrl readFramesSpin_, intervalSpin_;
    CComboBox frameSizeList_, speedList_;
    CSkinButton automatic_, standard_, ok_, cancel_, apply_;

    unsigned readFrames_ = 20;
    unsigned interval_ = 0;
    int jitter_ = 0;
    int analog_ = 0;
    int frameSizeEntry_ = 0;
    int speedEntry_ = 0;
    bool putting_ = false;
};

namespace cd_dialogs {
// Runs the dialog modally without a parent, as the settings dialog asks.
INT_PTR RunCdDetailSettings(CWnd* owner);
void RegisterCdDetailSettingsTemplate();
}  // namespace cd_dialogs
