// The player window over the real library controller on the simulated devices and the manual clock:
// clicks on its buttons drive what the device plays and what the displays show; its formats, keys, frame
// buttons, hit codes, tips and messages.
#include "tests/app_windows/player_fixture.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/controller/controller_messages.h"
#include "app/shell/module_path.h"
#include "app/shell/profile_settings.h"
#include "app/windows/media_watch.h"
#include "app/windows/player/player_ids.h"
#include "app/windows/player/web_address.h"
#include "app/shell/player_app.h"
#include "app/windows/tray_window.h"
#include "platform/controls/common_controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/drives/paths.h"
#include "platform/input/input.h"
#include "platform/menus/menus.h"
#include "platform/shell/shell_execute.h"
#include "platform/text/codepage.h"
#include "platform/mixer/mixer.h"

namespace player_test {
namespace {

using namespace player;
using Lines = std::vector<std::string>;

TEST_F(PlayerTest, StartsOnTheLibraryShowingItsCountAndLengthForAWhileThenTheFirstTrack)
{
    StartPlayer();
    EXPECT_TRUE(player_->IsWindowVisible());
    EXPECT_EQ(services_.Take(), Lines({"stop watch", "start watch"}));
    // The library's three tracks of 2.5 s.
    EXPECT_EQ(Text(kNumberDisplay), "0003");
    EXPECT_EQ(Text(kTimeDisplay), "00:00:07");
    EXPECT_EQ(Text(kSignDisplay), "?");
    EXPECT_EQ(Text(kStateDisplay), "<");
    EXPECT_TRUE(player_->IsShowingNumberAndTime());
    Advance(5000);
    EXPECT_FALSE(player_->IsShowingNumberAndTime());
    EXPECT_EQ(Text(kNumberDisplay), "0001");
    EXPECT_EQ(Text(kTimeDisplay), "00:00:00");
    // The PC library is the source; stopped with a track: play and Option on, stop, pause and the slider off.
    EXPECT_EQ(player_->ScrollTextOf(kTitleText).TextWidth() > 0, true);
    EXPECT_TRUE(Enabled(kPlay));
    EXPECT_FALSE(Enabled(kStop));
    EXPECT_FALSE(Enabled(kPause));
    EXPECT_TRUE(Enabled(kOption));
    EXPECT_FALSE(Enabled(kPositionSlider));
    EXPECT_EQ(player_->RepeatPictureIndex(), 0);
    EXPECT_EQ(player_->LocationShown(), CLibraryController::kPcLocation);
    EXPECT_EQ(GetFocus(), player_->m_hWnd);
}

TEST_F(PlayerTest, PlayPauseAndStopButtonsDriveTheDeviceAndTheDisplays)
{
    StartPlayer();
    Advance(5000);
    platform::wave::test::TakePlayedBytes();
    Click(kPlay);
    ASSERT_TRUE(RunUntil([&] { return Controller().PlayStateValue() == CLibraryController::kPlaying && Controller().Ready(); }));
    EXPECT_TRUE(Playing());
    EXPECT_EQ(Text(kStateDisplay), ";");
    // The track's title and artist stay shown while it plays.
    EXPECT_GT(player_->ScrollTextOf(kTitleText).TextWidth(), 0u);
    EXPECT_GT(player_->ScrollTextOf(kArtistText).TextWidth(), 0u);
    EXPECT_TRUE(Enabled(kStop));
    EXPECT_TRUE(Enabled(kPause));
    EXPECT_FALSE(Enabled(kPlay));
    EXPECT_FALSE(Enabled(kOption));
    EXPECT_TRUE(Enabled(kPositionSlider));
    ASSERT_TRUE(RunUntil([&] { return Controller().Position() >= 1000; }));
    EXPECT_FALSE(platform::wave::test::TakePlayedBytes().empty());
    EXPECT_EQ(Text(kTimeDisplay), "00:00:01");
    EXPECT_GE(player_->PositionSlider().GetPos(), 900);

    Click(kPause);
    ASSERT_TRUE(RunUntil([&] { return Controller().PlayStateValue() == CLibraryController::kPaused; }));
    // The device hears nothing more while paused.
    Advance(200);
    Settle();
    platform::wave::test::TakePlayedBytes();
    Advance(500);
    Settle();
    EXPECT_TRUE(platform::wave::test::TakePlayedBytes().empty());
    EXPECT_EQ(Text(kStateDisplay), "=");
    EXPECT_TRUE(Enabled(kPlay));
    EXPECT_FALSE(Enabled(kPause));

    Click(kPlay);
    ASSERT_TRUE(RunUntil([&] { return Playing() && Controller().Ready(); }));
    Click(kStop);
    ASSERT_TRUE(RunUntil([&] { return !Playing(); }));
    EXPECT_EQ(Text(kStateDisplay), "<");
    EXPECT_EQ(Text(kTimeDisplay), "00:00:00");
    EXPECT_EQ(Controller().PlayStateValue(), CLibraryController::kStopped);
}

TEST_F(PlayerTest, NextAndPreviousButtonsMoveTheTrackNumber)
{
    StartPlayer();
    Advance(5000);
    Click(kNext);
    EXPECT_EQ(Text(kNumberDisplay), "0002");
    Click(kNext);
    EXPECT_EQ(Text(kNumberDisplay), "0003");
    // The last entry without repeat stays there.
    Click(kNext);
    EXPECT_EQ(Text(kNumberDisplay), "0003");
    Click(kPrevious);
    EXPECT_EQ(Text(kNumberDisplay), "0002");
}

// Notices of added or removed packages are processed at the player's command: the play queue is read
// again from its first entry, and the player shows that entry.
TEST_F(PlayerTest, QueuedPackageNoticesShowTheFirstEntryAgain)
{
    StartPlayer();
    Advance(5000);
    Click(kNext);
    Click(kNext);
    ASSERT_EQ(Text(kNumberDisplay), "0003");
    // A package path that names no track of the library: nothing is deleted, the queue is read again.
    const char16_t* path = u"C:\\downloads\\gone.aacx";
    Controller().Model().EventManager()->FireEvent(33, &path);
    Pump();
    EXPECT_EQ(Controller().GetCurrentTrackNumber(), 1);
    EXPECT_EQ(Text(kNumberDisplay), "0001");
    EXPECT_EQ(Text(kTimeDisplay), "00:00:00");
}

TEST_F(PlayerTest, TheRepeatButtonStepsThroughTheModesAndTheirPictures)
{
    StartPlayer();
    const int expected[] = {1, 2, 3, 0, 1};
    for (int mode : expected) {
        Click(kRepeat);
        EXPECT_EQ(Controller().RepeatMode(), mode);
        EXPECT_EQ(player_->RepeatPictureIndex(), mode);
    }
}

TEST_F(PlayerTest, VolumeButtonsStepTheMixerAndTheSlider)
{
    platform::mixer::UseSimulatedMixer();
    StartPlayer();
    const int start = player_->VolumeSlider().GetPos();
    Click(kVolumeUp);
    const int up = player_->VolumeSlider().GetPos();
    EXPECT_EQ(up, std::min(65535, start + 4096));
    Click(kVolumeDown);
    Click(kVolumeDown);
    EXPECT_EQ(player_->VolumeSlider().GetPos(), std::max(0, up - 8192));
    EXPECT_EQ(player_->VolumeSlider().GetRangeMax(), 65535);
}

TEST_F(PlayerTest, NumberAndTimeFormats)
{
    StartPlayer();
    Advance(5000);
    struct NumberCase {
        int number;
        const char* shown;
    };
    for (const NumberCase& c : {NumberCase{12345, "2345"}, NumberCase{-1, ">>>>"}, NumberCase{7, "0007"}, NumberCase{0, "0000"}}) {
        player_->ShowTrackNumber(c.number);
        EXPECT_EQ(Text(kNumberDisplay), c.shown) << c.number;
    }
    player_->SetPositionRange(2500);
    struct TimeCase {
        int milliseconds;
        int force;
        int mode;
        const char* time;
        const char* sign;
    };
    const TimeCase table[] = {
        {-1, 0, 0, ">>:>>:>>", "?"},   {0, 0, 0, "00:00:00", "?"},    {61000, 0, 0, "00:01:01", "?"},
        {3723000, 0, 0, "01:02:03", "?"}, {1000, 0, 1, "00:00:01", ">"}, {1000, 1, 1, "00:00:01", "?"},
    };
    for (const TimeCase& c : table) {
        SCOPED_TRACE(c.milliseconds);
        if (player_->TimeMode() != c.mode) {
            // A click on the time display flips the mode.
            Click(kTimeDisplay);
        }
        ASSERT_EQ(player_->TimeMode(), c.mode);
        player_->ShowPlayTime(c.milliseconds, c.force);
        EXPECT_EQ(Text(kTimeDisplay), c.time);
        EXPECT_EQ(Text(kSignDisplay), c.sign);
    }
}

TEST_F(PlayerTest, AClickOnTheTimeDisplayFlipsTheModeUnlessTheTemporaryDisplayRuns)
{
    StartPlayer();
    ASSERT_TRUE(player_->IsShowingNumberAndTime());
    Click(kTimeDisplay);
    EXPECT_EQ(player_->TimeMode(), 0);
    Advance(5000);
    Click(kTimeDisplay);
    EXPECT_EQ(player_->TimeMode(), 1);
    EXPECT_EQ(Text(kSignDisplay), ">");
    EXPECT_EQ(Text(kTimeDisplay), "00:00:02");  // 2.5 s left, shown in whole seconds
    Click(kTimeDisplay);
    EXPECT_EQ(player_->TimeMode(), 0);
    EXPECT_EQ(Text(kSignDisplay), "?");
}

TEST_F(PlayerTest, PositionsCloserThan100MsToTheLastShownAreDropped)
{
    StartPlayer();
    player_->SetPositionRange(10000);
    struct Case {
        int position;
        int slider;
    };
    const Case table[] = {{1000, 1000}, {1050, 1000}, {1099, 1000}, {901, 1000}, {1100, 1100}, {0, 0}, {50, 0}, {100, 100}};
    for (const Case& c : table) {
        player_->ShowPosition(c.position, 0);
        EXPECT_EQ(player_->PositionSlider().GetPos(), c.slider) << c.position;
    }
}

TEST_F(PlayerTest, ControlKeysPlayPauseStopAndStep)
{
    StartPlayer();
    Advance(5000);
    // Ctrl+S while stopped does nothing.
    CtrlKey('S');
    EXPECT_EQ(Controller().PlayStateValue(), CLibraryController::kStopped);
    CtrlKey('P');
    ASSERT_TRUE(RunUntil([&] { return Playing() && Controller().Ready(); }));
    CtrlKey('P');
    EXPECT_EQ(Controller().PlayStateValue(), CLibraryController::kPaused);
    CtrlKey('S');
    EXPECT_EQ(Controller().PlayStateValue(), CLibraryController::kStopped);
    CtrlKey('F');
    EXPECT_EQ(Text(kNumberDisplay), "0002");
    CtrlKey('B');
    EXPECT_EQ(Text(kNumberDisplay), "0001");
    // The playlist window's keys arrive as UM_KEY_COMMAND; 4 and more do nothing.
    player_->SendMessage(UM_KEY_COMMAND, 3);
    EXPECT_EQ(Text(kNumberDisplay), "0002");
    player_->SendMessage(UM_KEY_COMMAND, 4);
    EXPECT_EQ(Text(kNumberDisplay), "0002");
    EXPECT_EQ(Controller().PlayStateValue(), CLibraryController::kStopped);
}

TEST_F(PlayerTest, EnterAndEscapeNeverCloseThePlayerAndArrowsMoveTheFocusOnRelease)
{
    StartPlayer();
    Advance(5000);
    for (UINT key : {VK_RETURN, VK_ESCAPE}) {
        platform::input::Key(key, true);
        platform::input::Key(key, false);
        Pump();
        EXPECT_TRUE(player_->IsWindow()) << key;
    }
    SetFocus(Control(kPlay));
    platform::input::Key(VK_RIGHT, true);
    Pump();
    EXPECT_EQ(GetFocus(), Control(kPlay));
    platform::input::Key(VK_RIGHT, false);
    Pump();
    EXPECT_NE(GetFocus(), Control(kPlay));
    EXPECT_TRUE(ownerMessages_.empty());
}

TEST_F(PlayerTest, HitCodesOfTheFrameButtonsAndTheBody)
{
    StartPlayer();
    struct Case {
        int x, y;
        UINT hit;
    };
    const Case table[] = {
        {575, 3, kHitClose}, {591, 17, kHitClose}, {555, 3, kHitMinimize}, {535, 10, kHitHelp},
        {553, 3, HTCAPTION}, {10, 10, HTCAPTION}, {300, 100, HTCAPTION}, {592 - 1, 150, HTCAPTION},
    };
    for (const Case& c : table) {
        const POINT at = WindowPoint(c.x, c.y);
        EXPECT_EQ(player_->HitTest(CPoint(at)), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(static_cast<UINT>(player_->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y))), c.hit);
    }
}

TEST_F(PlayerTest, TheCloseButtonClosesOnlyWhenReleasedOverIt)
{
    StartPlayer();
    const POINT close = WindowPoint(580, 8);
    MoveTo(close);
    EXPECT_EQ(player_->FrameButtonStates().StateOf(kHitClose).hover, 1);
    EXPECT_EQ(GetCapture(), player_->m_hWnd);
    EXPECT_EQ(GetActiveWindow(), player_->m_hWnd);
    PressAt(close);
    EXPECT_EQ(player_->FrameButtonStates().StateOf(kHitClose).pressed, 1);
    // Out and released: nothing.
    MoveTo(WindowPoint(300, 8));
    EXPECT_EQ(player_->FrameButtonStates().StateOf(kHitClose).pressed, 0);
    ReleaseAt(WindowPoint(300, 8));
    EXPECT_TRUE(player_->IsWindow());
    // Pressed, out, back in and released there: closed. (A second press as soon would be a double click.)
    Advance(1000);
    MoveTo(close);
    PressAt(close);
    MoveTo(WindowPoint(300, 8));
    MoveTo(close);
    EXPECT_EQ(player_->FrameButtonStates().StateOf(kHitClose).pressed, 1);
    ReleaseAt(close);
    EXPECT_FALSE(player_->IsWindow());
    EXPECT_EQ(ownerMessages_, std::vector<UINT>({UM_PLAYER_CLOSED}));
    EXPECT_EQ(services_.Take().back(), "stop watch");
}

// The help button hands the help file beside the program to the window's help; the program's help opens
// an existing file with the desktop's opener (its host path as the one argument) and a missing one not at all.
TEST_F(PlayerTest, TheHelpButtonOpensTheHelpFileBesideTheProgram)
{
    std::vector<std::string> asked;
    PlayerServices services = ThePlayerServices();
    services.showHelp = [&](HWND window, const std::string& file) {
        asked.push_back((window == player_->m_hWnd ? "player " : "other ") + file);
    };
    SetPlayerServices(services);
    StartPlayer();
    const POINT help = WindowPoint(540, 8);
    MoveTo(help);
    PressAt(help);
    EXPECT_EQ(player_->FrameButtonStates().StateOf(kHitHelp).pressed, 1);
    EXPECT_TRUE(asked.empty());
    ReleaseAt(help);
    EXPECT_EQ(player_->FrameButtonStates().StateOf(kHitHelp).pressed, 0);
    EXPECT_EQ(asked, Lines({"player " + shell::ModuleFolder() + "Orvella.hlp"}));

    std::vector<std::vector<std::string>> started;
    platform::shell::test::SetProgramLauncher([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return static_cast<DWORD>(ERROR_SUCCESS);
    });
    const std::string file = temp_.File("Orvella.hlp");
    std::ofstream(file) << "help";
    const PlayerServices defaults = DefaultServicesOfPlayer();
    defaults.showHelp(player_->m_hWnd, platform::paths::HostPathToWindows(file));
    defaults.showHelp(player_->m_hWnd, platform::paths::HostPathToWindows(temp_.File("Missing.hlp")));
    platform::shell::test::SetProgramLauncher(nullptr);
    EXPECT_EQ(started, std::vector<std::vector<std::string>>({{"xdg-open", file}}));
}

// The player's own icon is icon 128, big and small, with pixels: the X11 presenter shows only what the
// window sets.
TEST_F(PlayerTest, ThePlayerWindowCarriesTheProgramsIcon)
{
    StartPlayer();
    const LRESULT icon = reinterpret_cast<LRESULT>(LoadIconA(nullptr, MAKEINTRESOURCEA(kWindowIconResource)));
    ASSERT_NE(icon, 0);
    EXPECT_EQ(player_->SendMessage(WM_GETICON, ICON_BIG, 0), icon);
    EXPECT_EQ(player_->SendMessage(WM_GETICON, ICON_SMALL, 0), icon);
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    ASSERT_TRUE(platform::input::IconPixels(reinterpret_cast<HICON>(icon), width, height, argb));
    EXPECT_GT(width, 0);
    EXPECT_EQ(argb.size(), static_cast<size_t>(width) * static_cast<size_t>(height));
}

TEST_F(PlayerTest, TheMinimiseButtonAsksTheTrayWindow)
{
    StartPlayer();
    const POINT minimise = WindowPoint(560, 8);
    PressAt(minimise);
    ReleaseAt(minimise);
    EXPECT_EQ(ownerMessages_, std::vector<UINT>({UM_TOGGLE_MINIMIZE}));
    EXPECT_EQ(player_->LastMinimizeAnswer(), SW_MINIMIZE);
}

TEST_F(PlayerTest, DraggingTheBodyMovesTheWindow)
{
    StartPlayer();
    RECT before{};
    GetWindowRect(player_->m_hWnd, &before);
    PressAt(WindowPoint(300, 8));
    MoveTo(WindowPoint(340, 28));
    ReleaseAt(WindowPoint(340, 28));
    RECT after{};
    GetWindowRect(player_->m_hWnd, &after);
    EXPECT_EQ(after.left - before.left, 40);
    EXPECT_EQ(after.top - before.top, 20);
}

TEST_F(PlayerTest, TipsNameEachControlAndTheLinkOnlyWhileThereIsOne)
{
    struct Case {
        int id;
        UINT tip;
    };
    const Case table[] = {{kSourceCdRadio, 58779}, {kSourcePcRadio, 58780}, {kSourceCardRadio, 58781}, {kStop, 58783},
                          {kPause, 58784},         {kPlay, 58785},         {kPrevious, 58786},        {kNext, 58787},
                          {kVolumeDown, 58788},    {kVolumeSlider, 58788}, {kVolumeUp, 58788},        {kPositionSlider, 58782},
                          {kWeb, 58789},           {kRecord, 58790},       {kRepeat, 58791},          {kCheckOut, 58792},
                          {kList, 58793},          {kFileConvert, 58794},  {kOption, 58795},          {kQuit, 58796},
                          {kTimeDisplay, 58864},   {kPlaylistText, 0},     {kNumberDisplay, 0}};
    for (const Case& c : table)
        EXPECT_EQ(CPlayerDlg::TipStringOf(c.id), c.tip) << c.id;
    StartPlayer();
    NMTTDISPINFOA info{};
    info.hdr.code = TTN_NEEDTEXTA;
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(Control(kPlay));
    info.uFlags = TTF_IDISHWND;
    player_->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    CString play;
    play.LoadString(58785);
    EXPECT_STREQ(info.szText, play);
    // The artist label has a tip only while the track has a link; these tracks have none.
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(Control(kArtistLabel));
    info.szText[0] = '\0';
    player_->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(info.szText, "");
}

TEST_F(PlayerTest, OnlyWebAddressesAreOpened)
{
    struct Case {
        const char* address;
        bool web;
    };
    const Case table[] = {
        {"http://orvella.example/", true},   {"https://orvella.example/a?b=c", true}, {"HTTPS://orvella.example", true},
        {"file:///etc/passwd", false},        {"/usr/bin/xterm", false},               {"C:\\Windows\\notepad.exe", false},
        {"-x", false},                        {"--help http://a", false},              {"http://a b", false},
        {"http://", false},                   {"https:///path", false},                {"http://a\tb", false},
        {"", false},                          {"javascript:alert(1)", false},          {"http://a\nb", false},
    };
    for (const Case& c : table)
        EXPECT_EQ(IsWebAddress(c.address), c.web) << c.address;
}

TEST_F(PlayerTest, TheWebButtonOpensTheProfileAddressWithTheBrowserAsOneArgument)
{
    struct Case {
        const char* browser;
        const char* address;
        const char* opened;  // null: nothing
    };
    const Case table[] = {
        {"", "https://orvella.example/store", "open [] [https://orvella.example/store]"},
        {"/usr/bin/firefox", "http://orvella.example/", "open [/usr/bin/firefox] [http://orvella.example/]"},
        {"", "file:///etc/passwd", nullptr},
        {"", "-x", nullptr},
        {"", "http://a b", nullptr},
    };
    StartPlayer();
    services_.Take();
    for (const Case& c : table) {
        SCOPED_TRACE(c.address);
        settings::WriteText(settings::kBrowsePath, *c.browser ? c.browser : nullptr);
        settings::WriteText(settings::kEmdUrl, c.address);
        Click(kWeb);
        const Lines lines = services_.Take();
        if (c.opened)
            EXPECT_EQ(lines, Lines({c.opened}));
        else
            EXPECT_TRUE(lines.empty());
    }
}

TEST_F(PlayerTest, AToolButtonRunsItsDialogBusyOnWithTheWatchStoppedAndRestartsItAfter)
{
    StartPlayer();
    Advance(5000);
    services_.Take();
    for (int button : {kFileConvert, kOption}) {
        SCOPED_TRACE(button);
        Click(button);
        const Lines lines = services_.Take();
        const Lines expected{"stop watch", "dialog " + std::to_string(button) + " enabled busy", "stop watch", "start watch"};
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(Controller().Busy(), 0);
        EXPECT_TRUE(player_->IsWindowEnabled());
        EXPECT_EQ(Controller().Model().Queue().EntryCount(), 3);
    }
    // The library still plays after them.
    Click(kPlay);
    ASSERT_TRUE(RunUntil([&] { return Playing() && Controller().Ready(); }));
}

// A media-folder change that reaches the player in a tool dialog's modal loop is held: the library is
// neither reloaded nor the watch restarted under the dialog; busy off reloads it once and restarts the watch.
TEST_F(PlayerTest, AFolderChangeDuringAToolDialogWaitsForBusyOff)
{
    StartPlayer();
    Advance(5000);
    services_.Take();
    // The change: the media folder now holds two of the three files.
    const std::string changed = temp_.File("changed-media");
    std::filesystem::create_directories(changed);
    for (int i = 0; i < 2; ++i)
        std::filesystem::copy_file(MediaHostFile(i), changed + "/" + std::filesystem::path(MediaHostFile(i)).filename().string());
    int entriesDuring = -1;
    Lines linesDuring;
    PlayerServices services = ThePlayerServices();
    services.runToolDialog = [&](int, CWnd* player) -> INT_PTR {
        services_.Take();
        settings::WriteText(settings::kMediaPath, platform::paths::HostPathToWindows(changed).c_str());
        player->PostMessage(UM_MEDIA_FOLDER_CHANGED);
        Pump();  // the dialog's modal loop
        entriesDuring = Controller().Model().Queue().EntryCount();
        linesDuring = services_.Take();
        return IDCANCEL;
    };
    SetPlayerServices(services);
    Click(kFileConvert);
    EXPECT_EQ(entriesDuring, 3);
    EXPECT_EQ(linesDuring, Lines());
    EXPECT_EQ(services_.Take(), Lines({"stop watch", "start watch"}));
    EXPECT_EQ(Controller().Busy(), 0);
    EXPECT_EQ(Controller().Model().Queue().EntryCount(), 2);
    // Nothing is left held: the next busy off only restarts the watch.
    player_->SendMessage(UM_SET_BUSY, 1);
    player_->SendMessage(UM_SET_BUSY, 0);
    Pump();
    EXPECT_EQ(services_.Take(), Lines({"stop watch", "stop watch", "start watch"}));
    EXPECT_EQ(Controller().Model().Queue().EntryCount(), 2);
}

// A media-folder change that comes while Play waits for playback to start is held until the wait ends:
// the play starts, then the reload stops it and reads the folder, and the player takes input again at
// once (no play command left outstanding under replaced titles, no wait running out into the error box).
TEST_F(PlayerTest, AFolderChangeWhilePlayWaitsToStartWaitsForTheWaitToEnd)
{
    // A media folder of two files; the third is added by another program while Play waits.
    const std::string folder = temp_.File("growing-media");
    std::filesystem::create_directories(folder);
    auto copy = [&](int i) {
        std::filesystem::copy_file(MediaHostFile(i), folder + "/" + std::filesystem::path(MediaHostFile(i)).filename().string());
    };
    copy(0);
    copy(1);
    settings::WriteText(settings::kMediaPath, platform::paths::HostPathToWindows(folder).c_str());
    StartPlayer();
    Advance(5000);
    ASSERT_EQ(Controller().Model().Queue().EntryCount(), 2);
    services_.Take();
    std::vector<std::string> boxes;
    AnswerBoxes(boxes);
    platform::wave::test::TakePlayedBytes();
    Click(kPlay);
    ASSERT_EQ(Controller().Ready(), 0) << "Play waits for the first position";
    copy(2);
    player_->PostMessage(UM_MEDIA_FOLDER_CHANGED);
    Pump();
    EXPECT_EQ(Controller().Model().Queue().EntryCount(), 2) << "nothing is reloaded under the outstanding play";
    EXPECT_EQ(services_.Take(), Lines());
    ASSERT_TRUE(RunUntil([&] { return Controller().Model().Queue().EntryCount() == 3; }, 3000));
    EXPECT_FALSE(platform::wave::test::TakePlayedBytes().empty()) << "the play started before the reload";
    EXPECT_EQ(Controller().Ready(), 1);
    EXPECT_EQ(Controller().PlayStateValue(), CLibraryController::kStopped);
    EXPECT_TRUE(player_->IsWindowEnabled());
    EXPECT_EQ(services_.Take(), Lines({"stop watch", "start watch"}));
    // Nothing is left held, and the reloaded library plays.
    Advance(10000);
    EXPECT_EQ(services_.Take(), Lines());
    platform::dialogs::SetModalIdleHandler(nullptr);
    EXPECT_EQ(boxes, Lines());
    Click(kPlay);
    ASSERT_TRUE(RunUntil([&] { return Playing() && Controller().Ready(); }));
}

// A downloaded-package notice that comes while Play waits for playback to start is held until the wait
// ends, as a media-folder change is: the play starts, then the package joins the library, and no wait runs
// out into the general error box.
TEST_F(PlayerTest, APackageNoticeWhilePlayWaitsToStartWaitsForTheWaitToEnd)
{
    const std::string downloads = temp_.File("downloads");
    std::filesystem::create_directories(downloads);
    const std::string package = downloads + "/song.aacx";
    std::filesystem::copy_file(MediaHostFile(2), package);
    const std::u16string packageText = platform::text::ToUtf16(platform::paths::HostPathToWindows(package), CP_ACP).value_or(u"");
    StartPlayer();
    Advance(5000);
    const int entries = Controller().Model().Queue().EntryCount();
    ASSERT_GT(entries, 0);
    std::vector<std::string> boxes;
    AnswerBoxes(boxes);
    platform::wave::test::TakePlayedBytes();
    Click(kPlay);
    ASSERT_EQ(Controller().Ready(), 0) << "Play waits for the first position";
    // The core's notice of a package added to the download folder: its record points at the path.
    constexpr int kPackageAdded = 32;
    const char16_t* record = packageText.c_str();
    Controller().Model().EventManager()->FireEvent(kPackageAdded, &record);
    Pump();
    ASSERT_TRUE(RunUntil([&] { return Controller().Model().Queue().EntryCount() == entries + 1; }, 3000))
        << "the package joins the library once the play has started";
    EXPECT_FALSE(platform::wave::test::TakePlayedBytes().empty()) << "the play started before the package was added";
    EXPECT_EQ(Controller().Ready(), 1);
    EXPECT_TRUE(player_->IsWindowEnabled());
    Advance(10000);
    platform::dialogs::SetModalIdleHandler(nullptr);
    EXPECT_EQ(boxes, Lines());
    Click(kPlay);
    ASSERT_TRUE(RunUntil([&] { return Playing() && Controller().Ready(); }));
}

TEST_F(PlayerTest, TheProgramsToolDialogEndsAtOnceWithThePlayerDisabledMeanwhile)
{
    StartPlayer();
    // As in the program, the player's owner is the main window: a tool dialog opened without a parent is
    // owned by the window in use among the main window's own, the player.
    CWinApp app{"OrvellaV2"};
    app.m_pMainWnd = CWnd::FromHandle(owner_);
    const PlayerServices defaults = DefaultServicesOfPlayer();
    int enabledDuring = -1;
    platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
        enabledDuring = player_->IsWindowEnabled();
        EndDialog(dialog, IDCANCEL);
    });
    EXPECT_EQ(defaults.runToolDialog(kFileConvert, player_.get()), IDCANCEL);
    platform::dialogs::SetModalIdleHandler(nullptr);
    EXPECT_NE(enabledDuring, 1);
    EXPECT_TRUE(player_->IsWindowEnabled());
}

