// The notification area's icons as the headless recorder hosts them: calls that find or miss their
// icon, the tip's limit, clicks posted to the window, and a missing tray host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/input/input.h"
#include "platform/shell/notify_icon.h"
#include "platform/timers/timers.h"

namespace {

namespace tray = platform::shell::test;

constexpr UINT kCallback = WM_USER + 7;

// The members are static because a window procedure has no object to work on. The log therefore
// outlives each test, and SetUp clears it.
struct Clicks {
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == kCallback)
            heard.push_back({wParam, lParam});
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    static inline std::vector<std::pair<WPARAM, LPARAM>> heard;
};

class NotifyIcon : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set here and again in TearDown, because a test may switch the host off and a failed
        // ASSERT would leave it off.
        tray::SetTrayHost(true);
        WNDCLASSA c{};
        c.lpfnWndProc = Clicks::Proc;
        c.lpszClassName = "NotifyIconTest";
        // Runs for every test; once the name is taken a repeat call fails, and the first
        // registration goes on serving.
        RegisterClassA(&c);
        window_ = CreateWindowExA(0, "NotifyIconTest", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        Clicks::heard.clear();
    }
    void TearDown() override
    {
        tray::SetTrayHost(true);
        DestroyWindow(window_);
    }
    // Fills every field whatever the flags say, so the flags alone decide which ones a call uses.
    NOTIFYICONDATAA Data(UINT id, UINT flags, const char* tip = "") const
    {
        NOTIFYICONDATAA data{};
        data.cbSize = sizeof data;
        data.hWnd = window_;
        data.uID = id;
        data.uFlags = flags;
        data.uCallbackMessage = kCallback;
        // A made-up handle, different for each id (id 1 gives 0x11), which the tests only compare.
        data.hIcon = reinterpret_cast<HICON>(uintptr_t{0x10 + id});
        // Copies at most one byte less than the array holds; the zeroed record supplies the
        // terminator.
        std::strncpy(data.szTip, tip, sizeof data.szTip - 1);
        return data;
    }
    HWND window_ = nullptr;
};

TEST_F(NotifyIcon, EachCallFindsOrMissesItsIcon)
{
    struct Case {
        DWORD message;
        UINT id;
        BOOL result;
        size_t icons;  // afterwards
    };
    // The rows share one tray and depend on their order. Icon 1 is missed twice, added, then
    // refused as a duplicate; icon 2 makes two; deleting 1 leaves one, and deleting it again
    // misses. The last row's 7 is no NIM_ call, so icon 2 stays.
    const Case cases[] = {
        {NIM_MODIFY, 1, FALSE, 0}, {NIM_DELETE, 1, FALSE, 0}, {NIM_ADD, 1, TRUE, 1},   {NIM_ADD, 1, FALSE, 1},
        {NIM_ADD, 2, TRUE, 2},     {NIM_MODIFY, 1, TRUE, 2},  {NIM_DELETE, 1, TRUE, 1}, {NIM_DELETE, 1, FALSE, 1},
        {7, 2, FALSE, 1},
    };
    for (const Case& c : cases) {
        NOTIFYICONDATAA data = Data(c.id, NIF_MESSAGE | NIF_ICON | NIF_TIP, "tip");
        EXPECT_EQ(Shell_NotifyIconA(c.message, &data), c.result) << c.message << " " << c.id;
        EXPECT_EQ(tray::TrayIcons().size(), c.icons) << c.message << " " << c.id;
    }
}

TEST_F(NotifyIcon, TheTipKeepsSixtyThreeBytesAndAChangeOnlyWhatItsFlagsName)
{
    NOTIFYICONDATAA data = Data(1, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    std::memset(data.szTip, 'x', sizeof data.szTip);  // no terminator
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    auto icons = tray::TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    // 63 characters and a terminator fill 64 bytes.
    EXPECT_EQ(icons[0].tip, std::string(63, 'x'));
    EXPECT_EQ(icons[0].callbackMessage, kCallback);

    NOTIFYICONDATAA change = Data(1, NIF_TIP, "new");
    // NIF_ICON is not among the flags, so this null must be ignored and the icon must keep the
    // handle from the add.
    change.hIcon = nullptr;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &change));
    icons = tray::TrayIcons();
    EXPECT_EQ(icons[0].tip, "new");
    EXPECT_EQ(icons[0].icon, data.hIcon);
}

TEST_F(NotifyIcon, AClickPostsTheCallbackMessageToTheWindow)
{
    NOTIFYICONDATAA data = Data(3, NIF_MESSAGE | NIF_ICON);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    EXPECT_TRUE(tray::ClickTrayIcon(window_, 3, WM_LBUTTONUP));
    EXPECT_TRUE(tray::ClickTrayIcon(window_, 3, WM_RBUTTONUP));
    EXPECT_FALSE(tray::ClickTrayIcon(window_, 4, WM_LBUTTONUP));
    platform::test::PumpUntilIdle();
    // wParam is the icon's id and lParam the mouse message. The click on id 4, which was never
    // added, posts nothing.
    EXPECT_EQ(Clicks::heard, (std::vector<std::pair<WPARAM, LPARAM>>{{3, WM_LBUTTONUP}, {3, WM_RBUTTONUP}}));
}

TEST_F(NotifyIcon, WithoutATrayHostNothingIsAdded)
{
    NOTIFYICONDATAA data = Data(1, NIF_MESSAGE);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    tray::SetTrayHost(false);
    EXPECT_TRUE(tray::TrayIcons().empty());
    // The same record was accepted above, so the missing host is the only reason to refuse it.
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
    data.cbSize = 4;
    // With the host back, only cbSize can make the next call fail.
    tray::SetTrayHost(true);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));  // a record too small to be one
}

}  // namespace
