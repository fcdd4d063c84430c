// The check-out and check-in dialogs on the real controller, core and card plug-in: library tracks of a
// media folder written by the content-file writer go onto a FAT16 card image in a simulated reader, and
// come off it again. fsck.fat and mtools judge the card.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "app/controller/controller_messages.h"
#include "app/controller/new_playlist_info.h"
#include "app/shell/name_code.h"
#include "core_factories.h"
#include "app/transfer/check_in_dialog.h"
#include "app/transfer/check_out_dialog.h"
#include "app/transfer/transfer_ids.h"
#include "app/transfer/transfer_progress_dialog.h"
#include "app/windows/dialogs/confirm_dialog.h"
#include "platform/dialogs/dialogs.h"
#include "platform/fat/card_drive.h"
#include "platform/scsi/sim_card_reader.h"
#include "tests/support/outside_tool.h"
#include "platform/present/present.h"
#include "platform/shell/shell.h"
#include "platform/text/codepage.h"
#include "tests/app_controller/card_controller_fixture.h"
#include "tests/card_plugin/card_builder.h"
#include "tests/app_transfer/transfer_fixture.h"
#include "tests/support/aac_encode.h"
#include "tests/support/core/content_audio.h"
#include "app/shell/app_strings.h"
#include "app/transfer/transfer_templates.h"

namespace card_image_free {
// The digits of the "bytes free" line mdir prints for an image's root.
std::string MdirFree(const std::string& image)
{
    const std::string out = fat_test::RunTool({"mdir", "-a", "-i", image, "::/"}).output;
    const size_t end = out.rfind(" bytes free");
    std::string digits;
    if (end == std::string::npos)
        return "0";
    const size_t begin = out.rfind('\n', end);
    for (size_t i = begin == std::string::npos ? 0 : begin; i < end; ++i)
        if (out[i] >= '0' && out[i] <= '9')
            digits += out[i];
    return digits.empty() ? "0" : digits;
}
}  // namespace card_image_free

namespace {

namespace boxes = platform::shell::test;
constexpr char kCheckOutLetter = 'H';
std::string Loaded(UINT id) { return LoadAppString(id); }

// The check-out dialog that logs the progress window's commands and the row states they leave.
class LoggingCheckOut : public CCheckOutDlg {
public:
    std::vector<UINT> commands;
    std::vector<int> rowStates;  // the card row of the current item after each row command
    // Runs when the new progress window first reports, inside the execute click and before the first
    // track's job is started: what it posts is queued ahead of anything the job can post.
    std::function<void()> beforeFirstJob;
    // Runs when the progress window reports a finished item, before the dialog hears it.
    std::function<void()> beforeNextItem;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        const UINT id = LOWORD(wParam);
        const bool fromProgress = lParam == 0 && (id == ID_TRANSFER_ROW_DONE || id == ID_TRANSFER_NEXT_ITEM ||
                                                  id == ID_TRANSFER_FINISHED || id == ID_TRANSFER_CANCEL);
        if (fromProgress)
            commands.push_back(id);
        if (fromProgress && id == ID_TRANSFER_ROW_DONE && commands.size() == 1 && beforeFirstJob)
            std::exchange(beforeFirstJob, nullptr)();
        if (fromProgress && id == ID_TRANSFER_NEXT_ITEM && beforeNextItem)
            std::exchange(beforeNextItem, nullptr)();
        const int row = FirstNewRow() + (Progress() ? Progress()->m_doneCount : 0);
        const BOOL done = CCheckOutDlg::OnCommand(wParam, lParam);
        if (fromProgress && id == ID_TRANSFER_ROW_DONE && CardList().ItemAt(row))
            rowStates.push_back(CardList().ItemAt(row)->GetRowState());
        return done;
    }
};

