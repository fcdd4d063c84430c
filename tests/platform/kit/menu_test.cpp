// Menus: item operations and states, templates, and popup menus tracked with keys and the mouse,
// with the owner's notifications; a golden image of a tracked menu.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/gdi/metrics.h"
#include "platform/loader/loader.h"
#include "platform/gdi/bitmap.h"
#include "platform/input/input.h"
#include "platform/kernel/clock.h"
#include "platform/menus/menus.h"
#include "platform/present/present.h"
#include "platform/timers/timers.h"
#include "platform/user/user.h"
#include "tests/platform/kit/sample_dialog.h"
#include "tests/support/golden_image.h"

namespace {

using platform::present::headless::Press;

// No id is 0, so a 0 from TrackPopupMenu under TPM_RETURNCMD can only mean that nothing was
// chosen.
constexpr UINT kOpen = 100, kRename = 101, kDelete = 102, kAbout = 103;

// Open, Rename, ---, Delete (greyed), About\tF1.
HMENU MakeMenu()
{
    // The separator takes a position of its own: Open is 0, Rename 1, the separator 2, Delete 3
    // and About 4. The tests address items by these numbers. The caller destroys the menu.
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, kOpen, "&Open");
    AppendMenuA(menu, MF_STRING, kRename, "&Rename");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | MF_GRAYED, kDelete, "&Delete");
    // The ampersand stands before the b, so the item's letter is 'b' and not 'a'.
    AppendMenuA(menu, MF_STRING | MF_CHECKED, kAbout, "A&bout\tF1");
    return menu;
}

std::vector<UINT> g_heard;  // what the owner was told, in order
// Keeps the whole wParam, so that a test can check the high word as well as the id in the low one.
std::vector<WPARAM> g_commands;

