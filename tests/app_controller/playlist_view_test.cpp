// The playlist window's panes as the controller fills them: the rows, placeholders and notices, in order,
// at the PC location over the library, over an empty library, and with a user playlist current.
#include "tests/app_controller/editing_fixture.h"

namespace controller_test {
namespace {

using Log = std::vector<std::string>;

class PlaylistView : public ControllerEditing {
protected:
    // The expected name is made by the same item class that the pane uses, so the test does not
    // depend on the wording of the display text.
    std::string AllTracksName() { return CPlaylistItem(AllTracks()).GetDisplayName(); }
    // The track pane's rows for the current queue, in entry order.
    Log TrackRows()
    {
        Log rows;
        const CPlayQueue& queue = controller_->Model().Queue();
        // Queue entries count from 1 and pane rows from 0, so entry 2 becomes row 1.
        for (int entry = 1; entry <= queue.EntryCount(); ++entry)
            rows.push_back("UpdateList(1, " + std::to_string(entry - 1) + ", " +
                           CTrackItem(queue.TrackAt(entry)).GetDisplayTitle() + ", none)");
        return rows;
    }
};

TEST_F(PlaylistView, EachPartRefillsItsPanesInOrder)
{
    ASSERT_EQ(Create(kNameA, {2, 3}), 0);
    ASSERT_EQ(Create(kNameB, {1}), 0);
    ASSERT_TRUE(controller_->SelectPlaylist(AllTracks(), nullptr));
    // Entry 2 is made current so that the expected selection is row 1, which a default of the
    // first row would not give.
    ASSERT_EQ(controller_->SetCurrentTrack(0, 2, 0), 1);
    playlist_.log.Take();
    const std::string a = CPlaylistItem(Playlist(kNameA)).GetDisplayName();
    const std::string b = CPlaylistItem(Playlist(kNameB)).GetDisplayName();
    // The first argument is the pane: 0 for playlists, 1 for tracks. The list of all tracks takes
    // row 0 and the user playlists follow in the order they were made.
    const Log playlistPane{"DeleteListItems(0, 2, 0)",
                           "UpdateList(0, 0, " + AllTracksName() + ", none)",
                           "UpdateList(0, 1, " + a + ", none)",
                           "UpdateList(0, 2, " + b + ", none)",
                           "SelectListItemByKey(0, " + AllTracksName() + ", 0)",
                           "SortTrackList(0)"};
    Log trackPane{"DeleteListItems(1, 2, 0)"};
    for (const std::string& row : TrackRows())
        trackPane.push_back(row);
    // One delete call and three rows. Without this check an empty queue would make the expected
    // log too short without anyone noticing.
    ASSERT_EQ(trackPane.size(), 4u);
    trackPane.push_back("SortTrackList(1)");  // the all-tracks list is shown sorted
    trackPane.push_back("SelectListItem(1, 1, 0)");

    struct Case {
        int part;
        Log expected;
    };
    // Only the full refresh restores the layout of a pane, each right after that pane is filled,
    // and enables the buttons once at the end.
    Log both = playlistPane;
    both.push_back("RestoreLayout(0)");
    both.insert(both.end(), trackPane.begin(), trackPane.end());
    both.push_back("RestoreLayout(1)");
    both.push_back("EnableButtons(-1)");
    Log tracksOnly = trackPane;
    tracksOnly.push_back("EnableButtons(-1)");
    // Part 0 fills both panes, 2 the playlists, 3 the tracks with the buttons; 1 and 4 must make
    // no call at all.
    const Case table[] = {{0, both}, {2, playlistPane}, {3, tracksOnly}, {1, {}}, {4, {}}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.part);
        controller_->RefreshView(1, c.part);
        EXPECT_EQ(playlist_.log.Take(), c.expected);
    }
    // The player's view is not the playlist window's.
    controller_->RefreshView(0, 0);
    EXPECT_TRUE(playlist_.log.Take().empty());
}

TEST_F(PlaylistView, AUserPlaylistIsShownInItsOwnOrderUnsorted)
{
    // Track 3 is in the list twice and must get a row for each entry, in the order given. There is
    // no SortTrackList(1), as sorting would lose that order.
    ASSERT_EQ(Create(kNameA, {3, 1, 3}), 0);
    ASSERT_TRUE(controller_->SelectPlaylist(Playlist(kNameA), nullptr));
    playlist_.log.Take();
    controller_->FillTrackPane();
    EXPECT_EQ(playlist_.log.Take(), (Log{"DeleteListItems(1, 2, 0)", "UpdateList(1, 0, Track 3, none)",
                                         "UpdateList(1, 1, Track 1, none)", "UpdateList(1, 2, Track 3, none)",
                                         "SelectListItem(1, 0, 0)"}));
    controller_->FillPlaylistPane();
    const Log pane = playlist_.log.Take();
    // One delete, two rows, the selection and the sort make five calls, which puts the selection
    // at index 3.
    ASSERT_EQ(pane.size(), 5u);
    EXPECT_EQ(pane[3], "SelectListItemByKey(0, " + CPlaylistItem(Playlist(kNameA)).GetDisplayName() + ", 0)");
}

TEST_F(PlaylistView, WithoutAWindowNothingIsFilled)
{
    controller_->SetPlaylistWindow(nullptr);
    controller_->RefreshView(1, 0);
    controller_->FillPlaylistPane();
    controller_->FillTrackPane();
    EXPECT_TRUE(playlist_.log.Take().empty());
    // The window is put back, so the controller leaves the test with the window it came with.
    controller_->SetPlaylistWindow(&playlist_);
}

TEST_F(PlaylistView, ASourceSwitchWithRefreshRefillsBothPanes)
{
    // The second argument asks for the refresh. With 1 both panes are filled again, playlists
    // first; with 0 the switch still succeeds but the window gets no call.
    ASSERT_EQ(controller_->SelectSource(CLibraryController::kPcLocation, 1), 1);
    const Log log = playlist_.log.Take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "DeleteListItems(0, 2, 0)");
    EXPECT_NE(std::find(log.begin(), log.end(), "DeleteListItems(1, 2, 0)"), log.end());
    EXPECT_EQ(log.back(), "EnableButtons(-1)");
    ASSERT_EQ(controller_->SelectSource(CLibraryController::kPcLocation, 0), 1);
    EXPECT_TRUE(playlist_.log.Take().empty());
}

// An empty media folder: each pane gets only its placeholder row and is told that its view changed.
class EmptyLibraryView : public ControllerTest {
protected:
    // Reads a member of this class, so it may be asked for only once the whole fixture object is
    // constructed.
    std::string MediaFolderHostPath() const override { return empty_.path(); }
    test_support::TempFolder empty_{"controller-empty"};
};

TEST_F(EmptyLibraryView, BothPanesShowTheirPlaceholders)
{
    controller_->RefreshView(1, 0);
    Pump();
    // UpdateList gets 2 and 3 here instead of the pane numbers 0 and 1: these select the
    // placeholder rows. Each pane is told of the changed view before its layout is restored.
    EXPECT_EQ(playlist_.log.Take(),
              (Log{"DeleteListItems(0, 2, 0)", "UpdateList(2, 0, none, none)", "pane 0 UM_LIST_SCROLLED",
                   "RestoreLayout(0)", "DeleteListItems(1, 2, 0)", "UpdateList(3, 0, none, none)",
                   "pane 1 UM_LIST_SCROLLED", "RestoreLayout(1)", "EnableButtons(-1)"}));
}

}  // namespace
}  // namespace controller_test
