// The playlist window over the real player, library controller and core on the simulated devices and the
// manual clock: where it docks, its layout and saved widths, its panes' rows, sorting, clicks, keys and
// menus, and dragging tracks.
#include "tests/app_windows/player_fixture.h"

#include <atomic>
#include <cstdio>
#include <thread>
#include <filesystem>
#include <functional>
#include <fstream>

#include "app/cd/drive/cddb_track_text.h"
#include "app/shell/profile_settings.h"
#include "app/windows/dialogs/confirm_dialog.h"
#include "app/windows/player/player_ids.h"
#include "app/windows/playlist/busy_notice.h"
#include "app/windows/playlist/playlist_dialog.h"
#include "app/windows/playlist/playlist_ids.h"
#include "app/windows/tray_window.h"
#include "platform/dialogs/dialogs.h"
#include "platform/input/input.h"
#include "platform/menus/menus.h"
#include "platform/shell/shell.h"
#include "platform/win32.h"
#include "tests/support/file_size_limit.h"

namespace player_test {
namespace {

using namespace playlist;

class PlaylistWindowTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        CTrackListPane::ResetSort();
        platform::shell::test::TakeAskedBoxes();
        // The playlists of another test are no longer there.
        RemoveMadeFiles();
    }
    void TearDown() override
    {
        PlayerTest::TearDown();
        platform::dialogs::SetModalIdleHandler(nullptr);
        RemoveMadeFiles();
    }
    static std::filesystem::path MediaFolderPath()
    {
        return std::filesystem::path(MediaHostFile(0)).parent_path();
    }
    // Every file of the media folder but the three tracks'.
    static void RemoveMadeFiles()
    {
        std::vector<std::filesystem::path> made;
        for (const auto& entry : std::filesystem::directory_iterator(MediaFolderPath())) {
            bool track = false;
            for (int i = 0; i < 3; ++i)
                track = track || entry.path() == std::filesystem::path(MediaHostFile(i));
            if (!track)
                made.push_back(entry.path());
        }
        for (const auto& path : made)
            std::filesystem::remove_all(path);
    }
    // A playlist file of the media folder, by its name in code page 932.
    static std::filesystem::path PlaylistFile(const std::string& name)
    {
        return MediaFolderPath() / std::filesystem::u8path(Utf8(name) + ".sdi");
    }
    static std::string Utf8(const std::string& cp932)
    {
        const int wide = MultiByteToWideChar(932, 0, cp932.c_str(), -1, nullptr, 0);
        std::u16string w(static_cast<size_t>(wide), u'\0');
        MultiByteToWideChar(932, 0, cp932.c_str(), -1, w.data(), wide);
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string out(static_cast<size_t>(bytes), '\0');
        WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, out.data(), bytes, nullptr, nullptr);
        out.pop_back();
        return out;
    }
    // The texts of the message boxes asked since the last look.
    static std::vector<std::string> AskedTexts()
    {
        std::vector<std::string> texts;
        for (const auto& box : platform::shell::test::TakeAskedBoxes())
            texts.push_back(box.text);
        return texts;
    }
    std::vector<std::string> PlaylistNames()
    {
        std::vector<std::string> names;
        for (int row = 0; row < Playlists().RowCount(); ++row)
            names.emplace_back(static_cast<const char*>(Playlists().CellText(row, 0)));
        return names;
    }
    int PlaylistRow(const std::string& name)
    {
        const std::vector<std::string> names = PlaylistNames();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return static_cast<int>(i);
        return -1;
    }
    void Command(UINT id)
    {
        Window().SendMessage(WM_COMMAND, id);
        Pump();
    }
    // Makes a playlist with the new-playlist command; its name.
    std::string NewPlaylist()
    {
        const std::vector<std::string> before = PlaylistNames();
        platform::shell::test::QueueMessageBoxAnswer(IDOK);
        Command(ID_NEW_PLAYLIST);
        for (const std::string& name : PlaylistNames())
            if (std::find(before.begin(), before.end(), name) == before.end())
                return name;
        return "";
    }
    // A new playlist holding the library's tracks, repeated to `count` entries.
    std::string PlaylistOf(int count)
    {
        Controller().SelectPlaylist(Controller().Model().AllTracksPlaylist(), nullptr);
        const std::string name = NewPlaylist();
        AskedTexts();
        const CPlaylistRowItem* row = Playlists().ItemAt(PlaylistRow(name));
        EXPECT_NE(row, nullptr);
        if (row == nullptr)
            return name;
        std::vector<CTrackItem> tracks;
        for (int i = 0; i < count; ++i)
            tracks.emplace_back(Controller().Model().Queue().TrackAt(i % 3 + 1));
        std::vector<CTrackItem*> items;
        for (CTrackItem& t : tracks)
            items.push_back(&t);
        EXPECT_EQ(Controller().AddTracksToPlaylist(CPlaylistItem(row->GetPlaylist()), items), 0);
        Controller().RefreshView(1, 2);
        Pump();
        return name;
    }
    int TrackCountOf(const std::string& playlist)
    {
        const CPlaylistRowItem* row = Playlists().ItemAt(PlaylistRow(playlist));
        return row != nullptr ? CPlaylistItem(row->GetPlaylist()).GetCount() : -1;
    }
    // Drags the selected tracks, pressing on `row` (Ctrl held: the other selected rows stay), to `to`.
    void DragTracks(int row, POINT to)
    {
        const POINT from = CellPoint(Tracks(), row, 2);
        // Not so soon after the last press that this one is a double click.
        Advance(1000);
        platform::input::Key(VK_CONTROL, true);
        PressAt(from);
        platform::input::Key(VK_CONTROL, false);
        MoveTo(POINT{from.x, from.y + 6});
        MoveTo(to);
        ReleaseAt(to);
    }

    // Answers the confirmations in turn: 'Y' yes, 'N' no, 'A' yes to all, 'C' cancel, 'E' Escape, 'X'
    // closes the playlist window under the question and then answers yes. Counts the questions asked.
    void AnswerQuestions(const std::string& answers, int* asked)
    {
        auto next = std::make_shared<size_t>(0);
        platform::dialogs::SetModalIdleHandler([this, answers, asked, next](HWND dialog) {
            if (GetDlgItem(dialog, CConfirmDlg::kTextId) == nullptr)
                return;
            const char answer = *next < answers.size() ? answers[*next] : 'C';
            ++*next;
            ++*asked;
            const bool many = IsWindowVisible(GetDlgItem(dialog, CConfirmDlg::kManyYes)) != FALSE;
            const bool erase = IsWindowVisible(GetDlgItem(dialog, CConfirmDlg::kEraseYes)) != FALSE;
            int button = 0;
            switch (answer) {
            case 'Y': button = erase ? CConfirmDlg::kEraseYes : many ? CConfirmDlg::kManyYes : CConfirmDlg::kSingleYes; break;
            case 'N': button = erase ? CConfirmDlg::kEraseNo : many ? CConfirmDlg::kManyNo : CConfirmDlg::kSingleNo; break;
            case 'A': button = erase ? CConfirmDlg::kEraseAll : CConfirmDlg::kManyAll; break;
            case 'C': button = CConfirmDlg::kManyCancel; break;
            case 'X':
                Window().SendMessage(WM_CLOSE);
                button = many ? CConfirmDlg::kManyYes : CConfirmDlg::kSingleYes;
                break;
            default: break;
            }
            if (button != 0)
                SendMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(button), 0);
            else
                SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    }
    // Input, the busy state and the notice are back as they were before a walk.
    void ExpectInputBack()
    {
        if (Window().m_hWnd != nullptr) {
            EXPECT_TRUE(Window().IsWindowEnabled());
            EXPECT_FALSE(Window().Removing());
        }
        EXPECT_TRUE(player_->IsWindowEnabled());
        EXPECT_EQ(Controller().Busy(), 0);
        EXPECT_EQ(TheBusyNotice(), nullptr);
        EXPECT_EQ(::GetCapture(), nullptr);
    }

    // Renames a playlist row in place: a click selects it, a second opens the editor, Enter ends it.
    void RenameInPlace(int row, const std::string& text)
    {
        ClickAt(CellPoint(Playlists(), row, 0));
        ClickAt(CellPoint(Playlists(), row, 0));
        HWND editor = ::GetDlgItem(Playlists().List().m_hWnd, 1172);
        ASSERT_NE(editor, nullptr);
        SetWindowTextA(editor, text.c_str());
        KeyUp(VK_RETURN);
        EXPECT_EQ(::GetDlgItem(Playlists().List().m_hWnd, 1172), nullptr);
    }

    // Starts the player and opens the playlist window with its List button.
    void OpenWindow()
    {
        StartPlayer();
        Click(player::kList);
        ASSERT_NE(Window().m_hWnd, nullptr);
        FillPanes();
    }
    CPlaylistDlg& Window() { return player_->PlaylistWindow(); }
    CTrackListPane& Tracks() { return Window().TrackPane(); }
    CPlaylistListPane& Playlists() { return Window().PlaylistPane(); }

    // What the controller's refresh puts in the panes: the all-tracks list, the play queue's entries
    // with `texts` in place of their own where given, the current entry selected.
    void FillPanes(const std::vector<CDDBTrackText>& texts = {})
    {
        CPlaylistDlg& w = Window();
        w.DeleteListItems(kPlaylists, 2, 0);
        w.UpdateList(0, 0, Controller().Model().AllTracksPlaylist(), nullptr, nullptr);
        w.DeleteListItems(kTracks, 2, 0);
        CPlayQueue& queue = Controller().Model().Queue();
        const int rows = texts.empty() ? queue.EntryCount() : static_cast<int>(texts.size());
        for (int i = 0; i < rows; ++i)
            w.UpdateList(1, i, nullptr, queue.TrackAt(i % queue.EntryCount() + 1), texts.empty() ? nullptr : &texts[i]);
        w.SendMessage(WM_NULL);
        Pump();
    }
    // A click on a column header of the track pane, as the list reports it.
    void ClickTrackHeader(int column)
    {
        NMLISTVIEW notice{};
        notice.hdr.hwndFrom = Tracks().m_hWnd;
        notice.hdr.idFrom = kTrackPane;
        notice.hdr.code = LVN_COLUMNCLICK;
        notice.iSubItem = column;
        Window().SendMessage(WM_NOTIFY, kTrackPane, reinterpret_cast<LPARAM>(&notice));
    }
    std::vector<std::string> Column(int column)
    {
        std::vector<std::string> cells;
        for (int row = 0; row < Tracks().RowCount(); ++row)
            cells.emplace_back(static_cast<const char*>(Tracks().CellText(row, column)));
        return cells;
    }
    RECT WindowRect() const
    {
        RECT r{};
        GetWindowRect(player_->PlaylistWindow().m_hWnd, &r);
        return r;
    }
    RECT PlayerRect() const
    {
        RECT r{};
        GetWindowRect(player_->m_hWnd, &r);
        return r;
    }
    // A point of a cell of the pane's inner list, in screen coordinates.
    POINT CellPoint(CPlaylistWindowPane& pane, int row, int column)
    {
        CRect cell;
        pane.List().GetItemRect(row, &cell, LVIR_BOUNDS);
        int x = cell.left;
        for (int c = 0; c < column; ++c)
            x += pane.List().GetColumnWidth(c);
        POINT p{x + 6, cell.top + cell.Height() / 2};
        ClientToScreen(pane.List().m_hWnd, &p);
        return p;
    }
    void ClickAt(POINT p)
    {
        PressAt(p);
        ReleaseAt(p);
        // Far enough in time that the next click is not a double click.
        Advance(1000);
    }
    void RightClickAt(POINT p)
    {
        MoveTo(p);
        platform::input::MouseButton(p, platform::input::Button::right, true);
        Pump();
        platform::input::MouseButton(p, platform::input::Button::right, false);
        Pump();
    }
    void KeyUp(UINT key)
    {
        platform::input::Key(key, true);
        Pump();
        platform::input::Key(key, false);
        Pump();
    }
    // Opens a context menu with a right click and cancels it; the menu's lines as the window saw them.
    std::vector<CPlaylistDlg::MenuLine> MenuAt(POINT p)
    {
        int menus = 0;
        platform::dialogs::SetModalIdleHandler([&](HWND) {
            ++menus;
            EndMenu();
        });
        RightClickAt(p);
        platform::dialogs::SetModalIdleHandler(nullptr);
        EXPECT_EQ(menus, 1);
        return Window().LastMenu();
    }
    bool EditorOpen(CPlaylistWindowPane& pane) { return ::GetDlgItem(pane.List().m_hWnd, 1172) != nullptr; }
    static std::string Text(UINT id)
    {
        CString text;
        text.LoadString(id);
        return static_cast<const char*>(text);
    }
};

