// The playlist window at the memory-card location: the real player, controller, core and card device
// plug-in over a FAT16 card image in a simulated reader. Tracks are checked out to a card playlist, then
// taken off the card through the window's removal walk, whose erase question decides what is erased;
// mtools and fsck.fat look at the card from outside.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/controller/controller_messages.h"
#include "app/controller/library_controller.h"
#include "app/controller/mixer_volume.h"
#include "app/controller/new_playlist_info.h"
#include "app/controller/player_command_window.h"
#include "app/model/item_holders.h"
#include "app/shell/profile_settings.h"
#include "app/windows/dialogs/confirm_dialog.h"
#include "app/windows/player/player_dialog.h"
#include "app/windows/player/player_ids.h"
#include "app/windows/playlist/busy_notice.h"
#include "app/windows/playlist/playlist_dialog.h"
#include "app/windows/playlist/playlist_ids.h"
#include "app/windows/tray_window.h"
#include "platform/dialogs/dialogs.h"
#include "platform/drives/drives.h"
#include "platform/drives/paths.h"
#include "platform/input/input.h"
#include "platform/kernel/clock.h"
#include "platform/loader/loader.h"
#include "platform/mixer/mixer.h"
#include "platform/registry/profile.h"
#include "platform/scsi/scsi_devices.h"
#include "platform/shell/shell.h"
#include "platform/timers/timers.h"
#include "platform/wave/wave.h"
#include "platform/win32.h"
#include "tests/platform/fat/card_image.h"
#include "tests/support/aac_encode.h"
#include "tests/support/app_user_state.h"
#include "tests/support/clock_steps.h"
#include "tests/support/core/content_audio.h"
#include "tests/support/outside_tool.h"
#include "tests/support/player_devices.h"
#include "tests/support/player_resources.h"
#include "tests/support/temp_folder.h"

namespace playlist_card_test {
namespace {

using namespace playlist;

constexpr char kCardLetter = 'G';

// The progress window the check-out reports to: it keeps whether a track's job ended.
class ProgressWindow final : public IProgressWindow {
public:
    ProgressWindow()
    {
        WNDCLASSA c{};
        c.lpfnWndProc = &ProgressWindow::Procedure;
        c.lpszClassName = "PlaylistCardProgress";
        RegisterClassA(&c);
        hwnd_ = CreateWindowExA(0, "PlaylistCardProgress", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ProgressWindow()
    {
        if (hwnd_ != nullptr)
            DestroyWindow(hwnd_);
    }
    HWND Handle() const override { return hwnd_; }
    int ended = 0;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self != nullptr && message == UM_PROGRESS_NEXT_ITEM)
            ++self->ended;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    HWND hwnd_ = nullptr;
};

bool HaveCardTools()
{
    for (const char* tool : {"mkfs.fat", "mdir", "mcopy", "fsck.fat"})
        if (!test_support::HaveTool(tool))
            return false;
    return true;
}

class PlaylistCardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveCardTools())
            GTEST_SKIP() << "mkfs.fat, mtools and fsck.fat make and judge the card";
        test_support::UseTestUserState(temp_);
        platform::loader::AddModuleName("Halyard.dll", "Halyard.so");
        test_support::UseSimulatedPlayerDevices();
        for (int i = 0; i < 3; ++i) {
            const std::vector<uint8_t> adts = test_support::EncodeAdts(
                test_support::SineTone(440.0 * (i + 1), 44100, 2, 1.5), 44100, 2, 128000);
            ASSERT_FALSE(adts.empty());
            const std::string name = "Tone " + std::to_string(i + 1);
            ASSERT_FALSE(test_support::WriteAacContentFile(media_.path(), adts, name.c_str()).empty());
        }
        settings::WriteText(settings::kMediaPath, platform::paths::HostPathToWindows(media_.path()).c_str());
        ASSERT_TRUE(test_support::LoadPlayerResources(&libraries_));
        PlayerServices services;
        services.showMessage = [](HWND, UINT text, UINT, UINT) {
            ADD_FAILURE() << "the player showed message " << text;
            return IDOK;
        };
        SetPlayerServices(services);
        platform::shell::test::TakeAskedBoxes();
    }
    void TearDown() override
    {
        platform::dialogs::SetModalIdleHandler(nullptr);
        player_.reset();
        Pump();
        if (mainWindow_ != nullptr)
            DestroyWindow(mainWindow_);
        app_.reset();
        progress_.reset();
        SetPlayerServices(DefaultServicesOfPlayer());
        CPlayerCommandWnd::SetBusyWait(nullptr);
        CMixerVolume::ResetProcessState();
        platform::drives::ClearDrives();
        if (image_)
            scsi::DetachDisk(kCardLetter);
        image_.reset();
        for (HMODULE module : libraries_)
            FreeLibrary(module);
        platform::clock::UseRealClock();
        platform::profile::SetRegistryKey(nullptr, nullptr);
    }

