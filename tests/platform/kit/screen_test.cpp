// The screen the presenter reports, and where the kit puts the boxes and dialogs it places: the metrics
// follow the screen; a box centres on its owner while the owner shows, else on the work area, and always
// lies within the work area; a modal box stays above the window it disables. With several monitors the
// primary is the screen, a box keeps to its owner's monitor and a menu to the one it opens on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/screen.h"
#include "platform/input/input.h"
#include "platform/kernel/clock.h"
#include "platform/menus/menus.h"
#include "platform/present/present.h"
#include "platform/shell/shell.h"
#include "platform/timers/timers.h"
#include "platform/user/user.h"
#include "tests/platform/kit/sample_dialog.h"

namespace {

struct Screen {
    const char* what;
    int width, height;
    RECT work;
};

const Screen kScreens[] = {
    {"the headless 1024x768", 1024, 768, {0, 0, 1024, 768}},
    {"1280x1024 under a 24-pixel panel", 1280, 1024, {0, 24, 1280, 1024}},
};

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock();
        platform::input::ResetInputState();
    }
    void TearDown() override
    {
        platform::dialogs::SetModalIdleHandler(nullptr);
        UseScreen(kScreens[0]);
    }
    static void UseScreen(const Screen& s) { platform::present::headless::SetScreen(s.width, s.height, s.work); }
};

using Monitors = std::vector<platform::gdi::Monitor>;

// Two monitors side by side, the left one primary; the right one has a 30-pixel panel at its foot.
const Monitors kSideBySide = {{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}}, {{1280, 0, 2560, 1024}, {1280, 0, 2560, 994}}};
const RECT kLeftWork{0, 0, 1280, 1024};
const RECT kRightWork{1280, 0, 2560, 994};

bool Within(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Text(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

enum class Box { messageBox, centredDialog };

// Shows a box of the kind given (its owner may be null) and gives where it showed, and in *onTop whether it
// was then the top-level window on top.
RECT ShownBoxRect(Box kind, HWND owner, bool* onTop = nullptr)
{
    platform::test::PumpUntilIdle();
    RECT box{};
    platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
        GetWindowRect(dialog, &box);
        if (onTop != nullptr)
            *onTop = GetWindow(GetDesktopWindow(), GW_CHILD) == dialog;
        EndDialog(dialog, IDOK);
    });
    if (kind == Box::messageBox)
        MessageBoxA(owner, "\x8b\xc8\x82\xf0\x8d\xed\x8f\x9c\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48",
                    "\x8b\xc8\x82\xcc\x8d\xed\x8f\x9c", MB_YESNO);  // "曲を削除しますか？", "曲の削除"
    else
        DialogBoxIndirectParamA(nullptr, &kit_sample::SampleDialog(), owner, kit_sample::SampleProc, 0);
    platform::dialogs::SetModalIdleHandler(nullptr);
    return box;
}

// The box's centre is the area's, to a pixel (an odd difference of sizes halves unevenly).
void ExpectCentredOn(const RECT& box, const RECT& area, const std::string& what)
{
    EXPECT_LE(std::abs((box.left + box.right) - (area.left + area.right)), 1) << what << ": " << Text(box);
    EXPECT_LE(std::abs((box.top + box.bottom) - (area.top + area.bottom)), 1) << what << ": " << Text(box);
}

// Above in the z-order of the top-level windows.
bool Above(HWND upper, HWND lower)
{
    for (HWND hwnd = GetWindow(GetDesktopWindow(), GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) {
        if (hwnd == upper)
            return true;
        if (hwnd == lower)
            return false;
    }
    return false;
}

TEST_F(ScreenTest, MetricsFollowThePresentersScreen)
{
    for (const Screen& s : kScreens) {
        UseScreen(s);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), s.width) << s.what;
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), s.height) << s.what;
        EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), s.work.right - s.work.left) << s.what;
        EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), s.work.bottom - s.work.top - GetSystemMetrics(SM_CYCAPTION))
            << s.what;
        RECT work{};
        ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) << s.what;
        EXPECT_EQ(Text(work), Text(s.work)) << s.what;
        HDC screen = GetDC(nullptr);
        EXPECT_EQ(GetDeviceCaps(screen, HORZRES), s.width) << s.what;
        EXPECT_EQ(GetDeviceCaps(screen, VERTRES), s.height) << s.what;
        ReleaseDC(nullptr, screen);
    }
}