// Opening puts the window against the player's bottom edge; at the screen's bottom the player moves up
// to make room, unless that would push it off the top.
TEST_F(PlaylistWindowTest, OpeningDocksBelowThePlayerMovingThePlayerUpAtTheScreensBottom)
{
    StartPlayer();
    const int screen = GetSystemMetrics(SM_CYSCREEN);
    const int playerHeight = PlayerRect().bottom - PlayerRect().top;
    struct Case {
        int playerTop;
        bool playerMoves;
    } cases[] = {{20, false}, {screen - playerHeight - 40, true}, {screen - playerHeight, true}};
    for (const Case& c : cases) {
        player_->SetWindowPos(nullptr, 40, c.playerTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        Click(player::kList);
        ASSERT_NE(Window().m_hWnd, nullptr) << c.playerTop;
        const RECT list = WindowRect();
        const RECT p = PlayerRect();
        EXPECT_TRUE(Window().Docked());
        EXPECT_TRUE(Window().IsWindowVisible());
        EXPECT_EQ(list.left, p.left);
        EXPECT_EQ(list.top, p.bottom - 1) << c.playerTop;
        EXPECT_EQ(p.top != c.playerTop, c.playerMoves) << c.playerTop;
        if (c.playerMoves) {
            EXPECT_EQ(list.bottom, screen);
        }
        // The List button closes it again.
        Click(player::kList);
        EXPECT_EQ(Window().m_hWnd, nullptr);
        EXPECT_TRUE(Window().Closed());
    }
}

// A move that ends within 20 pixels of the player's bottom-left corner docks the window there, and the
// player's moves then take it along; a move further off leaves it free.
TEST_F(PlaylistWindowTest, MovesWithin20PixelsOfThePlayersCornerDockAndOthersLeaveItFree)
{
    OpenWindow();
    struct Case {
        int offset;
        bool docks;
    } cases[] = {{15, true}, {25, false}, {-15, true}, {20, true}, {21, false}};
    for (const Case& c : cases) {
        const RECT p = PlayerRect();
        Window().SetWindowPos(nullptr, p.left + c.offset, p.bottom + c.offset, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        Pump();
        EXPECT_EQ(Window().Docked(), c.docks) << c.offset;
        const RECT list = WindowRect();
        if (c.docks) {
            EXPECT_EQ(list.left, p.left) << c.offset;
            EXPECT_EQ(list.top, p.bottom - 1) << c.offset;
        } else {
            EXPECT_EQ(list.left, p.left + c.offset);
        }
        if (!c.docks)
            continue;
        // The player moves a little; a docked window follows.
        player_->SetWindowPos(nullptr, p.left + 7, p.top + 3, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        Pump();
        const RECT moved = WindowRect();
        EXPECT_EQ(moved.left, PlayerRect().left) << c.offset;
        EXPECT_EQ(moved.top, PlayerRect().bottom - 1) << c.offset;
        player_->SetWindowPos(nullptr, p.left, p.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        Pump();
    }
}

// Without saved widths the columns share the pane's width; the close keeps the widths in the profile and
// the next opening takes them back.
TEST_F(PlaylistWindowTest, ColumnWidthsComeFromThePaneWidthUntilTheCloseSavesThem)
{
    OpenWindow();
    // A track pane whose list is 400 pixels wide.
    CRect client;
    Tracks().List().GetClientRect(&client);
    CRect outer;
    Tracks().GetWindowRect(&outer);
    Window().ScreenToClient(&outer);
    Tracks().MoveWindow(outer.left, outer.top, outer.Width() - client.Width() + 400, outer.Height());
    Tracks().List().GetClientRect(&client);
    ASSERT_EQ(client.Width(), 400);
    Window().RestoreLayout(kTracks);
    Window().RestoreLayout(kPlaylists);
    const int expected[5] = {50, 30, 133, 133, 53};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Tracks().List().GetColumnWidth(i), expected[i]) << i;
    // The columns fit the list: no horizontal bar.
    EXPECT_FALSE(Tracks().HorizontalShown());
    EXPECT_FALSE(Playlists().HorizontalShown());
    Playlists().List().GetClientRect(&client);
    EXPECT_EQ(Playlists().List().GetColumnWidth(0), client.Width() * 3 / 4);
    EXPECT_EQ(Playlists().List().GetColumnWidth(1), client.Width() - client.Width() * 3 / 4 - 1);

    Tracks().List().SetColumnWidth(2, 90);
    Playlists().List().SetColumnWidth(0, 120);
    Window().SendMessage(WM_CLOSE);
    Pump();
    EXPECT_EQ(Window().m_hWnd, nullptr);
    EXPECT_EQ(settings::ReadText(settings::kTracklistPos), "50:30:90:133:53");
    char playlists[32];
    std::snprintf(playlists, sizeof playlists, "120:%d", client.Width() - client.Width() * 3 / 4 - 1);
    EXPECT_EQ(settings::ReadText(settings::kPlaylistPos), playlists);

    Click(player::kList);
    Window().RestoreLayout(kTracks);
    EXPECT_EQ(Tracks().List().GetColumnWidth(2), 90);
    EXPECT_EQ(Tracks().List().GetColumnWidth(4), 53);
}

// Rows: a track's kind image, "%3d" entry number, title, artist and length; texts given with a row
// replace the track's own, an empty title taking its reading; the placeholders wrap nothing.
TEST_F(PlaylistWindowTest, RowsShowTheirTracksAndThePlaceholdersWrapNothing)
{
    OpenWindow();
    ASSERT_EQ(Tracks().RowCount(), 3);
    EXPECT_EQ(Column(CTrackListPane::kEntryColumn), (std::vector<std::string>{"  1", "  2", "  3"}));
    EXPECT_EQ(Column(CTrackListPane::kTitleColumn)[0], "First tone");
    EXPECT_EQ(Column(CTrackListPane::kLengthColumn)[0], "00:02");
    LVITEMA image{};
    image.mask = LVIF_IMAGE;
    image.iItem = 0;
    Tracks().List().GetItem(&image);
    EXPECT_EQ(image.iImage, Tracks().ItemAt(0)->GetIconIndex());
    EXPECT_TRUE(Tracks().HasTracks());
    EXPECT_TRUE(Playlists().HasRows());
    EXPECT_EQ(std::string(Playlists().CellText(0, 1)), "  3");

    FillPanes({{"", "reading only", "", "artist reading"}, {"Disc title", "r", "Disc artist", "a"}});
    EXPECT_EQ(Column(CTrackListPane::kTitleColumn), (std::vector<std::string>{"reading only", "Disc title"}));
    EXPECT_EQ(Column(CTrackListPane::kArtistColumn), (std::vector<std::string>{"artist reading", "Disc artist"}));

    Window().DeleteListItems(kTracks, 2, 0);
    Window().UpdateList(3, 0, nullptr, nullptr, nullptr);
    Window().DeleteListItems(kPlaylists, 2, 0);
    Window().UpdateList(2, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(std::string(Tracks().CellText(0, CTrackListPane::kTitleColumn)), "NO TITLE");
    EXPECT_EQ(std::string(Playlists().CellText(0, 0)), "NO PLAYLIST");
    EXPECT_FALSE(Tracks().HasTracks());
    EXPECT_FALSE(Playlists().HasRows());
    EXPECT_EQ(Tracks().ItemAt(0)->GetTrack(), nullptr);
    EXPECT_EQ(Window().VisibleActionButton(), kDeleteButton);
    // Delete in an empty track pane does nothing, nor does a right click open a menu.
    Tracks().FocusList();
    KeyUp(VK_DELETE);
    EXPECT_EQ(Tracks().RowCount(), 1);
    int menus = 0;
    platform::dialogs::SetModalIdleHandler([&](HWND) {
        ++menus;
        EndMenu();
    });
    RightClickAt(CellPoint(Tracks(), 0, 2));
    RightClickAt(CellPoint(Playlists(), 0, 0));
    platform::dialogs::SetModalIdleHandler(nullptr);
    EXPECT_EQ(menus, 0);
    // Row deletion by the three ways; other panes answer pane - 1.
    FillPanes();
    Tracks().SelectRow(0, false);
    Tracks().SelectRow(2, true);
    EXPECT_EQ(Window().DeleteListItems(kTracks, 0, 0), 2);
    EXPECT_EQ(Column(CTrackListPane::kEntryColumn), (std::vector<std::string>{"  2"}));
    EXPECT_EQ(Window().DeleteListItems(kTracks, 1, 5), 0);
    EXPECT_EQ(Window().DeleteListItems(kTracks, 1, 0), 1);
    EXPECT_EQ(Window().DeleteListItems(4, 2, 0), 3);
    EXPECT_EQ(Window().SortTrackList(0), -1);
}

// A click on a column header sorts by it: the same column again turns the order round, another column
// starts ascending; titles and artists compare without regard to case, full-width letters too.
TEST_F(PlaylistWindowTest, SortingByColumnsTitleTwiceThenAnother)
{
    OpenWindow();
    FillPanes({{"banana", "", "\x82\x62", ""},      // artist Ｃ
               {"Apple", "", "b", ""},
               {"\x82\x60pple", "", "\x82\x81", ""},  // Ａpple, artist ａ
               {"apricot", "", "B", ""}});
    struct Case {
        int column;
        std::vector<std::string> titles;
    } cases[] = {
        {CTrackListPane::kTitleColumn, {"Apple", "apricot", "banana", "\x82\x60pple"}},
        {CTrackListPane::kTitleColumn, {"\x82\x60pple", "banana", "apricot", "Apple"}},
        // Artists b and B are equal: the stable sort keeps their order of the moment.
        {CTrackListPane::kArtistColumn, {"apricot", "Apple", "\x82\x60pple", "banana"}},
        {CTrackListPane::kEntryColumn, {"banana", "Apple", "\x82\x60pple", "apricot"}},
        {CTrackListPane::kEntryColumn, {"apricot", "\x82\x60pple", "Apple", "banana"}},
    };
    for (const Case& c : cases) {
        ClickTrackHeader(c.column);
        EXPECT_EQ(Column(CTrackListPane::kTitleColumn), c.titles) << c.column;
    }
    // The controller's re-sort keeps the last order.
    EXPECT_EQ(Window().SortTrackList(kTracks), 0);
    EXPECT_EQ(Column(CTrackListPane::kTitleColumn), cases[4].titles);
}

// Clicks: a first click selects (and makes the entry current), a second click on a selected title or
// artist cell opens the editor; the entry number column, the all-tracks row and a placeholder never do.
TEST_F(PlaylistWindowTest, TheEditorOpensOnASecondClickOnASelectedTitleOrArtist)
{
    OpenWindow();
    struct Case {
        int row;
        int column;
        bool opens;
    } cases[] = {{1, CTrackListPane::kTitleColumn, true},
                 {2, CTrackListPane::kArtistColumn, true},
                 {0, CTrackListPane::kEntryColumn, false},
                 {0, CTrackListPane::kLengthColumn, false}};
    for (const Case& c : cases) {
        ClickAt(CellPoint(Tracks(), c.row, c.column));
        EXPECT_FALSE(EditorOpen(Tracks())) << c.row;
        EXPECT_EQ(Tracks().SelectedRows(), std::vector<int>{c.row});
        EXPECT_EQ(Controller().GetCurrentTrackNumber(), c.row + 1);
        ClickAt(CellPoint(Tracks(), c.row, c.column));
        EXPECT_EQ(EditorOpen(Tracks()), c.opens) << c.row << " " << c.column;
        EXPECT_EQ(Tracks().Editing(), c.opens);
        // Escape cancels the edit and leaves the cell.
        KeyUp(VK_ESCAPE);
        EXPECT_FALSE(EditorOpen(Tracks()));
        EXPECT_FALSE(Tracks().Editing());
    }
    // The all-tracks row of the playlist pane is never renamed.
    ClickAt(CellPoint(Playlists(), 0, 0));
    ClickAt(CellPoint(Playlists(), 0, 0));
    EXPECT_FALSE(EditorOpen(Playlists()));
}

// Keys in the track pane: Up and Down move the selection and the current entry, Left goes to the
// playlists; Ctrl with P, S, B, F reaches the player.
TEST_F(PlaylistWindowTest, KeysMoveTheSelectionAndReachThePlayer)
{
    OpenWindow();
    ClickAt(CellPoint(Tracks(), 0, 1));
    KeyUp(VK_DOWN);
    KeyUp(VK_DOWN);
    EXPECT_EQ(Tracks().SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(Controller().GetCurrentTrackNumber(), 3);
    KeyUp(VK_DOWN);
    EXPECT_EQ(Tracks().SelectedRows(), std::vector<int>{2});
    KeyUp(VK_UP);
    EXPECT_EQ(Controller().GetCurrentTrackNumber(), 2);
    KeyUp(VK_LEFT);
    EXPECT_EQ(::GetFocus(), Playlists().List().m_hWnd);
    EXPECT_EQ(Playlists().SelectedRows(), std::vector<int>{0});
    EXPECT_TRUE(Tracks().SelectedRows().empty());
    KeyUp(VK_RIGHT);
    EXPECT_EQ(::GetFocus(), Tracks().List().m_hWnd);
    SetForegroundWindow(Window().m_hWnd);
    CtrlKey('P');
    EXPECT_TRUE(RunUntil([&] { return Playing(); }));
    CtrlKey('S');
    EXPECT_TRUE(RunUntil([&] { return !Playing(); }));
}

// The context menus: the track pane's names the delete and the detail command by the track's kind; the
// playlist pane's greys rename and delete on the all-tracks row.
TEST_F(PlaylistWindowTest, ContextMenusByRowAndKind)
{
    OpenWindow();
    const std::vector<CPlaylistDlg::MenuLine> track = MenuAt(CellPoint(Tracks(), 1, 2));
    ASSERT_EQ(track.size(), 2u);
    EXPECT_EQ(track[0].id, ID_DELETE_TRACKS);
    EXPECT_EQ(track[0].text, Text(58882));
    EXPECT_EQ(track[0].state & MF_GRAYED, 0u);
    EXPECT_EQ(track[1].id, ID_EDIT_TRACK_INFO);
    EXPECT_EQ(track[1].text, Text(58885));
    EXPECT_EQ(track[1].state & MF_GRAYED, 0u);
    EXPECT_EQ(Tracks().SelectedRows(), std::vector<int>{1});

    const std::vector<CPlaylistDlg::MenuLine> list = MenuAt(CellPoint(Playlists(), 0, 0));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, ID_NEW_PLAYLIST);
    EXPECT_EQ(list[0].state & MF_GRAYED, 0u);
    EXPECT_EQ(list[1].id, ID_RENAME_PLAYLIST);
    EXPECT_NE(list[1].state & MF_GRAYED, 0u);
    EXPECT_EQ(list[2].id, ID_DELETE_PLAYLIST);
    EXPECT_NE(list[2].state & MF_GRAYED, 0u);
}

// The close box on the bitmap title bar closes the window; Alt+F4 does not. The player's close records
// whether the window was open, and the next start opens it again.
TEST_F(PlaylistWindowTest, TheCloseBoxClosesAndThePlayersCloseRemembersTheWindowOpen)
{
    OpenWindow();
    Window().SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    Pump();
    EXPECT_NE(Window().m_hWnd, nullptr);
    const RECT r = WindowRect();
    const POINT box{r.left + kCloseBoxX + 5, r.top + kCloseBoxY + 5};
    EXPECT_EQ(Window().HitTest(CPoint(box)), static_cast<UINT>(HTCLOSE));
    EXPECT_EQ(Window().HitTest(CPoint(r.left + 100, r.top + 5)), static_cast<UINT>(HTCAPTION));
    PressAt(box);
    EXPECT_EQ(Window().FrameButtonStates().StateOf(HTCLOSE).pressed, 1);
    EXPECT_EQ(WindowFromPoint(box), Window().m_hWnd);
    ReleaseAt(box);
    EXPECT_EQ(Window().m_hWnd, nullptr);

    Click(player::kList);
    player_->SendMessage(WM_CLOSE);
    Pump();
    EXPECT_EQ(settings::ReadInt(settings::kShowList, 1), 0);
    player_.reset();
    Pump();
    StartPlayer();
    EXPECT_NE(player_->PlaylistWindow().m_hWnd, nullptr);
}

// Dragging tracks: the drop target follows the pointer (never the all-tracks row), auto-scrolling
// steps at most every 50 ms of clock, and a drop inside the all-tracks list changes nothing.
TEST_F(PlaylistWindowTest, ADragWithinTheAllTracksListChangesNothing)
{
    OpenWindow();
    const POINT from = CellPoint(Tracks(), 0, 2);
    PressAt(from);
    MoveTo(POINT{from.x + 10, from.y});
    EXPECT_EQ(::GetCapture(), Window().m_hWnd);
    MoveTo(CellPoint(Tracks(), 2, 2));
    EXPECT_NE(Tracks().List().GetItemState(2, LVIS_SELECTED), 0u);
    MoveTo(CellPoint(Playlists(), 0, 0));
    EXPECT_EQ(Playlists().List().GetItemState(0, LVIS_SELECTED), 0u);
    EXPECT_EQ(Tracks().List().GetItemState(2, LVIS_SELECTED), 0u);
    const POINT to = CellPoint(Tracks(), 2, 2);
    MoveTo(to);
    ReleaseAt(to);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(Column(CTrackListPane::kTitleColumn)[0], "First tone");
    EXPECT_EQ(Tracks().SelectedRows(), std::vector<int>{0});
}

// The new-playlist command numbers its playlists past the names the pane shows and the playlist files
// of the media folder, and says that it made one.
TEST_F(PlaylistWindowTest, NewPlaylistsAreNumberedPastShownNamesAndFiles)
{
    OpenWindow();
    const std::string base = Text(58733);
    std::ofstream(PlaylistFile(base + "\x82\x50")) << "not a playlist";  // プレイリスト１
    EXPECT_EQ(NewPlaylist(), base + "\x82\x51");
    EXPECT_EQ(AskedTexts(), std::vector<std::string>{Text(50012)});
    EXPECT_TRUE(std::filesystem::exists(PlaylistFile(base + "\x82\x51")));
    EXPECT_EQ(NewPlaylist(), base + "\x82\x52");
    EXPECT_TRUE(std::filesystem::exists(PlaylistFile(base + "\x82\x52")));
}

// Renaming in place: the name must be given, usable as a file name, free among the rows and the
// playlist files (its own name is), and at most 30 characters; an accepted name renames the file.
TEST_F(PlaylistWindowTest, RenamingInPlaceChecksTheNameThenRenamesTheFile)
{
    OpenWindow();
    const std::string first = NewPlaylist();
    const std::string second = NewPlaylist();
    AskedTexts();
    std::ofstream(PlaylistFile("taken")) << "not a playlist";
    const std::string thirty(30, 'n');
    struct Case {
        std::string name;
        UINT refusal;  // 0: accepted
    } cases[] = {
        {"", 50025},
        {"a/b", 50026},
        {second, 50011},
        {"taken", 50011},
        {thirty + "n", 58823},
        {first, 0},  // its own name
        {thirty, 0},
        {"\x83\x5c\x83\x93\x83\x4f", 0},  // ソング: a trail byte 0x5C is no separator
    };
    std::string current = first;
    for (const Case& c : cases) {
        const int row = PlaylistRow(current);
        ASSERT_GT(row, 0) << c.name;
        if (c.refusal != 0)
            platform::shell::test::QueueMessageBoxAnswer(IDOK);
        RenameInPlace(row, c.name);
        if (c.refusal != 0) {
            EXPECT_EQ(AskedTexts(), std::vector<std::string>{Text(c.refusal)}) << c.name;
            EXPECT_EQ(PlaylistRow(current), row) << c.name;
            EXPECT_TRUE(std::filesystem::exists(PlaylistFile(current))) << c.name;
            continue;
        }
        EXPECT_TRUE(AskedTexts().empty()) << c.name;
        EXPECT_GT(PlaylistRow(c.name), 0) << c.name;
        EXPECT_TRUE(std::filesystem::exists(PlaylistFile(c.name))) << c.name;
        if (c.name != current) {
            EXPECT_FALSE(std::filesystem::exists(PlaylistFile(current))) << c.name;
        }
        current = c.name;
    }
}

// The rename command asks the name dialog and checks its name as an in-place rename does.
TEST_F(PlaylistWindowTest, TheRenameCommandTakesTheDialogsName)
{
    OpenWindow();
    const std::string first = NewPlaylist();
    const std::string second = NewPlaylist();
    AskedTexts();
    ClickAt(CellPoint(Playlists(), PlaylistRow(first), 0));
    auto renameTo = [&](const std::string& name) {
        platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
            SetDlgItemTextA(dialog, 1022, name.c_str());
            SetDlgItemTextA(dialog, 1023, "READING");
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
        Command(ID_RENAME_PLAYLIST);
        platform::dialogs::SetModalIdleHandler(nullptr);
    };
    platform::shell::test::QueueMessageBoxAnswer(IDOK);
    renameTo(second);
    EXPECT_EQ(AskedTexts(), std::vector<std::string>{Text(50011)});
    EXPECT_GT(PlaylistRow(first), 0);
    renameTo("Road songs");
    EXPECT_TRUE(AskedTexts().empty());
    EXPECT_GT(PlaylistRow("Road songs"), 0);
    EXPECT_TRUE(std::filesystem::exists(PlaylistFile("Road songs")));
    EXPECT_FALSE(std::filesystem::exists(PlaylistFile(first)));
    EXPECT_TRUE(player_->IsWindowEnabled());
}

// A rename whose playlist file cannot be written (the disk full) says so, and the playlist keeps its
// name, row and file.
TEST_F(PlaylistWindowTest, ARenameWhoseFileCannotBeWrittenSaysSo)
{
    OpenWindow();
    const std::string first = NewPlaylist();
    AskedTexts();
    ClickAt(CellPoint(Playlists(), PlaylistRow(first), 0));
    platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
        SetDlgItemTextA(dialog, 1022, "Road songs");
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    platform::shell::test::QueueMessageBoxAnswer(IDOK);
    {
        const test_support::FileSizeLimit full(16);
        Command(ID_RENAME_PLAYLIST);
    }
    platform::dialogs::SetModalIdleHandler(nullptr);
    EXPECT_EQ(AskedTexts(), std::vector<std::string>{Text(50046)});
    EXPECT_GT(PlaylistRow(first), 0);
    EXPECT_EQ(PlaylistRow("Road songs"), -1);
    EXPECT_TRUE(std::filesystem::exists(PlaylistFile(first)));
    EXPECT_FALSE(std::filesystem::exists(PlaylistFile("Road songs")));
    EXPECT_TRUE(player_->IsWindowEnabled());
}

// The rename command as a user gives it: a right click on the playlist, the menu's rename line, a name
// typed over the one shown, a click on OK. The row, the player and the file take the name.
TEST_F(PlaylistWindowTest, RenamingFromTheMenuTakesTheTypedName)
{
    OpenWindow();
    const std::string first = NewPlaylist();
    AskedTexts();
    ASSERT_GT(PlaylistRow(first), 0);
    struct Case {
        const char* what;
        bool selectedFirst;  // the row was clicked before the right click
    } cases[] = {{"a row not selected", false}, {"the selected row", true}};
    std::string current = first;
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "Road " + std::to_string(++number);
        ClickAt(CellPoint(Playlists(), 0, 0));
        if (c.selectedFirst)
            ClickAt(CellPoint(Playlists(), PlaylistRow(current), 0));
        // Each idle turn of a modal loop takes the next step the window in front allows; a flow that
        // stops moving gives its loops up rather than hang the test.
        int steps = 0;
        int idle = 0;
        platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
            const bool nameDialog = ::GetDlgItem(dialog, 1022) != nullptr;
            if (++idle > 50) {
                EndMenu();
                if (nameDialog)
                    ::EndDialog(dialog, IDCANCEL);
                return;
            }
            if (steps == 0) {  // the menu: a click on its second line
                RECT menu{};
                ::GetWindowRect(dialog, &menu);
                const POINT at{menu.left + 20,
                               menu.top + platform::menus::kBorder + platform::menus::kItemHeight * 3 / 2};
                platform::input::MouseMove(at);
                platform::input::MouseButton(at, platform::input::Button::left, true);
                platform::input::MouseButton(at, platform::input::Button::left, false);
                ++steps;
            } else if (steps == 1 && nameDialog) {  // the name shown rubbed out
                platform::input::Key(VK_END, true);
                platform::input::Key(VK_END, false);
                for (int i = 0; i < 40; ++i) {
                    platform::input::Key(VK_BACK, true);
                    platform::input::Key(VK_BACK, false);
                }
                ++steps;
            } else if (steps == 2 && nameDialog) {  // a name typed
                platform::input::Text(name);
                ++steps;
            } else if (steps == 3 && nameDialog) {  // a click on OK
                RECT ok{};
                ::GetWindowRect(::GetDlgItem(dialog, IDOK), &ok);
                const POINT at{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2};
                platform::input::MouseMove(at);
                platform::input::MouseButton(at, platform::input::Button::left, true);
                platform::input::MouseButton(at, platform::input::Button::left, false);
                ++steps;
            }
        });
        RightClickAt(CellPoint(Playlists(), PlaylistRow(current), 0));
        Pump();
        platform::dialogs::SetModalIdleHandler(nullptr);
        EXPECT_EQ(steps, 4);
        EXPECT_TRUE(AskedTexts().empty());
        EXPECT_GT(PlaylistRow(name), 0);
        EXPECT_EQ(PlaylistRow(current), -1);
        EXPECT_TRUE(std::filesystem::exists(PlaylistFile(name)));
        EXPECT_FALSE(std::filesystem::exists(PlaylistFile(current)));
        EXPECT_EQ(CPlaylistItem(Controller().Model().GetCurrentPlaylist()).GetDisplayName(), name);
        current = name;
    }
}

// Deleting a playlist asks first: No keeps it, Yes deletes its file and row; the all-tracks list is
// never deleted.
TEST_F(PlaylistWindowTest, DeletingAPlaylistAsksFirst)
{
    OpenWindow();
    const std::string made = NewPlaylist();
    AskedTexts();
    ClickAt(CellPoint(Playlists(), PlaylistRow(made), 0));
    platform::shell::test::QueueMessageBoxAnswer(IDNO);
    Command(ID_DELETE_PLAYLIST);
    EXPECT_EQ(AskedTexts(), std::vector<std::string>{Text(57353)});
    EXPECT_TRUE(std::filesystem::exists(PlaylistFile(made)));
    EXPECT_GT(PlaylistRow(made), 0);
    platform::shell::test::QueueMessageBoxAnswer(IDYES);
    Command(ID_DELETE_PLAYLIST);
    EXPECT_EQ(AskedTexts(), std::vector<std::string>{Text(57353)});
    EXPECT_FALSE(std::filesystem::exists(PlaylistFile(made)));
    EXPECT_EQ(PlaylistRow(made), -1);
    EXPECT_EQ(Controller().Model().GetCurrentPlaylist(), Controller().Model().AllTracksPlaylist());

    ClickAt(CellPoint(Playlists(), 0, 0));
    platform::shell::test::QueueMessageBoxAnswer(IDOK);
    Command(ID_DELETE_PLAYLIST);
    EXPECT_EQ(AskedTexts(), std::vector<std::string>{Text(50030)});
    EXPECT_EQ(Playlists().RowCount(), 1);
}

// Dropping tracks on a playlist adds them while it stays below 100 tracks; at 100 or more nothing is added
// and the window says why. The all-tracks row takes no drop.
TEST_F(PlaylistWindowTest, DroppingTracksOnAPlaylistAddsThemBelow100)
{
    OpenWindow();
    const std::string ninetySix = PlaylistOf(96);
    const std::string ninetySeven = PlaylistOf(97);
    ASSERT_EQ(TrackCountOf(ninetySix), 96);
    ASSERT_EQ(TrackCountOf(ninetySeven), 97);
    ClickAt(CellPoint(Playlists(), 0, 0));
    ASSERT_EQ(Controller().Model().GetCurrentPlaylist(), Controller().Model().AllTracksPlaylist());
    struct Case {
        std::string target;  // "" the all-tracks row
        int countAfter;
        std::vector<std::string> boxes;
    } cases[] = {
        {ninetySeven, 97, {Text(58825)}},
        {ninetySix, 99, {}},
        {"", -1, {}},
    };
    for (const Case& c : cases) {
        Tracks().SelectRow(1, false);
        Tracks().SelectRow(2, true);
        if (!c.boxes.empty())
            platform::shell::test::QueueMessageBoxAnswer(IDOK);
        const int row = c.target.empty() ? 0 : PlaylistRow(c.target);
        DragTracks(0, CellPoint(Playlists(), row, 0));
        EXPECT_EQ(::GetCapture(), nullptr);
        EXPECT_EQ(AskedTexts(), c.boxes) << c.target;
        if (!c.target.empty()) {
            EXPECT_EQ(TrackCountOf(c.target), c.countAfter) << c.target;
        }
        EXPECT_EQ(Tracks().RowCount(), 3);
        EXPECT_TRUE(Window().IsWindowEnabled());
        EXPECT_TRUE(player_->IsWindowEnabled());
        EXPECT_EQ(Controller().Busy(), 0);
    }
    // The file holds the three tracks added: read again from the media folder, the playlist has 99.
    Controller().ReloadLibrary();
    Controller().RefreshView(1, 2);
    Pump();
    EXPECT_EQ(TrackCountOf(ninetySix), 99);
}

// Dropping inside the track pane of a playlist moves the dragged entries there; the playlist's file keeps
// the new order.
TEST_F(PlaylistWindowTest, DroppingInsideAPlaylistReordersItsFile)
{
    OpenWindow();
    const std::string name = PlaylistOf(3);
    ClickAt(CellPoint(Playlists(), PlaylistRow(name), 0));
    ASSERT_EQ(Tracks().RowCount(), 3);
    const std::vector<std::string> before = Column(CTrackListPane::kTitleColumn);
    Tracks().SelectRow(1, false);
    // The first entry goes below the last.
    DragTracks(0, CellPoint(Tracks(), 2, 2));
    const std::vector<std::string> after = Column(CTrackListPane::kTitleColumn);
    EXPECT_EQ(after, (std::vector<std::string>{before[2], before[0], before[1]}));
    Controller().ReloadLibrary();
    Controller().RefreshView(1, 2);
    Pump();
    ClickAt(CellPoint(Playlists(), 0, 0));
    ClickAt(CellPoint(Playlists(), PlaylistRow(name), 0));
    EXPECT_EQ(Column(CTrackListPane::kTitleColumn), after);
}

// In a pane sorted by another column the rows are not the playlist's entries: the dragged entry goes
// after the entry it was dropped on, in the playlist and in its file, and the pane shows the playlist's
// new order.
TEST_F(PlaylistWindowTest, DroppingInASortedPaneMovesTheDraggedEntryAfterTheOneDroppedOn)
{
    OpenWindow();
    const std::string name = PlaylistOf(3);
    ClickAt(CellPoint(Playlists(), PlaylistRow(name), 0));
    ASSERT_EQ(Tracks().RowCount(), 3);
    const std::vector<std::string> order = Column(CTrackListPane::kTitleColumn);
    ClickTrackHeader(CTrackListPane::kTitleColumn);
    if (Column(CTrackListPane::kTitleColumn) == order)
        ClickTrackHeader(CTrackListPane::kTitleColumn);
    const std::vector<std::string> sorted = Column(CTrackListPane::kTitleColumn);
    ASSERT_NE(sorted, order);
    // The first row of the sorted pane goes below its last.
    Tracks().ClearSelection(false);
    DragTracks(0, CellPoint(Tracks(), 2, 2));
    std::vector<std::string> expected = order;
    expected.erase(std::find(expected.begin(), expected.end(), sorted[0]));
    expected.insert(std::find(expected.begin(), expected.end(), sorted[2]) + 1, sorted[0]);
    EXPECT_EQ(Column(CTrackListPane::kTitleColumn), expected);
    Controller().ReloadLibrary();
    Controller().RefreshView(1, 2);
    Pump();
    ClickAt(CellPoint(Playlists(), 0, 0));
    ClickAt(CellPoint(Playlists(), PlaylistRow(name), 0));
    EXPECT_EQ(Column(CTrackListPane::kTitleColumn), expected);
}

// Removing the selected entries of a playlist asks for each (from the last up) until yes to all: no
// keeps one, cancel and Escape end the walk; the playlist that loses its last entry goes, and the
// all-tracks list becomes current. Input and the busy state come back in every case.
TEST_F(PlaylistWindowTest, RemovingTracksFromAPlaylistByTheAnswers)
{
    OpenWindow();
    struct Case {
        std::string answers;
        int questions;
        std::vector<std::string> left;  // titles left, "-" when the playlist went
    } cases[] = {
        {"YYY", 3, {"-"}},
        {"NYN", 3, {"First tone", "Third tone"}},
        {"A", 1, {"-"}},
        {"YC", 2, {"First tone", "A second tone whose title is long enough to scroll"}},
        {"E", 1, {"First tone", "A second tone whose title is long enough to scroll", "Third tone"}},
    };
    for (const Case& c : cases) {
        const std::string name = PlaylistOf(3);
        ASSERT_EQ(TrackCountOf(name), 3) << c.answers << " queue " << Controller().Model().Queue().EntryCount();
        ClickAt(CellPoint(Playlists(), PlaylistRow(name), 0));
        ASSERT_EQ(Tracks().RowCount(), 3) << c.answers;
        Tracks().SelectRow(0, false);
        Tracks().SelectRow(1, true);
        Tracks().SelectRow(2, true);
        int asked = 0;
        AnswerQuestions(c.answers == "E" ? "" : c.answers, &asked);
        if (c.answers == "E") {
            platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
                ++asked;
                SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);  // what Escape sends
            });
        }
        Tracks().FocusList();
        KeyUp(VK_DELETE);
        Pump();
        platform::dialogs::SetModalIdleHandler(nullptr);
        EXPECT_EQ(asked, c.questions) << c.answers;
        if (c.left.front() == "-") {
            EXPECT_EQ(PlaylistRow(name), -1) << c.answers;
            EXPECT_FALSE(std::filesystem::exists(PlaylistFile(name))) << c.answers;
            EXPECT_EQ(Controller().Model().GetCurrentPlaylist(), Controller().Model().AllTracksPlaylist());
        } else {
            ClickAt(CellPoint(Playlists(), 0, 0));
            ClickAt(CellPoint(Playlists(), PlaylistRow(name), 0));
            EXPECT_EQ(Column(CTrackListPane::kTitleColumn), c.left) << c.answers;
        }
        EXPECT_TRUE(AskedTexts().empty()) << c.answers;
        ExpectInputBack();
        // The library keeps every track.
        EXPECT_EQ(CPlaylistItem(Controller().Model().AllTracksPlaylist()).GetCount(), 3);
    }
}

