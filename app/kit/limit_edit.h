// The playlist combo box (each entry owns a CPlaylistItem) and the name-reading capture: while the user
// types a name, CLimitEdit appends the phonetic reading of what is typed (single-byte characters typed
// directly, and the readings the input method reports for converted text) to a reading box until that
// holds 60 characters. It watches its own window, or through NameLimitHookProc another window such as a
// combo box's edit field.
#pragma once

#include <vector>

#include "app/kit/reading_collector.h"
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
    kit::TypedReading m_typed;      // typing into the edit's own window
    kit::TypedReading m_hookTyped;  // typing into the watched window

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend LRESULT NameLimitHookProc(int code, WPARAM wParam, LPARAM lParam);
    // Reads the input method's result and appends its reading.
    kit::ImeResult CollectResult();
    void AppendReading(const CString& reading);
    bool ReadingBoxFull() const;
};

// The process-wide list of watched edits (dialogs add theirs at initialisation, remove them when they
// are destroyed) and the GetMessage hook that serves it.
std::vector<CLimitEdit*>& WatchedLimitEdits();
extern HHOOK g_nameLimitHook;
LRESULT NameLimitHookProc(int code, WPARAM wParam, LPARAM lParam);