// Records into globals because a window procedure has no access to the fixture. Messages it
// records still go on to DefWindowProcA.
LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ENTERMENULOOP || message == WM_INITMENUPOPUP || message == WM_EXITMENULOOP ||
        message == WM_MENUSELECT)
        g_heard.push_back(message);
    if (message == WM_COMMAND)
        g_commands.push_back(wParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Gives each test a fresh menu and a visible, active owner. TrackPopupMenu returns only when its
// loop ends, so the tests act on an open menu from the modal idle handler, which the loop calls.
class PopupMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock();
        platform::input::ResetInputState();
        // A class name can be registered only once, so the static runs this for the first test and
        // later tests reuse the result.
        static const bool registered = [] {
            WNDCLASSA c{};
            c.lpfnWndProc = OwnerProc;
            c.lpszClassName = "MenuTestOwner";
            return RegisterClassA(&c) != 0;
        }();
        ASSERT_TRUE(registered);
        owner_ = CreateWindowExA(0, "MenuTestOwner", "", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
        menu_ = MakeMenu();
        SetActiveWindow(owner_);  // keys go to the active window, and the menu loop reads them there
        // Creating and activating the owner may leave messages behind. They are pumped out before
        // the logs are cleared, so a test sees only what its own tracking causes.
        platform::test::PumpUntilIdle();
        g_heard.clear();
        g_commands.clear();
    }
    void TearDown() override
    {
        // Needed for a test that sets a handler itself and leaves it set, as
        // CentredAtThePointAndKeptOnTheScreen does: that lambda refers to locals of a test body
        // that has ended.
        platform::dialogs::SetModalIdleHandler(nullptr);
        DestroyMenu(menu_);
        DestroyWindow(owner_);
    }

    // Tracks the menu at (200, 150); each idle turn runs the next step with the menu window; past the
    // last step the menu is ended.
    BOOL Track(UINT flags, std::vector<std::function<void(HWND)>> steps)
    {
        size_t next = 0;
        // One step runs per idle turn, so the loop can handle a step's input before the next one.
        // With two steps, turns one and two run them and turn three calls EndMenu, so a menu that
        // no step closes cannot hang the test. If a step closes the menu, the later ones do not
        // run.
        platform::dialogs::SetModalIdleHandler([&](HWND window) {
            if (next < steps.size())
                steps[next++](window);
            else
                EndMenu();
        });
        // With TPM_RETURNCMD the result is the chosen id or 0; without it, it only tells success
        // from failure.
        const BOOL result = TrackPopupMenu(menu_, flags, 200, 150, 0, owner_, nullptr);
        // The handler refers to the locals next and steps, so it must go before they do.
        platform::dialogs::SetModalIdleHandler(nullptr);
        return result;
    }

    // The steps call this while the menu is open and hand the point straight to the mouse
    // functions, so it is in screen coordinates like the point the menu opens at.
    POINT Centre(UINT position)
    {
        RECT r{};
        EXPECT_TRUE(GetMenuItemRect(owner_, menu_, position, &r));
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    HWND owner_ = nullptr;
    HMENU menu_ = nullptr;
};

TEST(Menus, ItemsStatesAndQueries)
{
    HMENU menu = MakeMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING, 200, "inner");
    // With MF_POPUP the id argument carries the submenu's handle, and the menu then owns the
    // submenu.
    ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More"));
    EXPECT_EQ(GetMenuItemCount(menu), 6);
    EXPECT_EQ(GetMenuItemID(menu, 0), kOpen);
    EXPECT_EQ(GetMenuItemID(menu, 2), 0u);           // separator
    EXPECT_EQ(GetMenuItemID(menu, 5), 0xFFFFFFFFu);  // popup
    EXPECT_EQ(GetSubMenu(menu, 5), sub);
    EXPECT_EQ(GetMenuState(menu, kDelete, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(GetMenuState(menu, 5, MF_BYPOSITION) >> 8, 1u);  // a popup's item count
    EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), 0xFFFFFFFFu);
    // Commands are found in submenus too.
    EXPECT_EQ(CheckMenuItem(menu, 200, MF_CHECKED), 0u);
    // The return value is the state before the call: the line above got 0 from an unchecked item
    // and checked it, so this one gets MF_CHECKED.
    EXPECT_EQ(CheckMenuItem(menu, 200, MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(menu, kDelete, MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    // A missing item gives -1, which differs from both earlier states, enabled (0) and MF_GRAYED.
    EXPECT_EQ(EnableMenuItem(menu, 999, MF_GRAYED), -1);
    char text[32];
    // The ampersand and the tab count, the terminator does not: A, &, b, o, u, t, tab, F, 1 make
    // 9.
    EXPECT_EQ(GetMenuStringA(menu, kAbout, text, sizeof text, MF_BYCOMMAND), 9);
    EXPECT_STREQ(text, "A&bout\tF1");
    // A template item replaced in place, one inserted before a command, one removed.
    ASSERT_TRUE(ModifyMenuA(menu, 1, MF_BYPOSITION | MF_STRING, 300, "Edit"));
    EXPECT_EQ(GetMenuItemID(menu, 1), 300u);
    ASSERT_TRUE(InsertMenuA(menu, kOpen, MF_BYCOMMAND | MF_STRING, 301, "First"));
    EXPECT_EQ(GetMenuItemID(menu, 0), 301u);
    // The insertion moved every item down by one, so the popup appended at position 5 is now at 6.
    // RemoveMenu only detaches it, where DestroyMenu would destroy it too.
    ASSERT_TRUE(RemoveMenu(menu, 6, MF_BYPOSITION));  // the popup: removed but kept
    EXPECT_TRUE(IsMenu(sub));
    // The range is one of ids, not positions: 301 is at position 0 and 300 at 2, with Open between
    // them.
    EXPECT_TRUE(CheckMenuRadioItem(menu, 300, 301, 300, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(menu, 300, MF_BYCOMMAND) & (MF_CHECKED | MFT_RADIOCHECK), MF_CHECKED | MFT_RADIOCHECK);
    // Attached again so that destroying the menu takes the submenu along; a detached one would
    // have to be destroyed separately.
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(menu));
    EXPECT_FALSE(IsMenu(sub));  // destroyed with the menu that held it
}

TEST(Menus, TemplatesLoadByResourceId)
{
    // Static, so that the address given to RegisterMenuTemplate stays valid after the test. The
    // three top entries become popups at positions 0 to 2, which makes "tray" number 2.
    static const platform::menus::MenuTemplate tray = {{
        {"playlist", 0, 0, {{"New", 32779, 0, {}}}},
        {"track", 0, 0, {{"template", 1, 0, {}}}},
        {"tray", 0, 0, {{"Minimise", 32771, 0, {}}, {"", 0, MF_SEPARATOR, {}}, {"Exit", 32772, 0, {}}}},
    }};
    platform::menus::RegisterMenuTemplate(9137, &tray);
    HMENU menu = LoadMenuA(nullptr, MAKEINTRESOURCEA(9137));
    ASSERT_NE(menu, nullptr);
    HMENU popup = GetSubMenu(menu, 2);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetMenuItemCount(popup), 3);
    EXPECT_EQ(GetMenuItemID(popup, 2), 32772u);
    EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCEA(9138)), nullptr);
    DestroyMenu(menu);
}

