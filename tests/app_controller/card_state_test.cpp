// Cards coming and going under the controller, and what it answers about them.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/windows/transfer/playlist_manager_image.h"
#include "event_manager_events.h"
#include "tests/app_controller/card_controller_fixture.h"
#include "tests/support/reported_file_system_volume.h"

namespace card_controller_test {
namespace {

constexpr char kFirst = 'G';
constexpr char kSecond = 'J';

// Judges the folder from the image's own listing, not through the controller. The whole line must
// match, closing slash included, so a plain file of that name does not count.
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
    // Drive numbers count from A as 1: G is 7 and J is 10, so when 10 is shown the other is 7, and
    // the reverse.
    const int other = shown == DriveOf(kFirst) ? DriveOf(kSecond) : DriveOf(kFirst);
    ASSERT_EQ(controller_->SelectSource(CLibraryController::kCardLocation, 1), 1);
    EXPECT_EQ(controller_->Location(), CLibraryController::kCardLocation);
    // Selecting the card opened its source, and the nonzero cookie in the drive's entry records
    // that; a closed source has 0.
    EXPECT_NE(controller_->CardDrives().Find(shown)->cookie, 0);

    controller_test::CheckOutDouble checkOut;
    controller_->SetCheckOutDialog(&checkOut);
    player_.log.Take();
    (shown == DriveOf(kSecond) ? second : cards_.front().reader)->SetPresent(false);
    // SetPresent changes the reader alone. The controller learns of it while this wait moves the
    // clock and pumps messages, so the checks on its state have to come after.
    ASSERT_TRUE(WaitForCardCount(1));
    EXPECT_EQ(controller_->CurrentCardDrive(), other);
    const std::vector<std::string> heard = checkOut.log.Take();
    // Other messages may be in the log; what matters is that the removal is told once, neither
    // missed nor repeated.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "WM_COMMAND " + std::to_string(ID_CARD_REMOVED)), 1);
    // The card that was shown has gone: the player is back on the PC library, but a card is still there.
    EXPECT_EQ(controller_->Location(), CLibraryController::kPcLocation);
    EXPECT_NE(controller_->AvailabilityFlags() & CLibraryController::kCardPresent, 0u);
    // The double lives on this test's stack while the controller lasts until TearDown, so it has
    // to be detached before the test returns.
    controller_->SetCheckOutDialog(nullptr);
}

TEST_F(CardControllerTest, TheLastCardLeavingClearsTheCardFlagAndTheEventsAreHeardWithoutThePlayer)
{
    auto reader = InsertCard(kFirst);
    StartController();
    ASSERT_TRUE(WaitForCardCount(1));
    ASSERT_EQ(controller_->PrepareCardFolder(), CLibraryController::kCardFolderReady);
    ASSERT_EQ(controller_->SelectSource(CLibraryController::kCardLocation, 1), 1);
    // Fixes the starting point: the card's list is the current one, so the change to the PC list
    // further down is the removal's doing.
    EXPECT_EQ(controller_->Model().GetCurrentPlaylist(), controller_->Model().CardAllTracksPlaylist());
    // From here the controller has no player window to tell, yet it must still handle the removal
    // and fall back to the PC library.
    controller_->PlayerWindowGone();
    reader->SetPresent(false);
    ASSERT_TRUE(WaitForCardCount(0));
    EXPECT_EQ(controller_->CurrentCardDrive(), -1);
    EXPECT_EQ(controller_->AvailabilityFlags() & CLibraryController::kCardPresent, 0u);
    EXPECT_EQ(controller_->Location(), CLibraryController::kPcLocation);
    EXPECT_EQ(controller_->Model().GetCurrentPlaylist(), controller_->Model().AllTracksPlaylist());
    // The card's list goes with the card, so the model must hand out null for it and not the old
    // pointer.
    EXPECT_EQ(controller_->Model().CardAllTracksPlaylist(), nullptr);
}

TEST_F(CardControllerTest, StateCodesFollowTheCard)
{
    StartController();
    // No card drive at all.
    EXPECT_EQ(controller_->GetCardState(0), CLibraryController::kCardNoDrive);
    EXPECT_EQ(controller_->GetCardState(1), CLibraryController::kCardNoDrive);
    EXPECT_EQ(controller_->PrepareCardFolder(), CLibraryController::kCardNoDrive);
    // SelectSource answers 1 when the source is taken and 0 when it is refused.
    EXPECT_EQ(controller_->SelectSource(CLibraryController::kCardLocation, 1), 0);
    // -1 means there is no card list to count, which keeps it apart from the 0 of an empty card.
    EXPECT_EQ(controller_->GetCardTrackCount(CLibraryController::kCardLocation), -1);
    StopController();

    auto reader = InsertCard(kFirst);
    StartController();
    ASSERT_TRUE(WaitForCardCount(1));
    // A card never prepared is reported so and left alone: preparing would delete what it holds.
    EXPECT_EQ(controller_->GetCardState(1), CLibraryController::kCardUnprepared);
    // A refused selection must change nothing: the location stays at the PC library and no folder
    // appears on the card.
    EXPECT_EQ(controller_->SelectSource(CLibraryController::kCardLocation, 1), 0);
    EXPECT_EQ(controller_->Location(), CLibraryController::kPcLocation);
    EXPECT_FALSE(HasSdAudioFolder(ImageOn(kFirst)));

    EXPECT_EQ(controller_->PrepareCardFolder(), CLibraryController::kCardFolderReady);
    EXPECT_TRUE(HasSdAudioFolder(ImageOn(kFirst)));
    EXPECT_EQ(controller_->PrepareCardFolder(), CLibraryController::kCardFolderReady) << "the folder exists";

    // Write protection outweighs the request to open: both protected rows give the same state,
    // while a writable card gives kCardWritable for 0 and kCardOpenWritable for 1. The last row
    // repeats the second after the protected ones, to show that the protection is not remembered
    // and to leave the card writable.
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
        // The switch is flipped under a running controller and the test runs no clock before
        // asking, so the answer has to come from the card as it is now.
        reader->SetWriteProtected(c.writeProtected);
        EXPECT_EQ(controller_->GetCardState(c.openSource), c.state)
            << "write-protected " << c.writeProtected << ", open " << c.openSource;
        EXPECT_EQ(controller_->CardWriteProtected(), c.flag);
    }
    // A state check at the PC library opens the card without making its list the player's.
    EXPECT_EQ(controller_->Location(), CLibraryController::kPcLocation);
    EXPECT_NE(controller_->Model().GetCurrentPlaylist(), controller_->Model().CardAllTracksPlaylist());
    // The same card is open for both calls; the location passed in decides whether there is a card
    // count (0 tracks) or none (-1).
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
    // Both start at -1 so that the zeros below prove the failing call wrote its outputs.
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
    // The drive's own figures, asked for apart from the controller, are the measure for the sums
    // below.
    ASSERT_TRUE(GetDiskFreeSpaceExA(root.c_str(), &available, &total, &totalFree));
    EXPECT_GT(freeBytes, 0);
    EXPECT_GT(usedBytes, 0) << "the SD-Audio files take room";
    // Free and used must add up to the whole volume exactly, so used space is everything not
    // reported as free.
    EXPECT_EQ(static_cast<uint64_t>(freeBytes + usedBytes), total.QuadPart);
    EXPECT_LE(static_cast<uint64_t>(freeBytes), totalFree.QuadPart);
    // The drive passed in counts, not the current card: J has no card, so the answer is 0 although
    // G has one.
    EXPECT_EQ(controller_->GetCardSpace(DriveOf(kSecond), &freeBytes, &usedBytes), 0);
}