TEST_F(PlayerTest, TheRecordButtonWithoutADiscSaysSoAndStaysOnThePc)
{
    StartPlayer();
    services_.Take();
    Click(kRecord);
    // The button is disabled without a disc: the click does nothing.
    EXPECT_FALSE(Enabled(kRecord));
    EXPECT_TRUE(services_.Take().empty());
    player_->SendMessage(WM_COMMAND, kRecord, 0);
    EXPECT_EQ(services_.Take(), Lines({"message 58826 58762"}));
    EXPECT_EQ(Controller().Location(), CLibraryController::kPcLocation);
}

TEST_F(PlayerTest, TheCdSourceWithoutADiscSaysSoAfterTwoAttempts)
{
    StartPlayer();
    services_.Take();
    Click(kSourceCdRadio);
    EXPECT_EQ(services_.Take(), Lines({"message 58826 58762"}));
    EXPECT_EQ(Controller().Location(), CLibraryController::kPcLocation);
    // The PC radio is the checked one; a click on it does nothing.
    Click(kSourcePcRadio);
    EXPECT_TRUE(services_.Take().empty());
}

TEST_F(PlayerTest, PlacesPopupsBelowThePlayerWhenThereIsRoomElseAtItsTop)
{
    StartPlayer();
    const int screen = GetSystemMetrics(SM_CYSCREEN);
    RECT start{};
    GetWindowRect(player_->m_hWnd, &start);
    const int height = start.bottom - start.top;
    struct Case {
        int top;
        bool below;
    };
    const Case table[] = {{10, true}, {screen - height - 150, true}, {screen - height - 149, false}};
    for (const Case& c : table) {
        player_->SetWindowPos(nullptr, 30, c.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        RECT r{};
        GetWindowRect(player_->m_hWnd, &r);
        int a[2] = {-1, -1};
        int width = -1;
        player_->SendMessage(UM_GET_PLAYER_RECT, reinterpret_cast<WPARAM>(a), reinterpret_cast<LPARAM>(&width));
        EXPECT_EQ(width, r.right - r.left);
        EXPECT_EQ(a[0], r.left);
        EXPECT_EQ(a[1], c.below ? r.bottom : r.top) << c.top;
    }
}

TEST_F(PlayerTest, ThePlayerRectIsRefusedToAnotherThread)
{
    StartPlayer();
    int a[2] = {-1, -1};
    int width = -1;
    HWND player = player_->m_hWnd;
    std::atomic<bool> answered{false};
    std::thread other([&] {
        SendMessageA(player, UM_GET_PLAYER_RECT, reinterpret_cast<WPARAM>(a), reinterpret_cast<LPARAM>(&width));
        answered = true;
    });
    while (!answered)
        Pump();
    other.join();
    EXPECT_EQ(width, -1);
    EXPECT_EQ(a[0], -1);
}

TEST_F(PlayerTest, TheTrayMenuCommandsMinimiseExitAndAbout)
{
    StartPlayer();
    player_->SendMessage(WM_COMMAND, ID_TRAY_MINIMIZE, 0);
    EXPECT_EQ(player_->LastMinimizeAnswer(), SW_MINIMIZE);
    player_->SendMessage(WM_COMMAND, ID_TRAY_ABOUT, 0);
    Pump();
    EXPECT_EQ(ownerMessages_, std::vector<UINT>({UM_TOGGLE_MINIMIZE, ID_APP_ABOUT_BOX}));
    // Exit is refused while the player is disabled.
    player_->EnableWindow(FALSE);
    player_->SendMessage(WM_COMMAND, ID_TRAY_EXIT, 0);
    Pump();
    EXPECT_TRUE(player_->IsWindow());
    player_->EnableWindow(TRUE);
    player_->SendMessage(WM_COMMAND, ID_TRAY_EXIT, 0);
    Pump();
    EXPECT_FALSE(player_->IsWindow());
}

TEST_F(PlayerTest, ALongTitleScrollsOnceAfterTheStartDelayWithoutContinuousScrolling)
{
    settings::WriteInt(settings::kCheckBoxes, 0);
    StartPlayer();
    Advance(5000);
    Click(kNext);  // the long title
    CScrollText& title = player_->ScrollTextOf(kTitleText);
    ASSERT_GT(title.TextWidth(), 180u);
    // What the controller asks when playback starts.
    player_->SetScrollMode(1, 1);
    EXPECT_EQ(title.Offset(), 0u);
    auto step = [&](int ms) {
        for (int done = 0; done < ms; done += 100)
            Advance(100);
    };
    step(2000);
    EXPECT_EQ(player_->ScrollModeOf(1), 2);
    step(300);
    EXPECT_GT(title.Offset(), 0u);
    // One pass of 2 pixels every 100 ms, then it stays at its start.
    step(static_cast<int>(title.TextWidth() / 2 + 2) * 100);
    EXPECT_EQ(title.m_rounds, 1u);
    EXPECT_EQ(title.Offset(), 0u);
    step(1000);
    EXPECT_EQ(title.Offset(), 0u);
    EXPECT_EQ(title.m_rounds, 1u);
}

TEST_F(PlayerTest, WithContinuousScrollingEachTextWaitsForTheOthersToFinishTheirPass)
{
    settings::WriteInt(settings::kCheckBoxes, settings::kScrollTexts);
    StartPlayer();
    Advance(5000);
    Click(kNext);
    CScrollText& title = player_->ScrollTextOf(kTitleText);
    CScrollText& artist = player_->ScrollTextOf(kArtistText);
    player_->SetScrollMode(1, 1);
    for (int done = 0; done < 2000 + static_cast<int>(title.TextWidth() / 2 + 3) * 100; done += 100)
        Advance(100);
    // The title completed a pass; the artist (too short to scroll) counts as finished: both start again.
    EXPECT_GE(title.m_rounds, 1u);
    EXPECT_EQ(artist.Offset(), 0u);
    const UINT before = title.Offset();
    Advance(100);
    Advance(100);
    EXPECT_NE(title.Offset(), before);
}

TEST_F(PlayerTest, ShutDownSavesThePlaceAndTellsTheTrayWindow)
{
    StartPlayer();
    RECT r{};
    GetWindowRect(player_->m_hWnd, &r);
    Click(kQuit);
    EXPECT_FALSE(player_->IsWindow());
    char expected[64];
    std::snprintf(expected, sizeof expected, "%d:%d:%d:%d", static_cast<int>(r.left), static_cast<int>(r.top),
                  static_cast<int>(r.right), static_cast<int>(r.bottom));
    EXPECT_EQ(settings::ReadText(settings::kWindowPos), expected);
    EXPECT_EQ(ownerMessages_, std::vector<UINT>({UM_PLAYER_CLOSED}));
    // The next player opens where this one was.
    StartPlayer();
    RECT again{};
    GetWindowRect(player_->m_hWnd, &again);
    EXPECT_EQ(again.left, r.left);
    EXPECT_EQ(again.top, r.top);
}

}  // namespace
}  // namespace player_test

