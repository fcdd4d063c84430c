// A shown parent window for the skinned controls, on the manual clock, with the bitmap library loaded;
// it records the scroll messages and commands its children send and the parts of it that repaint.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/afxwin.h"
#include "platform/win32.h"

namespace kit_test {

struct Sent {
    UINT message;
    WORD code;
    int position;
    bool operator==(const Sent&) const = default;
};

class KitTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Pump() { platform::test::PumpUntilIdle(); }
    void MakePane();
    void Press(HWND hwnd, int x, int y);
    void Release(HWND hwnd, int x, int y);
    void Move(HWND hwnd, int x, int y);

    HWND parent_ = nullptr;
    // A child of the parent covering it, that passes its children's scroll messages and commands up:
    // controls that look at their parent's parent (the dialog) sit in it.
    HWND pane_ = nullptr;
    static std::vector<Sent> sent_;
    static std::vector<RECT> painted_;
    static std::vector<POINT> clicks_;
    static HWND destroyOnStep_;  // the parent destroys this window at the first scroll message

private:
    HMODULE bitmaps_ = nullptr;
    static LRESULT CALLBACK PaneProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

// "漢a字" read "かんaじ", in code page 932: what the input method gives for a typed text and its reading.
inline constexpr char kKanjiResult[] = "\x8a\xbf" "a" "\x8e\x9a";
inline constexpr char kKanjiReading[] = "\x82\xa9\x82\xf1" "a" "\x82\xb6";

}  // namespace kit_test