class CheckOutTest : public card_controller_test::CardControllerTest {
protected:
    void SetUp() override
    {
        CardControllerTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(transfer_test::LoadTransferResources());
        boxes::TakeAskedBoxes();
        FailUnansweredBoxes();
    }
    // A box or modal dialog no case answers fails the case with its texts and is closed, rather than
    // waiting for input that never comes.
    static void FailUnansweredBoxes()
    {
        platform::dialogs::SetModalIdleHandler([](HWND window) {
            char text[512] = {};
            ::GetWindowTextA(window, text, sizeof text);
            std::string texts = text;
            for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
                ::GetWindowTextA(child, text, sizeof text);
                texts += std::string(" | ") + text;
            }
            ADD_FAILURE() << "a modal window nobody answers: " << platform::text::Cp932ToUtf8(texts).value_or(texts);
            ::SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
        });
    }
    void TearDown() override
    {
        platform::dialogs::SetModalIdleHandler(nullptr);
        if (dialog_) {
            if (controller_) {
                controller_->SetCheckOutDialog(nullptr);
                controller_->SetProgressDialog(nullptr);
                controller_->SetCheckInDialog(nullptr);
            }
            dialog_.reset();
        }
        if (mainWindow_ != nullptr)
            ::DestroyWindow(mainWindow_);
        app_.reset();
        CardControllerTest::TearDown();
    }
    // `count` tracks of `seconds` in the media folder, named "Tone n".
    void WriteTracks(int count, double seconds = 1.5)
    {
        for (int i = 0; i < count; ++i) {
            const std::vector<uint8_t> adts = test_support::EncodeAdts(
                test_support::SineTone(330.0 * (i + 1), 44100, 2, seconds), 44100, 2, 128000);
            ASSERT_FALSE(adts.empty());
            const std::string name = "Tone " + std::to_string(i + 1);
            ASSERT_FALSE(test_support::WriteAacContentFile(media_.path(), adts, name.c_str()).empty());
        }
    }
    // `tracksOnCard` tracks are put on the card before the controller starts.
    void StartWithCard(int tracksOnCard = 0)
    {
        reader_ = InsertCard(kCheckOutLetter);
        if (tracksOnCard > 0) {
            ASSERT_NO_FATAL_FAILURE(FillCardWithTracks(tracksOnCard));
        }
        StartController();
        ASSERT_TRUE(WaitForCardCount(1));
        ASSERT_EQ(controller_->PrepareCardFolder(), CLibraryController::kCardFolderReady);
        ASSERT_EQ(controller_->GetCardState(1), CLibraryController::kCardOpenWritable);
    }
    // As in the program, a hidden main window (the tray window's part) whose family the dialogs join.
    void UseHiddenMainWindow()
    {
        app_ = std::make_unique<CWinApp>("OrvellaV2");
        mainWindow_ = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(mainWindow_, nullptr);
        app_->m_pMainWnd = CWnd::FromHandle(mainWindow_);
    }
    LoggingCheckOut& Open()
    {
        dialog_ = std::make_unique<LoggingCheckOut>();
        dialog_->SetController(controller_.get());
        controller_->SetCheckOutDialog(dialog_.get());
        EXPECT_TRUE(dialog_->Create(transfer::kCheckOutTemplate, app_ ? app_->m_pMainWnd : nullptr));
        dialog_->ShowWindow(SW_SHOW);
        Pump();
        return *dialog_;
    }
    // A click of the mouse on a button of the dialog, through the kit's input.
    void Click(int id)
    {
        const HWND button = ::GetDlgItem(dialog_->m_hWnd, id);
        ASSERT_TRUE(::IsWindowVisible(button) && ::IsWindowEnabled(button)) << id;
        PointAt(button);
        platform::present::headless::ClickWindow(button);
        Pump();
    }
    // The pointer comes to the button before pressing it, as a hand moves it: a skinned button still
    // hovered (holding the capture) hears it first and lets the capture go.
    void PointAt(HWND button)
    {
        RECT r{};
        ::GetWindowRect(button, &r);
        platform::input::MouseMove(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        Pump();
    }
    bool RunEnded() { return RunUntil([&] { return dialog_->Progress() == nullptr || dialog_->EndResult() != -1; }); }
    // Checks every library row out to the card and answers the run's done box; true once the run ended.
    bool CheckOutEverything()
    {
        Click(CCheckOutDlg::kSelectAll);
        boxes::QueueMessageBoxAnswer(IDOK);
        Click(CCheckOutDlg::kExecute);
        const bool ended = RunEnded();
        boxes::TakeAskedBoxes();
        return ended;
    }
    std::string CardFolder() { return ImageOn(kCheckOutLetter).Mtools("mdir", {"-a", "::/SD_AUDIO"}).output; }
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    // The free bytes mdir reports for the card.
    uint64_t MtoolsFreeBytes()
    {
        const std::string out = ImageOn(kCheckOutLetter).Mtools("mdir", {"-a", "::/"}).output;
        const size_t end = out.rfind(" bytes free");
        if (end == std::string::npos)
            return 0;
        size_t begin = out.rfind('\n', end);
        std::string digits;
        for (size_t i = begin == std::string::npos ? 0 : begin; i < end; ++i)
            if (out[i] >= '0' && out[i] <= '9')
                digits += out[i];
        return digits.empty() ? 0 : std::stoull(digits);
    }
    std::vector<std::string> CardRows(CCheckOutDlg& d)
    {
        std::vector<std::string> rows;
        for (int row = 0; row < d.CardList().GetItemCount(); ++row)
            rows.push_back(d.CardList().GetItemText(row, 1).Std());
        return rows;
    }

    // Puts `count` tracks onto the card before the controller sees it: the management files as the
    // card builder writes them (one part each, numbers 1 to count) and an audio object of the size each
    // part claims, copied in by mtools in one go; far faster than as many transfers.
    void FillCardWithTracks(int count)
    {
        sdaudio::CardBuilder builder;
        for (int n = 1; n <= count; ++n)
            builder.AddTrack({static_cast<unsigned>(n)}, 3000);
        const std::string host = media_.path() + "/card/SD_AUDIO";
        std::filesystem::create_directories(host);
        const auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
            std::ofstream(host + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        };
        write("SD_AUDIO.PLM", builder.PlmFile());
        write("SD_AUDIO.TKM", builder.TkmFile());
        const std::vector<uint8_t> object(9000, 0);  // three units of 3000 bytes, as the builder's parts say
        for (int n = 1; n <= count; ++n) {
            const std::string number = std::to_string(n);
            write("AOB" + std::string(3 - std::min<size_t>(3, number.size()), '0') + number + ".SA1", object);
        }
        const auto copied = ImageOn(kCheckOutLetter).Mtools("mcopy", {"-s", "-Q", host, "::/"});
        ASSERT_EQ(copied.exitCode, 0) << copied.output;
        std::filesystem::remove_all(media_.path() + "/card");
    }

    std::unique_ptr<CWinApp> app_;
    HWND mainWindow_ = nullptr;
    std::unique_ptr<LoggingCheckOut> dialog_;
    std::shared_ptr<scsi::SimCardReader> reader_;
};