// Every kind of box the kit places, for every kind of owner, on both screens.
TEST_F(ScreenTest, BoxesCentreOnAShownOwnerElseOnTheScreenAndStayWithinIt)
{
    enum class Owner { none, hidden, shown, minimised, atTopLeft, atBottomRight };
    struct OwnerCase {
        const char* what;
        Owner owner;
    } owners[] = {
        {"no owner", Owner::none},
        {"an owner not shown yet, at (0,0) with no size", Owner::hidden},
        {"a shown owner", Owner::shown},
        {"a minimised owner", Owner::minimised},
        {"an owner half off the top-left corner", Owner::atTopLeft},
        {"an owner half off the bottom-right corner", Owner::atBottomRight},
    };
    for (const Screen& s : kScreens) {
        UseScreen(s);
        for (const OwnerCase& o : owners) {
            for (Box kind : {Box::messageBox, Box::centredDialog}) {
                const std::string what = std::string(s.what) + ", " + o.what +
                                         (kind == Box::messageBox ? ", a message box" : ", a centred dialog");
                HWND owner = nullptr;
                RECT ownerRect{};
                switch (o.owner) {
                case Owner::none:
                    break;
                case Owner::hidden:
                    owner = kit_sample::CreateOwner(0, 0, 0, 0);
                    ShowWindow(owner, SW_HIDE);
                    break;
                case Owner::shown:
                    owner = kit_sample::CreateOwner(s.width - 700, 100, 600, 400);
                    break;
                case Owner::minimised:
                    owner = kit_sample::CreateOwner(100, 100, 600, 400);
                    ShowWindow(owner, SW_MINIMIZE);
                    break;
                case Owner::atTopLeft:
                    owner = kit_sample::CreateOwner(-150, -100, 300, 200);
                    break;
                case Owner::atBottomRight:
                    owner = kit_sample::CreateOwner(s.width - 150, s.height - 100, 300, 200);
                    break;
                }
                if (owner)
                    GetWindowRect(owner, &ownerRect);
                bool onTop = false;
                const RECT box = ShownBoxRect(kind, owner, &onTop);
                EXPECT_TRUE(Within(box, s.work)) << what << ": " << Text(box);
                EXPECT_TRUE(onTop) << what;
                const bool onOwner = o.owner == Owner::shown;
                const RECT area = onOwner ? ownerRect : s.work;
                if (onOwner || o.owner == Owner::none || o.owner == Owner::hidden || o.owner == Owner::minimised) {
                    ExpectCentredOn(box, area, what);
                }
                if (owner)
                    DestroyWindow(owner);
            }
        }
    }
}

TEST_F(ScreenTest, ThePrimaryMonitorIsTheScreenAndAllOfThemTheVirtualScreen)
{
    struct Case {
        const char* what;
        Monitors monitors;
        RECT virtualScreen;
    } cases[] = {
        {"two side by side, the left one primary", kSideBySide, {0, 0, 2560, 1024}},
        {"two side by side, the right one primary under a panel",
         {{{1280, 0, 2560, 1024}, {1280, 24, 2560, 1024}}, {{0, 0, 1280, 1024}, {0, 0, 1280, 1024}}},
         {0, 0, 2560, 1024}},
        {"a smaller one left of the primary and above its top",
         {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{-1280, -200, 0, 824}, {-1280, -200, 0, 824}}},
         {-1280, -200, 1920, 1080}},
    };
    for (const Case& c : cases) {
        platform::present::headless::SetMonitors(c.monitors);
        const RECT primary = c.monitors.front().whole;
        const RECT work = c.monitors.front().work;
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), primary.right - primary.left) << c.what;
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), primary.bottom - primary.top) << c.what;
        EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), work.right - work.left) << c.what;
        RECT reported{};
        ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &reported, 0)) << c.what;
        EXPECT_EQ(Text(reported), Text(work)) << c.what;
        HDC screen = GetDC(nullptr);
        EXPECT_EQ(GetDeviceCaps(screen, HORZRES), primary.right - primary.left) << c.what;
        ReleaseDC(nullptr, screen);
        const RECT all{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                       GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                       GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
        EXPECT_EQ(Text(all), Text(c.virtualScreen)) << c.what;
        EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), static_cast<int>(c.monitors.size())) << c.what;
    }
}

