// The memory-card format dialog (template 732): asks whether the card in the current card drive is to be
// formatted, asks once more, formats it through the settings dialog that owns it and shows the result.
#pragma once

#include "platform/mfc/afxwin.h"

class CSettingDlg;

class CFormatDlg : public CDialog {
public:
    static constexpr UINT kTemplateId = 732;
    enum Control {
        kOk = 1122,
        kYes = 1135,
        kWorkingText = 1166,
        kNo = 1167,
        kQuestionText = 1168,
        kDoneText = 1169,
        kFailedText = 1170,
    };

    explicit CFormatDlg(CSettingDlg* owner);

    // The full-width form of a drive letter in code page 932 ("D" gives "Ｄ").
    static CString FullWidthDriveLetter(char letter);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnYes();
    void OnNo() { EndDialog(IDCANCEL); }
    void OnEnd() { EndDialog(IDOK); }
    DECLARE_MESSAGE_MAP()

private:
    void Show(int id, bool shown);
    void SetText(int id, UINT text);
    void SetCaption(UINT text);

    CSettingDlg* owner_;
};