TEST_F(CheckOutTest, SelectAllAndExecutePutTheTracksIntoANewCardPlaylist)
{
    WriteTracks(3);
    StartWithCard();
    LoggingCheckOut& d = Open();
    ASSERT_EQ(d.LibraryList().GetItemCount(), 3);
    CString name;
    d.CardCombo().GetWindowText(name);
    EXPECT_EQ(name, transfer::DefaultPlaylistName(1));
    EXPECT_GT(d.CardFree(), 15000000u);
    EXPECT_EQ(d.FreeBarPos(), static_cast<int>(static_cast<double>(d.CardFree()) / (d.CardFree() + d.CardUsed()) * 100));

    // The free space the dialog weighs is the card's as mtools counts it, to a few clusters (the card
    // plug-in's status gives five 1 KB clusters less than mdir on this card).
    EXPECT_NEAR(static_cast<double>(d.CardFree()), static_cast<double>(MtoolsFreeBytes()), 8192.0);
    // Input made while the bars are redrawn is dropped.
    d.PostMessage(WM_KEYDOWN, VK_SPACE, 0);
    d.PostMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CCheckOutDlg::kSelectAll, BN_CLICKED),
                  reinterpret_cast<LPARAM>(::GetDlgItem(d.m_hWnd, CCheckOutDlg::kSelectAll)));
    MSG left;
    EXPECT_FALSE(PeekMessageA(&left, d.m_hWnd, WM_KEYFIRST, WM_MOUSELAST, PM_NOREMOVE));
    EXPECT_EQ(d.CheckedCount(), 3);
    EXPECT_GT(d.NeededSpace(), 3 * 3000);
    boxes::QueueMessageBoxAnswer(IDOK);
    Click(CCheckOutDlg::kExecute);
    ASSERT_NE(d.Progress(), nullptr);
    EXPECT_FALSE(d.IsWindowEnabled());
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(d.EndResult(), -1);
    EXPECT_EQ(d.commands, (std::vector<UINT>{138, 138, 1180, 138, 138, 1180, 138, 138, 1180, 139}));
    EXPECT_EQ(d.rowStates, (std::vector<int>{1, 2, 1, 2, 1, 2}));
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, Loaded(58849));
    EXPECT_TRUE(d.IsWindowEnabled());

    const std::string folder = CardFolder();
    EXPECT_EQ(Count(folder, "AOB"), 3u) << folder;
    const auto fsck = ImageOn(kCheckOutLetter).Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
    // The card's playlists as the plug-in reads them back: the new one holds the three tracks.
    const int entry = d.CardCombo().FindStringExact(0, transfer::DefaultPlaylistName(1));
    ASSERT_GT(entry, 0);
    d.CardCombo().SetCurSel(entry);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CCheckOutDlg::kCardCombo, CBN_SELCHANGE),
                  reinterpret_cast<LPARAM>(d.CardCombo().m_hWnd));
    Pump();
    EXPECT_EQ(CardRows(d), (std::vector<std::string>{"Tone 1", "Tone 2", "Tone 3"}));
    // The next default name moves on.
    EXPECT_EQ(d.CardCombo().GetCount(), 2);
}

TEST_F(CheckOutTest, ACancelInTrackTwoOfFiveLeavesTwoOnTheCard)
{
    WriteTracks(5);
    StartWithCard();
    LoggingCheckOut& d = Open();
    Click(CCheckOutDlg::kSelectAll);
    boxes::QueueMessageBoxAnswer(IDOK);
    Click(CCheckOutDlg::kExecute);
    ASSERT_TRUE(RunUntil([&] { return d.Progress() && d.Progress()->m_doneCount == 1; }));
    d.Progress()->SendMessage(WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(RunEnded());
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, Loaded(58851));
    EXPECT_EQ(Count(CardFolder(), "AOB"), 2u) << CardFolder();
    EXPECT_EQ(ImageOn(kCheckOutLetter).Fsck().exitCode, 0);
}

// The card's removal or the engine's failure it causes, whichever is heard first, ends the run and the
// dialog with one message.
TEST_F(CheckOutTest, ACardPulledMidRunClosesTheDialogWithTheTransferMessage)
{
    WriteTracks(3);
    StartWithCard();
    LoggingCheckOut& d = Open();
    Click(CCheckOutDlg::kSelectAll);
    // The transfer's writes wait on the card until it is pulled, and then fail: the run cannot end well
    // before the pull, however fast it is.
    reader_->HoldWrites();
    boxes::QueueMessageBoxAnswer(IDOK);
    Click(CCheckOutDlg::kExecute);
    ASSERT_NE(d.Progress(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return reader_->HeldWrites() != 0; })) << "the transfer writes the card";
    scsi::DetachDisk(kCheckOutLetter);
    reader_->SetPresent(false);
    ASSERT_TRUE(RunUntil([&] { return d.EndResult() != -1; }));
    EXPECT_EQ(d.EndResult(), IDOK);
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text.rfind(Loaded(58021), 0), 0u) << asked[0].text;
    // Whichever of the two comes second finds the dialog ended and shows nothing more.
    AspErrorEvent late{56, 0, nullptr};
    d.OnOperationStatus(&late);
    d.SendMessage(WM_COMMAND, ID_CARD_REMOVED, 0);
    Pump();
    EXPECT_TRUE(boxes::TakeAskedBoxes().empty());
    EXPECT_EQ(d.EndResult(), IDOK);
}

// A card pulled between two tracks: the next track is refused before its transfer starts. That is heard
// inside the progress window's report of the finished track, which goes on after the dialog has ended:
// the window must outlive it.
TEST_F(CheckOutTest, ACardPulledBetweenTwoTracksRefusesTheNextAndEndsTheDialog)
{
    WriteTracks(3);
    StartWithCard();
    LoggingCheckOut& d = Open();
    Click(CCheckOutDlg::kSelectAll);
    HWND progressWindow = nullptr;
    d.beforeNextItem = [&] {
        ASSERT_NE(d.Progress(), nullptr);
        progressWindow = d.Progress()->m_hWnd;
        scsi::DetachDisk(kCheckOutLetter);
        reader_->SetPresent(false);
    };
    boxes::QueueMessageBoxAnswer(IDOK);
    Click(CCheckOutDlg::kExecute);
    ASSERT_TRUE(RunUntil([&] { return d.EndResult() != -1; }));
    EXPECT_EQ(d.EndResult(), IDOK);
    ASSERT_NE(progressWindow, nullptr);
    EXPECT_FALSE(::IsWindowVisible(progressWindow));
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text.rfind(Loaded(58021), 0), 0u) << asked[0].text;
    // The window let go in its report tells the ended dialog nothing more.
    EXPECT_EQ(d.commands, (std::vector<UINT>{138, 138, 1180}));
    // The removal heard after the end shows nothing more.
    d.SendMessage(WM_COMMAND, ID_CARD_REMOVED, 0);
    Pump();
    EXPECT_TRUE(boxes::TakeAskedBoxes().empty());
}