    void Pump() { platform::test::PumpUntilIdle(); }
    // The card monitor runs on a thread of its own.
    bool RunUntil(const std::function<bool()>& done) { return test_support::AdvanceClockUntil(done); }
    CLibraryController& Controller() { return player_->Controller(); }
    CPlaylistDlg& Window() { return player_->PlaylistWindow(); }

    // The player with its playlist window at the card location of a prepared card; the card playlist
    // "Mix" holds `tracks` library tracks checked out to it.
    void StartOnCard(int tracks, bool writeProtected = false)
    {
        image_ = std::make_unique<fat_test::CardImage>(16, 16 * 1024, "CARD");
        image_->MapAs(kCardLetter, false);
        player_ = std::make_unique<CPlayerDlg>();
        ASSERT_TRUE(player_->CreatePlayer(app_ ? app_->m_pMainWnd : nullptr));
        player_->OnStartupSettings();
        Pump();
        ASSERT_TRUE(RunUntil([&] { return Controller().CardDrives().Drives().size() == 1; }));
        ASSERT_EQ(Controller().PrepareCardFolder(), CLibraryController::kCardFolderReady);
        progress_ = std::make_unique<ProgressWindow>();
        Controller().SetProgressDialog(progress_.get());
        ITitle* all = Controller().Model().AllTracksPlaylist();
        ASSERT_NE(all, nullptr);
        ASSERT_EQ(Controller().SelectSource(CLibraryController::kCardLocation, 1), 1);
        player_->SendMessage(WM_COMMAND, player::kList);
        Pump();
        ASSERT_NE(Window().m_hWnd, nullptr);
        platform::shell::test::QueueMessageBoxAnswer(IDOK);
        Window().SendMessage(WM_COMMAND, ID_NEW_PLAYLIST);
        Pump();
        platform::shell::test::TakeAskedBoxes();
        // The card shows no playlist until it holds a track: the new one is found in the library.
        ITitle* mix = nullptr;
        CItemEnumerator titles;
        titles.AttachLibrary(Controller().Model().Library());
        for (ITitle* title = titles.NextTitle(); title != nullptr; title = titles.NextTitle()) {
            int32_t onCard = 0;
            if (title != Controller().Model().CardAllTracksPlaylist() && title->IsOnCard(&onCard) == S_OK && onCard)
                mix = title;
        }
        titles.Release();
        ASSERT_NE(mix, nullptr);
        for (int i = 1; i <= tracks; ++i) {
            ITrack* track = nullptr;
            ASSERT_EQ(all->GetTrackAt(i, &track), S_OK);
            const int before = progress_->ended;
            ASSERT_TRUE(Controller().CheckCardForTransfer(track, mix)) << i;
            ASSERT_TRUE(RunUntil([&] { return progress_->ended > before; })) << i;
            CTrackItem item(track);
            ASSERT_TRUE(Controller().EndTrackCheckOut(&item)) << i;
        }
        Controller().RefreshCardLibrary();
        Controller().RefreshView(1, 0);
        Pump();
        if (writeProtected) {
            // The card's protection shows at the next state check.
            scsi::DetachDisk(kCardLetter);
            image_->MapAs(kCardLetter, true);
        }
    }
    // As in the program, a hidden main window (the tray window's part) that the player started after it
    // belongs to.
    void UseHiddenMainWindow()
    {
        app_ = std::make_unique<CWinApp>("OrvellaV2");
        mainWindow_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(mainWindow_, nullptr);
        app_->m_pMainWnd = CWnd::FromHandle(mainWindow_);
    }
    // The player with its playlist window at the PC library, no card inserted.
    void StartOnPc()
    {
        player_ = std::make_unique<CPlayerDlg>();
        ASSERT_TRUE(player_->CreatePlayer(nullptr));
        player_->OnStartupSettings();
        Pump();
        player_->SendMessage(WM_COMMAND, player::kList);
        Pump();
        ASSERT_NE(Window().m_hWnd, nullptr);
    }
    // The names of the card's playlists as card-list, another process, reads them from the image.
    std::vector<std::string> CardPlaylists() const
    {
        const char* bin = std::getenv("ORVELLA_BIN_DIR");
        const std::string tool = bin != nullptr ? std::string(bin) + "/../bench/card-list" : "";
        if (tool.empty() || access(tool.c_str(), X_OK) != 0)
            return {"no card-list"};
        const fat_test::ToolResult listed =
            fat_test::RunTool({"env", "ORVELLA_CARD_LOCK=" + temp_.File("card-list.lock"), tool, image_->Path()});
        EXPECT_EQ(listed.exitCode, 0) << listed.output;
        std::vector<std::string> lines;
        size_t from = 0;
        for (size_t end = listed.output.find('\n'); end != std::string::npos; end = listed.output.find('\n', from)) {
            const std::string line = listed.output.substr(from, end - from);
            if (line.rfind("playlist\t", 0) == 0 && line.rfind("playlist\t0\t", 0) != 0) {
                const std::string named = line.substr(line.find('\t', 9) + 1);
                lines.push_back(named.substr(0, named.find('\t')));
            }
            from = end + 1;
        }
        return lines;
    }
    size_t AudioFilesOnCard() const
    {
        const std::string listing = image_->Mtools("mdir", {"-a", "::/SD_AUDIO"}).output;
        size_t n = 0;
        for (size_t at = listing.find("AOB"); at != std::string::npos; at = listing.find("AOB", at + 1))
            ++n;
        return n;
    }
    // Opens the card's all-tracks list and selects all its rows.
    void SelectAllCardTracks()
    {
        Controller().SelectPlaylist(Controller().Model().CardAllTracksPlaylist(), nullptr);
        Pump();
        CTrackListPane& tracks = Window().TrackPane();
        for (int row = 0; row < tracks.RowCount(); ++row)
            tracks.SelectRow(row, row > 0);
    }
    static std::string Text(UINT id)
    {
        CString text;
        text.LoadString(id);
        return static_cast<const char*>(text);
    }
    // A point of a row of a pane's inner list, in screen coordinates.
    template <class Pane>
    static POINT RowPoint(Pane& pane, int row)
    {
        CRect cell;
        pane.List().GetItemRect(row, &cell, LVIR_BOUNDS);
        POINT p{cell.left + 20, cell.top + cell.Height() / 2};
        ClientToScreen(pane.List().m_hWnd, &p);
        return p;
    }
    // Presses on a track row, moves past the drag distance and drops on a playlist row.
    void DragTrackToPlaylist(int trackRow, int playlistRow)
    {
        const POINT from = RowPoint(Window().TrackPane(), trackRow);
        const POINT to = RowPoint(Window().PlaylistPane(), playlistRow);
        for (const POINT& p : {from, POINT{from.x, from.y + 6}, to}) {
            platform::input::MouseMove(p);
            if (p.x == from.x && p.y == from.y)
                platform::input::MouseButton(p, platform::input::Button::left, true);
            Pump();
        }
        platform::input::MouseButton(to, platform::input::Button::left, false);
        Pump();
    }
    std::string ImageBytes() const
    {
        std::ifstream in(image_->Path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    test_support::TempFolder temp_{"orvella-playlist-card"};
    test_support::TempFolder media_{"orvella-playlist-card-media"};
    std::unique_ptr<fat_test::CardImage> image_;
    std::unique_ptr<CWinApp> app_;
    HWND mainWindow_ = nullptr;
    std::unique_ptr<CPlayerDlg> player_;
    std::unique_ptr<ProgressWindow> progress_;
    std::vector<HMODULE> libraries_;
};

struct EraseCase {
    const char* name;
    std::vector<std::string> eraseAnswers;  // "yes", "all", "no", "escape", "close"
    size_t filesLeft;
};

class PlaylistCardEraseTest : public PlaylistCardTest, public ::testing::WithParamInterface<EraseCase> {};

// Taking tracks off the card: after the removal question, the erase question decides each track; only
// yes (or yes to all) erases, while no, Escape and the close box keep the track. The card stays sound,
// and input and the busy state come back.
TEST_P(PlaylistCardEraseTest, OnlyAYesToTheEraseQuestionErasesACardTrack)
{
    const EraseCase& c = GetParam();
    StartOnCard(2);
    ASSERT_EQ(AudioFilesOnCard(), 2u);
    SelectAllCardTracks();
    ASSERT_EQ(Window().TrackPane().RowCount(), 2);
    size_t erase = 0;
    int removalQuestions = 0;
    platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
        if (GetDlgItem(dialog, CConfirmDlg::kTextId) == nullptr)
            return;
        if (!IsWindowVisible(GetDlgItem(dialog, CConfirmDlg::kEraseYes))) {
            // The removal question: yes to all, so that only the erase question is asked after it.
            ++removalQuestions;
            SendMessageA(dialog, WM_COMMAND, CConfirmDlg::kManyAll, 0);
            return;
        }
        const std::string answer = erase < c.eraseAnswers.size() ? c.eraseAnswers[erase] : "no";
        ++erase;
        if (answer == "yes")
            SendMessageA(dialog, WM_COMMAND, CConfirmDlg::kEraseYes, 0);
        else if (answer == "all")
            SendMessageA(dialog, WM_COMMAND, CConfirmDlg::kEraseAll, 0);
        else if (answer == "no")
            SendMessageA(dialog, WM_COMMAND, CConfirmDlg::kEraseNo, 0);
        else if (answer == "escape")
            SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        else
            SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    Window().SendMessage(WM_COMMAND, ID_DELETE_TRACKS);
    ASSERT_TRUE(RunUntil([&] { return !Window().Removing(); }));
    platform::dialogs::SetModalIdleHandler(nullptr);
    EXPECT_EQ(removalQuestions, 1);
    EXPECT_EQ(erase, c.eraseAnswers.size());
    EXPECT_EQ(AudioFilesOnCard(), c.filesLeft);
    const fat_test::ToolResult fsck = image_->Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
    EXPECT_TRUE(Window().IsWindowEnabled());
    EXPECT_TRUE(player_->IsWindowEnabled());
    EXPECT_EQ(Controller().Busy(), 0);
    EXPECT_EQ(TheBusyNotice(), nullptr);
    EXPECT_TRUE(platform::shell::test::TakeAskedBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, PlaylistCardEraseTest,
                         ::testing::Values(EraseCase{"NoAndEscape", {"no", "escape"}, 2},
                                           EraseCase{"CloseBoxThenYes", {"close", "yes"}, 1},
                                           EraseCase{"YesToAll", {"all"}, 0}),
                         [](const ::testing::TestParamInfo<EraseCase>& info) { return info.param.name; });

// The questions of a removal have no parent: they belong to the window in use, the playlist window,
// and keep it from input while they show, also an erase question asked right after the busy notice over
// the window goes, when the person clicked at the notice meanwhile.
TEST_F(PlaylistCardTest, TheRemovalQuestionsDisableThePlaylistWindow)
{
    UseHiddenMainWindow();
    StartOnCard(2);
    SelectAllCardTracks();
    // The person works in the window: a click on a track row.
    const POINT row = RowPoint(Window().TrackPane(), 0);
    platform::input::MouseButton(row, platform::input::Button::left, true);
    platform::input::MouseButton(row, platform::input::Button::left, false);
    Pump();
    SelectAllCardTracks();
    struct Seen {
        bool erase;
        HWND owner;
        bool windowEnabled;
    };
    std::vector<Seen> seen;
    platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
        if (GetDlgItem(dialog, CConfirmDlg::kTextId) == nullptr)
            return;
        const bool erase = IsWindowVisible(GetDlgItem(dialog, CConfirmDlg::kEraseYes)) != FALSE;
        seen.push_back({erase, GetWindow(dialog, GW_OWNER), Window().IsWindowEnabled() != FALSE});
        SendMessageA(dialog, WM_COMMAND, erase ? CConfirmDlg::kEraseNo : CConfirmDlg::kManyAll, 0);
    });
    Window().SendMessage(WM_COMMAND, ID_DELETE_TRACKS);
    HWND clicked = nullptr;
    ASSERT_TRUE(RunUntil([&] {
        // The person clicks while the busy notice shows: the notice holds the mouse and becomes active.
        CBusyNoticeDlg* notice = TheBusyNotice();
        if (notice != nullptr && notice->m_hWnd != nullptr && notice->m_hWnd != clicked && notice->IsWindowVisible()) {
            clicked = notice->m_hWnd;
            CRect r;
            notice->GetWindowRect(&r);
            platform::input::MouseButton(r.CenterPoint(), platform::input::Button::left, true);
            platform::input::MouseButton(r.CenterPoint(), platform::input::Button::left, false);
        }
        return !Window().Removing();
    }));
    platform::dialogs::SetModalIdleHandler(nullptr);
    EXPECT_NE(clicked, nullptr);
    ASSERT_EQ(seen.size(), 3u);
    for (const Seen& s : seen) {
        const char* which = s.erase ? "the erase question" : "the removal question";
        EXPECT_EQ(s.owner, Window().m_hWnd) << which;
        EXPECT_FALSE(s.windowEnabled) << which;
    }
    EXPECT_TRUE(seen[1].erase && seen[2].erase);
    EXPECT_EQ(AudioFilesOnCard(), 2u);
    EXPECT_TRUE(Window().IsWindowEnabled());
}

// While the card's state check finds it write-protected, every edit on the card is refused with the
// card message before anything is asked or written: new playlists, renames, deletes, removals, drops.
TEST_F(PlaylistCardTest, EditsAreRefusedWhileTheCardIsWriteProtected)
{
    StartOnCard(1, true);
    ASSERT_EQ(Controller().GetCardState(0), CLibraryController::kCardReadyProtected);
    ASSERT_EQ(Controller().CardWriteProtected(), 1);
    ASSERT_EQ(Controller().Location(), CLibraryController::kCardLocation);
    const size_t files = AudioFilesOnCard();
    SelectAllCardTracks();
    ASSERT_GT(Window().TrackPane().RowCount(), 0);
    platform::dialogs::SetModalIdleHandler([](HWND dialog) {
        ADD_FAILURE() << "a dialog was opened";
        EndDialog(dialog, IDCANCEL);
    });
    for (UINT command : {ID_NEW_PLAYLIST, ID_RENAME_PLAYLIST, ID_DELETE_PLAYLIST, ID_DELETE_TRACKS}) {
        platform::shell::test::QueueMessageBoxAnswer(IDOK);
        Window().SendMessage(WM_COMMAND, command);
        Pump();
        const auto boxes = platform::shell::test::TakeAskedBoxes();
        ASSERT_EQ(boxes.size(), 1u) << command;
        EXPECT_EQ(boxes[0].text, Text(50041)) << command;
        EXPECT_EQ(boxes[0].caption, Text(58005)) << command;
    }
    platform::dialogs::SetModalIdleHandler(nullptr);
    EXPECT_EQ(AudioFilesOnCard(), files);
    EXPECT_TRUE(Window().IsWindowEnabled());
    EXPECT_EQ(Controller().Busy(), 0);
}

// A drop onto a playlist of a write-protected card writes nothing: with the protection known, the card
// message refuses it; when the controller has not seen it yet, the card refuses the write, the add is
// reported as failed and the playlist keeps its tracks. The image stays the same byte for byte.
class PlaylistCardDropTest : public PlaylistCardTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PlaylistCardDropTest, ADropOnAWriteProtectedCardWritesNothing)
{
    const bool known = GetParam();
    StartOnCard(2, true);
    if (known) {
        ASSERT_EQ(Controller().GetCardState(0), CLibraryController::kCardReadyProtected);
    }
    ASSERT_EQ(Controller().CardWriteProtected(), known ? 1 : 0);
    const std::string before = ImageBytes();
    Controller().SelectPlaylist(Controller().Model().CardAllTracksPlaylist(), nullptr);
    Pump();
    ASSERT_EQ(Window().TrackPane().RowCount(), 2);
    ASSERT_EQ(Window().PlaylistPane().RowCount(), 2);
    ASSERT_EQ(CPlaylistItem(Window().PlaylistPane().ItemAt(1)->GetPlaylist()).GetCount(), 2);
    platform::shell::test::TakeAskedBoxes();
    platform::shell::test::QueueMessageBoxAnswer(IDOK);
    DragTrackToPlaylist(0, 1);
    const auto boxes = platform::shell::test::TakeAskedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text(known ? 50041 : 58914));
    EXPECT_EQ(boxes[0].caption, Text(known ? 58005 : 58762));
    EXPECT_EQ(CPlaylistItem(Window().PlaylistPane().ItemAt(1)->GetPlaylist()).GetCount(), 2);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_TRUE(Window().IsWindowEnabled());
    EXPECT_TRUE(player_->IsWindowEnabled());
    EXPECT_EQ(Controller().Busy(), 0);
    EXPECT_TRUE(ImageBytes() == before) << "the image was written";
    const fat_test::ToolResult fsck = image_->Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

