// The tray window on the layer's clock: the start sequence with its splash and start-up timer, the
// notification-area icon, the minimise toggle, the hand-over, the About box and the end of the program.
#include "app/windows/tray_window.h"

#include <gtest/gtest.h>

#include "app/resources/program_resources.h"
#include "app/shell/player_app.h"
#include "app/windows/splash_window.h"
#include "platform/dialogs/dialogs.h"
#include "platform/input/input.h"
#include "platform/kernel/clock.h"
#include "platform/loader/loader.h"
#include "platform/shell/notify_icon.h"
#include "platform/timers/timers.h"

namespace {

// The player window of a test: a plain top-level window that keeps what reaches it.
class DoublePlayer : public CWnd {
public:
    // Keeps the two messages the tray window passes on, then hands every message to CWnd, so the
    // double still behaves as an ordinary window.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The filter keeps creation, paint and size messages out of the list, so tests can compare
        // the whole of it with an exact expected sequence.
        if (message == UM_OPEN_COMMAND_LINE || message == UM_TRAY_NOTIFY)
            received.push_back({message, wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool operator==(const Message&) const = default;
    };
    std::vector<Message> received;
    std::string startFile;
    // A count rather than a flag, so that applying the settings twice shows up as 2.
    int startUpSettings = 0;
};

// SetUp prepares the clock, resources and seam but makes no window. Each test calls Start itself,
// after any change to the tray host or the bitmap library that must already hold while the tray
// window is made.
class TrayWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before any window exists, so the start-up timer runs on the manual clock and moves
        // when a test calls AdvanceClock.
        platform::clock::UseManualClock();
        app::resources::RegisterProgramResources();
        strings_ = LoadLibraryA("kestrelStrJp.dll");
        bitmaps_ = LoadLibraryA("kestrelExtendBmpJp.dll");
        ASSERT_NE(strings_, nullptr);
        ASSERT_NE(bitmaps_, nullptr);
        platform::shell::test::SetTrayHost(true);
        // The seam takes two functions: the first makes the player window, the second stands for
        // applying the start-up settings and here just counts. The first captures the fixture, so
        // TearDown must take the seam away before the fixture is gone.
        SetPlayerWindowSeam({[this](CWnd* tray, const std::string& startFile) -> std::unique_ptr<CWnd> {
                                 auto player = std::make_unique<DoublePlayer>();
                                 player->startFile = startFile;
                                 // The tray window is passed as the parent of a popup, which makes
                                 // it the owner. Windows hides owned windows when their owner is
                                 // minimised, and the minimise toggle test relies on that.
                                 if (!player->CreateEx(0, "Static", "player", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                                                       tray->GetSafeHwnd(), nullptr))
                                     return nullptr;
                                 // Ownership goes to the caller with the return; the fixture keeps
                                 // a plain pointer for looking at the double. It is set after
                                 // creation has succeeded, so null means no player was made.
                                 player_ = player.get();
                                 return player;
                             },
                             [](CWnd& player) { ++static_cast<DoublePlayer&>(player).startUpSettings; }});
        app_.SetCommandLine(static_cast<int>(arguments_.size()), const_cast<char**>(arguments_.data()));
    }
    void TearDown() override
    {
        // The tray window goes first, while the seam, the clock and both resource libraries are
        // still in place; the pump then handles whatever its destruction left in the queue.
        tray_.reset();
        platform::test::PumpUntilIdle();
        SetPlayerWindowSeam({});
        CSplashWnd::EnableSplash(false);
        // Some tests switch the tray host off, and the setting lives outside the fixture, so it is
        // put back for whatever runs next.
        platform::shell::test::SetTrayHost(true);
        FreeLibrary(bitmaps_);
        FreeLibrary(strings_);
        platform::clock::UseRealClock();
    }

    // Runs the start sequence up to the point where only the clock is awaited: the splash
    // permission is set before the tray window is made, and the main window before ShowStartup.
    void Start(bool splashAllowed = true)
    {
        CSplashWnd::EnableSplash(splashAllowed);
        tray_ = std::make_unique<CTrayWnd>("orvella");
        ASSERT_TRUE(tray_->Create());
        app_.m_pMainWnd = tray_.get();
        tray_->ShowStartup();
        platform::test::PumpUntilIdle();
    }
    HWND Tray() const { return tray_->GetSafeHwnd(); }