TEST_F(CheckOutTest, NeedBeyondTheFreeSpaceOffersTheCheckInAndBeyondTheCardRefuses)
{
    WriteTracks(2);
    StartWithCard();
    // Fill the card but for a few clusters, through the file calls on its drive letter.
    int64_t free = 0, used = 0;
    ASSERT_EQ(controller_->GetCardSpace(kCheckOutLetter - '@', &free, &used), 1);
    {
        const std::string path = std::string(1, kCheckOutLetter) + ":\\FILLER.BIN";
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        std::vector<char> block(65536, 'x');
        int64_t left = free - 40000;
        while (left > 0) {
            DWORD wrote = 0;
            const DWORD n = static_cast<DWORD>(std::min<int64_t>(left, block.size()));
            ASSERT_TRUE(WriteFile(file, block.data(), n, &wrote, nullptr));
            left -= wrote;
        }
        CloseHandle(file);
    }
    LoggingCheckOut& d = Open();
    Click(CCheckOutDlg::kSelectAll);
    ASSERT_GT(static_cast<uint64_t>(d.NeededSpace()), d.CardFree());
    ASSERT_LE(static_cast<uint64_t>(d.NeededSpace()), d.CardFree() + d.CardUsed());
    boxes::QueueMessageBoxAnswer(IDYES);
    Click(CCheckOutDlg::kExecute);
    auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, Loaded(58832));
    ASSERT_NE(d.CheckIn(), nullptr);
    EXPECT_TRUE(d.CheckIn()->IsWindowVisible());
    EXPECT_FALSE(d.IsWindowVisible());
    // Closing the check-in dialog shows this one again.
    d.CheckIn()->SendMessage(WM_COMMAND, MAKEWPARAM(CCheckInDlg::kClose, BN_CLICKED), 0);
    Pump();
    EXPECT_EQ(d.CheckIn(), nullptr);
    EXPECT_TRUE(d.IsWindowVisible());
    (void)used;
}

TEST_F(CheckOutTest, AnEngineFailureEndsTheRunAndTheDialogWithItsMessage)
{
    WriteTracks(1);
    StartWithCard();
    const struct {
        int status;
        std::string text;
    } cases[] = {
        {30, Loaded(58021) + "(30)"},
        {142, Loaded(57350)},
        {144, Loaded(57351)},
        {140, Loaded(58021) + "(0)"},  // passed on as 0, and still a failure that ends the run
    };
    for (const auto& c : cases) {
        LoggingCheckOut& d = Open();
        Click(CCheckOutDlg::kSelectAll);
        // The engine's failure is queued before the transfer starts, so the transfer's own end can
        // never overtake it, however fast the card takes the track.
        HWND progressWindow = nullptr;
        d.beforeFirstJob = [&] {
            ASSERT_NE(d.Progress(), nullptr);
            progressWindow = d.Progress()->m_hWnd;
            AspErrorEvent record{c.status, 3, nullptr};
            d.OnOperationStatus(&record);
        };
        boxes::QueueMessageBoxAnswer(IDOK);
        Click(CCheckOutDlg::kExecute);
        Pump();
        ASSERT_NE(progressWindow, nullptr) << c.status;
        EXPECT_EQ(d.EndResult(), IDOK) << c.status;
        EXPECT_FALSE(::IsWindow(progressWindow)) << c.status;
        const auto asked = boxes::TakeAskedBoxes();
        ASSERT_EQ(asked.size(), 1u) << c.status;
        EXPECT_EQ(asked[0].text, c.text);
        EXPECT_EQ(asked[0].caption, Loaded(58762));
        EXPECT_EQ(asked[0].owner, nullptr) << "the progress window is gone before the box";
        RunUntil([&] { return controller_->Ready() != 0; });
        controller_->SetCheckOutDialog(nullptr);
        controller_->SetProgressDialog(nullptr);
        dialog_.reset();
    }
}

TEST_F(CheckOutTest, TheAllTracksNameIsNoNewPlaylistName)
{
    WriteTracks(1);
    StartWithCard();
    LoggingCheckOut& d = Open();
    Click(CCheckOutDlg::kSelectAll);
    d.CardCombo().SetWindowText(Loaded(58723).c_str());
    boxes::QueueMessageBoxAnswer(IDOK);
    Click(CCheckOutDlg::kExecute);
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, Loaded(50011));
    EXPECT_EQ(d.Progress(), nullptr);
    EXPECT_EQ(d.EndResult(), -1);
    EXPECT_EQ(d.CardCombo().GetCount(), 1) << "no playlist was made";
    EXPECT_EQ(Count(CardFolder(), "AOB"), 0u);
}

TEST_F(CheckOutTest, ASelectionLargerThanTheCardIsRefused)
{
    WriteTracks(2, 20.0);
    // A card of 512 KB: two tracks of 20 s do not fit even when it is empty.
    InsertedCard small{kCheckOutLetter, std::make_unique<fat_test::CardImage>(12, 512, "SMALL"), nullptr};
    small.reader = small.image->MapAs(kCheckOutLetter);
    cards_.push_back(std::move(small));
    StartController();
    ASSERT_TRUE(WaitForCardCount(1));
    ASSERT_EQ(controller_->PrepareCardFolder(), CLibraryController::kCardFolderReady);
    ASSERT_EQ(controller_->GetCardState(1), CLibraryController::kCardOpenWritable);
    LoggingCheckOut& d = Open();
    Click(CCheckOutDlg::kSelectAll);
    ASSERT_GT(static_cast<uint64_t>(d.NeededSpace()), d.CardFree() + d.CardUsed());
    EXPECT_EQ(d.NeededBarPos(), 100) << "a bar never passes its end";
    boxes::QueueMessageBoxAnswer(IDOK);
    Click(CCheckOutDlg::kExecute);
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, Loaded(50020));
    EXPECT_EQ(d.Progress(), nullptr);
    EXPECT_EQ(d.CheckIn(), nullptr);
    EXPECT_EQ(d.EndResult(), -1);
}

