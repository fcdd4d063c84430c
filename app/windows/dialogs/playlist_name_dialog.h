// Edits a playlist's name and its half-width phonetic reading, and stores both in the playlist's item
// only when they pass every check; each refusal says why and leaves the dialog open with the texts as
// typed. Only the buttons end it: Enter and Escape are swallowed.
#pragma once

#include "app/kit/limit_edit.h"
#include "app/model/playlist_item.h"
#include "platform/mfc/afxwin.h"

inline constexpr UINT IDD_PLAYLIST_NAME = 139;

class CPlaylistNameDlg : public CDialog {
public:
    static constexpr int kNameId = 1022;
    static constexpr int kReadingId = 1023;
    static constexpr int kMaxNameCharacters = 30;
    static constexpr int kMaxReadingCharacters = 60;

    explicit CPlaylistNameDlg(CWnd* parent = nullptr);
    // IDOK when the name and reading were stored in the item; IDCANCEL otherwise, also without an item.
    INT_PTR DoModal() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    CPlaylistItem* m_item = nullptr;  // set before DoModal
    CString m_name;
    CString m_reading;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    // Shows the refusal and puts the focus on the edit, its text selected.
    void Refuse(UINT textId, CEdit& edit, bool selectAll);

    CLimitEdit nameEdit_;
    CEdit readingEdit_;
};

// The string id of the first check the texts fail, 0 when they pass.
UINT CheckPlaylistName(const char* name, const char* reading);
