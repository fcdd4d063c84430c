// Runs of the recording dialog cut short from outside: the disc taken out while a track is read, the
// card pulled while the titles go to it, a title the card refuses, a later track that cannot start and a
// read failure the engine reports.
#include <string>

#include "app/shell/app_strings.h"
#include "app/model/cd_drive_manager_lookup.h"
#include "app/transfer/transfer_ids.h"
#include "core_factories.h"
#include "platform/dialogs/dialogs.h"
#include "platform/shell/shell.h"
#include "platform/user/volume_notices.h"
#include "tests/cd_dialogs/record_fixture.h"
#include "zov_result.h"

namespace record_test {
namespace {

namespace boxes = platform::shell::test;

// Hears the volume notices as the player does and tells the controller of the CD drive's disc.
class MediumListener {
public:
    explicit MediumListener(CLibraryController& controller) : controller_(controller)
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &MediumListener::Procedure;
        windowClass.lpszClassName = "RecordTestMediumListener";
        RegisterClassA(&windowClass);
        hwnd_ = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~MediumListener() { DestroyWindow(hwnd_); }
    MediumListener(const MediumListener&) = delete;
    MediumListener& operator=(const MediumListener&) = delete;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<MediumListener*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        const auto* notice = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lParam);
        if (self != nullptr && message == WM_DEVICECHANGE && notice != nullptr &&
            (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE) &&
            (notice->dbcv_unitmask & (1u << (kCdLetter - 'A'))) != 0)
            self->controller_.OnCdMediaChanged(wParam == DBT_DEVICEARRIVAL ? 1 : 0, 1);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    CLibraryController& controller_;
    HWND hwnd_ = nullptr;
};

std::string Loaded(UINT id)
{
    return LoadAppString(id);
}

size_t AobCount(const std::string& folder)
{
    size_t count = 0;
    for (size_t at = folder.find("AOB"); at != std::string::npos; at = folder.find("AOB", at + 1))
        ++count;
    return count;
}

class RecordInterruptions : public RecordTest {
protected:
    // A failure the engine reports after the dialog ended, and the removals heard late: nothing more shows.
    void ExpectNothingMoreShown(LoggingRecordDlg& d)
    {
        AspErrorEvent late{56, 0, nullptr};
        d.OnOperationStatus(&late);
        d.SendMessage(WM_COMMAND, ID_CARD_REMOVED, 0);
        Pump();
        EXPECT_TRUE(boxes::TakeAskedBoxes().empty());
    }
};

TEST_F(RecordInterruptions, TheDiscTakenOutMidTrackEndsTheDialogKeepingTheFinishedTrack)
{
    MapDisc({150, 600, 150}, {"Disc", "One", "Two", "Three"});
    Start(false);
    MediumListener listener(*controller_);
    LoggingRecordDlg& d = Open();
    Click(CRecordDlg::kSelectAll);
    Click(CRecordDlg::kExecute);
    ASSERT_NE(d.Progress(), nullptr);
    {
        ClockMinder minder;
        ASSERT_TRUE(RunUntil([&] { return d.Progress() && d.Progress()->m_doneCount == 1; }));
    }
    // The second track is being read.
    ASSERT_EQ(d.CurrentRow(), 1);
    ASSERT_TRUE(d.Recording());
    boxes::QueueMessageBoxAnswer(IDOK);
    drive_->SetDiscPresent(false);
    {
        ClockMinder minder;
        ASSERT_TRUE(RunUntil([&] { return d.EndResult() != -1; }));
    }
    EXPECT_EQ(d.EndResult(), IDOK);
    EXPECT_FALSE(d.Recording());
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, Loaded(58021));
    EXPECT_EQ(asked[0].caption, Loaded(57344));
    ExpectNothingMoreShown(d);
    // The first track's file stays and the library has it; the second's partial file is gone.
    const auto files = ContentFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_GT(std::filesystem::file_size(files[0]), 0u);
    EXPECT_TRUE(controller_->NewOutputs().empty());
    EXPECT_EQ(LibraryPlaylistCount("Disc"), 1);
}

// A run of three tracks ended by a failure while its second is started or read: the first track's file
// stays, the library has it and the new playlist holds it, as after a cancel; the second's file is gone.
class FailureAfterTheFirstTrack : public RecordInterruptions {
protected:
    // The controller's record of the disc's drive, whose table of contents a case cuts short.
    CDDriveInfo* DiscDrive()
    {
        auto* drives = dynamic_cast<CCdDriveManagerLookup*>(controller_->Model().CdDrives().get());
        return drives ? drives->Manager().FindDriveByLetter("D:") : nullptr;
    }

