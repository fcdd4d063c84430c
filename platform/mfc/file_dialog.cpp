/*
 * Shows the system's open or save chooser and hands back parts of the chosen path. The constructor
 * points m_ofn at the object's own buffers, DoModal passes it to the chooser, and the getters read
 * the path and offsets left there. They are meant for use after DoModal has returned IDOK.
 */
#include "platform/mfc/file_dialog.h"

#include <cstring>

#include "platform/mfc/application.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                         CWnd* parent)
    : m_bOpenFileDialog(openFileDialog)
{
    m_pParentWnd = parent;
    // "A|*.a|B|*.b||" becomes the chooser's NUL-separated pairs.
    if (filter) {
        filter_ = filter;
        for (char& c : filter_)
            if (c == '|')
                c = '\0';
        // The list must end in two NULs; this one and the string's own terminator supply them even
        // if the filter lacks its closing bars.
        filter_.push_back('\0');
    }
    if (defaultExtension)
        defaultExtension_ = defaultExtension;
    if (fileName)
        std::strncpy(file_, fileName, sizeof file_ - 1);
    m_ofn.lStructSize = sizeof m_ofn;
    // Taken once filter_ is final, since a later change to it could leave this pointer dangling.
    m_ofn.lpstrFilter = filter_.empty() ? nullptr : filter_.c_str();
    m_ofn.lpstrFile = file_;
    m_ofn.nMaxFile = sizeof file_;
    m_ofn.lpstrDefExt = defaultExtension_.empty() ? nullptr : defaultExtension_.c_str();
    m_ofn.Flags = flags | OFN_EXPLORER;
}

INT_PTR CFileDialog::DoModal()
{
    m_ofn.hwndOwner = ModalOwner();
    m_ofn.hInstance = AfxGetInstanceHandle();
    const BOOL chosen = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
    // The chooser answers FALSE for an error as well as a cancel, so both give IDCANCEL.
    return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetFileName() const
{
    return CString(m_ofn.lpstrFile + m_ofn.nFileOffset);
}

CString CFileDialog::GetFileExt() const
{
    const size_t length = std::strlen(m_ofn.lpstrFile);
    return m_ofn.nFileExtension < length ? CString(m_ofn.lpstrFile + m_ofn.nFileExtension) : CString();
}

CString CFileDialog::GetFileTitle() const
{
    CString name = GetFileName();
    // Only the last dot counts: "a.tar.gz" gives "a.tar".
    const int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Left(dot) : name;
}

CString CFileDialog::GetFolderPath() const
{
    const int offset = m_ofn.nFileOffset;
    return CString(m_ofn.lpstrFile, offset > 1 ? offset - 1 : offset);
}
