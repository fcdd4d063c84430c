// The CDDB settings dialog (150): the service's time-out, proxy and local database size, stored through
// a client made for each action; it also empties the local database and opens the service's web site.
#pragma once

#include "app/kit/skin_button.h"
#include "app/windows/skinned_dialog.h"
#include "platform/mfc/afxwin.h"

class CCDDBSettingDlg : public CSkinnedDialog {
public:
    static constexpr UINT kTemplateId = 150;
    enum Control {
        kApply = 3,
        kOpenSite = 4,
        kDeleteDatabase = 5,
        kTimeoutEdit = 1059,
        kServerEdit = 1060,
        kPortEdit = 1061,
        kSizeEdit = 1062,
        kUseProxyCheck = 1063,
        kTimeoutSpin = 1067,
        kSizeSpin = 1068,
    };
    static constexpr int kTimeoutMin = 10, kTimeoutMax = 360;
    static constexpr int kSizeMin = 10, kSizeMax = 100;

    explicit CCDDBSettingDlg(CWnd* parent = nullptr);
    ~CCDDBSettingDlg() override;

    bool ApplyEnabled() const;

protected:
    void OnFrameClose() override { OnCancel(); }
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnApply();
    void OnUseProxyClicked();
    void OnOpenSite();
    void OnDeleteDatabase();
    void OnEditChanged();
    // The dialog manager's own handling: the focus goes back to the control that had it.
    void OnSetFocus(CWnd*) { Default(); }
    DECLARE_MESSAGE_MAP()

private:
    bool ValidateAndTake();
    bool Store();
    void PutControls();
    void TakeControls();
    void EnableProxyFields();
    void EnableApply(bool enable);

    CEdit timeoutEdit_, serverEdit_, portEdit_, sizeEdit_;
    CSpinButtonCtrl timeoutSpin_, sizeSpin_;
    CSkinButton deleteDatabase_, openSite_, ok_, cancel_, apply_;

    CString server_;
    int sizeMB_ = 0;
    CString portText_;
    int timeout_ = 0;
    int useProxy_ = 0;
    int port_ = 0;
    bool putting_ = false;
};

namespace cd_dialogs {
// Runs the dialog modally without a parent, as the settings dialog asks.
INT_PTR RunCddbSettings(CWnd* owner);
void RegisterCddbSettingsTemplate();
}  // namespace cd_dialogs