    bool RowDone(LoggingRecordDlg& d, int row)
    {
        const CTrackItem* item = CTransferDlg::TrackAt(d.PlaylistList(), row);
        return item != nullptr && item->GetRowState() == CTransferDlg::kRowDone;
    }

    // Calls `hook` once, after the command that ended the first track (138) or after the one that
    // started the second (1180), and keeps the outputs the controller had made by then.
    void Once(LoggingRecordDlg& d, UINT command, const std::function<void()>& hook)
    {
        d.afterCommand = [this, &d, command, hook, done = false](UINT id) mutable {
            if (done || id != command || !RowDone(d, 0))
                return;
            done = true;
            outputs_ = controller_->NewOutputs();
            hook();
        };
    }

    // The run ended the dialog (IDOK) after one box, `text` with `caption`.
    void ExpectEndedAfterOneBox(LoggingRecordDlg& d, int text, int caption)
    {
        ASSERT_TRUE(RunEnded());
        d.afterCommand = nullptr;
        EXPECT_EQ(d.EndResult(), IDOK);
        EXPECT_FALSE(d.Recording());
        const auto asked = boxes::TakeAskedBoxes();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, Loaded(text));
        EXPECT_EQ(asked[0].caption, Loaded(caption));
    }

    // Runs the recording, answers its one box (`text` with `caption`) with `answer`, and expects the
    // dialog ended with the first track filed, `outputs` outputs made, and nothing more shown.
    void ExecuteExpectingTheFirstKept(LoggingRecordDlg& d, int answer, int text, int caption, size_t outputs)
    {
        boxes::QueueMessageBoxAnswer(answer);
        Click(CRecordDlg::kExecute);
        ExpectEndedAfterOneBox(d, text, caption);
        ASSERT_EQ(outputs_.size(), outputs);
        ExpectTheFirstTrackFiled(d);
        ExpectNothingMoreShown(d);
    }

    void ExpectTheFirstTrackFiled(LoggingRecordDlg& d)
    {
        ASSERT_GE(outputs_.size(), 1u);
        const std::string first = outputs_[0];
        EXPECT_NE(GetFileAttributesA(first.c_str()), INVALID_FILE_ATTRIBUTES) << first;
        // Filed, not left among the controller's new outputs for a later run to give away.
        EXPECT_TRUE(controller_->NewOutputs().empty());
        ITrack* track = nullptr;
        EXPECT_EQ(controller_->Model().Library()->FindTrackByPath(first.c_str(), &track), S_OK) << first;
        EXPECT_NE(track, nullptr);
        EXPECT_EQ(LibraryPlaylistCount("Disc"), 1);
        EXPECT_EQ(d.PlaylistList().GetItemCount(), 1);
        // The one content file is the first track's, whole; nothing of the second is left.
        const auto files = ContentFiles();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_GT(std::filesystem::file_size(files[0]), 0u);
        for (const auto& file : MediaFiles())
            EXPECT_NE(file.extension(), ".part") << file;
        for (size_t i = 1; i < outputs_.size(); ++i) {
            EXPECT_EQ(GetFileAttributesA(outputs_[i].c_str()), INVALID_FILE_ATTRIBUTES) << outputs_[i];
            EXPECT_EQ(GetFileAttributesA((outputs_[i] + ".part").c_str()), INVALID_FILE_ATTRIBUTES) << outputs_[i];
        }
    }

    std::vector<std::string> outputs_;
};

TEST_F(FailureAfterTheFirstTrack, ASecondTrackThatCannotStartEndsTheDialogKeepingTheFirst)
{
    MapDisc({150, 150, 150}, {"Disc", "One", "Two", "Three"});
    Start(false);
    LoggingRecordDlg& d = Open();
    Click(CRecordDlg::kSelectAll);
    // Once the first track is read, the table of contents the controller read from the drive ends after
    // that track: it no longer matches the disc's, no drive is found for the second track, which cannot
    // start.
    CDDriveInfo* drive = DiscDrive();
    ASSERT_NE(drive, nullptr);
    ASSERT_EQ(drive->tocEntries.size(), 3u);
    Once(d, ID_TRANSFER_ROW_DONE, [&] { drive->tocEntries.resize(1); });
    ExecuteExpectingTheFirstKept(d, IDOK, 58843, 58002, 1);
}

