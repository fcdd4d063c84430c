// The choice among the discs a CDDB look-up matched (dialog 151, a plain dialog): their titles and
// artists in a list; OK takes the selected row (counted from 1), Cancel takes none.
#pragma once

#include "app/cd/cddb/cddb_track_text.h"
#include "platform/mfc/afxwin.h"

class CCDDBMatchDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 151;
    static constexpr int kList = 1066;

    explicit CCDDBMatchDlg(CWnd* parent = nullptr);
    // What the dialog offers and where it puts the chosen row (left as it is unless OK ends it).
    void SetCandidates(const CDDBDiscTexts& candidates, int* result);
    CListCtrl& List() { return list_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CListCtrl list_;
    CDDBDiscTexts candidates_;
    int* result_ = nullptr;
};