TEST_F(CardControllerTest, PreparingRefusesCardsOfOtherFileSystemsEvenWithTheFolder)
{
    StartController();
    // The folder is there in two rows and absent in one, with the refusal the same for FAT32
    // either way: the file system decides before the folder is looked at as a sign of a prepared
    // card.
    const struct {
        char letter;
        const char* fileSystem;
        bool withFolder;
        int state;
    } cases[] = {
        {'K', "FAT32", false, CLibraryController::kCardFat32},
        {'L', "FAT32", true, CLibraryController::kCardFat32},
        {'M', "NTFS", true, CLibraryController::kCardNtfs},
    };
    for (const auto& c : cases) {
        test_support::TempFolder root("card-file-system");
        if (c.withFolder)
            std::filesystem::create_directories(root.File("Sd_audio"));
        // A host folder plays the card and reports the file system name given here, so no real
        // FAT32 or NTFS volume is needed.
        platform::drives::MapDrive(c.letter, std::make_shared<test_support::ReportedFileSystemVolume>(root.path(), c.fileSystem));
        // The core's announcement of a card in that drive.
        DeviceEventRecord arrived{0x30000 | 3, DriveOf(c.letter)};
        controller_->Model().EventManager()->FireEvent(kEventCardArrived, &arrived);
        ASSERT_EQ(controller_->CurrentCardDrive(), DriveOf(c.letter));
        // The event carried 0x30003 and the map keeps the low 16 bits, which leaves 3.
        EXPECT_EQ(controller_->CardDrives().Find(DriveOf(c.letter))->device, 3);
        EXPECT_EQ(controller_->PrepareCardFolder(), c.state) << c.fileSystem;
        // The comparison works both ways: the first row must not gain a folder, and the other two
        // must not lose theirs.
        EXPECT_EQ(std::filesystem::exists(root.File("Sd_audio")), c.withFolder) << "nothing made";
        DeviceEventRecord removed{3, DriveOf(c.letter)};
        // The entry is taken out of the map before the drive is unmapped, so the next row starts
        // with no card and the final check finds -1.
        controller_->Model().EventManager()->FireEvent(kEventCardRemoved, &removed);
        platform::drives::UnmapDrive(c.letter);
    }
    EXPECT_EQ(controller_->CurrentCardDrive(), -1);
}

