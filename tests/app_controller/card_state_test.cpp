// Cards coming and going under the controller, and what it answers about them.
#include <algorithm>

#include "tests/app_controller/card_controller_fixture.h"

namespace card_controller_test {
namespace {

constexpr char kFirst = 'G';
constexpr char kSecond = 'J';

bool HasSdAudioFolder(const fat_test::CardImage& image)
{
    const std::vector<std::string> tree = image.Tree();
    return std::any_of(tree.begin(), tree.end(), [](const std::string& line) { return line == "::/SD_AUDIO/"; });
}

TEST_F(CardControllerTest, TwoCardsArriveAndRemovingTheOneShownMovesToTheOtherAndToThePcLibrary)
{
    InsertCard(kFirst);
    auto second = InsertCard(kSecond);
    StartController();
    ASSERT_TRUE(WaitForCardCount(2));
    EXPECT_NE(controller_->AvailabilityFlags() & CLibraryController::kCardPresent, 0u);
    // Whichever arrived last is in use; make the second one current by taking it out and putting it back.
    ASSERT_EQ(controller_->PrepareCardFolder(), CLibraryController::kCardFolderReady);
    const int shown = controller_->CurrentCardDrive();
    const int other = shown == DriveOf(kFirst) ? DriveOf(kSecond) : DriveOf(kFirst);
    ASSERT_EQ(controller_->SelectSource(CLibraryController::kCardLocation, 1), 1);
    EXPECT_EQ(controller_->Location(), CLibraryController::kCardLocation);
    EXPECT_NE(controller_->CardDrives().Find(shown)->cookie, 0);

    controller_test::CheckOutDouble checkOut;
    controller_->SetCheckOutDialog(&checkOut);
    player_.log.Take();
    (shown == DriveOf(kSecond) ? second : cards_.front().reader)->SetPresent(false);
    ASSERT_TRUE(WaitForCardCount(1));
    EXPECT_EQ(controller_->CurrentCardDrive(), other);
    const std::vector<std::string> heard = checkOut.log.Take();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "WM_COMMAND " + std::to_string(ID_CARD_REMOVED)), 1);
    // The card that was shown has gone: the player is back on the PC library, but a card is still there.
    EXPECT_EQ(controller_->Location(), CLibraryController::kPcLocation);
    EXPECT_NE(controller_->AvailabilityFlags() & CLibraryController::kCardPresent, 0u);
    controller_->SetCheckOutDialog(nullptr);
}

TEST_F(CardControllerTest, TheLastCardLeavingClearsTheCardFlagAndTheEventsAreHeardWithoutThePlayer)
{
    auto reader = InsertCard(kFirst);
    StartController();
    ASSERT_TRUE(WaitForCardCount(1));
    controller_->PlayerWindowGone();
    reader->SetPresent(false);
    ASSERT_TRUE(WaitForCardCount(0));
    EXPECT_EQ(controller_->CurrentCardDrive(), -1);
    EXPECT_EQ(controller_->AvailabilityFlags() & CLibraryController::kCardPresent, 0u);
}