namespace player_test {
namespace {

// A click on the position slider's channel more than 69 pixels from the player's left edge jumps there at
// once and seeks when the slider ends its scroll; at 69 pixels or less the slider only pages as usual.
TEST_F(PlayerTest, AClickOnThePositionChannelSeeksThereRightOf69Pixels)
{
    struct Case {
        int x;         // in the player's client area
        bool toStart;  // the track plays again from about its start
    };
    for (const Case& c : {Case{70, true}, Case{69, false}}) {
        SCOPED_TRACE(c.x);
        StartPlayer();
        Advance(5000);
        Click(player::kPlay);
        ASSERT_TRUE(RunUntil([&] { return Controller().Ready() && Controller().Position() >= 1500; }));
        RECT slider{};
        GetWindowRect(Control(player::kPositionSlider), &slider);
        POINT at{c.x, 0};
        ClientToScreen(player_->m_hWnd, &at);
        at.y = (slider.top + slider.bottom) / 2;
        PressAt(at);
        if (c.x > 69) {
            EXPECT_EQ(player_->SeekClick(), 1);
            EXPECT_LT(player_->PositionSlider().GetPos(), 100);
        }
        ReleaseAt(at);
        EXPECT_EQ(player_->SeekClick(), 0);
        ASSERT_TRUE(RunUntil([&] { return Controller().Ready() && Controller().PlayStateValue() == CLibraryController::kPlaying; }));
        for (int i = 0; i < 10; ++i) {
            Settle();
            Advance(20);
        }
        Settle();
        if (c.toStart)
            EXPECT_LT(Controller().Position(), 1000);
        else
            EXPECT_GE(Controller().Position(), 1400);
        player_.reset();
        Pump();
    }
}

}  // namespace
}  // namespace player_test

