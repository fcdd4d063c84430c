// Tracks sent to the card through the controller, and taken off it again: the check-out's refusals, the
// erase the window must confirm, the check-in job's posted end, names for new card playlists, the card's
// picture file and the size a track needs there.
#include <algorithm>
#include <filesystem>

#include "app/controller/card_drives.h"
#include "app/controller/player_command_window.h"
#include "app/model/item_holders.h"
#include "app/shell/name_code.h"
#include "core/util/bstr_text.h"
#include "core_factories.h"
#include "platform/mfc/cstring.h"
#include "platform/shell/shell.h"
#include "tests/app_controller/card_controller_fixture.h"
#include "tests/support/aac_encode.h"
#include "tests/support/core/content_audio.h"
#include "tests/support/current_operation.h"
#include "tests/support/scope_end.h"
#include "tests/support/stream/operation_playback.h"

namespace card_controller_test {
namespace {

// Drives the controller against a card image in a simulated reader and checks two sides: what the
// controller returns and sends to the recording windows, and what the file-system tools find in
// the image itself. The fixture writes the PC's tracks before a test starts the controller;
// preparing the card, making a playlist on it and checking tracks out then follow in that order.
// The card is read again with RefreshCardLibrary before the tests count or look up what it holds.
// Playlists made by a test are references of its own, collected in one vector and released at the
// end.
constexpr char kLetter = 'G';
constexpr int kToneRate = 44100;

// Adds two PC tracks and the steps that bring them onto a card. The helpers build on one another:
// CheckOut needs the progress window that StartWithPreparedCard sets, and NewCardPlaylist needs
// the drive that it waited for.
class CardTracksTest : public CardControllerTest {
protected:
    // Runs before the test body, so the media files are in place by the time the body calls
    // StartController.
    void SetUp() override
    {
        CardControllerTest::SetUp();
        // A skip in the base SetUp returns from that function only, so it has to be asked for here
        // before more work is done.
        if (IsSkipped())
            return;
        // Two content tracks of 1.5 s in the media folder, read by the controller's own library.
        for (int i = 0; i < 2; ++i) {
            // The pitches differ: i = 0 gives 440 Hz as "Tone 1", i = 1 gives 880 Hz as "Tone 2".
            const std::vector<uint8_t> adts = test_support::EncodeAdts(
                test_support::SineTone(440.0 * (i + 1), kToneRate, 2, 1.5), kToneRate, 2, 128000);
            ASSERT_FALSE(adts.empty());
            const std::string name = "Tone " + std::to_string(i + 1);
            ASSERT_FALSE(test_support::WriteAacContentFile(media_.path(), adts, name.c_str()).empty());
        }
    }
    // Drops the test's own title references before the base class takes its part down. A test that
    // released them earlier has emptied made_, so nothing is released twice.
    void TearDown() override
    {
        for (ITitle* title : made_)
            title->Release();
        made_.clear();
        CardControllerTest::TearDown();
    }