TEST_F(PopupMenu, KeysMoveOverSeparatorsAndChoose)
{
    // The inner lambda copies vk, because it runs during tracking, long after the outer call has
    // returned.
    auto key = [](UINT vk) { return [vk](HWND) { Press(vk); }; };
    auto typed = [](char c) { return [c](HWND) { platform::input::Text(std::string(1, c)); }; };
    struct Case {
        const char* what;
        std::vector<std::function<void(HWND)>> steps;
        BOOL result;
    } cases[] = {
        {"Down, Down, Enter: the second item", {key(VK_DOWN), key(VK_DOWN), key(VK_RETURN)}, kRename},
        {"Up wraps to the last item", {key(VK_UP), key(VK_RETURN)}, kAbout},
        {"the separator is skipped; Enter on a greyed item chooses nothing",
         {key(VK_DOWN), key(VK_DOWN), key(VK_DOWN), key(VK_RETURN)}, 0},
        {"Esc cancels", {key(VK_DOWN), key(VK_ESCAPE)}, 0},
        {"an item's letter chooses it", {typed('b')}, kAbout},
        {"a greyed item's letter chooses nothing", {typed('d'), key(VK_ESCAPE)}, 0},
        {"Enter without a highlight does nothing", {key(VK_RETURN), key(VK_ESCAPE)}, 0},
    };
    // The menu opens without a highlight, so the first Down lands on Open and the second on
    // Rename; the third passes the separator and lands on the greyed Delete. Where a case's keys
    // leave the menu open, Track's EndMenu closes it and the result is still 0.
    for (const Case& c : cases) {
        EXPECT_EQ(Track(TPM_RETURNCMD, c.steps), c.result) << c.what;
        // "#32768" is the window class of menus: finding none shows that the popup's window is
        // gone once tracking returns.
        EXPECT_EQ(FindWindowA("#32768", nullptr), nullptr) << c.what;
    }
    // A command wrongly posted would still be in the queue, so the queue is emptied before the
    // check.
    platform::test::PumpUntilIdle();
    EXPECT_TRUE(g_commands.empty());  // TPM_RETURNCMD answers instead of posting
}

