// Runs of the recording dialog cut short from outside: the disc taken out while a track is read, the
// card pulled while the titles go to it, and a title the card refuses.
#include <string>

#include "app/shell/app_strings.h"
#include "app/transfer/transfer_ids.h"
#include "core_factories.h"
#include "platform/shell/shell.h"
#include "platform/user/volume_notices.h"
#include "tests/cd_dialogs/record_fixture.h"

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

}  // namespace
}  // namespace record_test
