// Who takes input: a mouse message's window judged when the message is read, SetFocus on disabled and
// enabled windows, and the ShowWindow commands that make a window the active one.
#include <gtest/gtest.h>

#include <vector>

#include "platform/input/input.h"
#include "tests/platform/user/user_fixture.h"

namespace {

class Focus : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::input::ResetInputState();
        SetFocus(nullptr);
        StartClean();
    }
    void TearDown() override
    {
        for (HWND hwnd : made_)
            if (IsWindow(hwnd))
                DestroyWindow(hwnd);
        platform::input::ResetInputState();
    }

    // A shown top-level window of the recording class (or a child of `parent`).
    HWND Make(int x, int y, HWND parent = nullptr, DWORD style = WS_VISIBLE)
    {
        HWND hwnd = CreateWindowEx(0, RecordingClass(), nullptr, (parent ? WS_CHILD : WS_POPUP) | style, x, y, 100, 80,
                                   parent, nullptr, nullptr, nullptr);
        made_.push_back(hwnd);
        return hwnd;
    }
    static void Pump()
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    static size_t Heard(HWND hwnd, UINT message)
    {
        size_t count = 0;
        for (const Seen& seen : Recorder::Get().Take())
            count += seen.hwnd == hwnd && seen.message == message;
        return count;
    }

    std::vector<HWND> made_;
};

// A control that took the capture and let it go queues a move for the window under the pointer; a modal box
// it opens disables its window before the move is read, and a disabled window gets no mouse input.
TEST_F(Focus, AMouseMessageGoesOnlyToAWindowThatCanTakeItWhenItIsRead)
{
    struct Case {
        const char* what;
        bool disableTop;  // else the child itself
        UINT message;
    } cases[] = {
        {"a move, the window disabled", false, WM_MOUSEMOVE},
        {"a move, its top-level window disabled", true, WM_MOUSEMOVE},
        {"a press, the window disabled", false, WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        HWND top = Make(0, 0);
        HWND child = Make(10, 10, top);
        Pump();
        if (c.message == WM_MOUSEMOVE)
            platform::input::MouseMove(POINT{20, 20});
        else
            platform::input::MouseButton(POINT{20, 20}, platform::input::Button::left, true);
        EnableWindow(c.disableTop ? top : child, FALSE);
        Recorder::Get().Take();
        Pump();
        EXPECT_EQ(Heard(child, c.message), 0u) << c.what;
        platform::input::MouseButton(POINT{20, 20}, platform::input::Button::left, false);
        EnableWindow(c.disableTop ? top : child, TRUE);
        Pump();
        // Enabled, it hears the pointer again; and a message posted by a program is no input: it goes.
        platform::input::MouseMove(POINT{21, 21});
        Pump();
        EXPECT_EQ(Heard(child, WM_MOUSEMOVE), 1u) << c.what;
        EnableWindow(child, FALSE);
        PostMessage(child, WM_MOUSEMOVE, 0, 0);
        Pump();
        EXPECT_EQ(Heard(child, WM_MOUSEMOVE), 1u) << c.what;
        DestroyWindow(top);
    }
}

TEST_F(Focus, SetFocusFailsOnADisabledWindowAndActivatesTheTopLevelWindowOfAnEnabledOne)
{
    HWND first = Make(0, 0);
    HWND second = Make(200, 0);
    HWND control = Make(10, 10, second);
    HWND hiddenTop = Make(400, 0, nullptr, 0);
    HWND hiddenControl = Make(10, 10, hiddenTop);
    SetActiveWindow(first);
    SetFocus(first);

    EnableWindow(control, FALSE);
    EXPECT_EQ(SetFocus(control), nullptr) << "a disabled window";
    EXPECT_EQ(GetFocus(), first);
    EnableWindow(control, TRUE);
    EnableWindow(second, FALSE);
    EXPECT_EQ(SetFocus(control), nullptr) << "a window whose top-level window is disabled";
    EXPECT_EQ(GetFocus(), first);
    EXPECT_EQ(GetActiveWindow(), first);
    EnableWindow(second, TRUE);

    Recorder::Get().Take();
    EXPECT_NE(SetFocus(control), nullptr);
    EXPECT_EQ(GetFocus(), control);
    EXPECT_EQ(GetActiveWindow(), second) << "the focus activates its top-level window";
    EXPECT_EQ(Heard(second, WM_ACTIVATE), 1u);

    // A window not shown yet takes the focus without the activation; showing it activates it.
    EXPECT_EQ(SetFocus(hiddenControl), control);
    EXPECT_EQ(GetActiveWindow(), second);
    ShowWindow(hiddenTop, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), hiddenTop);
}

TEST_F(Focus, ShowWindowActivatesWithTheCommandsThatSaySo)
{
    struct Case {
        int command;
        bool activates;
    } cases[] = {
        {SW_SHOW, true},          {SW_SHOWNORMAL, true},     {SW_RESTORE, true},          {SW_SHOWDEFAULT, true},
        {SW_SHOWMAXIMIZED, true}, {SW_SHOWNA, false},        {SW_SHOWNOACTIVATE, false},  {SW_SHOWMINNOACTIVE, false},
        {SW_MINIMIZE, false},
    };
    HWND before = Make(0, 0);
    for (const Case& c : cases) {
        SetActiveWindow(before);
        HWND shown = Make(200, 0, nullptr, 0);
        ShowWindow(shown, c.command);
        EXPECT_TRUE(IsWindowVisible(shown)) << c.command;
        EXPECT_EQ(GetActiveWindow(), c.activates ? shown : before) << "command " << c.command;
        // A child shown with any of them leaves the activation where it is.
        SetActiveWindow(before);
        HWND child = Make(0, 0, shown, 0);
        ShowWindow(child, c.command);
        EXPECT_EQ(GetActiveWindow(), before) << "a child, command " << c.command;
        // So does a disabled window.
        HWND disabled = Make(300, 0, nullptr, WS_DISABLED);
        ShowWindow(disabled, c.command);
        EXPECT_EQ(GetActiveWindow(), before) << "a disabled window, command " << c.command;
        DestroyWindow(shown);
        DestroyWindow(disabled);
    }
}

}  // namespace

namespace {

// Keys typed and then a click, all queued before the program reads any: the characters that TranslateMessage
// makes of each key reach the focused window before the click and before the next key, as the system hands
// out posted messages ahead of the devices' input.
TEST_F(Focus, AKeysCharacterComesBeforeTheInputThatFollowedTheKey)
{
    HWND top = Make(0, 0);
    Pump();
    SetFocus(top);
    ASSERT_EQ(GetFocus(), top);
    Recorder::Get().Take();
    platform::input::Key('A', true);
    platform::input::Key('A', false);
    platform::input::Key('B', true);
    platform::input::Key('B', false);
    platform::input::MouseButton(POINT{20, 20}, platform::input::Button::left, true);
    platform::input::MouseButton(POINT{20, 20}, platform::input::Button::left, false);
    Pump();
    std::vector<UINT> order;
    for (const Seen& seen : Recorder::Get().Take())
        if (seen.hwnd == top &&
            (seen.message == WM_CHAR || seen.message == WM_KEYDOWN || seen.message == WM_LBUTTONDOWN))
            order.push_back(seen.message);
    const std::vector<UINT> expected = {WM_KEYDOWN, WM_CHAR, WM_KEYDOWN, WM_CHAR, WM_LBUTTONDOWN};
    EXPECT_EQ(order, expected);
}

}  // namespace