// A range picked with Shift (from the row clicked before it) is what the removal takes: yes to all
// removes both entries and keeps the one outside the range.
TEST_F(PlaylistWindowTest, AShiftClickRangeIsRemoved)
{
    OpenWindow();
    const std::string name = PlaylistOf(3);
    ClickAt(CellPoint(Playlists(), PlaylistRow(name), 0));
    ASSERT_EQ(Tracks().RowCount(), 3);
    const std::vector<std::string> titles = Column(CTrackListPane::kTitleColumn);
    ClickAt(CellPoint(Tracks(), 2, 0));
    platform::input::Key(VK_SHIFT, true);
    ClickAt(CellPoint(Tracks(), 1, 0));
    platform::input::Key(VK_SHIFT, false);
    Pump();
    EXPECT_EQ(Tracks().SelectedRows(), (std::vector<int>{1, 2}));
    int asked = 0;
    AnswerQuestions("A", &asked);
    Tracks().FocusList();
    KeyUp(VK_DELETE);
    Pump();
    platform::dialogs::SetModalIdleHandler(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Column(CTrackListPane::kTitleColumn), std::vector<std::string>{titles[0]});
    EXPECT_EQ(TrackCountOf(name), 1);
    EXPECT_TRUE(AskedTexts().empty());
    ExpectInputBack();
}