TEST_F(CheckOutTest, ACardWithNinetyNinePlaylistsOpensOnItsAllTracksList)
{
    WriteTracks(1);
    StartWithCard();
    const int device = controller_->CardDrives().Find(kCheckOutLetter - '@')->device;
    for (int i = 1; i <= 99; ++i) {
        ITitle* title = CreateCoreObject<ITitle>(6);
        ASSERT_NE(title, nullptr);
        title->Init(controller_->Model().Library(), 3, 0, "");
        std::string coded;
        EncodeWideName(coded, "List " + std::to_string(i));
        title->SetName(coded.c_str());
        ASSERT_EQ(title->CreateOnCard(device, 0), S_OK) << i;
        title->Release();
    }
    controller_->RefreshCardLibrary();
    boxes::QueueMessageBoxAnswer(IDOK);
    LoggingCheckOut& d = Open();
    auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, Loaded(50007));
    EXPECT_EQ(asked[0].caption, Loaded(57344));
    EXPECT_EQ(d.CardCombo().GetCount(), CCheckOutDlg::kFullCombo);
    EXPECT_EQ(d.CardCombo().GetCurSel(), 0);
    EXPECT_EQ(d.DestinationSelection(), 0);
    EXPECT_TRUE(d.ReadingEdit().GetStyle() & ES_READONLY);
}

// A card holds 999 tracks: a selection that would pass that asks whether to make room, yes opening the
// check-in and no ending the dialog; one that reaches it exactly goes onto the card.
TEST_F(CheckOutTest, ASelectionPastTheCardsTrackLimitOffersTheCheckIn)
{
    WriteTracks(2);
    StartWithCard(998);
    const struct {
        int answer;
        int checked;
    } cases[] = {{IDNO, 2}, {IDYES, 2}, {IDOK, 1}};
    for (const auto& c : cases) {
        LoggingCheckOut& d = Open();
        const CPlaylistItem* all = static_cast<const CPlaylistItem*>(d.CardCombo().GetItemDataPtr(0));
        ASSERT_NE(all, nullptr);
        ASSERT_EQ(all->GetCount(), 998) << "the plug-in reads the filled card";
        Click(CCheckOutDlg::kSelectAll);
        if (c.checked == 1) {
            // One row checked again, as the list reports a click in its check cell.
            Click(CCheckOutDlg::kClearAll);
            d.LibraryList().SetCheck(0);
            d.SendMessage(UM_CHECKOUT_ROW_CHECKED, 0, 0);
            Pump();
        }
        ASSERT_EQ(d.CheckedCount(), c.checked);
        boxes::QueueMessageBoxAnswer(c.answer);
        Click(CCheckOutDlg::kExecute);
        if (c.checked == 2) {
            const auto asked = boxes::TakeAskedBoxes();
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].text, Loaded(50005));
            EXPECT_EQ(asked[0].caption, Loaded(58003));
            EXPECT_EQ(asked[0].type, static_cast<UINT>(MB_YESNO));
            EXPECT_EQ(d.Progress(), nullptr);
            if (c.answer == IDYES) {
                ASSERT_NE(d.CheckIn(), nullptr);
                EXPECT_TRUE(d.CheckIn()->IsWindowVisible());
                d.CheckIn()->SendMessage(WM_COMMAND, MAKEWPARAM(CCheckInDlg::kClose, BN_CLICKED), 0);
                Pump();
            } else {
                EXPECT_EQ(d.EndResult(), IDOK);
            }
        } else {
            ASSERT_NE(d.Progress(), nullptr) << "998 on the card and one more fit";
            ASSERT_TRUE(RunEnded());
            const auto asked = boxes::TakeAskedBoxes();
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].text, Loaded(58849));
        }
        controller_->SetCheckOutDialog(nullptr);
        controller_->SetProgressDialog(nullptr);
        controller_->SetCheckInDialog(nullptr);
        dialog_.reset();
    }
    EXPECT_EQ(Count(CardFolder(), "AOB"), 999u);
    const auto fsck = ImageOn(kCheckOutLetter).Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
    LoggingCheckOut& d = Open();
    const CPlaylistItem* all = static_cast<const CPlaylistItem*>(d.CardCombo().GetItemDataPtr(0));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->GetCount(), 999) << "the card's tracks as the plug-in reads them after the transfer";
}

// A library playlist whose name the card already has: yes proposes a numbered name with a numbered
// reading, no chooses the card's playlist of that name and shows its tracks.
TEST_F(CheckOutTest, SelectAllOnALibraryPlaylistWhoseNameTheCardHasAsksWhichToUse)
{
    WriteTracks(2);
    StartWithCard();
    ITitle* all = controller_->Model().AllTracksPlaylist();
    ASSERT_NE(all, nullptr);
    ITrack* first = nullptr;
    ASSERT_EQ(all->GetTrackAt(1, &first), S_OK);
    CTrackItem item(first);
    NewPlaylistInfo pc{"Mix", "MIX", {&item}, CLibraryController::kPcLocation};
    ASSERT_EQ(controller_->CreatePlaylist(pc), 0);
    NewPlaylistInfo card{"Mix", "MIXCARD", {}, CLibraryController::kCardLocation};
    ASSERT_EQ(controller_->CreatePlaylist(card), 0);

    for (const int answer : {IDYES, IDNO}) {
        LoggingCheckOut& d = Open();
        const int mix = d.LibraryCombo().FindStringExact(-1, "Mix");
        ASSERT_GE(mix, 0);
        d.LibraryCombo().SetCurSel(mix);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(CCheckOutDlg::kLibraryCombo, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(d.LibraryCombo().m_hWnd));
        Pump();
        ASSERT_EQ(d.LibraryList().GetItemCount(), 1);
        boxes::QueueMessageBoxAnswer(answer);
        Click(CCheckOutDlg::kSelectAll);
        const auto asked = boxes::TakeAskedBoxes();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, Loaded(58841));
        EXPECT_EQ(asked[0].type, static_cast<UINT>(MB_YESNO));
        CString name, reading;
        d.CardCombo().GetWindowText(name);
        d.ReadingEdit().GetWindowText(reading);
        if (answer == IDYES) {
            // "Mix", a full-width hyphen-minus and a full-width 0.
            EXPECT_EQ(name, CString("Mix\x81\x7C\x82\x4F"));
            EXPECT_EQ(reading, CString("MIX-0"));
            EXPECT_EQ(d.CardList().GetItemCount(), 0);
            EXPECT_FALSE(d.ReadingEdit().GetStyle() & ES_READONLY);
        } else {
            EXPECT_EQ(name, CString("Mix"));
            EXPECT_GT(d.CardCombo().GetCurSel(), 0);
            EXPECT_EQ(reading, CString("MIXCARD"));
            EXPECT_TRUE(d.ReadingEdit().GetStyle() & ES_READONLY);
        }
        controller_->SetCheckOutDialog(nullptr);
        dialog_.reset();
    }
}