INSTANTIATE_TEST_SUITE_P(Protection, PlaylistCardDropTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Known" : "NotYetSeen"; });

// A removal step that fails in the middle of a walk is reported and the walk goes on: the track whose
// playlist file cannot be deleted stays, the others go.
TEST_F(PlaylistCardTest, AFailedStepMidWalkIsReportedAndTheWalkGoesOn)
{
    StartOnPc();
    ASSERT_EQ(Window().TrackPane().RowCount(), 3);
    ITrack* middle = Controller().Model().Queue().TrackAt(2);
    CTrackItem held(middle);
    NewPlaylistInfo info;
    info.name = "Hold";
    info.reading = "HOLD";
    info.tracks.push_back(&held);
    ASSERT_EQ(Controller().CreatePlaylist(info), 0);
    // The playlist's file turns into a folder: the playlist that loses its only track cannot be deleted.
    const std::filesystem::path hold = std::filesystem::path(media_.path()) / "Hold.sdi";
    ASSERT_TRUE(std::filesystem::remove(hold));
    std::filesystem::create_directories(hold / "inside");
    Controller().SelectPlaylist(Controller().Model().AllTracksPlaylist(), nullptr);
    Pump();
    ASSERT_EQ(Window().TrackPane().RowCount(), 3);
    ASSERT_EQ(Window().TrackPane().ItemAt(1)->GetTrack(), middle);
    for (int row = 0; row < 3; ++row)
        Window().TrackPane().SelectRow(row, row > 0);
    platform::shell::test::TakeAskedBoxes();
    platform::shell::test::QueueMessageBoxAnswer(IDOK);
    std::vector<std::string> seen;  // questions and messages, in order
    auto takeBoxes = [&] {
        for (const auto& box : platform::shell::test::TakeAskedBoxes())
            seen.push_back(box.text == Text(58891) && box.caption == Text(58890) ? "failed" : box.text);
    };
    platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
        if (GetDlgItem(dialog, CConfirmDlg::kTextId) == nullptr)
            return;
        takeBoxes();
        seen.push_back("question");
        const bool many = IsWindowVisible(GetDlgItem(dialog, CConfirmDlg::kManyYes)) != FALSE;
        SendMessageA(dialog, WM_COMMAND, many ? CConfirmDlg::kManyYes : CConfirmDlg::kSingleYes, 0);
    });
    Window().SendMessage(WM_COMMAND, ID_DELETE_TRACKS);
    ASSERT_TRUE(RunUntil([&] { return !Window().Removing(); }));
    platform::dialogs::SetModalIdleHandler(nullptr);
    takeBoxes();
    EXPECT_EQ(seen, (std::vector<std::string>{"question", "question", "failed", "question"}));
    EXPECT_EQ(CPlaylistItem(Controller().Model().AllTracksPlaylist()).GetCount(), 1);
    ASSERT_EQ(Window().TrackPane().RowCount(), 1);
    EXPECT_EQ(Window().TrackPane().ItemAt(0)->GetTrack(), middle);
    EXPECT_TRUE(Window().IsWindowEnabled());
    EXPECT_TRUE(player_->IsWindowEnabled());
    EXPECT_EQ(Controller().Busy(), 0);
    EXPECT_EQ(TheBusyNotice(), nullptr);
    EXPECT_EQ(::GetCapture(), nullptr);
    std::filesystem::remove_all(hold);
}