// The window closed while a question of the walk is up: the walk ends with it, and input and the
// player's busy state come back.
TEST_F(PlaylistWindowTest, ClosingTheWindowMidWalkGivesInputBack)
{
    OpenWindow();
    const std::string name = PlaylistOf(3);
    ClickAt(CellPoint(Playlists(), PlaylistRow(name), 0));
    Tracks().SelectRow(0, false);
    Tracks().SelectRow(1, true);
    int asked = 0;
    AnswerQuestions("X", &asked);
    Command(ID_DELETE_TRACKS);
    platform::dialogs::SetModalIdleHandler(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Window().m_hWnd, nullptr);
    ExpectInputBack();
}

// The track pane's kind images are whole 16 x 16 pictures in kind order: image n is the bitmap of
// kind image n, pixel for pixel, and the kinds that no track selects are blank.
TEST_F(PlaylistWindowTest, KindImageNShowsKindN)
{
    OpenWindow();
    HIMAGELIST images = Tracks().List().GetImageList(LVSIL_SMALL);
    ASSERT_NE(images, nullptr);
    ASSERT_EQ(ImageList_GetImageCount(images), 7);
    int width = 0, height = 0;
    ImageList_GetIconSize(images, &width, &height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    HDC screen = GetDC(nullptr);
    HDC drawn = CreateCompatibleDC(screen);
    HDC source = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ oldCanvas = SelectObject(drawn, canvas);
    for (int kind = 0; kind < 7; ++kind) {
        RECT all{0, 0, 16, 16};
        FillRect(drawn, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ImageList_Draw(images, kind, drawn, 0, 0, ILD_NORMAL);
        if (kTrackKindImageNames[kind] == nullptr) {
            int lit = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    lit += GetPixel(drawn, x, y) != RGB(0, 0, 0) ? 1 : 0;
            EXPECT_EQ(lit, 0) << kind;
            continue;
        }
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.LoadBitmap(kTrackKindImageNames[kind])) << kind;
        BITMAP info{};
        bitmap.GetObject(sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 16) << kind;
        EXPECT_EQ(info.bmHeight, 16) << kind;
        HGDIOBJ oldSource = SelectObject(source, bitmap.m_hObject);
        int differing = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const COLORREF want = GetPixel(source, x, y);
                // The mask colour shows the background.
                if (want != RGB(255, 0, 255) && GetPixel(drawn, x, y) != want)
                    ++differing;
            }
        SelectObject(source, oldSource);
        EXPECT_EQ(differing, 0) << kind;
    }
    SelectObject(drawn, oldCanvas);
    DeleteObject(canvas);
    DeleteDC(source);
    DeleteDC(drawn);
    ReleaseDC(nullptr, screen);
    // A track row's image is its kind's.
    LVITEMA row{};
    row.mask = LVIF_IMAGE;
    Tracks().List().GetItem(&row);
    EXPECT_EQ(row.iImage, 0);  // an own AAC track
}