// The box that says the second track cannot start is up inside the progress window's report of the
// first track, and an engine status waits in the queue: heard in the box's loop, it ends the run. The
// report goes on once the box is answered, in a window that must still be there.
TEST_F(FailureAfterTheFirstTrack, AnEngineStatusHeardInTheBoxOfASecondTrackThatCannotStartEndsTheDialog)
{
    MapDisc({150, 150, 150}, {"Disc", "One", "Two", "Three"});
    Start(false);
    LoggingRecordDlg& d = Open();
    Click(CRecordDlg::kSelectAll);
    CDDriveInfo* drive = DiscDrive();
    ASSERT_NE(drive, nullptr);
    Once(d, ID_TRANSFER_ROW_DONE, [&] {
        drive->tocEntries.resize(1);
        AspErrorEvent record{142, 3, nullptr};
        d.OnOperationStatus(&record);
    });
    // The boxes run their own loops, answered with OK once nothing else is queued.
    struct IdleAnswer {
        IdleAnswer()
        {
            platform::dialogs::SetModalIdleHandler([](HWND box) { ::SendMessageA(box, WM_COMMAND, IDOK, 0); });
        }
        ~IdleAnswer() { platform::dialogs::SetModalIdleHandler(nullptr); }
    } answer;
    Click(CRecordDlg::kExecute);
    ASSERT_TRUE(RunEnded());
    d.afterCommand = nullptr;
    EXPECT_EQ(d.EndResult(), IDOK);
    EXPECT_FALSE(d.Recording());
    std::vector<std::string> texts;
    for (const auto& box : boxes::TakeAskedBoxes())
        texts.push_back(box.text);
    EXPECT_EQ(texts, (std::vector<std::string>{Loaded(58843), Loaded(57350)}));
    // The first track was filed before the box; the cancel the status brings reloads the disc.
    EXPECT_TRUE(controller_->NewOutputs().empty());
    EXPECT_EQ(LibraryPlaylistCount("Disc"), 1);
    EXPECT_EQ(ContentFiles().size(), 1u);
}

TEST_F(FailureAfterTheFirstTrack, AReadFailureOfTheSecondTrackAnsweredNoEndsTheDialogKeepingTheFirst)
{
    MapDisc({150, 600, 150}, {"Disc", "One", "Two", "Three"});
    // Past its first reads, every read of the second track fails with a medium error: after the retries
    // the engine gives up with status 30.
    cdrom::SimCdSettings faults = discSettings_;
    const uint32_t second = drive_->Layout().tracks.at(1).start;
    for (uint32_t lba = second + 100; lba < second + 200; ++lba)
        faults.failAt[lba] = {0, 1000};
    drive_->SetSettings(faults);
    Start(false);
    LoggingRecordDlg& d = Open();
    Click(CRecordDlg::kSelectAll);
    Once(d, ID_TRANSFER_NEXT_ITEM, [] {});
    // The second track had started: its output was made, and is gone.
    ExecuteExpectingTheFirstKept(d, IDNO, 57352, 58762, 2);
}

TEST_F(RecordInterruptions, TheCardPulledDuringTheSendEndsTheDialogWithOneMessageAndKeepsThePcFiles)
{
    MapDisc({150, 150, 150}, {"Disc", "One", "Two", "Three"});
    Start(true);
    const std::shared_ptr<scsi::SimCardReader> reader = cards_.back().reader;
    LoggingRecordDlg& d = Open();
    Click(CRecordDlg::kSelectAll);
    SetCheckBox(CRecordDlg::kSendToCard, true);
    // The transfer's writes wait on the card until it is pulled, and then fail.
    reader->HoldWrites();
    boxes::QueueMessageBoxAnswer(IDOK);
    Click(CRecordDlg::kExecute);
    {
        ClockMinder minder;
        ASSERT_TRUE(RunUntil([&] { return reader->HeldWrites() != 0; }))
            << "the send writes the card; commands " << ::testing::PrintToString(d.commands) << ", boxes "
            << boxes::TakeAskedBoxes().size();
    }
    ASSERT_TRUE(d.CardTransferRunning());
    scsi::DetachDisk(kCardLetter);
    reader->SetPresent(false);
    {
        ClockMinder minder;
        ASSERT_TRUE(RunUntil([&] { return d.EndResult() != -1; }));
    }
    EXPECT_EQ(d.EndResult(), IDOK);
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text.rfind(Loaded(58021), 0), 0u) << asked[0].text;
    ExpectNothingMoreShown(d);
    // The recorded tracks stay on the PC, in their playlist.
    EXPECT_EQ(ContentFiles().size(), 3u);
    EXPECT_EQ(LibraryPlaylistCount("Disc"), 3);
    // What is left on the card is a sound file system without the title that was cut.
    const auto fsck = ImageOn(kCardLetter).Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
    EXPECT_EQ(AobCount(CardFolder()), 0u) << CardFolder();
}

