// A shown top-level parent window that records what its controls tell it (WM_COMMAND, WM_NOTIFY,
// WM_HSCROLL/WM_VSCROLL) in order, on the manual clock with fresh input state.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace controls_test {

struct Event {
    UINT message;   // WM_COMMAND, WM_NOTIFY, WM_HSCROLL, WM_VSCROLL
    UINT code;      // notification code, or the scroll code
    int id;         // the control's id
    int value = 0;  // scroll position; for list-view notices the row; for header notices the item
    UINT newState = 0, oldState = 0;
    bool operator==(const Event&) const = default;
};
std::string Describe(const std::vector<Event>& events);
// A window's text, up to 255 bytes.
std::string TextOf(HWND hwnd);

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HWND Create(const char* className, DWORD style, int x, int y, int width, int height, int id, const char* text = "");
    // Mouse input at client coordinates of a control, pumped.
    void Press(HWND control, int x, int y, platform::input::Button button = platform::input::Button::left);
    void Release(HWND control, int x, int y, platform::input::Button button = platform::input::Button::left);
    void Move(HWND control, int x, int y);
    void Click(HWND control, int x, int y);
    void Key(UINT vk);
    void Pump() { platform::test::PumpUntilIdle(); }
    std::vector<Event> Take();
    // Only the events of these messages.
    std::vector<Event> Take(UINT message);

    HWND parent_ = nullptr;
    // Answers of the parent to WM_NOTIFY, if set (else 0).
    std::function<LRESULT(NMHDR*)> onNotify_;
    // Answers of the parent to the WM_CTLCOLOR* messages (message, DC), if set (else the default's).
    std::function<HBRUSH(UINT, HDC)> onCtlColor_;
    // The parent's background, if set (else the button face colour).
    HBRUSH background_ = nullptr;

private:
    static LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace controls_test