// Which monitor a point, a rectangle or a window is on, and what GetMonitorInfo says of it.
TEST_F(ScreenTest, MonitorsOfPointsRectanglesAndWindows)
{
    platform::present::headless::SetMonitors(kSideBySide);
    struct Case {
        const char* what;
        RECT area;  // a point when one pixel
        DWORD flags;
        const RECT* monitor;  // the whole monitor expected, null for none
    } cases[] = {
        {"a point on the primary", {100, 100, 101, 101}, MONITOR_DEFAULTTONULL, &kSideBySide[0].whole},
        {"a point on the right one", {1300, 10, 1301, 11}, MONITOR_DEFAULTTONULL, &kSideBySide[1].whole},
        {"a point right of every monitor", {3000, 10, 3001, 11}, MONITOR_DEFAULTTONULL, nullptr},
        {"a point right of every monitor, else the primary", {3000, 10, 3001, 11}, MONITOR_DEFAULTTOPRIMARY,
         &kSideBySide[0].whole},
        {"a point right of every monitor, else the nearest", {3000, 10, 3001, 11}, MONITOR_DEFAULTTONEAREST,
         &kSideBySide[1].whole},
        {"a rectangle mostly right of the seam", {1180, 300, 1580, 600}, MONITOR_DEFAULTTONULL, &kSideBySide[1].whole},
        {"a rectangle mostly left of the seam", {1000, 300, 1400, 600}, MONITOR_DEFAULTTONULL, &kSideBySide[0].whole},
    };
    for (const Case& c : cases) {
        const bool point = c.area.right - c.area.left == 1 && c.area.bottom - c.area.top == 1;
        HMONITOR found = point ? MonitorFromPoint(POINT{c.area.left, c.area.top}, c.flags) : MonitorFromRect(&c.area, c.flags);
        HWND window = nullptr;
        if (!point) {
            window = kit_sample::CreateOwner(c.area.left, c.area.top, c.area.right - c.area.left, c.area.bottom - c.area.top);
            EXPECT_EQ(MonitorFromWindow(window, c.flags), found) << c.what;
            DestroyWindow(window);
        }
        if (!c.monitor) {
            EXPECT_EQ(found, nullptr) << c.what;
            continue;
        }
        MONITORINFO info{};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetMonitorInfoA(found, &info)) << c.what;
        EXPECT_EQ(Text(info.rcMonitor), Text(*c.monitor)) << c.what;
        const bool primary = EqualRect(c.monitor, &kSideBySide[0].whole);
        EXPECT_EQ(Text(info.rcWork), Text(primary ? kLeftWork : kRightWork)) << c.what;
        EXPECT_EQ(info.dwFlags, primary ? MONITORINFOF_PRIMARY : 0u) << c.what;
    }
}

// A message box and a centred dialog (DS_CENTER) on two monitors: on a shown owner, within the work area of
// the monitor the owner mostly lies on; without one shown, centred on the work area of the owner's monitor
// (the primary's without an owner).
TEST_F(ScreenTest, BoxesKeepToTheirOwnersMonitor)
{
    platform::present::headless::SetMonitors(kSideBySide);
    struct Case {
        const char* what;
        bool owned, shown;
        RECT owner;
        RECT work;    // the box lies within it
        bool centred;  // on the owner when shown, else on `work`
    } cases[] = {
        {"no owner", false, false, {}, kLeftWork, true},
        {"a shown owner on the right", true, true, {1500, 100, 2100, 500}, kRightWork, true},
        {"an owner not shown, on the right", true, false, {1500, 100, 2100, 500}, kRightWork, true},
        {"a shown owner mostly right of the seam", true, true, {1180, 300, 1580, 600}, kRightWork, false},
        {"a shown owner mostly left of the seam", true, true, {1000, 300, 1400, 600}, kLeftWork, false},
    };
    for (const Case& c : cases) {
        for (Box kind : {Box::messageBox, Box::centredDialog}) {
            const std::string what = std::string(c.what) + (kind == Box::messageBox ? ", a message box" : ", a centred dialog");
            HWND owner = nullptr;
            if (c.owned) {
                owner = kit_sample::CreateOwner(c.owner.left, c.owner.top, c.owner.right - c.owner.left,
                                                c.owner.bottom - c.owner.top);
                if (!c.shown)
                    ShowWindow(owner, SW_HIDE);
            }
            const RECT box = ShownBoxRect(kind, owner);
            EXPECT_TRUE(Within(box, c.work)) << what << ": " << Text(box);
            if (c.centred) {
                const RECT area = c.shown ? c.owner : c.work;
                ExpectCentredOn(box, area, what);
            }
            if (owner)
                DestroyWindow(owner);
        }
    }
}

