/*
 * Builds the world a player test runs in, and drives the player with simulated input and a manual
 * clock. The suite's set-up encodes three tones once; each test's set-up points the settings at
 * them, creates the owner window and installs services that write text lines instead of acting.
 * StartPlayer then creates the dialog, so a test can change settings, services or startFile_
 * before calling it. The input and clock helpers pump messages before they return, so a test can
 * check the result on its next line. Tear-down undoes the process-wide hooks in an order that lets
 * the player go first.
 */
#include "tests/app_windows/player_fixture.h"

#include <filesystem>

#include "app/controller/player_command_window.h"
#include "app/model/cd_drives.h"
#include "app/shell/profile_settings.h"
#include "app/windows/tray_window.h"
#include "asp_operation.h"
#include "core/util/bstr_text.h"
#include "platform/dialogs/dialogs.h"
#include "platform/drives/drives.h"
#include "platform/drives/paths.h"
#include "platform/kernel/clock.h"
#include "platform/loader/loader.h"
#include "platform/mixer/mixer.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell_execute.h"
#include "platform/timers/timers.h"
#include "tests/support/aac_encode.h"
#include "tests/support/app_user_state.h"
#include "tests/support/core/content_audio.h"
#include "tests/support/current_operation.h"
#include "tests/support/player_devices.h"
#include "tests/support/player_resources.h"
#include "tests/support/stream/operation_playback.h"

namespace player_test {

// Both logs are static and so outlive each fixture object; SetUp empties them, or a test would see
// the lines of the one before.
std::vector<UINT> PlayerTest::ownerMessages_;
ServiceLog PlayerTest::services_;

namespace {

struct MediaFolder {
    test_support::TempFolder folder{"player-media"};
    std::vector<std::string> files;
};

// Null until SetUpTestSuite has written all three files. The folder is then shared by the tests,
// so a test that needs other contents copies files into its own folder.
MediaFolder*& TheMedia()
{
    static MediaFolder* media = nullptr;
    return media;
}

constexpr int kToneRate = 44100;
constexpr int kToneChannels = 2;

// The window procedure has no fixture to reach, so it records through this pointer. It is null
// outside SetUp to TearDown, and messages arriving then are answered but not noted.
std::vector<UINT>* g_playerTestOwnerMessages = nullptr;

// The tray window's stand-in: it answers the minimise toggle as a tray window that was not minimised.
LRESULT CALLBACK OwnerProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_TOGGLE_MINIMIZE || message == UM_PLAYER_CLOSED || (message == WM_COMMAND && wParam == ID_APP_ABOUT_BOX)) {
        // An About command is noted by its command id, the other two by their message number, so
        // one list keeps them in order of arrival.
        if (g_playerTestOwnerMessages)
            g_playerTestOwnerMessages->push_back(message == WM_COMMAND ? static_cast<UINT>(wParam) : message);
        return message == UM_TOGGLE_MINIMIZE ? SW_MINIMIZE : 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

std::string PlayerTestLayerPath(const std::string& host)
{
    return platform::paths::HostPathToWindows(host);
}

}  // namespace

// A failed assertion returns before the folder is published: the unique_ptr drops it, TheMedia()
// stays null and SetUp then fails in each test.
void PlayerTest::SetUpTestSuite()
{
    if (TheMedia() != nullptr)
        return;
    auto media = std::make_unique<MediaFolder>();
    const double pitches[] = {440.0, 660.0, 990.0};
    const char* names[] = {"First tone", "A second tone whose title is long enough to scroll", "Third tone"};
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> adts = test_support::EncodeAdts(
            test_support::SineTone(pitches[i], kToneRate, kToneChannels, 2.5), kToneRate, kToneChannels, 128000);
        ASSERT_FALSE(adts.empty());
        const std::string path = test_support::WriteAacContentFile(media->folder.path(), adts, names[i]);
        ASSERT_FALSE(path.empty());
        // Keeps only the leaf name, after the last separator of either kind, and joins it to the
        // host folder: "x\y.aacx" gives "y.aacx". With no separator, npos + 1 wraps to 0 and the
        // whole name is kept.
        media->files.push_back(media->folder.File(path.substr(path.find_last_of("\\/") + 1)));
    }
    TheMedia() = media.release();
}