TEST_F(PopupMenu, TheMouseChoosesOnReleaseOfTheTrackingButton)
{
    using platform::input::Button;
    using platform::input::MouseButton;
    using platform::input::MouseMove;
    // Must match the point at which Track opens the menu.
    const POINT opened{200, 150};
    // The right press that opened the menu is released at once: that release chooses nothing.
    EXPECT_EQ(Track(TPM_RETURNCMD | TPM_RIGHTBUTTON,
                    {[&](HWND) { MouseButton(opened, Button::right, false); },
                     [&](HWND) { MouseMove(Centre(1)); }, [&](HWND) { MouseButton(Centre(1), Button::right, true); },
                     [&](HWND) { MouseButton(Centre(1), Button::right, false); }}),
              static_cast<BOOL>(kRename));
    // Without TPM_RIGHTBUTTON only the left button chooses.
    EXPECT_EQ(Track(TPM_RETURNCMD, {[&](HWND) { MouseMove(Centre(0)); },
                                    [&](HWND) {
                                        // If the right button chose here, the result would be
                                        // kOpen rather than kAbout.
                                        MouseButton(Centre(0), Button::right, true);
                                        MouseButton(Centre(0), Button::right, false);
                                    },
                                    [&](HWND) {
                                        MouseButton(Centre(4), Button::left, true);
                                        MouseButton(Centre(4), Button::left, false);
                                    }}),
              static_cast<BOOL>(kAbout));
    // A greyed item or the separator keeps the menu open; a press outside cancels.
    EXPECT_EQ(Track(TPM_RETURNCMD, {[&](HWND) {
                                        MouseButton(Centre(3), Button::left, true);
                                        MouseButton(Centre(3), Button::left, false);
                                        MouseButton(Centre(2), Button::left, true);
                                        MouseButton(Centre(2), Button::left, false);
                                    },
                                    [&](HWND window) {
                                        // Checked one turn after the clicks on Delete and the
                                        // separator, so the loop has had its chance to close the
                                        // menu.
                                        EXPECT_TRUE(IsWindowVisible(window));
                                        // The menu's left edge is at 200, so (5, 5) is outside it.
                                        // The press alone cancels; no release follows.
                                        MouseButton(POINT{5, 5}, Button::left, true);
                                    }}),
              0);
}

TEST_F(PopupMenu, TheOwnerHearsTheLoopAndGetsTheCommandPosted)
{
    const BOOL chosen = Track(TPM_CENTERALIGN | TPM_RIGHTBUTTON, {[](HWND) { Press(VK_DOWN); }, [](HWND) { Press(VK_RETURN); }});
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(g_commands.empty());  // posted: it arrives after the menu is gone
    platform::test::PumpUntilIdle();
    EXPECT_EQ(g_commands, (std::vector<WPARAM>{MAKEWPARAM(kOpen, 0)}));
    // The log holds message numbers only, so this fixes their count and order, not which item each
    // WM_MENUSELECT named.
    EXPECT_EQ(g_heard, (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_MENUSELECT, WM_MENUSELECT,
                                          WM_EXITMENULOOP}));
    g_heard.clear();
    EXPECT_FALSE(Track(TPM_NONOTIFY, {[](HWND) { Press(VK_ESCAPE); }}));
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(PopupMenu, CentredAtThePointAndKeptOnTheScreen)
{
    RECT centred{}, clamped{};
    Track(TPM_CENTERALIGN, {[&](HWND window) { GetWindowRect(window, &centred); }});
    // Integer division absorbs an odd width: edges that add up to 400 or 401 both give 200.
    EXPECT_EQ((centred.left + centred.right) / 2, 200);
    EXPECT_EQ(centred.top, 150);
    size_t next = 0;
    // Track always opens at (200, 150), so this test drives its own loop: the first turn reads the
    // rectangle, the second ends the menu.
    platform::dialogs::SetModalIdleHandler([&](HWND window) {
        if (next++ == 0)
            GetWindowRect(window, &clamped);
        else
            EndMenu();
    });
    // On the 1024x768 screen this point is 4 pixels from the right edge and 8 from the bottom, so
    // the menu must be shifted both ways to fit.
    TrackPopupMenu(menu_, 0, 1020, 760, 0, owner_, nullptr);
    EXPECT_EQ(clamped.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(clamped.bottom, GetSystemMetrics(SM_CYSCREEN));
}

TEST_F(PopupMenu, LooksAsItsGoldenImage)
{
    platform::gdi::Bitmap shot;
    // The picture is taken a turn after the key, with Open highlighted. It has to be taken inside
    // a step, since the window is gone when Track returns.
    Track(0, {[](HWND) { Press(VK_DOWN); }, [&](HWND window) { ASSERT_TRUE(platform::present::Snapshot(window, shot)); }});
    EXPECT_TRUE(test_support::MatchesGolden(shot, "kit/popup_menu.png"));
}

}  // namespace