// While tracks are dragged, the pointer below the track list scrolls it one row at a time, at most once
// every 50 ms of clock however often the pointer moves.
TEST_F(PlaylistWindowTest, AutoScrollStepsAtMostEvery50Ms)
{
    OpenWindow();
    std::vector<CDDBTrackText> texts(30);
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i].title = "Row " + std::to_string(i);
    FillPanes(texts);
    ASSERT_EQ(Tracks().List().GetTopIndex(), 0);
    const POINT from = CellPoint(Tracks(), 0, 2);
    Advance(1000);
    PressAt(from);
    MoveTo(POINT{from.x, from.y + 6});
    ASSERT_EQ(::GetCapture(), Window().m_hWnd);
    RECT list{};
    GetWindowRect(Tracks().List().m_hWnd, &list);
    const POINT below{from.x, list.bottom + 3};
    struct Step {
        uint64_t advanceMs;
        int moves;
        int top;
    } steps[] = {{0, 4, 1}, {49, 3, 1}, {1, 1, 2}, {50, 2, 3}, {200, 1, 4}};
    for (const Step& step : steps) {
        platform::test::AdvanceClock(step.advanceMs);
        for (int i = 0; i < step.moves; ++i)
            MoveTo(POINT{below.x + i, below.y});
        EXPECT_EQ(Tracks().List().GetTopIndex(), step.top) << step.advanceMs;
    }
    ReleaseAt(below);
    // The drag's capture ended; only a control hovered under the pointer may hold one now.
    EXPECT_NE(::GetCapture(), Window().m_hWnd);
    EXPECT_EQ(::GetCapture(), ::WindowFromPoint(below));
}