namespace player_test {
namespace {

TEST_F(PlayerTest, ASecondStartsFileIsOpenedAtThePcAndPlayed)
{
    StartPlayer();
    Advance(5000);
    settings::WriteText(settings::kLastCmdInfo, MediaFile(2).c_str());
    // Without a waiting file nothing happens.
    player_->SendMessage(UM_OPEN_COMMAND_LINE, 0, 0);
    Pump();
    EXPECT_EQ(Controller().PlayStateValue(), CLibraryController::kStopped);
    player_->SendMessage(UM_OPEN_COMMAND_LINE, 1, 0);
    ASSERT_TRUE(RunUntil([&] { return Playing() && Controller().Ready(); }));
    EXPECT_EQ(Text(player::kNumberDisplay), "0003");
    EXPECT_EQ(Controller().Location(), CLibraryController::kPcLocation);
}

TEST_F(PlayerTest, StartUpSettingsTakeTheProfilesRepeatModeScrollingAndStartFile)
{
    settings::WriteInt(settings::kRepeatMode, 2);
    settings::WriteInt(settings::kCheckBoxes, settings::kScrollTexts);
    startFile_ = MediaFile(1);
    StartPlayer();
    EXPECT_EQ(Controller().RepeatMode(), 2);
    EXPECT_EQ(player_->RepeatPictureIndex(), 2);
    EXPECT_EQ(player_->ScrollContinuously(), 1);
    EXPECT_EQ(player_->LastMinimizeAnswer(), SW_SHOW);
    ASSERT_TRUE(RunUntil([&] { return Playing() && Controller().Ready(); }));
    EXPECT_EQ(Text(player::kNumberDisplay), "0002");
    // The repeat mode is saved as 0 at shut-down (the controller's rule), the window's place as it is.
    player_->SendMessage(WM_CLOSE);
    Pump();
    EXPECT_EQ(settings::ReadInt(settings::kRepeatMode, -1), 0);
    EXPECT_FALSE(settings::ReadText(settings::kWindowPos).empty());
}

}  // namespace
}  // namespace player_test