// On the card a 100th playlist row refuses the new-playlist command.
TEST_F(PlaylistCardTest, AHundredCardPlaylistRowsRefuseANewOne)
{
    StartOnCard(1);
    CPlaylistDlg& window = Window();
    ITitle* cardList = Controller().Model().CardAllTracksPlaylist();
    window.DeleteListItems(kPlaylists, 2, 0);
    for (int row = 0; row < 100; ++row)
        window.UpdateList(0, row, cardList, nullptr, nullptr);
    platform::shell::test::QueueMessageBoxAnswer(IDOK);
    window.SendMessage(WM_COMMAND, ID_NEW_PLAYLIST);
    Pump();
    const auto boxes = platform::shell::test::TakeAskedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text(50007));
    // Row 0 of a card list shows the card's own name for its all-tracks list.
    EXPECT_EQ(std::string(window.PlaylistPane().CellText(0, 0)), Text(58723));
}

// Deleting every track of the library (yes to all): the tracks' files go, and with the library empty the
// PC playlists left without tracks are deleted with their files.
TEST_F(PlaylistCardTest, DeletingTheLastTrackOfTheLibraryDeletesTheEmptyPlaylists)
{
    StartOnPc();
    ASSERT_EQ(Window().TrackPane().RowCount(), 3);
    // A playlist of the first track.
    NewPlaylistInfo info;
    info.name = "Keep";
    info.reading = "KEEP";
    CTrackItem first(Controller().Model().Queue().TrackAt(1));
    info.tracks.push_back(&first);
    ASSERT_EQ(Controller().CreatePlaylist(info), 0);
    const std::filesystem::path keep = std::filesystem::path(media_.path()) / "Keep.sdi";
    ASSERT_TRUE(std::filesystem::exists(keep));
    Controller().SelectPlaylist(Controller().Model().AllTracksPlaylist(), nullptr);
    Pump();
    for (int row = 0; row < 3; ++row)
        Window().TrackPane().SelectRow(row, row > 0);
    int questions = 0;
    platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
        ++questions;
        SendMessageA(dialog, WM_COMMAND, CConfirmDlg::kManyAll, 0);
    });
    Window().SendMessage(WM_COMMAND, ID_DELETE_TRACKS);
    ASSERT_TRUE(RunUntil([&] { return !Window().Removing(); }));
    platform::dialogs::SetModalIdleHandler(nullptr);
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(std::filesystem::exists(keep));
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(media_.path()))
        files += entry.path().extension() == ".sdi" ? 1 : 0;
    EXPECT_EQ(files, 0u);
    EXPECT_EQ(CPlaylistItem(Controller().Model().AllTracksPlaylist()).GetCount(), 0);
    EXPECT_FALSE(Window().TrackPane().HasTracks());
    EXPECT_TRUE(Window().IsWindowEnabled());
    EXPECT_TRUE(player_->IsWindowEnabled());
    EXPECT_EQ(Controller().Busy(), 0);
    EXPECT_TRUE(platform::shell::test::TakeAskedBoxes().empty());
}