// The detail button and the edit command open the track's detail dialog with the player disabled and
// busy on: read-only while playing for the button, editable for the command but for downloaded tracks.
TEST_F(PlaylistWindowTest, TheDetailDialogOpensReadOnlyWhilePlaying)
{
    OpenWindow();
    struct Seen {
        ITrack* track;
        bool readOnly, editable, playerEnabled;
        int busy;
    };
    std::vector<Seen> seen;
    CPlaylistDlg::DetailRunner previous = CPlaylistDlg::TrackDetailRunner();
    CPlaylistDlg::TrackDetailRunner() = [&](CWnd*, ITrack* track, bool readOnly, bool editable) {
        seen.push_back({track, readOnly, editable, player_->IsWindowEnabled() != FALSE, Controller().Busy()});
        return IDOK;
    };
    ClickAt(CellPoint(Tracks(), 1, 1));
    Command(kDetailButton);
    Click(player::kPlay);
    ASSERT_TRUE(RunUntil([&] { return Playing(); }));
    Command(kDetailButton);
    Command(ID_EDIT_TRACK_INFO);
    CPlaylistDlg::TrackDetailRunner() = previous;
    ASSERT_EQ(seen.size(), 3u);
    const bool readOnly[3] = {false, true, false};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].track, Controller().Model().Queue().TrackAt(2)) << i;
        EXPECT_EQ(seen[i].readOnly, readOnly[i]) << i;
        EXPECT_EQ(seen[i].editable, i == 2) << i;
        EXPECT_FALSE(seen[i].playerEnabled) << i;
        EXPECT_EQ(seen[i].busy, 1) << i;
    }
    // The edit command stopped playback; the entry stays the current one.
    EXPECT_TRUE(RunUntil([&] { return !Playing() && player_->IsWindowEnabled(); }));
    EXPECT_EQ(Controller().GetCurrentTrackNumber(), 2);
    ExpectInputBack();
}