namespace player_test {
namespace {

// The hand shows over the enabled buttons, sliders and radio buttons and over the time display, the
// arrow elsewhere and over a disabled button.
TEST_F(PlayerTest, TheHandCursorShowsOverWhatACLickReaches)
{
    StartPlayer();
    Advance(5000);
    struct Case {
        int id;  // 0: the body
        bool hand;
    };
    const Case table[] = {{player::kPlay, true},        {player::kStop, false},        {player::kVolumeSlider, true},
                          {player::kSourceCardRadio, true}, {player::kTimeDisplay, true}, {player::kArtistLabel, false},
                          {player::kTitleText, false},  {0, false}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.id);
        POINT at{};
        if (c.id != 0) {
            RECT r{};
            GetWindowRect(Control(c.id), &r);
            at = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        } else {
            at = WindowPoint(300, 150);
        }
        MoveTo(at);
        EXPECT_EQ(platform::input::PointerOf(GetCursor()) == platform::input::Pointer::hand, c.hand);
        // Off the control twice: the first move lets a hovered control give the capture back.
        MoveTo(WindowPoint(300, 150));
        MoveTo(WindowPoint(301, 150));
    }
}

// An engine error is shown by the player's own message loop, then playback stops; while the player is
// disabled (a box or a tool dialog is up) it is dropped.
TEST_F(PlayerTest, AnEngineErrorIsShownLaterThenPlaybackStops)
{
    StartPlayer();
    Advance(5000);
    Click(player::kPlay);
    ASSERT_TRUE(RunUntil([&] { return Playing() && Controller().Ready(); }));
    AspErrorEvent error{130, 0, nullptr};
    std::vector<std::string> shown;
    AnswerBoxes(shown);
    player_->EnableWindow(FALSE);
    player_->ShowEngineMessage(&error);
    Pump();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Controller().PlayStateValue(), CLibraryController::kPlaying);
    player_->EnableWindow(TRUE);
    player_->ShowEngineMessage(&error);
    CString text;
    text.LoadString(58036);
    EXPECT_EQ(player_->PendingMessageText(), static_cast<const char*>(text));
    Pump();
    platform::dialogs::SetModalIdleHandler(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    CString caption;
    caption.LoadString(58762);
    EXPECT_EQ(shown[0], static_cast<const char*>(caption));
    ASSERT_TRUE(RunUntil([&] { return !Playing(); }));
    EXPECT_EQ(Controller().PlayStateValue(), CLibraryController::kStopped);
}

// The tray icon: a left click asks the tray window to minimise or restore; a right click shows the tray
// menu (cancelled here: nothing is chosen); another icon's clicks are not the player's.
TEST_F(PlayerTest, TheTrayIconsClicks)
{
    StartPlayer();
    player_->SendMessage(UM_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDOWN);
    EXPECT_EQ(ownerMessages_, std::vector<UINT>({UM_TOGGLE_MINIMIZE}));
    player_->SendMessage(UM_TRAY_NOTIFY, 2, WM_LBUTTONDOWN);
    EXPECT_EQ(ownerMessages_.size(), 1u);
    int menus = 0;
    platform::dialogs::SetModalIdleHandler([&](HWND) {
        ++menus;
        EndMenu();
    });
    player_->SendMessage(UM_TRAY_NOTIFY, kTrayIconId, WM_RBUTTONDOWN);
    Pump();
    platform::dialogs::SetModalIdleHandler(nullptr);
    EXPECT_GE(menus, 1);
    EXPECT_TRUE(player_->IsWindow());
    EXPECT_EQ(ownerMessages_.size(), 1u);
}

}  // namespace
}  // namespace player_test