    HMODULE strings_ = nullptr;
    HMODULE bitmaps_ = nullptr;
    std::vector<const char*> arguments_{"orvella", "C:\\Music\\song.sdi"};
    CWinApp app_{"OrvellaV2"};
    std::unique_ptr<CTrayWnd> tray_;
    // Not owned, and valid only while the tray window's player lives. A test that starts twice
    // must clear it in between.
    DoublePlayer* player_ = nullptr;
};

// The splash needs both the permission and the bitmap library. Without either the start goes on
// the same way, and the settings are still applied at the same moment.
TEST_F(TrayWindow, TheSplashShowsUntilTheStartUpTimerWhichAppliesTheStartUpSettings)
{
    struct Case {
        bool splashAllowed;
        bool bitmapLoaded;
        bool splashShown;
    };
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        SCOPED_TRACE(std::to_string(c.splashAllowed) + std::to_string(c.bitmapLoaded));
        // Unloaded before Start, so the splash is allowed but finds no bitmap.
        if (!c.bitmapLoaded)
            FreeLibrary(bitmaps_);
        Start(c.splashAllowed);
        ASSERT_NE(player_, nullptr);
        EXPECT_EQ(player_->startFile, "C:\\Music\\song.sdi");
        EXPECT_EQ(CSplashWnd::Current() != nullptr, c.splashShown);
        if (c.splashShown) {
            EXPECT_TRUE(::IsWindowVisible(CSplashWnd::Current()->GetSafeHwnd()));
            EXPECT_EQ(::GetWindow(CSplashWnd::Current()->GetSafeHwnd(), GW_OWNER), Tray());
        }
        // Stops one millisecond short of the delay, where nothing may have changed; the single
        // millisecond that follows must then both remove the splash and apply the settings.
        platform::test::AdvanceClock(kStartUpDelayMs - 1);
        EXPECT_EQ(CSplashWnd::Current() != nullptr, c.splashShown);
        EXPECT_EQ(player_->startUpSettings, 0);
        platform::test::AdvanceClock(1);
        EXPECT_EQ(CSplashWnd::Current(), nullptr);
        EXPECT_EQ(player_->startUpSettings, 1);
        // A second full delay would bring the count to 2 if the timer were left repeating.
        platform::test::AdvanceClock(kStartUpDelayMs);
        EXPECT_EQ(player_->startUpSettings, 1);  // once
        // Ends this round's windows before the next Start. With the pointer cleared, the null
        // check in the next round proves that a new player was made.
        tray_.reset();
        player_ = nullptr;
        // Gives the next round its bitmaps and TearDown a valid handle to free.
        if (!c.bitmapLoaded)
            bitmaps_ = LoadLibraryA("kestrelExtendBmpJp.dll");
    }
}

TEST_F(TrayWindow, TheIconIsAddedWithTheTrayWindowAndDeletedWithIt)
{
    Start();
    auto icons = platform::shell::test::TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].window, Tray());
    EXPECT_EQ(icons[0].id, kTrayIconId);
    EXPECT_EQ(icons[0].callbackMessage, UM_TRAY_NOTIFY);
    CString tip;
    tip.LoadString(58762);
    EXPECT_EQ(icons[0].tip, static_cast<LPCSTR>(tip));
    EXPECT_NE(icons[0].icon, nullptr);
    // The window's own icon is icon 128, big and small.
    const LRESULT windowIcon = reinterpret_cast<LRESULT>(LoadIconA(nullptr, MAKEINTRESOURCEA(kWindowIconResource)));
    EXPECT_EQ(::SendMessageA(Tray(), WM_GETICON, ICON_BIG, 0), windowIcon);
    EXPECT_EQ(::SendMessageA(Tray(), WM_GETICON, ICON_SMALL, 0), windowIcon);
    EXPECT_NE(windowIcon, reinterpret_cast<LRESULT>(icons[0].icon));
    // Both are the program's own pictures.
    for (HICON icon : {reinterpret_cast<HICON>(windowIcon), icons[0].icon}) {
        int width = 0, height = 0;
        std::vector<uint32_t> argb;
        EXPECT_TRUE(platform::input::IconPixels(icon, width, height, argb));
        EXPECT_EQ(width, 32);
        EXPECT_EQ(height, 32);
    }

    // A click on the icon reaches the player window with the icon's id and the mouse message.
    ASSERT_TRUE(platform::shell::test::ClickTrayIcon(Tray(), kTrayIconId, WM_RBUTTONUP));
    platform::test::PumpUntilIdle();
    // The icon id arrives in wParam and the mouse message in lParam. Comparing the whole list also
    // shows that the click was passed on once.
    EXPECT_EQ(player_->received, (std::vector<DoublePlayer::Message>{{UM_TRAY_NOTIFY, kTrayIconId, WM_RBUTTONUP}}));

    SetPropA(Tray(), "orvella", reinterpret_cast<HANDLE>(1));
    // The handle is copied because the window object no longer gives it after the close, and
    // IsWindow on a null handle would be false whatever happened.
    const HWND tray = Tray();
    ::SendMessageA(tray, UM_PLAYER_CLOSED, 0, 0);
    EXPECT_FALSE(::IsWindow(tray));
    EXPECT_TRUE(platform::shell::test::TrayIcons().empty());
}