// The rename check takes an item's address: from another thread, or naming no row's item, it is
// refused without the address being read, and nothing is renamed.
TEST_F(PlaylistWindowTest, TheRenameCheckTakesOnlyItsOwnRowsItems)
{
    OpenWindow();
    const std::string made = NewPlaylist();
    AskedTexts();
    CPlaylistRowItem* item = Playlists().ItemAt(PlaylistRow(made));
    ASSERT_NE(item, nullptr);
    item->SetEditedName("Other name", true);
    HWND window = Window().m_hWnd;
    std::atomic<bool> answered{false};
    std::atomic<LRESULT> answer{-1};
    std::thread other([&] {
        answer = SendMessageA(window, UM_VALIDATE_NEW_NAME, kPlaylists, reinterpret_cast<LPARAM>(item));
        answered = true;
    });
    while (!answered)
        Pump();
    other.join();
    EXPECT_EQ(answer, 0);
    CPlaylistRowItem stranger(Controller().Model().AllTracksPlaylist());
    stranger.SetEditedName("Other name", true);
    EXPECT_EQ(Window().SendMessage(UM_VALIDATE_NEW_NAME, kPlaylists, reinterpret_cast<LPARAM>(&stranger)), 0);
    EXPECT_EQ(Window().SendMessage(UM_VALIDATE_NEW_NAME, kTracks, reinterpret_cast<LPARAM>(&stranger)), 0);
    EXPECT_TRUE(AskedTexts().empty());
    EXPECT_TRUE(std::filesystem::exists(PlaylistFile(made)));
    EXPECT_FALSE(std::filesystem::exists(PlaylistFile("Other name")));
    // The row's own item from this thread is taken.
    EXPECT_NE(Window().SendMessage(UM_VALIDATE_NEW_NAME, kPlaylists, reinterpret_cast<LPARAM>(item)), 0);
    EXPECT_TRUE(std::filesystem::exists(PlaylistFile("Other name")));
}

