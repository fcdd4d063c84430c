// The framework's file dialog over the kit's file chooser: a filter written as "Text (*.txt)|*.txt||",
// a default extension, an initial file name; after DoModal the chosen path and its parts.
#pragma once

#include <string>

#include "platform/mfc/dialog.h"
#include "platform/shell/shell.h"

class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    explicit CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension = nullptr, LPCSTR fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                         CWnd* parent = nullptr);
    // IDOK with a chosen file, IDCANCEL otherwise.
    INT_PTR DoModal() override;
    CString GetPathName() const { return CString(m_ofn.lpstrFile); }
    CString GetFileName() const;   // "song.sdi"
    CString GetFileExt() const;    // "sdi"
    CString GetFileTitle() const;  // "song"
    CString GetFolderPath() const;

    OPENFILENAMEA m_ofn{};

private:
    BOOL m_bOpenFileDialog;
    std::string filter_;
    std::string defaultExtension_;
    char file_[MAX_PATH * 2] = {};
};