TEST_F(TrayWindow, WithoutATrayHostTheStartGoesOnWithoutAnIcon)
{
    // Must come before Start, since the icon is added along with the tray window.
    platform::shell::test::SetTrayHost(false);
    Start();
    EXPECT_TRUE(platform::shell::test::TrayIcons().empty());
    ASSERT_NE(player_, nullptr);
    platform::test::AdvanceClock(kStartUpDelayMs);
    EXPECT_EQ(player_->startUpSettings, 1);
}

TEST_F(TrayWindow, WithoutAnIconTheMinimiseToggleMinimisesThePlayerItself)
{
    // Hidden with its owner, the player could only come back through the icon: it is minimised instead.
    platform::shell::test::SetTrayHost(false);
    Start();
    ASSERT_FALSE(tray_->HasTrayIcon());
    struct Step {
        LRESULT answer;
        bool playerMinimised;
    };
    for (const Step& step : {Step{SW_MINIMIZE, true}, Step{SW_RESTORE, false}, Step{SW_MINIMIZE, true},
                             Step{SW_RESTORE, false}}) {
        EXPECT_EQ(::SendMessageA(Tray(), UM_TOGGLE_MINIMIZE, 0, 0), step.answer);
        platform::test::PumpUntilIdle();
        EXPECT_EQ(::IsIconic(player_->GetSafeHwnd()) != FALSE, step.playerMinimised);
        // A minimised window still counts as visible, so this tells minimising the player apart
        // from hiding it.
        EXPECT_TRUE(::IsWindowVisible(player_->GetSafeHwnd()));
        EXPECT_FALSE(::IsIconic(Tray()));
        EXPECT_FALSE(::IsWindowVisible(Tray()));
    }
}

TEST_F(TrayWindow, ThePlayerClosingEndsTheTrayWindowAndItsMark)
{
    Start();
    SetPropA(Tray(), "orvella", reinterpret_cast<HANDLE>(1));
    const HWND tray = Tray();
    // SendMessage returns after the handler has run, so the window must be gone by the next line
    // without pumping.
    EXPECT_EQ(::SendMessageA(tray, UM_PLAYER_CLOSED, 0, 0), 0);
    EXPECT_FALSE(::IsWindow(tray));
    EXPECT_EQ(shell::FindMarkedWindow("orvella"), nullptr);
}

TEST_F(TrayWindow, TheMinimiseToggleHidesAndShowsThePlayerWhileTheTrayWindowStaysHidden)
{
    Start();
    struct Step {
        LRESULT answer;
        bool minimised;
        bool playerShown;
    };
    // Two full rounds, so the toggle must follow the current state: minimise hides the player,
    // restore shows it, and the same again.
    for (const Step& step : {Step{SW_MINIMIZE, true, false}, Step{SW_RESTORE, false, true},
                             Step{SW_MINIMIZE, true, false}, Step{SW_RESTORE, false, true}}) {
        EXPECT_EQ(::SendMessageA(Tray(), UM_TOGGLE_MINIMIZE, 0, 0), step.answer);
        platform::test::PumpUntilIdle();
        // The tray window is iconic yet never visible: minimising it serves to hide the player it
        // owns.
        EXPECT_EQ(::IsIconic(Tray()) != FALSE, step.minimised);
        EXPECT_FALSE(::IsWindowVisible(Tray()));
        EXPECT_EQ(::IsWindowVisible(player_->GetSafeHwnd()) != FALSE, step.playerShown);
    }
}