void PlayerTest::SetUp()
{
    ASSERT_NE(TheMedia(), nullptr);
    platform::loader::AddModuleName("Halyard.dll", "NoCardPlugInInThisTest.so");
    test_support::UseTestUserState(temp_);
    test_support::UseSimulatedPlayerDevices(waveOptions_);
    settings::WriteText(settings::kMediaPath, PlayerTestLayerPath(TheMedia()->folder.path()).c_str());
    ASSERT_TRUE(test_support::LoadPlayerResources(&libraries_));
    // The static initialiser registers the class once per process; registering the same name again
    // for a second test would fail.
    static const bool ownerClass = [] {
        WNDCLASSA c{};
        c.lpfnWndProc = OwnerProcedure;
        c.lpszClassName = "PlayerTestOwner";
        return RegisterClassA(&c) != 0;
    }();
    ASSERT_TRUE(ownerClass);
    ownerMessages_.clear();
    g_playerTestOwnerMessages = &ownerMessages_;
    owner_ = CreateWindowExA(0, "PlayerTestOwner", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    services_.lines.clear();
    PlayerServices services;
    services.startMediaWatch = [](HWND) { services_.lines.push_back("start watch"); };
    services.stopMediaWatch = [] { services_.lines.push_back("stop watch"); };
    services.openAddress = [](const std::string& program, const std::string& address) {
        services_.lines.push_back("open [" + program + "] [" + address + "]");
        return 0;
    };
    // Notes the player's enabled and busy state at the moment the dialog would run, then cancels
    // without showing one. It captures this fixture, so TearDown must replace the services before
    // the fixture ends.
    services.runToolDialog = [this](int button, CWnd* player) -> INT_PTR {
        services_.lines.push_back("dialog " + std::to_string(button) + (player->IsWindowEnabled() ? " enabled" : " disabled") +
                                  (Controller().Busy() ? " busy" : " idle"));
        return IDCANCEL;
    };
    services.showMessage = [](HWND, UINT text, UINT caption, UINT) {
        services_.lines.push_back("message " + std::to_string(text) + " " + std::to_string(caption));
        return IDOK;
    };
    SetPlayerServices(services);
}

std::string PlayerTest::MediaFile(int i)
{
    // at() throws for an index outside 0 to 2; a negative one becomes a huge size_t and throws
    // too.
    return PlayerTestLayerPath(TheMedia()->files.at(static_cast<size_t>(i)));
}

std::string PlayerTest::MediaHostFile(int i)
{
    return TheMedia()->files.at(static_cast<size_t>(i));
}

void PlayerTest::StartPlayer()
{
    // On a second call the new dialog is constructed before the assignment destroys the old one. A
    // failed assertion below returns only from this method, not from the test.
    player_ = std::make_unique<CPlayerDlg>();
    player_->SetCommandLineFile(startFile_);
    ASSERT_TRUE(player_->CreatePlayer(CWnd::FromHandle(owner_)));
    player_->OnStartupSettings();
    SetForegroundWindow(player_->m_hWnd);
    SetActiveWindow(player_->m_hWnd);
    Pump();
}

void PlayerTest::TearDown()
{
    // The player goes while its owner window, services and resource modules still exist; they are
    // taken away only afterwards.
    player_.reset();
    Pump();
    // TearDown also runs after a SetUp that failed early, when there may be no owner yet.
    if (owner_)
        DestroyWindow(owner_);
    g_playerTestOwnerMessages = nullptr;
    Pump();
    // Drops the recording services, one of which holds a pointer to this fixture.
    SetPlayerServices(DefaultServicesOfPlayer());
    // A test that stopped at a failed assertion leaves no launcher holding its ended locals.
    platform::shell::test::SetProgramLauncher(nullptr);
    platform::dialogs::SetModalIdleHandler(nullptr);
    CPlayerCommandWnd::SetBusyWait(nullptr);
    CMixerVolume::ResetProcessState();
    platform::wave::test::TakePlayedBytes();
    for (HMODULE module : libraries_)
        FreeLibrary(module);
    platform::clock::UseRealClock();
    platform::profile::SetRegistryKey(nullptr, nullptr);
}

void PlayerTest::Pump()
{
    platform::test::PumpUntilIdle();
}

// The handler keeps a reference to `captions`, so that vector must live until the handler is
// removed. Captions are cut to 255 characters.
void PlayerTest::AnswerBoxes(std::vector<std::string>& captions)
{
    platform::dialogs::SetModalIdleHandler([&captions](HWND box) {
        char text[256] = {};
        GetWindowTextA(box, text, sizeof text);
        captions.push_back(text);
        EndDialog(box, IDOK);
    });
}

void PlayerTest::Settle()
{
    // Hands over a function, not a pointer, so the current operation is looked up when it is asked
    // for.
    test_support::SettleCurrentOperation([this] { return test_support::CurrentTrackOperation(Controller()); });
    Pump();
}

void PlayerTest::Advance(uint64_t ms)
{
    platform::test::AdvanceClock(ms);
    Pump();
}

// Asks the track's operation itself, not the controller's play state. Without an operation the
// answer is false.
bool PlayerTest::Playing() const
{
    IAspOperation* operation = test_support::CurrentTrackOperation(player_->Controller());
    int32_t playing = 0;
    if (operation != nullptr)
        operation->IsPlaying(&playing);
    return playing != 0;
}

HWND PlayerTest::Control(int id) const
{
    return GetDlgItem(player_->m_hWnd, id);
}

void PlayerTest::MoveTo(POINT screen)
{
    platform::input::MouseMove(screen);
    Pump();
}

// Moves there first, so the player has handled the pointer's arrival before the button goes down.
void PlayerTest::PressAt(POINT screen)
{
    MoveTo(screen);
    platform::input::MouseButton(screen, platform::input::Button::left, true);
    Pump();
}

// Does not move the pointer first: after a drag, call MoveTo with the same point before this.
void PlayerTest::ReleaseAt(POINT screen)
{
    platform::input::MouseButton(screen, platform::input::Button::left, false);
    Pump();
}

// Presses at a screen point, so a disabled control can be clicked too, to show that nothing
// happens.
void PlayerTest::Click(int id, int x, int y)
{
    POINT at{x, y};
    ClientToScreen(Control(id), &at);
    PressAt(at);
    ReleaseAt(at);
    // The pointer leaves the control, as a person's hand does.
    MoveTo(WindowPoint(300, 10));
}

// Offsets count from the window's outer top left corner and are resolved at each call: with the
// player at (30, 10), (580, 8) gives (610, 18). Take the point again after the window has moved.
POINT PlayerTest::WindowPoint(int x, int y) const
{
    RECT r{};
    GetWindowRect(player_->m_hWnd, &r);
    return POINT{r.left + x, r.top + y};
}

void PlayerTest::CtrlKey(UINT key)
{
    platform::input::Key(VK_CONTROL, true);
    platform::input::Key(key, true);
    // The press is handled while Ctrl is still down; releasing Ctrl first could make it look like
    // a plain key.
    Pump();
    platform::input::Key(key, false);
    platform::input::Key(VK_CONTROL, false);
    Pump();
}

}  // namespace player_test