namespace player_test {
namespace {

// The program's opener: the desktop's opener gets the address alone, a browser gets it as its one
// argument; one that cannot start answers "not found", which the player reports with string 58821.
TEST_F(PlayerTest, TheProgramsOpenerHandsTheAddressOverAsOneArgument)
{
    std::vector<std::vector<std::string>> started;
    DWORD answer = ERROR_SUCCESS;
    platform::shell::test::SetProgramLauncher([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return answer;
    });
    const PlayerServices defaults = DefaultServicesOfPlayer();
    EXPECT_EQ(defaults.openAddress("", "https://orvella.example/a b"), player::kOpenDone);
    EXPECT_EQ(defaults.openAddress("/bin/sh", "http://orvella.example/;rm -rf x"), player::kOpenDone);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], std::vector<std::string>({"xdg-open", "https://orvella.example/a b"}));
    EXPECT_EQ(started[1], std::vector<std::string>({"/bin/sh", "http://orvella.example/;rm -rf x"}));
    answer = ERROR_FILE_NOT_FOUND;
    EXPECT_EQ(defaults.openAddress("", "https://orvella.example/"), player::kOpenNotFound);
    // Through the player: the failure is said with 58821.
    auto services = ThePlayerServices();
    services.openAddress = defaults.openAddress;
    SetPlayerServices(services);
    StartPlayer();
    services_.Take();
    settings::WriteText(settings::kEmdUrl, "https://orvella.example/");
    Click(player::kWeb);
    EXPECT_EQ(services_.Take(), Lines({"message 58821 58762"}));
    platform::shell::test::SetProgramLauncher(nullptr);
}

}  // namespace
}  // namespace player_test
