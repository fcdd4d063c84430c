// The playlist window: a skinned modeless dialog (template 659) docked below the player, with the
// location's playlists on the left and the current playlist's entries on the right. The player owns the
// object for its whole life and opens, shows and closes its window; every change goes through the
// library controller, which fills and selects the panes through the operations of IPlaylistWindow.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/controller/window_interfaces.h"
#include "app/kit/skin_button.h"
#include "app/windows/frame_buttons.h"
#include "app/windows/playlist/list_panes.h"
#include "platform/mfc/afxwin.h"

class CLibraryController;
struct CDDBTrackText;

class CPlaylistDlg : public CDialog, public IPlaylistWindow {
public:
    // `player` owns and docks the window.
    explicit CPlaylistDlg(CWnd* player);
    ~CPlaylistDlg() override;
    void SetController(CLibraryController* controller) { controller_ = controller; }
    CLibraryController* Controller() const { return controller_; }

    // The player's operations.
    int Open(int showCommand);
    void Show(int showCommand);
    void ToggleShow();
    int SnapToPlayer(int force);
    bool Docked() const { return docked_ != 0; }
    bool Closed() const { return closed_ != 0; }

    // IPlaylistWindow.
    HWND Handle() const override { return m_hWnd; }
    void DeselectAllTracks() override;
    void SelectListItem(int pane, int row, int keepFocus) override;
    void SelectListItemByKey(int pane, ITitle* key, int keepFocus) override;
    void EnableButtons(int location) override;
    // Row operations: 0 a playlist row, 1 a track row, 2 and 3 the placeholders (see the interface).
    void UpdateList(int operation, int index, ITitle* title, ITrack* track, const CDDBTrackText* texts) override;
    int DeleteListItems(int pane, int how, int index) override;
    int SortTrackList(int pane) override;
    void RestoreLayout(int pane) override;
    HWND PaneHandle(int pane) const override;

    // Whether a card track can go back to the library (the card's move button and menu text).
    bool CanTrackReturnToLibrary(ITrack* track);
    BOOL PreTranslateMessage(MSG* msg) override;

    // Runs the track detail dialog modal over `owner` for the track (read-only, or with its editing
    // switched on); its answer. The track detail dialog by default; tests record the calls.
    using DetailRunner = std::function<int(CWnd* owner, ITrack* track, bool readOnly, bool editable)>;
    static DetailRunner& TrackDetailRunner();

    // For the frame and for tests.
    CPlaylistListPane& PlaylistPane() { return playlists_; }
    CTrackListPane& TrackPane() { return tracks_; }
    // Which of the delete, check-in and move buttons shows.
    int VisibleActionButton() const { return actionButton_; }
    bool FrameActive() const { return frameActive_ != 0; }
    const CFrameButtons& FrameButtonStates() const { return frame_; }
    UINT HitTest(CPoint screen) const;
    static UINT TipStringOf(int controlId);
    // The items of the context menu shown last, as WM_INITMENUPOPUP saw them: id, text and state.
    struct MenuLine {
        UINT id;
        std::string text;
        UINT state;
    };
    const std::vector<MenuLine>& LastMenu() const { return lastMenu_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}

    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
    void OnNcPaint();
    BOOL OnNcActivate(BOOL active);
    LRESULT OnNcHitTest(CPoint point);
    void OnNcLButtonDown(UINT hit, CPoint point);
    void OnNcLButtonUp(UINT hit, CPoint point);
    void OnNcMouseMove(UINT hit, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT message);
    void OnMove(int x, int y);
    void OnClose();
    void OnDestroy();
    void OnSysCommand(UINT command, LPARAM lParam);
    void OnInitMenuPopup(CMenu* menu, UINT index, BOOL sysMenu);
    void OnCaptureChanged(CWnd* wnd);
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    void OnColumnClick(NMHDR* header, LRESULT* result);
    void OnBeginDrag(NMHDR* header, LRESULT* result);
    LRESULT OnPaneActivate(WPARAM pane, LPARAM play);
    LRESULT OnPaneClearSelection(WPARAM pane, LPARAM keepFocus);
    LRESULT OnPaneEnsureSelection(WPARAM pane, LPARAM);
    LRESULT OnValidateNewName(WPARAM pane, LPARAM item);
    LRESULT OnNameEditDone(WPARAM pane, LPARAM);
    LRESULT OnIsAllTracksList(WPARAM, LPARAM);
    LRESULT OnKeyCommand(WPARAM key, LPARAM);
    LRESULT OnControllerNotify(WPARAM code, LPARAM end);
    DECLARE_MESSAGE_MAP()

private:
    CWnd* Player() const { return player_; }
    void LayOutControls();
    void CreateTips();
    void DrawFrame();
    void SaveLayout();
    int ShowMessage(UINT textId, UINT captionId, UINT type);
    void SetBusy(int busy);
    bool CardLocked();
    ITitle* AllTracksOfLocation();
    void ShowActionButton(int id);
    CPlaylistWindowPane* PaneOf(int pane);

    // Commands.
    void OnNewPlaylist();
    void OnRenamePlaylist();
    void OnDeletePlaylists();
    void OnDeleteButton();
    void OnDeleteTracks();
    void OnDetail();
    void OnEditTrackInfo();
    int RunDetail(bool readOnly, bool editable);
    int ValidatePlaylistName(CPlaylistItem& item);
    int ValidateTrackTexts(CTrackRowItem& item);

    // Removing the selected tracks one at a time.
    void RemoveNextSelectedTrack();
    void FinishRemoval();
    void ShowRemovalNotice();
    int AskEraseCardTrack();

    // Dragging tracks.
    int HitTestDropRow(CListPane& pane, CPoint screen);
    void DragTo(CPoint client);
    void Drop(CPoint client);
    void SetDropTarget(int pane, int row);
    void EndDrag();

    CWnd* player_;
    CLibraryController* controller_ = nullptr;
    CPlaylistListPane playlists_;
    CTrackListPane tracks_;
    CSkinButton buttons_[5];
    int actionButton_ = 0;
    CToolTipCtrl tips_;
    CBitmap base_, bar_, barInactive_;
    HCURSOR handCursor_ = nullptr;
    HCURSOR dragCursor_ = nullptr;
    CFrameButtons frame_;
    int frameActive_ = 1;
    int docked_ = 0;
    int closed_ = 0;
    int showCommand_ = 0;
    std::vector<MenuLine> lastMenu_;

    // Drag state.
    int dragging_ = 0;
    int dropPane_ = -1;
    int dropRow_ = -1;
    int dropRowWasSelected_ = 0;
    DWORD lastAutoScroll_ = 0;

    // Removal state.
    struct Removal {
        int running = 0;
        std::vector<int> rows;   // the track pane's selected rows, taken at the start
        int next = -1;           // index into rows, counting down; -1 when done
        int rowsLeft = 0;        // not yet processed, for the questions
        int rowToSelect = -10;   // -10 none, -2 the all-tracks list, -1 the library became empty
        int removedKinds = 0;    // bit 0 library or PC playlist tracks, bit 1 card tracks
        int yesToAll = 0;
        int eraseAll = 0;
        int mode = 0;            // the confirmation's mode
        UINT noticeCaption = 0;
        int repeatMode = 0;
        int location = 0;
    } removal_;

public:
    bool Removing() const { return removal_.running != 0; }
};