TEST_F(CardControllerTest, StateCodesFollowTheCard)
{
    StartController();
    // No card drive at all.
    EXPECT_EQ(controller_->GetCardState(0), CLibraryController::kCardNoDrive);
    EXPECT_EQ(controller_->GetCardState(1), CLibraryController::kCardNoDrive);
    EXPECT_EQ(controller_->PrepareCardFolder(), CLibraryController::kCardNoDrive);
    EXPECT_EQ(controller_->SelectSource(CLibraryController::kCardLocation, 1), 0);
    EXPECT_EQ(controller_->GetCardTrackCount(CLibraryController::kCardLocation), -1);
    StopController();

    auto reader = InsertCard(kFirst);
    StartController();
    ASSERT_TRUE(WaitForCardCount(1));
    // A card never prepared is reported so and left alone: preparing would delete what it holds.
    EXPECT_EQ(controller_->GetCardState(1), CLibraryController::kCardUnprepared);
    EXPECT_EQ(controller_->SelectSource(CLibraryController::kCardLocation, 1), 0);
    EXPECT_EQ(controller_->Location(), CLibraryController::kPcLocation);
    EXPECT_FALSE(HasSdAudioFolder(ImageOn(kFirst)));

    EXPECT_EQ(controller_->PrepareCardFolder(), CLibraryController::kCardFolderReady);
    EXPECT_TRUE(HasSdAudioFolder(ImageOn(kFirst)));
    EXPECT_EQ(controller_->PrepareCardFolder(), CLibraryController::kCardFolderReady) << "the folder exists";

    const struct {
        bool writeProtected;
        int openSource;
        int state;
        int flag;
    } cases[] = {
        {false, 0, CLibraryController::kCardWritable, 0},
        {false, 1, CLibraryController::kCardOpenWritable, 0},
        {true, 0, CLibraryController::kCardReadyProtected, 1},
        {true, 1, CLibraryController::kCardReadyProtected, 1},
        {false, 1, CLibraryController::kCardOpenWritable, 0},
    };
    for (const auto& c : cases) {
        reader->SetWriteProtected(c.writeProtected);
        EXPECT_EQ(controller_->GetCardState(c.openSource), c.state)
            << "write-protected " << c.writeProtected << ", open " << c.openSource;
        EXPECT_EQ(controller_->CardWriteProtected(), c.flag);
    }
    // A state check at the PC library opens the card without making its list the player's.
    EXPECT_EQ(controller_->Location(), CLibraryController::kPcLocation);
    EXPECT_NE(controller_->Model().GetCurrentPlaylist(), controller_->Model().CardAllTracksPlaylist());
    EXPECT_EQ(controller_->GetCardTrackCount(CLibraryController::kPcLocation), -1);
    EXPECT_EQ(controller_->GetCardTrackCount(CLibraryController::kCardLocation), 0);

    // The card is pulled: until the monitor notices, the slot reports no card.
    reader->SetPresent(false);
    EXPECT_EQ(controller_->GetCardState(0), CLibraryController::kCardMissing);
    EXPECT_EQ(ImageOn(kFirst).Fsck().exitCode, 0) << ImageOn(kFirst).Fsck().output;
}

TEST_F(CardControllerTest, SpaceIsTheCardsOwnIn64Bits)
{
    StartController();
    int64_t freeBytes = -1, usedBytes = -1;
    EXPECT_EQ(controller_->GetCardSpace(DriveOf(kFirst), &freeBytes, &usedBytes), 0);
    EXPECT_EQ(freeBytes, 0);
    EXPECT_EQ(usedBytes, 0);
    StopController();

    InsertCard(kFirst);
    StartController();
    ASSERT_TRUE(WaitForCardCount(1));
    ASSERT_EQ(controller_->PrepareCardFolder(), CLibraryController::kCardFolderReady);
    ASSERT_EQ(controller_->GetCardSpace(DriveOf(kFirst), &freeBytes, &usedBytes), 1);
    ULARGE_INTEGER available{}, total{}, totalFree{};
    const std::string root = std::string(1, kFirst) + ":\\";
    ASSERT_TRUE(GetDiskFreeSpaceExA(root.c_str(), &available, &total, &totalFree));
    EXPECT_GT(freeBytes, 0);
    EXPECT_GT(usedBytes, 0) << "the SD-Audio files take room";
    EXPECT_EQ(static_cast<uint64_t>(freeBytes + usedBytes), total.QuadPart);
    EXPECT_LE(static_cast<uint64_t>(freeBytes), totalFree.QuadPart);
    EXPECT_EQ(controller_->GetCardSpace(DriveOf(kSecond), &freeBytes, &usedBytes), 0);
}

}  // namespace
}  // namespace card_controller_test
