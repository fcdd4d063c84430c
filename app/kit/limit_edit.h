// The playlist combo box (each entry owns a CPlaylistItem) and the name-reading capture: while the user
// types a name, CLimitEdit appends the phonetic reading of what is typed (single-byte characters typed
// directly, and the readings the input method reports for converted text) to a reading box until that
// holds 60 characters. It watches its own window, or through NameLimitHookProc another window such as a
// combo box's edit field.
#pragma once

#include <vector>

#include "app/model/playlist_item.h"
#include "platform/mfc/afxwin.h"

class CPlaylistComboBox : public CComboBox {
public:
    int InsertPlaylist(int index, ITitle* playlist);
    int InsertAllEntry(int index, ITitle* playlist);
    virtual int DeleteItemAt(int index);
    virtual int DeleteAllItems();

protected:
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

class CLimitEdit : public CEdit {
public:
    CLimitEdit() = default;
    // The byte count of the input method's result string; collects its reading.
    int CollectImeResult();

    HWND m_watched = nullptr;     // set by the owning dialog: another window whose typing is captured
    CWnd* m_readingBox = nullptr;  // set by the owning dialog
    int m_skipCount = 0;
    int m_hookSkipCount = -1;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void AppendReading(const CString& reading);
    bool ReadingBoxFull() const;
    int lastSingleByteCount_ = 0;
};

// The process-wide list of watched edits (dialogs add theirs at initialisation, remove them when they
// are destroyed) and the GetMessage hook that serves it.
std::vector<CLimitEdit*>& WatchedLimitEdits();
extern HHOOK g_nameLimitHook;
LRESULT NameLimitHookProc(int code, WPARAM wParam, LPARAM lParam);

namespace kit {
// Printable ASCII or half-width katakana: the characters whose typing is a reading of itself.
constexpr bool IsReadingCharacter(WPARAM c) { return (c >= 32 && c <= 126) || (c >= 161 && c <= 223); }
constexpr int kReadingLimit = 60;
}  // namespace kit