// The card refusing a title ends the send with one message: the controller's, with its reason, when
// its check refused; the dialog's own when the core refused without a word. Once the first title is on
// the card, the card playlist is lost (none) or swapped for one the card does not know, for the third.
class CardRefusal : public RecordInterruptions, public ::testing::WithParamInterface<bool> {};

TEST_P(CardRefusal, ATitleTheCardRefusesEndsTheSendWithOneMessage)
{
    const bool unknownToTheCard = GetParam();
    MapDisc({150, 150, 150}, {"Disc", "One", "Two", "Three"});
    Start(true);
    LoggingRecordDlg& d = Open();
    Click(CRecordDlg::kSelectAll);
    SetCheckBox(CRecordDlg::kSendToCard, true);
    ITitle* unknown = nullptr;
    if (unknownToTheCard) {
        unknown = CreateCoreObject<ITitle>(6);
        unknown->Init(controller_->Model().Library(), 3, 0, "");
    }
    int sent = 0;
    d.afterCommand = [&](UINT id) {
        if (id == ID_CARD_SEND_NEXT_ITEM && ++sent == 1)
            d.SetCardPlaylist(unknown);
    };
    boxes::QueueMessageBoxAnswer(IDOK);
    boxes::QueueMessageBoxAnswer(IDOK);
    Click(CRecordDlg::kExecute);
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(d.EndResult(), IDOK);
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    const std::string noPlaylist = "\r\n(Playlist\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B)";
    EXPECT_EQ(asked[0].text, unknownToTheCard ? Loaded(58843) : Loaded(58021) + noPlaylist);
    EXPECT_EQ(asked[0].caption, Loaded(unknownToTheCard ? 58002 : 58016));
    EXPECT_EQ(AobCount(CardFolder()), 2u) << CardFolder();
    EXPECT_EQ(ImageOn(kCardLetter).Fsck().exitCode, 0);
    d.afterCommand = nullptr;
    if (unknown != nullptr)
        unknown->Release();
}

INSTANTIATE_TEST_SUITE_P(Refusals, CardRefusal, ::testing::Values(false, true));

// A card status the engine reports while the first title goes to the card (142 or 144) ends the send and
// the dialog with that status's one box: the title's check-out is over, so the library takes a new job,
// and no second card playlist is made for a send that would start again.
class CardStatusDuringTheSend : public RecordInterruptions, public ::testing::WithParamInterface<int> {};

TEST_P(CardStatusDuringTheSend, EndsTheSendAndTheDialogWithOneBox)
{
    const int code = GetParam();
    MapDisc({150, 150, 150}, {"Disc", "One", "Two", "Three"});
    Start(true);
    LoggingRecordDlg& d = Open();
    Click(CRecordDlg::kSelectAll);
    SetCheckBox(CRecordDlg::kSendToCard, true);
    const auto cardPlaylists = [&] {
        std::string unique;
        int count = -1;
        controller_->MakeUniqueCardPlaylistName(unique, "Disc", &count, nullptr);
        return count;
    };
    const int before = cardPlaylists();
    bool reported = false;
    d.afterCommand = [&](UINT id) {
        if (id == ID_CARD_SEND_FINISHED && !reported && d.Progress() && d.CardTransferRunning()) {
            reported = true;
            AspErrorEvent status{code, 0, nullptr};
            d.OnOperationStatus(&status);
        }
    };
    boxes::QueueMessageBoxAnswer(IDOK);
    boxes::QueueMessageBoxAnswer(IDOK);
    Click(CRecordDlg::kExecute);
    ASSERT_TRUE(RunEnded());
    d.afterCommand = nullptr;
    ASSERT_TRUE(reported);
    EXPECT_EQ(d.EndResult(), IDOK);
    EXPECT_FALSE(d.CardTransferRunning());
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, Loaded(code == 142 ? 57350 : 57351));
    EXPECT_EQ(asked[0].caption, Loaded(58762));
    ExpectNothingMoreShown(d);
    EXPECT_EQ(cardPlaylists(), before + 1);
    // Busy while a check-out is held; with none, the import is refused for its missing source alone.
    BSTR output = nullptr;
    EXPECT_EQ(controller_->Model().Library()->ImportFile("", nullptr, 2, "", "", "", "", nullptr,
                                                         &output, 0, 1, nullptr),
              kZovImportNotStarted);
    SysFreeString(output);
    // The recorded tracks stay on the PC, in their playlist; the card is a sound file system.
    EXPECT_EQ(ContentFiles().size(), 3u);
    EXPECT_EQ(LibraryPlaylistCount("Disc"), 3);
    EXPECT_EQ(ImageOn(kCardLetter).Fsck().exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Statuses, CardStatusDuringTheSend, ::testing::Values(142, 144));

}  // namespace
}  // namespace record_test