// A card playlist holds 99 tracks: the rows it lists (as the controller lists them) and the checked
// tracks must fit.
TEST_F(CheckOutTest, ACardPlaylistTakesNoMoreThanNinetyNineTracks)
{
    WriteTracks(2);
    StartWithCard();
    NewPlaylistInfo card{"Mix", "MIX", {}, CLibraryController::kCardLocation};
    ASSERT_EQ(controller_->CreatePlaylist(card), 0);
    ITrack* listed = nullptr;
    ASSERT_EQ(controller_->Model().AllTracksPlaylist()->GetTrackAt(1, &listed), S_OK);
    const struct {
        int rows;
        bool refused;
    } cases[] = {{98, true}, {97, false}};
    for (const auto& c : cases) {
        LoggingCheckOut& d = Open();
        const int mix = d.CardCombo().FindStringExact(0, "Mix");
        ASSERT_GT(mix, 0);
        d.CardCombo().SetCurSel(mix);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(CCheckOutDlg::kCardCombo, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(d.CardCombo().m_hWnd));
        for (int row = 0; row < c.rows; ++row)
            d.AddRow(0, row, listed);
        Click(CCheckOutDlg::kSelectAll);
        ASSERT_EQ(d.CheckedCount(), 2);
        boxes::QueueMessageBoxAnswer(IDOK);
        Click(CCheckOutDlg::kExecute);
        if (c.refused) {
            const auto asked = boxes::TakeAskedBoxes();
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].text, Loaded(58830));
            EXPECT_EQ(d.Progress(), nullptr);
        } else {
            EXPECT_NE(d.Progress(), nullptr) << c.rows << " listed and 2 checked fit";
            ASSERT_TRUE(RunEnded());
            boxes::TakeAskedBoxes();
        }
        controller_->SetCheckOutDialog(nullptr);
        controller_->SetProgressDialog(nullptr);
        dialog_.reset();
    }
}

TEST_F(CheckOutTest, TheCheckInErasesOnlyWhatTheQuestionAllows)
{
    WriteTracks(2);
    StartWithCard();
    LoggingCheckOut& d = Open();
    ASSERT_TRUE(CheckOutEverything());
    ASSERT_EQ(Count(CardFolder(), "AOB"), 2u);

    struct Case {
        std::vector<int> keys;  // per question: the button clicked, or 0 for Escape
        size_t audioLeft;
    } cases[] = {
        {{0, CConfirmDlg::kEraseYes}, 1},  // Escape keeps the first, yes erases the second
        {{CConfirmDlg::kEraseAll}, 0},     // yes to all: the second is erased without a question
    };
    for (const Case& c : cases) {
        d.CheckIn() ? void() : d.ToggleCheckIn();
        CCheckInDlg* in = d.CheckIn();
        ASSERT_NE(in, nullptr);
        Pump();
        size_t question = 0;
        platform::dialogs::SetModalIdleHandler([&](HWND box) {
            if (question >= c.keys.size()) {
                ::SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            const int key = c.keys[question++];
            if (key == 0)
                ::SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
            else
                ::SendMessageA(box, WM_COMMAND, MAKEWPARAM(key, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, key)));
        });
        in->SendMessage(WM_COMMAND, MAKEWPARAM(CCheckInDlg::kSelectAll, BN_CLICKED), 0);
        boxes::QueueMessageBoxAnswer(IDOK);
        in->SendMessage(WM_COMMAND, MAKEWPARAM(CCheckInDlg::kExecute, BN_CLICKED), 0);
        ASSERT_TRUE(RunUntil([&] { return in->Busy() == 0 && in->IsWindowEnabled(); }));
        FailUnansweredBoxes();
        EXPECT_EQ(question, c.keys.size());
        const auto asked = boxes::TakeAskedBoxes();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, Loaded(58806));
        EXPECT_EQ(Count(CardFolder(), "AOB"), c.audioLeft) << CardFolder();
        EXPECT_EQ(in->TrackList().GetItemCount(), static_cast<int>(c.audioLeft));
        EXPECT_EQ(::GetCapture(), nullptr);
        EXPECT_EQ(ImageOn(kCheckOutLetter).Fsck().exitCode, 0);
    }
}

// The erase question has no parent: it belongs to the check-in dialog a person runs, comes over it and
// keeps it from input while it shows.
TEST_F(CheckOutTest, TheEraseQuestionBelongsToTheCheckInDialogItComesOver)
{
    UseHiddenMainWindow();
    WriteTracks(1);
    StartWithCard();
    LoggingCheckOut& d = Open();
    ASSERT_TRUE(CheckOutEverything());

    d.ToggleCheckIn();
    CCheckInDlg* in = d.CheckIn();
    ASSERT_NE(in, nullptr);
    Pump();
    int questions = 0;
    HWND owner = nullptr;
    BOOL enabled = TRUE;
    platform::dialogs::SetModalIdleHandler([&](HWND box) {
        ++questions;
        owner = ::GetWindow(box, GW_OWNER);
        enabled = in->IsWindowEnabled();
        ::SendMessageA(box, WM_COMMAND, MAKEWPARAM(CConfirmDlg::kEraseNo, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(box, CConfirmDlg::kEraseNo)));
    });
    for (int id : {CCheckInDlg::kSelectAll, CCheckInDlg::kExecute}) {
        const HWND button = ::GetDlgItem(in->m_hWnd, id);
        ASSERT_TRUE(::IsWindowVisible(button) && ::IsWindowEnabled(button)) << id;
        if (id == CCheckInDlg::kExecute)
            boxes::QueueMessageBoxAnswer(IDOK);
        PointAt(button);
        platform::present::headless::ClickWindow(button);
        Pump();
    }
    ASSERT_TRUE(RunUntil([&] { return in->Busy() == 0 && in->IsWindowEnabled(); }));
    FailUnansweredBoxes();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(owner, in->m_hWnd);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(Count(CardFolder(), "AOB"), 1u) << "no keeps the track";
    boxes::TakeAskedBoxes();
}

}  // namespace

