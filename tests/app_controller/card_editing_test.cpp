// Card playlists made, renamed and deleted through the controller on a FAT16 card in a simulated reader;
// fsck.fat judges the card afterwards.
#include <algorithm>
#include <optional>

#include "app/model/item_holders.h"
#include "app/shell/name_code.h"
#include "core/util/bstr_text.h"
#include "tests/app_controller/card_controller_fixture.h"

namespace card_controller_test {
namespace {

constexpr char kEditLetter = 'H';

class CardEditingTest : public CardControllerTest {
protected:
    // The card playlists other than the card's all-tracks list, by their stored names.
    std::vector<std::string> CardPlaylistNames()
    {
        std::vector<std::string> names;
        CItemEnumerator titles;
        titles.AttachLibrary(controller_->Model().Library());
        for (ITitle* title = titles.NextTitle(); title != nullptr; title = titles.NextTitle()) {
            int32_t onCard = 0;
            if (title != controller_->Model().CardAllTracksPlaylist() && title->IsOnCard(&onCard) == S_OK && onCard)
                names.push_back(zov::TextOf(title, &ITitle::GetName));
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    ITitle* CardPlaylistNamed(const std::string& coded)
    {
        CItemEnumerator titles;
        titles.AttachLibrary(controller_->Model().Library());
        for (ITitle* title = titles.NextTitle(); title != nullptr; title = titles.NextTitle()) {
            int32_t onCard = 0;
            if (title->IsOnCard(&onCard) == S_OK && onCard && zov::TextOf(title, &ITitle::GetName) == coded)
                return title;
        }
        return nullptr;
    }
    static std::string Coded(const std::string& plain)
    {
        std::string coded;
        EncodeWideName(coded, plain);
        return coded;
    }
    NewPlaylistInfo CardList(const std::string& name)
    {
        NewPlaylistInfo info;
        info.name = name;
        info.reading = "reading";
        info.location = CLibraryController::kCardLocation;
        return info;
    }
};

TEST_F(CardEditingTest, CardPlaylistsAreMadeRenamedAndDeletedOnTheCard)
{
    StartController();
    // No card drive yet.
    EXPECT_EQ(controller_->CreatePlaylist(CardList("Mix")), 3);
    StopController();

    InsertCard(kEditLetter);
    StartController();
    ASSERT_TRUE(WaitForCardCount(1));
    ASSERT_EQ(controller_->PrepareCardFolder(), CLibraryController::kCardFolderReady);
    ASSERT_EQ(controller_->SelectSource(CLibraryController::kCardLocation, 1), 1);
    controller_test::CheckOutDouble checkOut;
    controller_->SetCheckOutDialog(&checkOut);
    EXPECT_EQ(controller_->CreatePlaylist(CardList("Mix")), 0);
    EXPECT_EQ(checkOut.log.Take(), (std::vector<std::string>{"AddComboItem(0, -1)"}));
    controller_->SetCheckOutDialog(nullptr);
    EXPECT_EQ(controller_->CreatePlaylist(CardList("Other")), 0);
    EXPECT_EQ(CardPlaylistNames(), (std::vector<std::string>{Coded("Mix"), Coded("Other")}));

    // Renamed on the card: read back from it, the new name is there.
    ITitle* mix = CardPlaylistNamed(Coded("Mix"));
    ASSERT_NE(mix, nullptr);
    CPlaylistItem item(mix);
    item.SetEditedName("Mixed", true);
    EXPECT_EQ(controller_->RenamePlaylist(item, CLibraryController::kCardLocation), 1);
    CPlaylistItem cardList(controller_->Model().CardAllTracksPlaylist());
    EXPECT_EQ(controller_->RenamePlaylist(cardList, CLibraryController::kCardLocation), 0);
    controller_->RefreshCardLibrary();
    // The card keeps names in plain text; the core reads them back so.
    EXPECT_EQ(CardPlaylistNames(), (std::vector<std::string>{"Mixed", "Other"}));

    // Both are empty: both go, from the library and from the card.
    controller_->DeleteEmptyPlaylists(CLibraryController::kCardLocation);
    EXPECT_TRUE(CardPlaylistNames().empty());
    controller_->RefreshCardLibrary();
    EXPECT_TRUE(CardPlaylistNames().empty());
    StopController();
    const fat_test::ToolResult fsck = ImageOn(kEditLetter).Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

// A card that refuses the new playlist's writes (write-protected, or pulled at its first write) gives 5:
// the playlist is in neither the library nor the dialogs, the card keeps its playlists and stays sound,
// and a later create on the writable card works.
TEST_F(CardEditingTest, ACardPlaylistTheCardRefusesIsNotMade)
{
    InsertCard(kEditLetter);
    StartController();
    ASSERT_TRUE(WaitForCardCount(1));
    ASSERT_EQ(controller_->PrepareCardFolder(), CLibraryController::kCardFolderReady);
    ASSERT_EQ(controller_->SelectSource(CLibraryController::kCardLocation, 1), 1);
    ASSERT_EQ(controller_->CreatePlaylist(CardList("Kept")), 0);
    scsi::SimCardReader& reader = *cards_.front().reader;

    struct Case {
        const char* what;
        bool writeProtected;
        std::optional<unsigned> cutAfter;
    };
    const Case cases[] = {{"write-protected", true, std::nullopt}, {"pulled at the first write", false, 0u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controller_test::CheckOutDouble checkOut;
        controller_->SetCheckOutDialog(&checkOut);
        reader.SetWriteProtected(c.writeProtected);
        reader.CutWritesAfter(c.cutAfter);
        EXPECT_EQ(controller_->CreatePlaylist(CardList("Refused")), 5);
        reader.CutWritesAfter(std::nullopt);
        reader.SetWriteProtected(false);
        controller_->SetCheckOutDialog(nullptr);
        EXPECT_TRUE(checkOut.log.Take().empty());
        EXPECT_EQ(CardPlaylistNames().size(), 1u) << "only the kept playlist is in the library";
        controller_->RefreshCardLibrary();
        EXPECT_EQ(CardPlaylistNames(), (std::vector<std::string>{"Kept"}));
    }
    EXPECT_EQ(controller_->CreatePlaylist(CardList("Later")), 0);
    controller_->RefreshCardLibrary();
    EXPECT_EQ(CardPlaylistNames(), (std::vector<std::string>{"Kept", "Later"}));
    StopController();
    const fat_test::ToolResult fsck = ImageOn(kEditLetter).Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

}  // namespace
}  // namespace card_controller_test