// A card playlist made, renamed and deleted through the window: the card, as another process reads it,
// follows each step.
TEST_F(PlaylistCardTest, CardPlaylistsMadeRenamedAndDeletedShowOnTheCard)
{
    StartOnCard(1);
    const std::vector<std::string> made = CardPlaylists();
    if (made == std::vector<std::string>{"no card-list"})
        GTEST_SKIP() << "card-list is built with the benchmarks only";
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0], "\xE3\x83\x97\xE3\x83\xAC\xE3\x82\xA4\xE3\x83\xAA\xE3\x82\xB9\xE3\x83\x88\xEF\xBC\x91");  // プレイリスト１
    CPlaylistListPane& pane = Window().PlaylistPane();
    ASSERT_EQ(pane.RowCount(), 2);
    CPlaylistRowItem* item = pane.ItemAt(1);
    ASSERT_NE(item, nullptr);
    item->SetEditedName("Drive", true);
    EXPECT_NE(Window().SendMessage(UM_VALIDATE_NEW_NAME, kPlaylists, reinterpret_cast<LPARAM>(item)), 0);
    Pump();
    const std::vector<std::string> renamed = CardPlaylists();
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0], "Drive");
    Controller().RefreshView(1, 2);
    Pump();
    ASSERT_EQ(pane.RowCount(), 2);
    pane.SelectRow(1, false);
    platform::shell::test::QueueMessageBoxAnswer(IDYES);
    Window().SendMessage(WM_COMMAND, ID_DELETE_PLAYLIST);
    Pump();
    EXPECT_TRUE(CardPlaylists().empty());
    EXPECT_EQ(pane.RowCount(), 1);
    const fat_test::ToolResult fsck = image_->Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

// The card's all-tracks list shows the check-in button in place of the delete button (no card track can
// go back to the library yet); any other list brings the delete button back.
TEST_F(PlaylistCardTest, TheCardsAllTracksListShowsTheCheckInButton)
{
    StartOnCard(1);
    SelectAllCardTracks();
    Window().SelectListItem(kTracks, 0, 0);
    EXPECT_EQ(Window().VisibleActionButton(), kCheckInButton);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(Window().m_hWnd, kCheckInButton)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(Window().m_hWnd, kDeleteButton)));
    ITitle* mix = Window().PlaylistPane().ItemAt(1)->GetPlaylist();
    Controller().SelectPlaylist(mix, nullptr);
    Pump();
    Window().SelectListItem(kTracks, 0, 0);
    EXPECT_EQ(Window().VisibleActionButton(), kDeleteButton);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(Window().m_hWnd, kDeleteButton)));
    // At the card the detail button is off and the card's buttons on.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Window().m_hWnd, kDetailButton)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Window().m_hWnd, kCheckInButton)));
}

}  // namespace
}  // namespace playlist_card_test
