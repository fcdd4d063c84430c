// The playlist window's construction, layout, placement beside the player and the row operations that
// the library controller fills and selects the panes with.
#include "app/windows/playlist/playlist_dialog.h"

#include <cstdio>

#include "app/cd/drive/cddb_track_text.h"
#include "app/controller/library_controller.h"
#include "app/shell/profile_settings.h"
#include "app/windows/playlist/playlist_ids.h"
#include "app/windows/playlist/playlist_template.h"
#include "platform/controls/common_controls.h"
#include "platform/ipc/window_bridge.h"

using namespace playlist;

namespace {

// The bitmap names are stem plus U, D, F or G, so "BTN_TAG_" loads "BTN_TAG_U" and its three
// siblings; tip is the string id that TipStringOf hands out.
struct PlaylistButtonPlace {
    int id;
    int x;
    const char* stem;
    UINT tip;
};
// Entry i describes buttons_[i], so the order counts: ShowActionButton takes the first three
// entries as the buttons that share x 337, of which one shows at a time.
constexpr PlaylistButtonPlace kPlaylistButtons[5] = {
    {kDeleteButton, 337, "BTN_DELETE_", 58797}, {kCheckInButton, 337, "BTN_CHECKIN_", 58805},
    {kMoveToPcButton, 337, "BTN_PCIDOU_", 58805}, {kDetailButton, 418, "BTN_TAG_", 58798},
    {kCloseButton, 515, "BTN_EXIT_", 58799},
};

const FrameButtonLook kPlaylistFrameLooks[] = {
    {HTCLOSE, "BTN_CLOSE_U", "BTN_CLOSE_D", "BTN_CLOSE_F", "BTN_CLOSE_G", kCloseBoxX, kCloseBoxY},
};

// An entry's index is its column's index, and the saved widths follow the same order.
constexpr UINT kPlaylistColumns[2] = {58716, 58717};
constexpr UINT kTrackColumns[5] = {58761, 58718, 58719, 58720, 58721};

CString ColumnHeading(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// The pane's column widths as the profile keeps them; false when they are not all there.
bool ReadSavedWidths(const settings::ProfileKey& key, int* widths, int count)
{
    const std::string saved = settings::ReadText(key);
    if (saved.empty())
        return false;
    int read = 0;
    // For any count other than 2 the array must hold five ints, whatever the caller asked for.
    if (count == 2)
        read = std::sscanf(saved.c_str(), "%i:%i", &widths[0], &widths[1]);
    else
        read = std::sscanf(saved.c_str(), "%i:%i:%i:%i:%i", &widths[0], &widths[1], &widths[2], &widths[3], &widths[4]);
    // sscanf gives the number of fields it converted: "120:60" gives 2 and passes for two columns,
    // "120" gives 1 and fails. A failed read may already have changed some widths, so the caller
    // must set them all again.
    return read == count;
}

}  // namespace

CPlaylistDlg::CPlaylistDlg(CWnd* player) : CDialog(kTemplateId, player), player_(player)
{
    RegisterPlaylistTemplate();
    // The rename check carries an item's address: no other process may send it.
    platform::ipc::KeepMessageLocal(UM_VALIDATE_NEW_NAME);
    // Loaded before any window exists, because LayOutControls takes the window's size from base_
    // and bar_.
    base_.LoadBitmap("PLAYLISTDLG_BASE");
    bar_.LoadBitmap("PLAYLIST_BAR");
    barInactive_.LoadBitmap("PLAYLIST_GRAYDOWN");
    frame_.Load(kPlaylistFrameLooks);
    handCursor_ = ::LoadCursorA(AfxGetInstanceHandle(), "HAND_CURSOR");
    dragCursor_ = ::LoadCursorA(AfxGetInstanceHandle(), "DRAG_ARROW");
}

CPlaylistDlg::~CPlaylistDlg()
{
    // The window has to go while this object is still a CPlaylistDlg; in the base destructor its
    // panes and handlers would already be gone.
    if (m_hWnd)
        DestroyWindow();
}

void CPlaylistDlg::DoDataExchange(CDataExchange* dx)
{
    // The first exchange attaches the members to the template's controls; until then the panes and
    // buttons have no window handle.
    DDX_Control(dx, kPlaylistPane, playlists_);
    DDX_Control(dx, kTrackPane, tracks_);
    for (int i = 0; i < 5; ++i)
        DDX_Control(dx, kPlaylistButtons[i].id, buttons_[i]);
}

BOOL CPlaylistDlg::OnInitDialog()
{
    // The base call comes first because it runs DoDataExchange, and LayOutControls moves and fills
    // the controls attached there.
    CDialog::OnInitDialog();
    LayOutControls();
    CreateTips();
    if (controller_ != nullptr)
        controller_->RefreshView(1, 0);
    // FALSE keeps the dialog manager from giving the focus to a control.
    return FALSE;
}

void CPlaylistDlg::LayOutControls()
{
    const CSize base = kit::BitmapSize(base_);
    const CSize bar = kit::BitmapSize(bar_);
    // The bar lies above the base picture, so the heights add up: a base of 600 by 240 with a bar
    // 14 high makes a window of 600 by 254.
    SetWindowPos(nullptr, 0, 0, base.cx, bar.cy + base.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (int i = 0; i < 5; ++i) {
        const PlaylistButtonPlace& b = kPlaylistButtons[i];
        const std::string stem = b.stem;
        // The 76 by 27 size is only a start; SizeToContent below fits the button to its loaded
        // bitmap.
        buttons_[i].MoveWindow(b.x, kButtonTop, 76, 27);
        buttons_[i].LoadBitmaps((stem + "U").c_str(), (stem + "D").c_str(), (stem + "F").c_str(), (stem + "G").c_str());
        buttons_[i].SizeToContent();
    }
    ShowActionButton(kDeleteButton);
    playlists_.MoveWindow(9, 9, 221, 199);
    tracks_.MoveWindow(238, 9, 353, 199);
    playlists_.SetUp();
    tracks_.SetUp();
    for (int i = 0; i < 2; ++i) {
        // The width of 50 is provisional until RestoreLayout sets the real one. The last column of
        // each pane is right-aligned.
        playlists_.List().InsertColumn(i, ColumnHeading(kPlaylistColumns[i]), i == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT, 50);
        playlists_.SendMessage(UM_LIST_COLUMNS_CHANGED);
    }
    for (int i = 0; i < 5; ++i) {
        tracks_.List().InsertColumn(i, ColumnHeading(kTrackColumns[i]), i == 4 ? LVCFMT_RIGHT : LVCFMT_LEFT, 50);
        tracks_.SendMessage(UM_LIST_COLUMNS_CHANGED);
    }
}

void CPlaylistDlg::CreateTips()
{
    // A failure here only costs the tips; the window works on without them.
    if (!tips_.Create(this))
        return;
    // Without a text argument, AddTool registers the button to ask for its text when the tip is
    // about to show.
    for (CSkinButton& button : buttons_)
        tips_.AddTool(&button);
    tips_.Activate(TRUE);
}

UINT CPlaylistDlg::TipStringOf(int controlId)
{
    for (const PlaylistButtonPlace& b : kPlaylistButtons)
        if (b.id == controlId)
            return b.tip;
    return 0;
}

// An id that is not among the first three buttons hides all three. The id is recorded even before
// the buttons have windows, so VisibleActionButton tells what was asked for last.
void CPlaylistDlg::ShowActionButton(int id)
{
    actionButton_ = id;
    for (int i = 0; i < 3; ++i)
        if (buttons_[i].m_hWnd)
            buttons_[i].ShowWindow(kPlaylistButtons[i].id == id ? SW_SHOW : SW_HIDE);
}

// --- Placement beside the player ---

int CPlaylistDlg::Open(int showCommand)
{
    // The window is created only when there is none; a later call places and shows the existing
    // one. A failed Create returns 0 before anything is placed.
    if (m_hWnd == nullptr && !Create(kTemplateId, player_))
        return 0;
    if (player_ != nullptr && player_->m_hWnd != nullptr) {
        CRect player, window;
        player_->GetWindowRect(&player);
        GetWindowRect(&window);
        // SM_CYFULLSCREEN leaves out the caption of a full-screen window as well as the taskbar,
        // so the caption height is added back to get the usable height.
        const int screen = ::GetSystemMetrics(SM_CYFULLSCREEN) + ::GetSystemMetrics(SM_CYCAPTION);
        const int height = window.Height();
        // The windows overlap by one pixel row; SnapToPlayer uses the same offset and takes it as
        // the docked place.
        const int below = player.bottom - 1;
        const int overflow = below + height - screen;
        // With a usable height of 1040, a player from 600 to 820 and a window 250 high, below is
        // 819 and overflow 29. The player has room to rise, so the window goes to 790 and the
        // player to 571, ending at 791. If the player would leave the top of the screen, it stays
        // and the window runs past the bottom.
        if (overflow <= 0 || player.top - overflow < 0) {
            SetWindowPos(nullptr, player.left, below, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            // At the screen's bottom, the player moves up to meet the window.
            const int top = screen - height;
            player_->SetWindowPos(nullptr, player.left, top + 1 - player.Height(), 0, 0,
                                  SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            SetWindowPos(nullptr, player.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // Set after the moves above, since a move can clear it.
    docked_ = 1;
    // Must be cleared before Show, which does nothing while closed_ is set.
    closed_ = 0;
    Show(showCommand);
    return 1;
}

void CPlaylistDlg::Show(int showCommand)
{
    // An ignored call also leaves showCommand_ alone, so ToggleShow keeps going by the last
    // command that was carried out.
    if (closed_ || m_hWnd == nullptr)
        return;
    showCommand_ = showCommand;
    ShowWindow(showCommand);
}

void CPlaylistDlg::ToggleShow()
{
    // This goes by the last command, not by the window's real state. The initial 0 equals SW_HIDE,
    // so a first toggle shows the window.
    if (showCommand_ != SW_HIDE && showCommand_ != SW_MINIMIZE)
        Show(SW_HIDE);
    else
        Show(SW_SHOW);
}

int CPlaylistDlg::SnapToPlayer(int force)
{
    if (m_hWnd == nullptr || player_ == nullptr || player_->m_hWnd == nullptr)
        return 0;
    CRect player, window;
    player_->GetWindowRect(&player);
    GetWindowRect(&window);
    // Force docks from any distance; otherwise the left edges, and this top and the player's
    // bottom, must both lie within kDockDistance.
    if (force) {
        docked_ = 1;
    } else {
        docked_ = std::abs(window.left - player.left) <= kDockDistance &&
                  std::abs(window.top - player.bottom) <= kDockDistance;
    }
    if (!docked_)
        return 0;
    // Already in place: the window stays docked but 0 is returned, since 1 means that it was
    // moved.
    if (window.left == player.left && window.top == player.bottom - 1)
        return 0;
    SetWindowPos(nullptr, player.left, player.bottom - 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    docked_ = 1;  // the move itself cleared it
    return 1;
}

// --- Rows ---

CPlaylistWindowPane* CPlaylistDlg::PaneOf(int pane)
{
    // Any other number gives null, which SetDropTarget relies on when it passes -1 for no pane.
    if (pane == kPlaylists)
        return &playlists_;
    if (pane == kTracks)
        return &tracks_;
    return nullptr;
}

HWND CPlaylistDlg::PaneHandle(int pane) const
{
    return pane == kPlaylists ? playlists_.m_hWnd : pane == kTracks ? tracks_.m_hWnd : nullptr;
}

void CPlaylistDlg::UpdateList(int operation, int index, ITitle* title, ITrack* track, const CDDBTrackText* texts)
{
    // Without a window the row is dropped, not kept for later.
    if (m_hWnd == nullptr)
        return;
    switch (operation) {
    case 0: {
        const bool card = controller_ != nullptr && controller_->Location() == CLibraryController::kCardLocation;
        playlists_.InsertPlaylistRow(index, title, texts, card);
        break;
    }
    case 1:
        tracks_.InsertTrackRow(index, track, texts);
        break;
    case 2:
        playlists_.InsertPlaceholderRow();
        break;
    case 3:
        tracks_.InsertPlaceholderRow();
        ShowActionButton(kDeleteButton);
        break;
    default:
        break;
    }
}

int CPlaylistDlg::DeleteListItems(int pane, int how, int index)
{
    CPlaylistWindowPane* target = PaneOf(pane);
    // An unknown pane is answered with its number less one, so 5 gives 4; a known pane without a
    // window gives 0.
    if (target == nullptr)
        return pane - 1;
    return m_hWnd != nullptr ? target->DeleteRows(how, index) : 0;
}

int CPlaylistDlg::SortTrackList(int pane)
{
    if (pane != kTracks)
        return pane - 1;
    if (m_hWnd != nullptr)
        tracks_.Resort();
    return 0;
}

void CPlaylistDlg::RestoreLayout(int pane)
{
    CPlaylistWindowPane* target = PaneOf(pane);
    if (target == nullptr || m_hWnd == nullptr)
        return;
    // The columns share the width of the list inside the pane's frame: shared out of the pane's own
    // width they would overflow the list by a few pixels and always bring the horizontal bar.
    CRect client;
    target->List().GetClientRect(&client);
    const int w = client.Width();
    int widths[5] = {};
    const int count = pane == kTracks ? 5 : 2;
    // The fallback assigns every width in use, because a failed read may have left some of them
    // half filled.
    if (!ReadSavedWidths(pane == kTracks ? settings::kTracklistPos : settings::kPlaylistPos, widths, count)) {
        if (pane == kTracks) {
            widths[0] = w * 5 / 40;
            widths[1] = w * 3 / 40;
            widths[2] = w * 5 / 15;
            widths[3] = w * 5 / 15;
            // The last column takes what rounding leaves, less one pixel so that the sum stays
            // under the list's width: for w = 320 the widths are 40, 24, 106, 106 and 43, together
            // 319.
            widths[4] = w - widths[0] - widths[1] - widths[2] - widths[3] - 1;
        } else {
            widths[0] = w * 3 / 4;
            widths[1] = w - widths[0] - 1;
        }
    }
    for (int i = 0; i < count; ++i)
        target->List().SetColumnWidth(i, widths[i]);
    target->SendMessage(UM_LIST_COLUMNS_CHANGED);
}

// The text must keep the form that ReadSavedWidths parses, with the widths in column order and
// colons between them.
void CPlaylistDlg::SaveLayout()
{
    // Five ints of at most 11 characters, four colons and the terminator need 60 bytes.
    char text[64];
    CListCtrl& left = playlists_.List();
    std::snprintf(text, sizeof text, "%i:%i", left.GetColumnWidth(0), left.GetColumnWidth(1));
    settings::WriteText(settings::kPlaylistPos, text);
    CListCtrl& right = tracks_.List();
    std::snprintf(text, sizeof text, "%i:%i:%i:%i:%i", right.GetColumnWidth(0), right.GetColumnWidth(1),
                  right.GetColumnWidth(2), right.GetColumnWidth(3), right.GetColumnWidth(4));
    settings::WriteText(settings::kTracklistPos, text);
}

// --- Selection ---

void CPlaylistDlg::DeselectAllTracks()
{
    if (m_hWnd != nullptr)
        tracks_.ClearSelection(true);
}

// Selecting in one pane clears the other. For the playlist pane, row is a row index; for the track
// pane it is a 0-based entry number, wherever sorting shows that entry. A nonzero keepFocus leaves
// the pane's present selection in place.
void CPlaylistDlg::SelectListItem(int pane, int row, int keepFocus)
{
    if (m_hWnd == nullptr)
        return;
    if (pane == kPlaylists) {
        if (!keepFocus)
            playlists_.ClearSelection(false);
        // A row out of range selects nothing, but the clearing around it still happens.
        if (row >= 0 && row < playlists_.RowCount())
            playlists_.SelectRow(row, true);
        tracks_.ClearSelection(true);
        return;
    }
    if (pane != kTracks)
        return;
    // Entries count from 1: row 2 looks for entry 3, and a negative result means that no row shows
    // it.
    const int found = tracks_.FindEntryRow(row + 1);
    if (!keepFocus)
        tracks_.ClearSelection(false);
    if (found >= 0)
        tracks_.SelectRow(found, true);
    // While the controller is busy the action button stays as it was.
    if (controller_ != nullptr && controller_->Busy() == 0) {
        ITitle* current = controller_->Model().GetCurrentPlaylist();
        // The null test matters: with no current playlist and no card list, the two null pointers
        // would compare equal.
        if (current != nullptr && current == controller_->Model().CardAllTracksPlaylist()) {
            ITrack* track = controller_->Model().GetCurrentTrack();
            ShowActionButton(CanTrackReturnToLibrary(track) ? kMoveToPcButton : kCheckInButton);
        } else {
            ShowActionButton(kDeleteButton);
        }
    }
    playlists_.ClearSelection(true);
}

// What key holds depends on the pane: a playlist for the left one, a track's address for the right
// one and a plain number for others.
void CPlaylistDlg::SelectListItemByKey(int pane, ITitle* key, int keepFocus)
{
    int row = 0;
    if (pane == kPlaylists) {
        row = playlists_.FindPlaylistRow(key);
    } else if (pane == kTracks) {
        // When no row matches, this stands for an entry number one past the row count.
        row = tracks_.RowCount();
        for (int i = 0; i < tracks_.RowCount(); ++i) {
            const CTrackRowItem* item = tracks_.ItemAt(i);
            // Only the addresses are compared; key is not used as a title here.
            if (item != nullptr && item->GetTrack() != nullptr &&
                static_cast<const void*>(item->GetTrack()) == static_cast<const void*>(key)) {
                // SelectListItem wants the entry and not the row: a track shown in row 0 as entry
                // 5 passes 4, which is turned back into 5 there.
                row = item->Entry() - 1;
                break;
            }
        }
    } else {
        row = static_cast<int>(reinterpret_cast<intptr_t>(key));
    }
    SelectListItem(pane, row, keepFocus);
}

bool CPlaylistDlg::CanTrackReturnToLibrary(ITrack*)
{
    // The controller's test of a card track that can go back to the library comes with its card
    // handling; until then every card track is one that leaves the card.
    return false;
}

ITitle* CPlaylistDlg::AllTracksOfLocation()
{
    if (controller_ == nullptr)
        return nullptr;
    if (controller_->Location() == CLibraryController::kPcLocation)
        return controller_->Model().AllTracksPlaylist();
    return controller_->Model().CardAllTracksPlaylist();
}

// The location sets the buttons first, then the empty-list tests below can only switch some off,
// so they must stay last. A location of -1 means the controller's current one. The close button is
// left alone.
void CPlaylistDlg::EnableButtons(int location)
{
    if (m_hWnd == nullptr || controller_ == nullptr)
        return;
    if (location == -1)
        location = controller_->Location();
    ITitle* reference = nullptr;
    switch (location) {
    case CLibraryController::kCdLocation:
        for (int id : {kDeleteButton, kCheckInButton, kMoveToPcButton, kDetailButton})
            GetDlgItem(id)->EnableWindow(FALSE);
        break;
    case CLibraryController::kPcLocation:
        GetDlgItem(kDeleteButton)->EnableWindow(TRUE);
        GetDlgItem(kDetailButton)->EnableWindow(TRUE);
        GetDlgItem(kCheckInButton)->EnableWindow(FALSE);
        GetDlgItem(kMoveToPcButton)->EnableWindow(FALSE);
        reference = controller_->Model().AllTracksPlaylist();
        break;
    case CLibraryController::kCardLocation:
        for (int id : {kDeleteButton, kCheckInButton, kMoveToPcButton})
            GetDlgItem(id)->EnableWindow(TRUE);
        GetDlgItem(kDetailButton)->EnableWindow(FALSE);
        reference = controller_->Model().CardAllTracksPlaylist();
        break;
    default:
        break;
    }
    // A null reference, as for a CD, counts as empty and is tested first so that no CPlaylistItem
    // is built on it.
    if (reference == nullptr || CPlaylistItem(reference).GetCount() == 0)
        for (int id : {kDeleteButton, kCheckInButton, kMoveToPcButton})
            GetDlgItem(id)->EnableWindow(FALSE);
    // Detail depends on the current playlist, not on the location's whole list.
    ITitle* current = controller_->Model().GetCurrentPlaylist();
    if (current == nullptr || CPlaylistItem(current).GetCount() == 0)
        GetDlgItem(kDetailButton)->EnableWindow(FALSE);
}
