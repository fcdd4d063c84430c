// The settings dialog (template 137): the media folder, the CD drive, the program and address of web
// links, the slide interval, the check boxes of CheckBoxs and the use of the CDDB service, saved into the
// profile's Settings section by OK and Apply. It opens the CD detail and CDDB settings and formats the
// memory card through the library controller. Its frame is drawn from skin bitmaps; the close button
// closes without saving.
#pragma once

#include <functional>

#include "app/kit/skin_button.h"
#include "app/windows/skinned_dialog.h"
#include "platform/mfc/afxwin.h"

class CLibraryController;

class CSettingDlg : public CSkinnedDialog {
public:
    static constexpr UINT kTemplateId = 137;
    enum Control {
        kApply = 3,
        kBrowseFolder = 1000,
        kCdDetail = 1001,
        kBrowseProgram = 1002,
        kDefaults = 1004,
        kFormat = 1005,
        kScrollCheck = 1012,    // bit 1
        kPictureCheck = 1013,   // bit 2
        kOptionCheck = 1014,    // bit 3
        kMediaFolderEdit = 1015,
        kDriveList = 1016,
        kProgramEdit = 1017,
        kAddressEdit = 1018,
        kLockedCheck = 1019,  // shown disabled, never saved
        kIntervalEdit = 1020,
        kIntervalSpin = 1021,
        kCddbSettings = 1058,
        kUseCddbCheck = 1064,
    };
    static constexpr unsigned kIntervalMax = 10;
    static constexpr int kMediaFolderMaxBytes = 200;

    explicit CSettingDlg(CWnd* parent = nullptr);
    ~CSettingDlg() override;

    // Set before the dialog runs.
    CLibraryController* m_controller = nullptr;

    // The other settings dialogs the buttons open (their result ignored); the program sets them.
    using Runner = std::function<INT_PTR(CWnd* owner)>;
    static Runner& CdDetailSettingsRunner();
    static Runner& CddbSettingsRunner();

    // Used by the card format dialog: the controller's card initialisation (0 done, 1 failed, 2
    // formatting refused, 3 the card's drive could not be locked); after 0 the card library is read
    // again. The current card drive number (1 = A:), -1 for none.
    int FormatCard(bool format);
    int GetCardDrive() const;

    bool ApplyEnabled() const;

protected:
    void OnFrameClose() override { PostMessage(WM_CLOSE, 0, 0); }
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnClose();
    void OnApply();
    void OnBrowseFolder();
    void OnBrowseProgram();
    void OnDefaults();
    void OnCdDetail();
    void OnCddbSettings();
    void OnFormat();
    void OnChanged() { EnableApply(TRUE); }
    DECLARE_MESSAGE_MAP()

private:
    void LoadSettings();
    void SaveSettings();
    void ShowCddbUse();
    void FillDriveList();
    bool ValidateInterval();
    bool ValidateMediaFolder();
    bool Exchange();
    void EnableApply(BOOL enable);
    void SelectAndFocus(int id);
    int Message(UINT text, UINT caption, UINT type);

    // The profile's values as the controls show them.
    int bit0_ = 0;
    int scroll_ = 0, pictures_ = 0, option_ = 0, locked_ = 0, useCddb_ = 0;
    int useCddbRead_ = 1;
    CString mediaFolder_, program_, address_, cdDrive_;
    unsigned interval_ = 0;

    CEdit mediaFolderEdit_, programEdit_, addressEdit_, intervalEdit_;
    CComboBox driveList_;
    CSpinButtonCtrl spin_;
    CSkinButton browseFolder_, cdDetail_, browseProgram_, defaults_, cddbSettings_, format_, ok_, cancel_, apply_;
};