// Reaches the playlist manager file from two sides: through the mapped drive to damage it, and
// through the image's tools to see what is really stored.
class CardArrivalTest : public CardControllerTest {
protected:
    // The drive letter is written out here and must stay the same as kFirst.
    static constexpr char kPlmPath[] = "G:\\SD_AUDIO\\SD_AUDIO.PLM";

    // A card prepared by an earlier run of the program, then taken out.
    void PrepareCardAndStop()
    {
        InsertCard(kFirst);
        StartController();
        ASSERT_TRUE(WaitForCardCount(1));
        ASSERT_EQ(controller_->PrepareCardFolder(), CLibraryController::kCardFolderReady);
        // The controller alone goes; the card stays in its reader, so the test can still change
        // files through the drive letter.
        StopController();
    }
    std::optional<std::string> PlmOnImage()
    {
        bool ok = false;
        const std::string bytes = ImageOn(kFirst).GetFile("/SD_AUDIO/SD_AUDIO.PLM", &ok);
        // A file that cannot be read gives nullopt, which a caller can tell from a file that is
        // there but empty.
        return ok ? std::optional<std::string>(bytes) : std::nullopt;
    }
    std::string PlmAttributes()
    {
        const fat_test::ToolResult listed = ImageOn(kFirst).Mtools("mattrib", {"::/SD_AUDIO/SD_AUDIO.PLM"});
        std::string letters;
        // The letters stand before the path in the listing. Blanks are dropped and the rest
        // sorted, so the result does not depend on column order. If no path is found, the whole
        // output is taken and the comparison fails with it in view.
        for (char c : listed.output.substr(0, listed.output.find("::/")))
            if (c != ' ')
                letters += c;
        std::sort(letters.begin(), letters.end());
        return letters;
    }
    static unsigned Checked(const std::string& bytes)
    {
        return CheckPlaylistManagerImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
};

TEST_F(CardArrivalTest, ADamagedPlaylistManagerFileIsRepairedBeforeTheCardIsShown)
{
    PrepareCardAndStop();
    // Kept as the reference: both the repaired file and the one after reinsertion are compared
    // with these bytes.
    const std::optional<std::string> sound = PlmOnImage();
    ASSERT_TRUE(sound.has_value());
    ASSERT_EQ(Checked(*sound), kPlmFileSound);
    // The header's tag is broken while the card is out of the program.
    ASSERT_TRUE(SetFileAttributesA(kPlmPath, FILE_ATTRIBUTE_NORMAL));
    // Opening for writing depends on the attributes having been cleared just above, since a
    // prepared file is read-only. OPEN_EXISTING keeps the contents, so the write replaces the
    // first byte and the length stays the same.
    HANDLE file = CreateFileA(kPlmPath, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "X", 1, &written, nullptr));
    CloseHandle(file);
    ASSERT_EQ(Checked(PlmOnImage().value_or("")), kPlmDamaged);
    // The card comes back later: the repair's write carries another time than the damage's.
    platform::clock::Advance(10000);

    StartController();
    ASSERT_TRUE(WaitForCardCount(1));
    // Nothing is asked of the controller between the wait and this read, so the repair must be
    // done by the time the card is counted.
    const std::optional<std::string> repaired = PlmOnImage();
    ASSERT_TRUE(repaired.has_value());
    EXPECT_EQ(Checked(*repaired), kPlmFileSound);
    EXPECT_EQ(*repaired, *sound) << "an empty card's file is made whole again";
    // Archive, hidden and read-only are back although the damage step had cleared them, so the
    // repair restores attributes as well as bytes.
    EXPECT_EQ(PlmAttributes(), "AHR");
    // The device plug-in read the damaged file as the card came, before the repair; it reads the card
    // again when asked about it.
    EXPECT_EQ(controller_->GetCardState(1), CLibraryController::kCardOpenWritable);
    // Taken out and put back, the card is still sound.
    cards_.front().reader->SetPresent(false);
    // The removal has to be seen before the card goes back; otherwise the count would still be 1
    // and the next wait would end at once without a new arrival.
    ASSERT_TRUE(WaitForCardCount(0));
    cards_.front().reader->SetPresent(true);
    ASSERT_TRUE(WaitForCardCount(1));
    EXPECT_EQ(PlmOnImage().value_or(""), *sound) << "a sound file is left alone";
    EXPECT_EQ(controller_->GetCardState(1), CLibraryController::kCardOpenWritable);
    const fat_test::ToolResult fsck = ImageOn(kFirst).Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

}  // namespace
}  // namespace card_controller_test
