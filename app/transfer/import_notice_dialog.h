// The notice (147) shown while a folder is scanned for a file that is not listed: why, with the file's
// path, and a box that silences the notices until the next scan. OK tells the parent the box's state
// with UM_NOTICE_DONT_SHOW. Its close item is greyed, so the window manager's close box does nothing.
#pragma once

#include <string>

#include "platform/mfc/afxwin.h"

class CImportNoticeDlg : public CDialog {
public:
    enum Control { kMessage = 1047, kDontShow = 1046 };
    static constexpr UINT kTemplate = 147;

    CImportNoticeDlg(CWnd* parent, const std::string& path, int code);

    // The message shown: the notice text of the code with the path.
    static CString MessageFor(const std::string& path, int code);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CWnd* parent_;
    std::string path_;
    int code_;
};

namespace transfer {
// Registers the notice's template once.
void RegisterNoticeTemplate();
}  // namespace transfer
