// The two panes of the playlist window: the playlists of the current location on the left, the current
// playlist's entries on the right. Each row owns an item (deleted with the row); a placeholder row wraps
// no library object. The panes keep no library state: every action goes to the window by message or
// command, and the window fills them through the row operations below.
#pragma once

#include <string>
#include <vector>

#include "app/kit/list_pane.h"
#include "app/model/playlist_item.h"
#include "app/model/track_item.h"

struct CDDBTrackText;
class CLabelEdit;

// A track row's item: the entry number it shows and the title reading shown beside its title.
class CTrackRowItem : public CTrackItem {
public:
    CTrackRowItem() = default;
    explicit CTrackRowItem(ITrack* track) : CTrackItem(track), titleReading_(GetStoredReading()) {}
    int Entry() const { return entry_; }
    void SetEntry(int entry) { entry_ = entry; }
    const std::string& TitleReading() const { return titleReading_; }
    void SetTitleReading(const std::string& text) { titleReading_ = text; }

private:
    int entry_ = 0;
    std::string titleReading_;
};

// A playlist row's item: the name it shows and its reading (a CD list's come from the disc's texts).
class CPlaylistRowItem : public CPlaylistItem {
public:
    CPlaylistRowItem() = default;
    explicit CPlaylistRowItem(ITitle* playlist)
        : CPlaylistItem(playlist), shownName_(GetDisplayName()), shownReading_(GetReading())
    {
    }
    const std::string& ShownName() const { return shownName_; }
    void SetShownName(const std::string& text) { shownName_ = text; }
    const std::string& ShownReading() const { return shownReading_; }
    void SetShownReading(const std::string& text) { shownReading_ = text; }

private:
    std::string shownName_;
    std::string shownReading_;
};

// What both panes add to the list pane: rows that own their items, the row operations, the label
// editor and the mouse from the inner list.
class CPlaylistWindowPane : public CListPane {
public:
    // 0 deletes every selected row, 1 row `index` when it exists, 2 all rows.
    int DeleteRows(int how, int index);
    // The keyboard focus goes to the inner list.
    void FocusList();
    int RowCount() { return List().GetItemCount(); }
    bool HasRows() const { return hasRows_ != 0; }
    bool Editing() const { return editing_ != 0; }
    void ClearEditing() { editing_ = 0; }
    CString CellText(int row, int column) { return List().GetItemText(row, column); }
    std::vector<int> SelectedRows();
    int FirstSelectedRow() { return List().GetNextItem(-1, LVNI_SELECTED); }
    void ClearSelection(bool keepFocusRow);
    // Selects and focuses the row and scrolls it into view (`mark`: it becomes the selection mark).
    void SelectRow(int row, bool keepOthers);
    // The row's selected state before the last button-down on a row.
    bool WasSelectedBeforeClick() const { return wasSelected_ != 0; }
    // Keys on the inner list act on release: Ctrl commands, Escape ends editing, others go to the pane.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void DeleteRowItem(LPARAM item) = 0;
    // The inner list's buttons (point in the list's client coordinates).
    virtual void OnListButtonDown(bool right, UINT flags, CPoint point) = 0;
    virtual void OnListClick(const NMITEMACTIVATE& click) = 0;
    virtual void OnListDoubleClick(const NMITEMACTIVATE& click) = 0;
    virtual void OnEndLabelEdit(const NMLVDISPINFOA& info) = 0;
    // Opens the label editor over a cell; `grow` pixels more above and below.
    int BeginLabelEdit(int row, int column, int grow);
    // The row under a point of the inner list, and the column (-1 for none).
    int HitRow(CPoint point, int* column = nullptr);
    LRESULT SendToWindow(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Shared key handling while the inner list has the focus; `handled` is set when a key was taken.
    bool CtrlKeyCommand(const MSG& msg);
    // A key other than Escape released on the inner list, without Ctrl.
    virtual void OnListKeyUp(WPARAM key) = 0;

    int hasRows_ = 0;
    int editing_ = 0;
    int wasSelected_ = 0;
};

class CTrackListPane : public CPlaylistWindowPane {
public:
    enum { kKindColumn, kEntryColumn, kTitleColumn, kArtistColumn, kLengthColumn };

    // Image list, draw flags and multiple selection; called once by the window after the panes exist.
    void SetUp();
    void InsertTrackRow(int index, ITrack* track, const CDDBTrackText* texts);
    void InsertPlaceholderRow();
    void Resort();
    void OnColumnClick(int column);
    CTrackRowItem* ItemAt(int row);
    // The row whose entry number is `entry`, -1 when none.
    int FindEntryRow(int entry);
    void MoveSelection(int step, bool notify);
    int BeginTrackLabelEdit(int row, int column) { return BeginLabelEdit(row, column, 0); }
    bool HasTracks() const { return hasRows_ != 0; }

    // The process-wide sort state.
    static int SortColumn();
    static int SortDirection();
    static void ResetSort();
    static int CALLBACK SortCompare(LPARAM a, LPARAM b, LPARAM column);

protected:
    void DeleteRowItem(LPARAM item) override;
    void OnListButtonDown(bool right, UINT flags, CPoint point) override;
    void OnListClick(const NMITEMACTIVATE& click) override;
    void OnListDoubleClick(const NMITEMACTIVATE& click) override;
    void OnEndLabelEdit(const NMLVDISPINFOA& info) override;
    void OnListKeyUp(WPARAM key) override;

private:
    void ShowContextMenu(int row);
    CImageList images_;
};

class CPlaylistListPane : public CPlaylistWindowPane {
public:
    enum { kNameColumn, kCountColumn };

    void SetUp();
    // `cardList`: row 0 shows the card's all-tracks name.
    void InsertPlaylistRow(int index, ITitle* title, const CDDBTrackText* texts, bool cardList);
    void InsertPlaceholderRow();
    CPlaylistRowItem* ItemAt(int row);
    // The row whose item wraps `playlist`, the row count when none.
    int FindPlaylistRow(ITitle* playlist);
    // Whether a row other than `except` shows the name.
    bool ShowsName(const std::string& name, int except);
    void MoveSelection(int step, bool notify);

protected:
    void DeleteRowItem(LPARAM item) override;
    void OnListButtonDown(bool right, UINT flags, CPoint point) override;
    void OnListClick(const NMITEMACTIVATE& click) override;
    void OnListDoubleClick(const NMITEMACTIVATE& click) override;
    void OnEndLabelEdit(const NMLVDISPINFOA& info) override;
    void OnListKeyUp(WPARAM key) override;

private:
    void ShowContextMenu(int row);
};

// The kind images of the track pane, 16 x 16, in kind-image order; null names are blank images.
extern const char* const kTrackKindImageNames[7];