namespace {

// A row the controller cannot take off the card (a library track) fails, and the run goes on to the
// next checked row, ending with its message.
TEST_F(CheckOutTest, ACheckInRowThatFailsDoesNotStopTheRun)
{
    WriteTracks(1);
    StartWithCard();
    LoggingCheckOut& d = Open();
    ASSERT_TRUE(CheckOutEverything());
    ASSERT_EQ(Count(CardFolder(), "AOB"), 1u);

    d.ToggleCheckIn();
    CCheckInDlg* in = d.CheckIn();
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(in->TrackList().GetItemCount(), 1);
    ITrack* libraryTrack = nullptr;
    ASSERT_EQ(controller_->Model().AllTracksPlaylist()->GetTrackAt(1, &libraryTrack), S_OK);
    in->AddRow(0, 0, libraryTrack);
    int questions = 0;
    platform::dialogs::SetModalIdleHandler([&](HWND box) {
        ++questions;
        ::SendMessageA(box, WM_COMMAND, MAKEWPARAM(CConfirmDlg::kEraseYes, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(box, CConfirmDlg::kEraseYes)));
    });
    in->SendMessage(WM_COMMAND, MAKEWPARAM(CCheckInDlg::kSelectAll, BN_CLICKED), 0);
    ASSERT_EQ(in->CheckedCount(), 2);
    boxes::QueueMessageBoxAnswer(IDOK);
    in->SendMessage(WM_COMMAND, MAKEWPARAM(CCheckInDlg::kExecute, BN_CLICKED), 0);
    ASSERT_TRUE(RunUntil([&] { return in->Busy() == 0 && in->IsWindowEnabled(); }));
    FailUnansweredBoxes();
    EXPECT_GE(questions, 1);
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, Loaded(58806));
    EXPECT_EQ(Count(CardFolder(), "AOB"), 0u) << CardFolder();
    EXPECT_EQ(in->TrackList().GetItemCount(), 0);
    EXPECT_EQ(ImageOn(kCheckOutLetter).Fsck().exitCode, 0);
}

}  // namespace

namespace {

// A card of about 4 GB (a sparse image, FAT16 with 64 KB clusters): its space is beyond a signed
// 32-bit count, and what fits follows the free bytes mdir counts.
TEST_F(CheckOutTest, OnAFourGigabyteCardTheSpaceIsCountedInSixtyFourBits)
{
    WriteTracks(2);
    const std::string image = temp_.File("big.img");
    ASSERT_TRUE(test_support::RunQuietly("truncate -s 4000M " + image + " && mkfs.fat -F 16 -s 128 " + image));
    scsi::SimCardReaderSettings settings;
    settings.imagePath = image;
    auto reader = scsi::SimCardReader::Open(settings);
    ASSERT_TRUE(reader);
    platform::fat::MapCardDrive(kCheckOutLetter, reader);
    StartController();
    ASSERT_TRUE(WaitForCardCount(1));
    ASSERT_EQ(controller_->PrepareCardFolder(), CLibraryController::kCardFolderReady);
    ASSERT_EQ(controller_->GetCardState(1), CLibraryController::kCardOpenWritable);
    LoggingCheckOut& d = Open();
    const std::string listing = card_image_free::MdirFree(image);
    const uint64_t mdirFree = std::stoull(listing);
    EXPECT_GT(d.CardFree(), uint64_t(1) << 31) << "more than a signed 32-bit count holds";
    EXPECT_NEAR(static_cast<double>(d.CardFree()), static_cast<double>(mdirFree), 5.0 * 65536);
    EXPECT_GT(d.FreeBarPos(), 95);
    Click(CCheckOutDlg::kSelectAll);
    boxes::QueueMessageBoxAnswer(IDOK);
    Click(CCheckOutDlg::kExecute);
    ASSERT_NE(d.Progress(), nullptr) << "two short tracks fit on an empty card of 4 GB";
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(boxes::TakeAskedBoxes().size(), 1u);
    const auto folder = fat_test::RunTool({"mdir", "-a", "-i", image, "::/SD_AUDIO"});
    EXPECT_EQ(Count(folder.output, "AOB"), 2u) << folder.output;
    const auto fsck = fat_test::RunTool({"fsck.fat", "-n", image});
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
    controller_->SetCheckOutDialog(nullptr);
    dialog_.reset();
    StopController();
    scsi::DetachDisk(kCheckOutLetter);
}

}  // namespace

