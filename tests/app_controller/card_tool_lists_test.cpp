// The check-out and check-in dialogs' card lists filled by the controller from a FAT16 card in a
// simulated reader: the card's own list of all its tracks and the playlists made on it.
#include "app/model/playlist_item.h"
#include "tests/app_controller/card_controller_fixture.h"

namespace card_controller_test {
namespace {

using Log = std::vector<std::string>;

NewPlaylistInfo CardPlaylistInfo(const std::string& name)
{
    NewPlaylistInfo info;
    info.name = name;
    info.reading = "reading";
    info.location = CLibraryController::kCardLocation;
    return info;
}

TEST_F(CardControllerTest, TheCardModesListTheCardsOwnListFirstAndItsPlaylistsAfter)
{
    InsertCard('J');
    StartController();
    ASSERT_TRUE(WaitForCardCount(1));
    ASSERT_EQ(controller_->PrepareCardFolder(), CLibraryController::kCardFolderReady);
    ASSERT_EQ(controller_->SelectSource(CLibraryController::kCardLocation, 1), 1);
    ITitle* cardAll = controller_->Model().CardAllTracksPlaylist();
    ASSERT_NE(cardAll, nullptr);
    ASSERT_EQ(controller_->CreatePlaylist(CardPlaylistInfo("Mix")), 0);
    ASSERT_EQ(controller_->CreatePlaylist(CardPlaylistInfo("Other")), 0);

    controller_test::CheckOutDouble checkOut;
    controller_test::CheckInDouble checkIn;
    controller_->SetCheckOutDialog(&checkOut);
    controller_->SetCheckInDialog(&checkIn);
    EXPECT_EQ(controller_->FillPlaylistLists(5), 1);
    EXPECT_EQ(checkOut.log.Take(), (Log{"AddComboItem(0, 0)", "AddComboItem(0, -1)", "AddComboItem(0, -1)"}));
    ASSERT_EQ(checkOut.handed.titles.size(), 3u);
    EXPECT_EQ(checkOut.handed.titles[0], cardAll);
    EXPECT_EQ(CPlaylistItem(checkOut.handed.titles[1]).GetDisplayName(), "Mix");
    EXPECT_EQ(CPlaylistItem(checkOut.handed.titles[2]).GetDisplayName(), "Other");
    // The PC's lists hold no card playlist.
    checkOut.handed = {};
    EXPECT_EQ(controller_->FillPlaylistLists(4), 1);
    for (ITitle* title : checkOut.handed.titles)
        EXPECT_EQ(CPlaylistItem(title).GetLocation(), CPlaylistItem::kPc);
    checkOut.log.Take();

    EXPECT_EQ(controller_->FillPlaylistLists(7), 1);
    EXPECT_EQ(checkIn.log.Take(), Log{"SetCardList()"});
    EXPECT_EQ(checkIn.cardList, cardAll);
    // An empty card gives the check-in dialog no rows.
    EXPECT_EQ(controller_->FillTrackList(cardAll, 7), 1);
    EXPECT_EQ(checkIn.log.Take(), Log{});
    controller_->SetCheckOutDialog(nullptr);
    controller_->SetCheckInDialog(nullptr);
}

}  // namespace
}  // namespace card_controller_test