// A popup menu is kept on the monitor it opens on (the nearest one to a point off every monitor), whole.
TEST_F(ScreenTest, AMenuStaysOnTheMonitorItOpensOn)
{
    // The two side by side, and a 1024x768 one left of the primary.
    Monitors monitors = kSideBySide;
    monitors.push_back({{-1024, 0, 0, 768}, {-1024, 0, 0, 768}});
    platform::present::headless::SetMonitors(monitors);
    struct Case {
        const char* what;
        POINT at;
        UINT align;
        RECT monitor;
    } cases[] = {
        {"opened just left of the seam", {1270, 500}, TPM_LEFTALIGN, {0, 0, 1280, 1024}},
        {"opened just right of the seam, aligned to end left of it", {1290, 500}, TPM_RIGHTALIGN, {1280, 0, 2560, 1024}},
        {"opened in the right one's bottom-right corner", {2555, 1020}, TPM_LEFTALIGN, {1280, 0, 2560, 1024}},
        {"opened left of the primary", {-5, 100}, TPM_LEFTALIGN, {-1024, 0, 0, 768}},
        {"opened below the left one, off every monitor", {-900, 900}, TPM_LEFTALIGN, {-1024, 0, 0, 768}},
    };
    HWND owner = kit_sample::CreateOwner(100, 100, 300, 200);
    for (const Case& c : cases) {
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, 1, "\x8d\xc4\x90\xb6");  // "再生"
        AppendMenuA(menu, MF_STRING, 2, "\x83\x76\x83\x8c\x83\x43\x83\x8a\x83\x58\x83\x67\x82\xf0\x95\xdb\x91\xb6");  // "プレイリストを保存"
        RECT shown{};
        platform::dialogs::SetModalIdleHandler([&](HWND popup) {
            GetWindowRect(popup, &shown);
            EndMenu();
        });
        TrackPopupMenu(menu, c.align, c.at.x, c.at.y, 0, owner, nullptr);
        platform::dialogs::SetModalIdleHandler(nullptr);
        DestroyMenu(menu);
        EXPECT_GT(shown.right - shown.left, 0) << c.what;
        EXPECT_TRUE(Within(shown, c.monitor)) << c.what << ": " << Text(shown);
    }
    DestroyWindow(owner);
}

// The player raises itself while a box of the start is up (it shows, or comes to the front): the box,
// which disables it, stays above it. So does a box whose owner is brought to the top.
TEST_F(ScreenTest, AModalBoxStaysAboveTheWindowItDisables)
{
    struct Case {
        const char* what;
        void (*raise)(HWND owner);
    } cases[] = {
        {"SetWindowPos to the top", [](HWND owner) { SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
        {"BringWindowToTop", [](HWND owner) { BringWindowToTop(owner); }},
        {"SetForegroundWindow", [](HWND owner) { SetForegroundWindow(owner); }},
        {"moved with z-order", [](HWND owner) { SetWindowPos(owner, nullptr, 50, 60, 500, 300, 0); }},
    };
    for (const Case& c : cases) {
        HWND owner = kit_sample::CreateOwner(100, 100, 600, 400);
        platform::test::PumpUntilIdle();
        bool aboveOwner = false;
        bool disabled = false;
        platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
            c.raise(owner);
            disabled = !IsWindowEnabled(owner);
            aboveOwner = Above(dialog, owner);
            EndDialog(dialog, IDOK);
        });
        DialogBoxIndirectParamA(nullptr, &kit_sample::SampleDialog(), owner, kit_sample::SampleProc, 0);
        platform::dialogs::SetModalIdleHandler(nullptr);
        EXPECT_TRUE(disabled) << c.what;
        EXPECT_TRUE(aboveOwner) << c.what;
        DestroyWindow(owner);
    }
}

}  // namespace