TEST_F(TrayWindow, AHandOverReachesAnEnabledPlayerWindowOnly)
{
    Start();
    ::SendMessageA(Tray(), UM_OPEN_COMMAND_LINE, 1, 0);
    // Disabling a window blocks mouse and keyboard input but not sent messages, so it is the tray
    // window that must hold this hand-over back.
    EnableWindow(player_->GetSafeHwnd(), FALSE);  // a modal dialog of the player window is open
    ::SendMessageA(Tray(), UM_OPEN_COMMAND_LINE, 0, 0);
    EnableWindow(player_->GetSafeHwnd(), TRUE);
    ::SendMessageA(Tray(), UM_OPEN_COMMAND_LINE, 0, 0);
    // Three were sent and two arrive: the first with 1, and the one after enabling. The one sent
    // while disabled is dropped, not kept for later.
    EXPECT_EQ(player_->received, (std::vector<DoublePlayer::Message>{{UM_OPEN_COMMAND_LINE, 1, 0},
                                                                      {UM_OPEN_COMMAND_LINE, 0, 0}}));
}

TEST_F(TrayWindow, TheAboutBoxShowsOnRequestAgainAfterItWasClosed)
{
    Start();
    HWND about = tray_->About().GetSafeHwnd();
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(::IsWindowVisible(about));
    CString text;
    text.LoadString(58838);
    char shown[256] = {};
    GetDlgItemTextA(about, CAboutDlg::kTextId, shown, sizeof shown);
    EXPECT_EQ(std::string(shown), static_cast<LPCSTR>(text));

    // The second round shows that closing hides the box without using it up. The link control
    // serves as a marker: hidden by hand before each request, it reappears only if the request
    // really ran the showing steps.
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        ::ShowWindow(GetDlgItem(about, CAboutDlg::kMoveLinkId), SW_HIDE);
        ::SendMessageA(Tray(), WM_COMMAND, ID_APP_ABOUT_BOX, 0);
        EXPECT_TRUE(::IsWindowVisible(about));
        EXPECT_TRUE(::IsWindowVisible(GetDlgItem(about, CAboutDlg::kMoveLinkId)));
        EXPECT_EQ(GetFocus(), GetDlgItem(about, IDOK));
        // Asked again while it shows: nothing happens.
        ::ShowWindow(GetDlgItem(about, CAboutDlg::kMoveLinkId), SW_HIDE);
        ::SendMessageA(Tray(), WM_COMMAND, ID_APP_ABOUT_BOX, 0);
        // Still hidden, so the repeated request did not run the showing steps again.
        EXPECT_FALSE(::IsWindowVisible(GetDlgItem(about, CAboutDlg::kMoveLinkId)));
        ::SendMessageA(about, WM_COMMAND, IDOK, 0);
        EXPECT_FALSE(::IsWindowVisible(about));
    }
}

// The About box answers the user: its OK button shows pressed while held and closes it, as Enter and
// Escape do; it can be shown again after each way of closing.
TEST_F(TrayWindow, TheAboutBoxClosesByItsOkButtonEnterAndEscape)
{
    Start();
    HWND about = tray_->About().GetSafeHwnd();
    ASSERT_NE(about, nullptr);
    // The box opens over the player, whose window lies under all of it.
    ::MoveWindow(player_->GetSafeHwnd(), 0, 0, 800, 600, TRUE);
    enum class Close { click, enter, escape };
    for (const Close how : {Close::click, Close::enter, Close::escape}) {
        SCOPED_TRACE(static_cast<int>(how));
        ::SendMessageA(Tray(), WM_COMMAND, ID_APP_ABOUT_BOX, 0);
        platform::test::PumpUntilIdle();
        ASSERT_TRUE(::IsWindowVisible(about));
        HWND ok = GetDlgItem(about, IDOK);
        RECT r{};
        ::GetWindowRect(ok, &r);
        // The centre is in screen coordinates, as GetWindowRect gives them and the injected mouse
        // input expects.
        const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        switch (how) {
        case Close::click:
            platform::input::MouseMove(centre);
            platform::input::MouseButton(centre, platform::input::Button::left, true);
            // The press has to be handled before the button state is read, and the release is sent
            // separately so the held state can be seen.
            platform::test::PumpUntilIdle();
            EXPECT_TRUE(::SendMessageA(ok, BM_GETSTATE, 0, 0) & BST_PUSHED) << "shown pressed while held";
            // Pressing alone must not close the box; the release does.
            EXPECT_TRUE(::IsWindowVisible(about));
            platform::input::MouseButton(centre, platform::input::Button::left, false);
            break;
        case Close::enter:
        case Close::escape: {
            // Both keys go in as plain keyboard input with no target window named, so they reach
            // the box through its focus.
            const UINT key = how == Close::enter ? VK_RETURN : VK_ESCAPE;
            platform::input::Key(key, true);
            platform::input::Key(key, false);
            break;
        }
        }
        platform::test::PumpUntilIdle();
        EXPECT_FALSE(::IsWindowVisible(about));
    }
}

}  // namespace