    // A card with its SD-Audio files, in use at the card location.
    void StartWithPreparedCard()
    {
        // The order matters: the card is in the reader before the controller starts, its drive
        // must be counted before its folder can be prepared, and the card is prepared before it
        // becomes the source.
        InsertCard(kLetter);
        StartController();
        ASSERT_TRUE(WaitForCardCount(1));
        ASSERT_EQ(controller_->PrepareCardFolder(), CLibraryController::kCardFolderReady);
        ASSERT_EQ(controller_->SelectSource(CLibraryController::kCardLocation, 1), 1);
        // CheckOut recognises a job's end by a line in this window's log; without the window it
        // would wait until its time ran out.
        controller_->SetProgressDialog(&progress_);
    }
    // Find's result is used without a check, so the card's drive must already be known to the
    // controller, as it is after WaitForCardCount(1).
    int Device() const { return controller_->CardDrives().Find(DriveOf(kLetter))->device; }
    // Positions count from 1. A missing list or a position the list refuses gives null, which the
    // caller has to check where it matters.
    ITrack* LibraryTrack(int position)
    {
        ITrack* track = nullptr;
        ITitle* all = controller_->Model().AllTracksPlaylist();
        return all != nullptr && all->GetTrackAt(position, &track) == S_OK ? track : nullptr;
    }
    // The same lookup in the card's own list. It asks the model anew on each call, so the result
    // follows a list that was changed or read again.
    ITrack* CardTrack(int position)
    {
        ITrack* track = nullptr;
        ITitle* all = controller_->Model().CardAllTracksPlaylist();
        return all != nullptr && all->GetTrackAt(position, &track) == S_OK ? track : nullptr;
    }
    // A new playlist made on the card by the core (the test's own reference).
    ITitle* NewCardPlaylist(const char* name)
    {
        // The title must be tied to the library and named before CreateOnCard writes it to the
        // card. A failed creation is only an EXPECT, so the title is still collected for release
        // and returned.
        ITitle* title = CreateCoreObject<ITitle>(6);
        title->Init(controller_->Model().Library(), 3, 0, "");
        std::string coded;
        // Names are stored in a coded form; the tests that read titles back undo it with
        // DecodeWideName.
        EncodeWideName(coded, name);
        title->SetName(coded.c_str());
        EXPECT_EQ(title->CreateOnCard(Device(), 0), S_OK) << name;
        made_.push_back(title);
        return title;
    }
    // Checks one library track out to the card playlist through the controller, as the dialogs do.
    bool CheckOut(ITrack* track, ITitle* playlist)
    {
        // Empties the log first, so that the end line of an earlier check-out is not taken for
        // this one's.
        progress_.log.Take();
        // A refused check-out has started no job, so there is nothing to wait for or to end.
        if (!controller_->CheckCardForTransfer(track, playlist))
            return false;
        // The job's end reaches the progress window as its next-item notice; an error goes to the player.
        const std::string end = "message(" + std::to_string(UM_PROGRESS_NEXT_ITEM) + ", 0, 0)";
        // Two flags, because the wait must stop on an engine error as well; otherwise a failed job
        // would hold the test until the time limit. Only the progress window's line counts as
        // success.
        bool ended = false, failed = false;
        RunUntil([&] {
            const auto& lines = progress_.log.Lines();
            ended = std::find(lines.begin(), lines.end(), end) != lines.end();
            const auto& shown = player_.log.Lines();
            failed = std::any_of(shown.begin(), shown.end(),
                                 [](const std::string& line) { return line.rfind("ShowEngineMessage", 0) == 0; });
            return ended || failed;
        });
        CTrackItem item(track);
        // EndTrackCheckOut stands first in the condition so that it is called after a failed job
        // too; with the operands swapped, the check-out would be left open then.
        return controller_->EndTrackCheckOut(&item) && ended;
    }
    // Lists the SD_AUDIO folder straight from the card image, so the result does not depend on
    // what the controller believes is there. The cast is needed because ImageOn is not a const
    // method.
    std::string CardFolder() const
    {
        return const_cast<CardTracksTest*>(this)->ImageOn(kLetter).Mtools("mdir", {"-a", "::/SD_AUDIO"}).output;
    }
    // Counts matches that may overlap, since the search goes on one character after the last hit:
    // "AA" is found twice in "AAA". The tests use it to count the audio files by their extension
    // in a folder listing.
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    controller_test::PlainDouble<IProgressWindow> progress_;
    // Holds one reference for each title a test created. Whoever releases them early must also
    // clear the vector.
    std::vector<ITitle*> made_;
};

// Reads the expected text from the program's string resources, so the tests compare with the same
// entry and not with a copy of its wording.
std::string Loaded(UINT id)
{
    CString text;
    text.LoadString(id);
    return static_cast<const char*>(text);
}

// Starts with everything missing and supplies one thing after another, so each step reaches the
// next reason: no drive, no SD-Audio files, no playlist, a playlist that is not the card's, no
// track, and at last a refusal by the core.
TEST_F(CardTracksTest, ACheckOutIsRefusedWithItsReasonInABox)
{
    // The literals are split before a B or C because a hex escape takes in all the hex digits that
    // follow: "\x83C" would be read as one escape and not as a byte and a letter.
    const std::string noDrive = "\r\n(SD\x83h\x83\x89\x83" "C\x83u\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B)";
    const std::string noSdAudio = "\r\n(SD-AUDIO\x82\xCC\x8BK\x8Ai\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B)";
    const std::string noPlaylist = "\r\n(Playlist\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B)";
    const std::string noTrack = "\r\n(Track,Playlist\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B)";
    controller_test::CheckOutDouble dialog;
    // The first argument is the value CheckCardForTransfer returned, so false is what a refusal
    // gives. Taking the boxes also empties the list, so each call sees only the box of its own
    // attempt.
    const auto expectBox = [&](bool refused, const std::string& reason, HWND owner) {
        EXPECT_FALSE(refused);
        const auto boxes = platform::shell::test::TakeAskedBoxes();
        ASSERT_EQ(boxes.size(), 1u) << reason;
        EXPECT_EQ(boxes[0].text, Loaded(58021) + reason);
        EXPECT_EQ(boxes[0].caption, Loaded(58016));
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
        EXPECT_EQ(boxes[0].owner, owner);
    };
    const auto ask = [&](ITrack* track, ITitle* playlist) {
        // The answer has to be waiting before the call, since the box is asked and answered inside
        // it.
        platform::shell::test::QueueMessageBoxAnswer(IDOK);
        return controller_->CheckCardForTransfer(track, playlist);
    };

    StartController();
    // Removes boxes that starting up may have asked, because expectBox demands exactly one.
    platform::shell::test::TakeAskedBoxes();
    // Without a card drive the first reason is given whatever else is missing.
    expectBox(ask(nullptr, nullptr), noDrive, nullptr);
    controller_->SetCheckOutDialog(&dialog);
    // Track and playlist are both given now, yet the reason is the same; only the box's owner
    // changes, from none to the open dialog.
    expectBox(ask(LibraryTrack(1), controller_->Model().AllTracksPlaylist()), noDrive, dialog.Handle());
    StopController();

    InsertCard(kLetter);
    StartController();
    ASSERT_TRUE(WaitForCardCount(1));
    // The controller was stopped and started again, so it is given the dialog anew.
    controller_->SetCheckOutDialog(&dialog);
    // The playlist is missing too, but the SD-Audio reason wins: the card is checked before the
    // playlist.
    expectBox(ask(LibraryTrack(1), nullptr), noSdAudio, dialog.Handle());
    ASSERT_EQ(controller_->PrepareCardFolder(), CLibraryController::kCardFolderReady);
    ASSERT_EQ(controller_->GetCardState(1), CLibraryController::kCardOpenWritable);
    ITitle* cardList = controller_->Model().CardAllTracksPlaylist();
    ASSERT_NE(cardList, nullptr);
    expectBox(ask(LibraryTrack(1), nullptr), noPlaylist, dialog.Handle());
    // The PC's list is a playlist, but not one on the card. The reason is then the bare text "0",
    // with no line break before it.
    expectBox(ask(LibraryTrack(1), controller_->Model().AllTracksPlaylist()), "0", dialog.Handle());
    expectBox(ask(nullptr, cardList), noTrack, dialog.Handle());

    // A card playlist the card does not know: the core refuses the start, and its code is shown only
    // while the check-out dialog is open.
    ITitle* unknown = CreateCoreObject<ITitle>(6);
    // Collected before the assertions below, so the title is released even if one of them ends the
    // test.
    made_.push_back(unknown);
    unknown->Init(controller_->Model().Library(), 3, 0, "");
    int32_t onCard = 0;
    ASSERT_EQ(unknown->IsOnCard(&onCard), S_OK);
    // The title already counts as one on the card although CreateOnCard was never called. That
    // lets it pass the controller's playlist check and reach the core.
    ASSERT_NE(onCard, 0);
    expectBox(ask(LibraryTrack(1), unknown), std::to_string(static_cast<long>(E_INVALIDARG)), dialog.Handle());
    // The controller holds a pointer to a local dialog, so it must be taken back before the test
    // ends. It also sets up the next check, where the same refusal asks no box.
    controller_->SetCheckOutDialog(nullptr);
    EXPECT_FALSE(controller_->CheckCardForTransfer(LibraryTrack(1), unknown));
    EXPECT_TRUE(platform::shell::test::TakeAskedBoxes().empty());
    // Nothing to end without an item or a track.
    EXPECT_FALSE(controller_->EndTrackCheckOut(nullptr));
    CTrackItem none;
    // An item that exists but holds no track is turned down like a null item.
    EXPECT_FALSE(controller_->EndTrackCheckOutNoWait(&none));
}

// Removing from the card's own list erases the audio file, so the window is asked first. Each
// answer is checked by the returned code and by the files left in the image.
TEST_F(CardTracksTest, ACardTrackIsErasedOnlyWhenTheWindowAnswersYes)
{
    StartWithPreparedCard();
    ITitle* mix = NewCardPlaylist("Mix");
    ASSERT_TRUE(CheckOut(LibraryTrack(1), mix));
    EXPECT_TRUE(platform::shell::test::TakeAskedBoxes().empty());
    controller_->RefreshCardLibrary();
    ASSERT_EQ(controller_->GetCardTrackCount(CLibraryController::kCardLocation), 1);
    ASSERT_EQ(Count(CardFolder(), "AOB"), 1u) << CardFolder();

    ReplyWindow reply;
    ITitle* cardList = controller_->Model().CardAllTracksPlaylist();
    // The rows run in order on one card. IDYES must stay last, because it erases the only track
    // that the other rows need.
    const struct {
        LRESULT answer;
        int code;
        size_t audioFilesLeft;
    } answers[] = {
        {IDNO, 12, 1},
        {IDCANCEL, 12, 1},  // a dismissal is no consent
        {IDOK, 12, 1},
        {IDYES, 10, 0},     // the card's list is empty now
    };
    for (const auto& a : answers) {
        reply.answer = a.answer;
        reply.codes.clear();
        EXPECT_EQ(controller_->RemoveCardTrack(cardList, CardTrack(1), reply.Handle()), a.code) << a.answer;
        // The window is asked exactly once per removal, whatever it answers.
        EXPECT_EQ(reply.codes, std::vector<int>{11});
        EXPECT_EQ(Count(CardFolder(), "AOB"), a.audioFilesLeft) << CardFolder();
    }
    // Without a playlist and a track the removal ends with a code of its own.
    EXPECT_EQ(controller_->RemoveCardTrack(nullptr, nullptr, reply.Handle()), 101);
    // Checks the file system itself, so an erase that removed the directory entry but left the
    // allocation inconsistent would show here.
    const fat_test::ToolResult fsck = ImageOn(kLetter).Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

// StartCardTransferJob returns at once with 9 when the job has begun, or 2 when it has not; the
// outcome arrives later as a code at the reply window, 0 for success and 2 for failure.
TEST_F(CardTracksTest, TheCheckInJobPostsItsEndToTheWindowThatAsked)
{
    StartWithPreparedCard();
    ITitle* mix = NewCardPlaylist("Mix");
    ASSERT_TRUE(CheckOut(LibraryTrack(1), mix));
    ASSERT_TRUE(CheckOut(LibraryTrack(2), mix));
    controller_->RefreshCardLibrary();
    ASSERT_EQ(controller_->GetCardTrackCount(CLibraryController::kCardLocation), 2);

    ReplyWindow reply;
    // The reply window is the one of the last removal asked for.
    EXPECT_EQ(controller_->RemoveCardTrack(nullptr, nullptr, reply.Handle()), 101);
    // No track, no job: only the return value tells it, and nothing is posted.
    EXPECT_EQ(controller_->StartCardTransferJob(nullptr), 2);
    ASSERT_EQ(controller_->StartCardTransferJob(CardTrack(1)), 9);
    EXPECT_EQ(controller_->Ready(), 0) << "play commands wait for the job";
    ASSERT_TRUE(RunUntil([&] { return !reply.codes.empty(); }));
    EXPECT_EQ(reply.codes, std::vector<int>{0});
    EXPECT_EQ(controller_->Ready(), 1);
    // Two tracks were checked out and one was taken off, so one audio file is left, and the second
    // job below still has a track to work on.
    EXPECT_EQ(Count(CardFolder(), "AOB"), 1u) << CardFolder();
    // A job that ends with the core's error is cancelled, and the window hears of a failure; the error
    // itself goes to the player. (The core's check-in reports no error of its own: the error comes as the
    // core would send it.)
    reply.codes.clear();
    // Emptied so that the message found at the end can only come from the error fired below.
    player_.log.Take();
    ASSERT_EQ(controller_->StartCardTransferJob(CardTrack(1)), 9);
    AspErrorEvent error{};
    error.code = 58021;
    // Fired right after the start, before the clock is run on, so the error meets a job that is
    // still under way.
    controller_->Model().EventManager()->FireEvent(kEventError, &error);
    ASSERT_TRUE(RunUntil([&] { return !reply.codes.empty(); }));
    EXPECT_EQ(reply.codes, std::vector<int>{2});
    EXPECT_EQ(controller_->Ready(), 1);
    const auto shown = player_.log.Take();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "ShowEngineMessage(58021)"), shown.end());
    // A library track is no card track: the job does not start.
    EXPECT_EQ(controller_->StartCardTransferJob(LibraryTrack(1)), 2);
    // A start that was refused must not leave play commands blocked.
    EXPECT_EQ(controller_->Ready(), 1);
    const fat_test::ToolResult fsck = ImageOn(kLetter).Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

// The first free name is searched from the bare name on, then with a number counting up from 0.
// "Mix" and "Mix" with 0 are taken, so it gets 1; "Other" is taken only bare, so it gets 0; "New"
// is free and stays as it is.
TEST_F(CardTracksTest, ANewCardPlaylistNameSkipsTheTakenOnesAndWritesOnlyThroughGivenPointers)
{
    StartWithPreparedCard();
    const std::string hyphen = "\x81\x7C";
    NewCardPlaylist("Mix");
    NewCardPlaylist(("Mix" + hyphen + ToFullWidthNumber(0)).c_str());
    NewCardPlaylist("Other");
    // The playlists were made through the core, so the card is read again before the controller is
    // asked for free names.
    controller_->RefreshCardLibrary();

    const struct {
        const char* base;
        std::string expected;
        int suffix;  // -7: left unwritten
    } cases[] = {
        {"Mix", "Mix" + hyphen + ToFullWidthNumber(1), 1},
        {"Other", "Other" + hyphen + ToFullWidthNumber(0), 0},
        {"New", "New", -7},
    };
    for (const auto& c : cases) {
        std::string out;
        // Both start at -7, a value no case expects from a write, so an untouched variable can be
        // told from one set to 0.
        int count = -7, suffix = -7;
        controller_->MakeUniqueCardPlaylistName(out, c.base, &count, &suffix);
        EXPECT_EQ(out, c.expected) << c.base;
        EXPECT_EQ(suffix, c.suffix) << c.base;
        // The card's three playlists and its list of all tracks.
        EXPECT_EQ(count, 4) << c.base;
        std::string bare;
        // Both pointers may be null; the name must come out the same.
        controller_->MakeUniqueCardPlaylistName(bare, c.base, nullptr, nullptr);
        EXPECT_EQ(bare, c.expected) << c.base;
    }
}

// Reading the card again leaves a card without the file alone, and overwrites the start of the
// file where it exists without changing its length.
TEST_F(CardTracksTest, ThePictureFileIsRewrittenOnlyWhenTheCardHasOne)
{
    StartWithPreparedCard();
    const std::string path = "G:\\private\\TALVERON\\ROA\\VEK\\ZT-W708\\Pic001.zzz";
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "the card starts without one";
    controller_->RefreshCardLibrary();
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "never made";

    std::string folder = "G:";
    // CreateDirectoryA makes only the last part of a path, so the folders are made one level at a
    // time. Its results are not looked at; a folder that is missing would make CreateFileA fail
    // below.
    for (const char* part : {"\\private", "\\TALVERON", "\\ROA", "\\VEK", "\\ZT-W708"}) {
        folder += part;
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    // A longer file: only its first 1998 bytes change.
    std::string old(3000, '\x5A');
    // CREATE_NEW fails if the file exists, which confirms once more that the controller made none.
    // The file is opened without sharing, so it must be closed before the controller can write to
    // it.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, old.data(), static_cast<DWORD>(old.size()), &written, nullptr));
    CloseHandle(file);
    controller_->RefreshCardLibrary();
    bool ok = false;
    // Read from the image and not through the drive, so the bytes are those that reached the card.
    const std::string bytes = ImageOn(kLetter).GetFile("/private/TALVERON/ROA/VEK/ZT-W708/Pic001.zzz", &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(bytes.size(), 3000u);
    for (size_t i = 0; i < 1998; ++i)
        ASSERT_EQ(bytes[i], i % 2 == 0 ? '\x01' : '\x00') << i;
    // 3000 - 1998 = 1002 bytes at the end keep their old value.
    EXPECT_EQ(bytes.substr(1998), std::string(1002, '\x5A'));
}

// The repeat mode belongs to the controller, and the card playlist's own play mode must not follow
// it, neither on selection nor when the mode changes later.
TEST_F(CardTracksTest, ACardPlaylistKeepsPlayModeOneInEveryRepeatMode)
{
    StartWithPreparedCard();
    ITitle* mix = NewCardPlaylist("Mix");
    ASSERT_TRUE(CheckOut(LibraryTrack(1), mix));
    ASSERT_TRUE(CheckOut(LibraryTrack(2), mix));
    controller_->RefreshCardLibrary();
    ITitle* cardList = controller_->Model().CardAllTracksPlaylist();
    // Set before the playlist is selected, so that the selection itself is tested in a mode other
    // than 1.
    controller_->SetRepeatMode(2);
    ASSERT_EQ(controller_->SelectPlaylist(cardList, nullptr), 1);
    int32_t selected = -1;
    ASSERT_EQ(cardList->GetPlayMode(&selected), S_OK);
    EXPECT_EQ(selected, 1) << "selected in repeat mode 2";
    // Goes through the modes 0 to 3 and enters mode 2 twice, from 1 and from 0.
    for (int mode : {1, 2, 3, 0, 2}) {
        controller_->SetRepeatMode(mode);
        EXPECT_EQ(controller_->RepeatMode(), mode);
        int32_t playMode = -1;
        ASSERT_EQ(controller_->Model().GetCurrentPlaylist()->GetPlayMode(&playMode), S_OK);
        EXPECT_EQ(playMode, 1) << "repeat mode " << mode;
    }
}

// The size is twice the bit rate in whole bytes per millisecond, times the duration. At 128000
// bit/s that is 2 * 128000 / 8000 = 32, and 1500 ms would need 48000 bytes. The division comes
// before the multiplication, so a fraction of a byte per millisecond is dropped; changing the
// order would change the result.
TEST_F(CardTracksTest, ATrackNeedsTwiceItsBitRateOnTheCard)
{
    StartController();
    ITrack* track = LibraryTrack(1);
    ASSERT_NE(track, nullptr);
    int32_t rate = 0, bits = 0, channels = 0, offset = 0, bitRate = 0, duration = 0;
    ASSERT_EQ(track->GetAudioFormat5(&rate, &bits, &channels, &offset, &bitRate), S_OK);
    ASSERT_EQ(track->GetDuration(&duration), S_OK);
    ASSERT_GT(bitRate, 0);
    EXPECT_EQ(controller_->GetTrackTransferSize(CTrackItem(track)),
              static_cast<int64_t>(2 * static_cast<int64_t>(bitRate) / 8000) * duration);
    // An item without a track needs no room.
    EXPECT_EQ(controller_->GetTrackTransferSize(CTrackItem()), 0);
}


// Formats twice because the two runs start from different layouts: first the one mkfs.fat made,
// then the standard one that the first run wrote.
TEST_F(CardTracksTest, FormattingAtTheCardLocationEmptiesTheCardAndOpensItAgain)
{
    StartWithPreparedCard();
    ITitle* mix = NewCardPlaylist("Mix");
    ASSERT_TRUE(CheckOut(LibraryTrack(1), mix));
    controller_->RefreshCardLibrary();
    ASSERT_EQ(controller_->GetCardTrackCount(CLibraryController::kCardLocation), 1);
    // The test gives up its reference to a playlist that the formatting is about to wipe, and
    // clears the vector so that TearDown does not release it again.
    for (ITitle* title : made_)
        title->Release();
    made_.clear();

    // A write-protected card is neither formatted nor prepared.
    cards_.front().reader->SetWriteProtected(true);
    // A result of 1 is the refusal; the audio file still in the folder shows that nothing was
    // written.
    EXPECT_EQ(controller_->InitializeCard(1), 1);
    EXPECT_EQ(Count(CardFolder(), "AOB"), 1u) << CardFolder();
    cards_.front().reader->SetWriteProtected(false);

    // mkfs.fat's layout is not the card's standard one: the first formatting gives the card its own and
    // succeeds; at the card location the card, prepared and empty, is opened again.
    ASSERT_FALSE(ImageOn(kLetter).FollowPartitionTable()) << "mkfs.fat leaves the card without a partition table";
    // Emptied so that the lines checked further down are only those sent during the formatting.
    player_.log.Take();
    ASSERT_EQ(controller_->InitializeCard(1), 0);
    EXPECT_EQ(controller_->Location(), CLibraryController::kCardLocation);
    EXPECT_NE(controller_->CardDrives().Find(DriveOf(kLetter))->cookie, 0) << "the card is open again";
    EXPECT_EQ(controller_->GetCardTrackCount(CLibraryController::kCardLocation), 0);
    ASSERT_TRUE(ImageOn(kLetter).FollowPartitionTable()) << "the standard layout has a partition table";
    EXPECT_EQ(Count(CardFolder(), "AOB"), 0u) << CardFolder();
    // The folder listing pads names into columns, so name and extension are parted by a space and
    // not by a dot. The file being there shows that the card was prepared again, not only emptied.
    EXPECT_NE(CardFolder().find("SD_AUDIO PLM"), std::string::npos) << CardFolder();
    EXPECT_EQ(controller_->GetCardState(1), CLibraryController::kCardOpenWritable);
    const fat_test::ToolResult formatted = ImageOn(kLetter).Fsck();
    EXPECT_EQ(formatted.exitCode, 0) << formatted.output;
    // The card stayed in its drive as far as the controller knows: it neither left nor came again.
    for (const std::string& line : player_.log.Take())
        EXPECT_NE(line, "EnableToolButtons(2)") << "the card left";

    // The standard layout formats again without complaint.
    ASSERT_EQ(controller_->InitializeCard(1), 0);
    EXPECT_EQ(controller_->Location(), CLibraryController::kCardLocation);
    EXPECT_NE(controller_->CardDrives().Find(DriveOf(kLetter))->cookie, 0) << "the card is open again";
    EXPECT_EQ(controller_->GetCardTrackCount(CLibraryController::kCardLocation), 0);
    EXPECT_EQ(Count(CardFolder(), "AOB"), 0u) << CardFolder();
    EXPECT_NE(CardFolder().find("SD_AUDIO PLM"), std::string::npos) << CardFolder();
    EXPECT_EQ(controller_->GetCardState(1), CLibraryController::kCardOpenWritable);
    const fat_test::ToolResult fsck = ImageOn(kLetter).Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}


// Follows one playlist from two tracks to none and tries a write-protected card before each
// change. After each attempt the card is read again, so the lists compared are what the card holds
// and not what memory still says.
TEST_F(CardTracksTest, TakingTracksOutOfACardPlaylistRewritesItAndTheLastOneDeletesIt)
{
    StartWithPreparedCard();
    ITitle* mix = NewCardPlaylist("Mix");
    ASSERT_TRUE(CheckOut(LibraryTrack(1), mix));
    ASSERT_TRUE(CheckOut(LibraryTrack(2), mix));
    for (ITitle* title : made_)
        title->Release();
    made_.clear();
    controller_->RefreshCardLibrary();
    // The card's playlists as the card gives them back: name and track count.
    const auto cardPlaylists = [&] {
        std::vector<std::pair<std::string, int>> found;
        CItemEnumerator titles;
        titles.AttachLibrary(controller_->Model().Library());
        for (ITitle* title = titles.NextTitle(); title != nullptr; title = titles.NextTitle()) {
            int32_t onCard = 0, count = 0;
            // The card's list of all tracks is left out because it is not one of the playlists
            // made on the card. The flag is looked at only after IsOnCard succeeded.
            if (title == controller_->Model().CardAllTracksPlaylist() || title->IsOnCard(&onCard) != S_OK || !onCard)
                continue;
            title->GetTrackCount(&count);
            std::string name;
            DecodeWideName(name, zov::TextOf(title, &ITitle::GetName));
            found.emplace_back(name, count);
        }
        return found;
    };
    // The playlist is looked up by name after each refresh, since the titles come from a new
    // reading of the card and an earlier pointer may no longer be valid. It gives null once the
    // playlist is gone.
    const auto findMix = [&]() -> ITitle* {
        CItemEnumerator titles;
        titles.AttachLibrary(controller_->Model().Library());
        for (ITitle* title = titles.NextTitle(); title != nullptr; title = titles.NextTitle()) {
            std::string name;
            DecodeWideName(name, zov::TextOf(title, &ITitle::GetName));
            int32_t onCard = 0;
            if (name == "Mix" && title->IsOnCard(&onCard) == S_OK && onCard)
                return title;
        }
        return nullptr;
    };
    ASSERT_EQ(cardPlaylists(), (std::vector<std::pair<std::string, int>>{{"Mix", 2}}));
    ITitle* card = findMix();
    ASSERT_NE(card, nullptr);
    ReplyWindow reply;
    // A card that cannot be written keeps its playlist: the removal says the save failed.
    cards_.front().reader->SetWriteProtected(true);
    ITrack* first = nullptr;
    ASSERT_EQ(card->GetTrackAt(1, &first), S_OK);
    // The failed save returns 3. The refresh that follows shows both entries still on the card.
    EXPECT_EQ(controller_->RemoveCardTrack(card, first, reply.Handle()), 3);
    cards_.front().reader->SetWriteProtected(false);
    controller_->RefreshCardLibrary();
    ASSERT_EQ(cardPlaylists(), (std::vector<std::pair<std::string, int>>{{"Mix", 2}}));
    card = findMix();
    ASSERT_NE(card, nullptr);
    first = nullptr;
    ASSERT_EQ(card->GetTrackAt(1, &first), S_OK);
    // One of two tracks is taken out, so the playlist is rewritten with the other and 0 is
    // returned.
    EXPECT_EQ(controller_->RemoveCardTrack(card, first, reply.Handle()), 0);
    EXPECT_TRUE(reply.codes.empty()) << "nothing to confirm for a playlist";
    controller_->RefreshCardLibrary();
    EXPECT_EQ(cardPlaylists(), (std::vector<std::pair<std::string, int>>{{"Mix", 1}}));
    // Removal from a playlist drops only the entry. Both audio files stay, unlike a removal from
    // the card's own list.
    EXPECT_EQ(controller_->GetCardTrackCount(CLibraryController::kCardLocation), 2) << "the tracks stay on the card";

    card = findMix();
    ASSERT_NE(card, nullptr);
    ITrack* last = nullptr;
    ASSERT_EQ(card->GetTrackAt(1, &last), S_OK);
    // The last track takes the playlist with it; on a card that cannot be written the playlist stays and
    // the deletion's own failure is returned.
    cards_.front().reader->SetWriteProtected(true);
    EXPECT_EQ(controller_->RemoveTrackFromCardPlaylist(card, last), 5);
    cards_.front().reader->SetWriteProtected(false);
    controller_->RefreshCardLibrary();
    EXPECT_EQ(cardPlaylists(), (std::vector<std::pair<std::string, int>>{{"Mix", 1}}));
    card = findMix();
    ASSERT_NE(card, nullptr);
    // The track is fetched again from the playlist just found, not reused from before the refresh.
    ASSERT_EQ(card->GetTrackAt(1, &last), S_OK);
    // The code 8 stands for the playlist deleted along with its last track, where the
    // write-protected card gave 5.
    EXPECT_EQ(controller_->RemoveTrackFromCardPlaylist(card, last), 8);
    controller_->RefreshCardLibrary();
    EXPECT_TRUE(cardPlaylists().empty());
    EXPECT_EQ(controller_->GetCardTrackCount(CLibraryController::kCardLocation), 2);
    EXPECT_EQ(controller_->RemoveTrackFromCardPlaylist(nullptr, last), 2);
    const fat_test::ToolResult fsck = ImageOn(kLetter).Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}


// A refresh opens the card and reads it, but must not move the user's place in the PC library.
// Only when the card is the source does the current entry go back to the first.
TEST_F(CardTracksTest, ReadingTheCardAgainKeepsThePcPlaylistAndItsEntry)
{
    StartWithPreparedCard();
    ITitle* mix = NewCardPlaylist("Mix");
    ASSERT_TRUE(CheckOut(LibraryTrack(1), mix));
    ASSERT_EQ(controller_->SelectSource(CLibraryController::kPcLocation, 1), 1);
    EXPECT_EQ(controller_->CardDrives().Find(DriveOf(kLetter))->cookie, 0) << "the PC library closes the card";
    // The second entry is chosen because a position wrongly reset to 1 would then be noticed.
    ASSERT_EQ(controller_->SetCurrentTrack(0, 2, 0), 1);
    controller_->RefreshCardLibrary();
    // The refresh has opened the card that the PC library had closed.
    EXPECT_NE(controller_->CardDrives().Find(DriveOf(kLetter))->cookie, 0);
    EXPECT_EQ(controller_->Model().GetCurrentPlaylist(), controller_->Model().AllTracksPlaylist());
    EXPECT_EQ(controller_->GetCurrentTrackNumber(), 2);
    EXPECT_EQ(controller_->GetCardTrackCount(CLibraryController::kCardLocation), 1);

    // At the card location the card's list is read again and its first entry taken.
    ASSERT_EQ(controller_->SelectSource(CLibraryController::kCardLocation, 1), 1);
    controller_->RefreshCardLibrary();
    EXPECT_EQ(controller_->Model().GetCurrentPlaylist(), controller_->Model().CardAllTracksPlaylist());
    EXPECT_EQ(controller_->GetCurrentTrackNumber(), 1);
}

// The card's list that was played and stopped goes when the PC library closes the card: a seek there
// stops nothing of it and plays the PC entry from the sought place.
TEST_F(CardTracksTest, ASeekAtThePcAfterTheCardsListWentPlaysThePcEntry)
{
    // A stop's wait cursor moves the clock instead of waiting on it.
    CPlayerCommandWnd::SetBusyWait([](DWORD ms) { platform::clock::Advance(ms); });
    // The hook is static and outlives the test, so it is removed at scope end, also when an
    // assertion leaves the test early.
    const test_support::ScopeEnd busyWait([] { CPlayerCommandWnd::SetBusyWait(nullptr); });
    StartWithPreparedCard();
    ITitle* mix = NewCardPlaylist("Mix");
    ASSERT_TRUE(CheckOut(LibraryTrack(1), mix));
    controller_->RefreshCardLibrary();
    ASSERT_EQ(controller_->SelectPlaylist(controller_->Model().CardAllTracksPlaylist(), nullptr), 1);
    // One track was checked out, so the card's list gives the play queue one entry.
    ASSERT_EQ(controller_->Model().Queue().EntryCount(), 1);
    controller_->Play();
    ASSERT_TRUE(RunUntil([&] { return controller_->Ready() == 1; }));
    // The card's list is now what was played last. It is stopped here, before the change of source
    // takes it away.
    controller_->Stop();
    Pump();
    ASSERT_EQ(controller_->SelectSource(CLibraryController::kPcLocation, 1), 1);
    ASSERT_EQ(controller_->CardDrives().Find(DriveOf(kLetter))->cookie, 0);
    ASSERT_EQ(controller_->SetCurrentTrack(0, 1, 0), 1);
    // The operation is looked up at each call, so it is that of the track current at that moment.
    const auto played = [&](auto condition) {
        return test_support::PlayUntil(test_support::CurrentTrackOperation(*controller_), condition, 5000);
    };
    controller_->Seek(1000, CTrackItem(controller_->Model().GetCurrentTrack()).GetLength());
    ASSERT_TRUE(played([&] { return controller_->Ready() == 1 && controller_->PlayStateValue() == CLibraryController::kPlaying; }));
    ASSERT_TRUE(played([&] { return controller_->Position() > 1000; }));
    // Above 1000 shows that playing goes on from the sought place; below 1500 shows that the
    // position has only just passed it.
    EXPECT_LT(controller_->Position(), 1500);
    EXPECT_EQ(controller_->Model().GetCurrentPlaylist(), controller_->Model().AllTracksPlaylist());
    // Playback is stopped and the messages are worked off while the busy-wait hook is still in
    // place.
    controller_->StopNow();
    Pump();
}

}  // namespace
}  // namespace card_controller_test