namespace {

std::string HeaderText(CCheckOutDlg& d, int column)
{
    char text[64] = {};
    HDITEMA item{};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    d.LibraryList().GetHeaderCtrl()->SendMessage(HDM_GETITEMA, static_cast<WPARAM>(column),
                                                 reinterpret_cast<LPARAM>(&item));
    return text;
}

// The view switch shows readings and back; a name typed over the chosen all-tracks entry becomes a new
// card playlist's name, with a reading of its own.
TEST_F(CheckOutTest, TheViewSwitchAndATypedCardPlaylistName)
{
    WriteTracks(1);
    StartWithCard();
    LoggingCheckOut& d = Open();
    const struct {
        const char* title;
        const char* artist;
        const char* cell;
    } views[] = {
        {"\xB7\xAE\xB8\xD2\xB2", "\xB1\xB0\xC3\xA8\xBD\xC4\xD2\xB2", nullptr},  // readings
        {"\x8B\xC8\x96\xBC", "\x83\x41\x81\x5B\x83\x65\x83\x42\x83\x58\x83\x67\x96\xBC", "Tone 1"},
    };
    const std::string reading = d.LibraryList().ItemAt(0)->GetListTitle();
    for (const auto& v : views) {
        Click(CCheckOutDlg::kSwitchView);
        EXPECT_EQ(HeaderText(d, CMediaList::kTitleColumn), v.title);
        EXPECT_EQ(HeaderText(d, CMediaList::kArtistColumn), v.artist);
        EXPECT_EQ(d.LibraryList().GetItemText(0, CMediaList::kTitleColumn).Std(), v.cell ? v.cell : reading.c_str());
    }

    // Pick the card's all-tracks list, then type a name over it and leave the field.
    d.CardCombo().SetCurSel(0);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CCheckOutDlg::kCardCombo, CBN_SELCHANGE),
                  reinterpret_cast<LPARAM>(d.CardCombo().m_hWnd));
    EXPECT_EQ(d.DestinationSelection(), 0);
    EXPECT_TRUE(d.ReadingEdit().GetStyle() & ES_READONLY);
    d.CardCombo().SetWindowText("Road");
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CCheckOutDlg::kCardCombo, CBN_KILLFOCUS),
                  reinterpret_cast<LPARAM>(d.CardCombo().m_hWnd));
    EXPECT_EQ(d.CurrentCardName(), CString("Road"));
    EXPECT_EQ(d.CardCombo().GetCurSel(), -1);
    CString text;
    d.CardCombo().GetWindowText(text);
    EXPECT_EQ(text, CString("Road"));
    EXPECT_FALSE(d.ReadingEdit().GetStyle() & ES_READONLY);
    d.ReadingEdit().SetWindowText("ROAD");
    Click(CCheckOutDlg::kSelectAll);
    boxes::QueueMessageBoxAnswer(IDOK);
    Click(CCheckOutDlg::kExecute);
    ASSERT_TRUE(RunEnded());
    EXPECT_GE(d.CardCombo().FindStringExact(0, "Road"), 1) << "the typed name is the new card playlist's";
}

// The 16 x 16 pixels (0x00RRGGBB) of a row's kind image, as the list's image strip was loaded.
std::vector<uint32_t> KindImage(CMediaList& list, int row)
{
    static const char* const kinds[CMediaList::kKindImages] = {"IMAGE_PC_AAC", "IMAGE_PC_MP3", "IMAGE_NET_PAYED",
                                                               "IMAGE_PC_AAC", "IMAGE_CDICON", "IMAGE_SD_NORMAL",
                                                               "IMAGE_PC_AAC"};
    const int kind = list.ItemAt(row)->GetIconIndex();
    CBitmap bitmap;
    if (kind < 0 || kind >= CMediaList::kKindImages || !bitmap.LoadBitmap(kinds[kind]))
        return {};
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap.GetSafeHandle());
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const COLORREF c = GetPixel(memory, x, y);
            pixels.push_back((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
        }
    SelectObject(memory, old);
    DeleteDC(memory);
    return pixels;
}

// A cell of a row in client coordinates of the list.
CRect CellRect(CMediaList& list, int row, int column)
{
    RECT cell{LVIR_BOUNDS, column, 0, 0};
    list.SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
    return CRect(cell);
}

// How many of the kind image's coloured pixels (black is its mask) show in a row's kind cell, at the
// best place in the cell: the image drawn there shows most of them (a highlighted one every other).
int KindPixelsShown(CMediaList& list, int row, const std::vector<uint32_t>& icon)
{
    const HWND top = list.GetParent()->m_hWnd;  // the dialog
    platform::gdi::Bitmap shot;
    if (icon.size() != 256 || !platform::present::Snapshot(top, shot))
        return -1;
    CRect cell = CellRect(list, row, CMediaList::kKindColumn);
    list.ClientToScreen(&cell);
    CRect window;
    ::GetWindowRect(top, &window);
    cell.OffsetRect(-window.left, -window.top);
    int best = 0;
    for (int top0 = cell.top - 2; top0 + 16 <= cell.bottom + 2; ++top0)
        for (int left = cell.left; left + 16 <= cell.right; ++left) {
            int shown = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const uint32_t want = icon[static_cast<size_t>(y * 16 + x)];
                    shown += want != 0 && (shot.At(left + x, top0 + y) & 0xFFFFFF) == want;
                }
            best = std::max(best, shown);
        }
    return best;
}

// The kind icon shows in its column on every row of the check-out and check-in lists, the highlighted
// row (clicked, so the list has the focus) included.
TEST_F(CheckOutTest, TheHighlightedRowKeepsItsKindIcon)
{
    WriteTracks(2);
    StartWithCard(2);
    LoggingCheckOut& d = Open();
    // The check-out list first; the check-in dialog then opens over it.
    for (const char* name : {"check-out library list", "check-in track list"}) {
        SCOPED_TRACE(name);
        if (std::string(name) == "check-in track list") {
            d.ToggleCheckIn();
            ASSERT_NE(d.CheckIn(), nullptr);
            Pump();
        }
        CMediaList& list = d.CheckIn() ? d.CheckIn()->TrackList() : d.LibraryList();
        ASSERT_EQ(list.GetItemCount(), 2);
        // A click on the first row's title selects it.
        CRect title = CellRect(list, 0, CMediaList::kTitleColumn);
        list.ClientToScreen(&title);
        platform::present::headless::Click(title.CenterPoint());
        Pump();
        ASSERT_EQ(list.GetItemState(0, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
        ASSERT_EQ(::GetFocus(), list.m_hWnd);
        for (int row = 0; row < 2; ++row) {
            const std::vector<uint32_t> icon = KindImage(list, row);
            const auto coloured = static_cast<int>(icon.size() - static_cast<size_t>(std::count(icon.begin(), icon.end(), 0u)));
            ASSERT_GT(coloured, 20);
            EXPECT_GE(KindPixelsShown(list, row, icon), coloured * 2 / 5) << "row " << row;
        }
    }
}

}  // namespace