// The tray icon's click and the player's minimise button hide the playlist window with the player; the
// next click shows it again.
TEST_F(PlaylistWindowTest, TheTrayIconTogglesThePlaylistWindow)
{
    OpenWindow();
    ASSERT_TRUE(Window().IsWindowVisible());
    player_->SendMessage(UM_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDOWN);
    Pump();
    EXPECT_FALSE(Window().IsWindowVisible());
    player_->SendMessage(UM_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDOWN);
    Pump();
    EXPECT_TRUE(Window().IsWindowVisible());
    // Closed by the user, the window is not shown by a toggle.
    Window().SendMessage(WM_CLOSE);
    Pump();
    player_->SendMessage(UM_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDOWN);
    Pump();
    EXPECT_EQ(Window().m_hWnd, nullptr);
}

// Renaming a title in place: at most 30 characters (more are refused with the reason); an accepted
// title is stored in the track (read again from it) and shown in its cell.
TEST_F(PlaylistWindowTest, RenamingATitleInPlaceStoresItInTheTrack)
{
    OpenWindow();
    auto renameTitle = [&](const std::string& text) {
        ClickAt(CellPoint(Tracks(), 2, CTrackListPane::kTitleColumn));
        ClickAt(CellPoint(Tracks(), 2, CTrackListPane::kTitleColumn));
        HWND editor = ::GetDlgItem(Tracks().List().m_hWnd, 1172);
        ASSERT_NE(editor, nullptr);
        SetWindowTextA(editor, text.c_str());
        KeyUp(VK_RETURN);
    };
    ITrack* track = Controller().Model().Queue().TrackAt(3);
    const std::string thirtyOne(31, 't');
    platform::shell::test::QueueMessageBoxAnswer(IDOK);
    renameTitle(thirtyOne);
    EXPECT_EQ(AskedTexts(), std::vector<std::string>{Text(58823)});
    EXPECT_EQ(CTrackItem(track).GetDisplayTitle(), "Third tone");
    EXPECT_EQ(std::string(Tracks().CellText(2, CTrackListPane::kTitleColumn)), "Third tone");
    renameTitle("Third song");
    EXPECT_TRUE(AskedTexts().empty());
    EXPECT_EQ(CTrackItem(track).GetDisplayTitle(), "Third song");
    EXPECT_EQ(std::string(Tracks().CellText(2, CTrackListPane::kTitleColumn)), "Third song");
    // The media folder's file is shared by the other tests: the old title goes back.
    renameTitle("Third tone");
    EXPECT_EQ(CTrackItem(Controller().Model().Queue().TrackAt(3)).GetDisplayTitle(), "Third tone");
}

// Picking a playlist in the window shows its name, its track count and its length in the player for a
// while; picking the all-tracks list again shows the library's.
TEST_F(PlaylistWindowTest, PickingAPlaylistShowsItsNameCountAndLengthInThePlayer)
{
    OpenWindow();
    const std::string name = PlaylistOf(2);
    const std::string allTracks = player_->TextOf(player::kPlaylistText);
    ASSERT_NE(allTracks, name);
    Advance(5000);
    ASSERT_FALSE(player_->IsShowingNumberAndTime());
    ClickAt(CellPoint(Playlists(), PlaylistRow(name), 0));
    ASSERT_EQ(Controller().Model().Queue().EntryCount(), 2);
    EXPECT_EQ(player_->TextOf(player::kPlaylistText), name);
    EXPECT_TRUE(player_->IsShowingNumberAndTime());
    EXPECT_EQ(player_->TextOf(player::kNumberDisplay), "0002");
    EXPECT_EQ(player_->TextOf(player::kTimeDisplay), "00:00:05");
    Advance(5000);
    ClickAt(CellPoint(Playlists(), 0, 0));
    EXPECT_EQ(player_->TextOf(player::kPlaylistText), allTracks);
    EXPECT_EQ(player_->TextOf(player::kNumberDisplay), "0003");
    EXPECT_EQ(player_->TextOf(player::kTimeDisplay), "00:00:07");
}

// At a start with a file and the list to be shown, the list opens before the file plays: it waits with
// the player, disabled, and takes input when playback has started.
TEST_F(PlaylistWindowTest, AtAStartWithAFileTheListOpensFirstAndWaitsWithThePlayer)
{
    for (const bool byCheckBox : {true, false}) {
        SCOPED_TRACE(byCheckBox);
        settings::WriteInt(settings::kCheckBoxes, byCheckBox ? settings::kOpenPlaylistAtStart : 0);
        settings::WriteInt(settings::kShowList, byCheckBox ? 1 : 0);
        startFile_ = MediaFile(1);
        StartPlayer();
        ASSERT_NE(Window().m_hWnd, nullptr);
        ASSERT_EQ(Controller().Ready(), 0);
        EXPECT_FALSE(player_->IsWindowEnabled());
        EXPECT_FALSE(Window().IsWindowEnabled());
        ASSERT_TRUE(RunUntil([&] { return Playing() && Controller().Ready(); }));
        EXPECT_TRUE(player_->IsWindowEnabled());
        EXPECT_TRUE(Window().IsWindowEnabled());
        EXPECT_EQ(player_->TextOf(player::kNumberDisplay), "0002");
        player_.reset();
        Pump();
    }
}

// A playlist's count and length show for 5 s after its click, also when a playlist dialog opens and
// closes meanwhile (the stop before it ends the temporary display): then the current entry shows again.
TEST_F(PlaylistWindowTest, APlaylistDialogDuringTheCountsFiveSecondsLeavesTheCurrentEntryShown)
{
    OpenWindow();
    const std::string name = PlaylistOf(2);
    const struct Case {
        const char* dialog;
        std::function<void()> run;
    } cases[] = {
        {"new playlist", [&] { NewPlaylist(); }},
        {"rename, cancelled", [&] {
             platform::dialogs::SetModalIdleHandler([](HWND dialog) { SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0); });
             Command(ID_RENAME_PLAYLIST);
             platform::dialogs::SetModalIdleHandler(nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        ClickAt(CellPoint(Playlists(), 0, 0));
        Advance(5000);
        ClickAt(CellPoint(Playlists(), PlaylistRow(name), 0));
        ASSERT_TRUE(player_->IsShowingNumberAndTime());
        ASSERT_EQ(player_->TextOf(player::kNumberDisplay), "0002");
        Advance(1000);
        c.run();
        AskedTexts();
        Advance(4000);
        EXPECT_FALSE(player_->IsShowingNumberAndTime());
        EXPECT_EQ(Controller().GetCurrentTrackNumber(), 1);
        EXPECT_EQ(player_->TextOf(player::kNumberDisplay), "0001");
        EXPECT_EQ(player_->TextOf(player::kTimeDisplay), "00:00:00");
    }
}

// The engine's error box is up with the playlist window disabled; the window takes input again after.
TEST_F(PlaylistWindowTest, TheEngineErrorBoxDisablesThePlaylistWindowWhileItIsUp)
{
    OpenWindow();
    int boxes = 0;
    int listEnabledDuring = -1;
    platform::dialogs::SetModalIdleHandler([&](HWND box) {
        ++boxes;
        listEnabledDuring = Window().IsWindowEnabled();
        EndDialog(box, IDOK);
    });
    AspErrorEvent error{130, 0, nullptr};
    player_->ShowEngineMessage(&error);
    Pump();
    platform::dialogs::SetModalIdleHandler(nullptr);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(listEnabledDuring, 0);
    EXPECT_TRUE(Window().IsWindowEnabled());
}

}  // namespace
}  // namespace player_test
