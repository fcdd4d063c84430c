// Buttons and single-line edits through their messages: Space clicks a focused button; the edit's byte
// limit never splits a double-byte character; caret moves and deletions step over whole characters;
// input-method results reach the edit whole; the keypad's keys type and move as their keys do.
#include <X11/keysym.h>

#include "platform/present/x11_keys.h"
#include "tests/platform/controls/control_fixture.h"

namespace {

using namespace controls_test;

class ButtonAndEdit : public ControlTest {};

TEST_F(ButtonAndEdit, SpaceClicksAFocusedButtonOnRelease)
{
    HWND button = Create("Button", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 80, 24, 7, "Go");
    SetFocus(button);
    Take();
    platform::input::Key(VK_SPACE, true);
    Pump();
    EXPECT_TRUE(Take(WM_COMMAND).empty()) << "no click while Space is down";
    EXPECT_TRUE(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
    platform::input::Key(VK_SPACE, false);
    Pump();
    EXPECT_EQ(Take(WM_COMMAND), (std::vector<Event>{{WM_COMMAND, BN_CLICKED, 7}}));
    Key(VK_RETURN);
    EXPECT_TRUE(Take(WM_COMMAND).empty()) << "Enter belongs to a dialog, not to the button";
}

TEST_F(ButtonAndEdit, ByteLimitKeepsDoubleByteCharactersWhole)
{
    struct Case {
        const char* what;
        int limit;
        const char* typed;  // code page 932, one WM_CHAR per byte
        const char* text;
        size_t maxTextNotices;
    } cases[] = {
        {"fits", 6, "ab\x82\xa0", "ab\x82\xa0", 0},
        {"a double-byte character with one byte left is refused whole", 4, "abc\x82\xa0", "abc", 1},
        {"a single byte still fits after the refusal", 4, "abc\x82\xa0" "d", "abcd", 1},
        {"exactly full", 4, "\x82\xa0\x82\xa2", "\x82\xa0\x82\xa2", 0},
        {"over the limit by single bytes", 2, "abc", "ab", 1},
        {"a trail byte that looks like a letter stays with its lead", 3, "\x83\x41" "b" "\x83\x41", "\x83\x41" "b", 1},
    };
    for (const Case& c : cases) {
        HWND edit = Create("Edit", ES_AUTOHSCROLL | WS_BORDER, 10, 50, 200, 20, 20);
        SendMessageA(edit, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
        SetFocus(edit);
        Take();
        platform::input::Text(c.typed);
        Pump();
        EXPECT_EQ(TextOf(edit), c.text) << c.what;
        size_t maxText = 0;
        for (const Event& e : Take(WM_COMMAND))
            maxText += e.code == EN_MAXTEXT;
        EXPECT_EQ(maxText, c.maxTextNotices) << c.what;
        DestroyWindow(edit);
    }
}

TEST_F(ButtonAndEdit, CaretAndDeletionStepOverWholeCharacters)
{
    HWND edit = Create("Edit", ES_AUTOHSCROLL, 10, 50, 200, 20, 20, "a\x82\xa0" "b");
    SetFocus(edit);
    Key(VK_END);
    Key(VK_LEFT);  // before "b"
    platform::input::Text("\b");  // removes the double-byte character
    Pump();
    EXPECT_EQ(TextOf(edit), "ab");
    DWORD from = 0, to = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 1u);
    EXPECT_EQ(to, 1u);

    SetWindowTextA(edit, "\x82\xa0\x82\xa2");
    SendMessageA(edit, EM_SETSEL, 1, 3);  // inside characters: moves to their starts
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 2u);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("x"));
    EXPECT_EQ(TextOf(edit), "x");

    // Every change tells the parent EN_UPDATE, then EN_CHANGE.
    Take();
    platform::input::Text("y");
    Pump();
    EXPECT_EQ(Take(WM_COMMAND), (std::vector<Event>{{WM_COMMAND, EN_UPDATE, 20}, {WM_COMMAND, EN_CHANGE, 20}}));

    SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
    platform::input::Text("z");
    Pump();
    EXPECT_EQ(TextOf(edit), "xy");
}

TEST_F(ButtonAndEdit, InputMethodResultsArriveWholeAndSingleBytesAsCharacters)
{
    HWND edit = Create("Edit", ES_AUTOHSCROLL, 10, 50, 200, 20, 20);
    SendMessageA(edit, EM_LIMITTEXT, 5, 0);
    SetFocus(edit);
    // "漢a字" read "かんaじ": the double-byte characters come as WM_IME_CHAR, the "a" as WM_CHAR.
    platform::input::ComposeResult("\x8a\xbf" "a" "\x8e\x9a", "\x82\xa9\x82\xf1" "a" "\x82\xb6");
    Pump();
    EXPECT_EQ(TextOf(edit), "\x8a\xbf" "a" "\x8e\x9a");
    HIMC context = ImmGetContext(edit);
    char reading[32] = {};
    EXPECT_EQ(ImmGetCompositionStringA(context, GCS_RESULTREADSTR, reading, sizeof reading), 7);
    EXPECT_STREQ(reading, "\x82\xa9\x82\xf1" "a" "\x82\xb6");
    ImmReleaseContext(edit, context);
}

// The keypad from its X keysym to an edit: Xlib gives KP_1 with NumLock on and KP_End with it off for the
// same key, and the key's virtual key, its character (TranslateMessage) and its move follow. Each edit
// holds "ab" with the caret between the letters; a number edit takes only the digits.
TEST_F(ButtonAndEdit, KeypadKeysTypeAndMoveWithNumLockOnAndOff)
{
    struct Case {
        const char* what;
        unsigned long keysym;
        UINT vk;
        const char* text;        // in an edit
        DWORD caret;             // in that edit
        const char* numberText;  // in an ES_NUMBER edit
    };
    const Case cases[] = {
        {"NumLock on: keypad 0", XK_KP_0, VK_NUMPAD0, "a0b", 2, "a0b"},
        {"NumLock on: keypad 1", XK_KP_1, VK_NUMPAD0 + 1, "a1b", 2, "a1b"},
        {"NumLock on: keypad 5", XK_KP_5, VK_NUMPAD0 + 5, "a5b", 2, "a5b"},
        {"NumLock on: keypad 9", XK_KP_9, VK_NUMPAD9, "a9b", 2, "a9b"},
        {"NumLock on: the decimal key", XK_KP_Decimal, VK_DECIMAL, "a.b", 2, "ab"},
        {"keypad +", XK_KP_Add, VK_ADD, "a+b", 2, "ab"},
        {"keypad -", XK_KP_Subtract, VK_SUBTRACT, "a-b", 2, "ab"},
        {"keypad *", XK_KP_Multiply, VK_MULTIPLY, "a*b", 2, "ab"},
        {"keypad /", XK_KP_Divide, VK_DIVIDE, "a/b", 2, "ab"},
        {"keypad Enter", XK_KP_Enter, VK_RETURN, "ab", 1, "ab"},
        {"NumLock off: keypad 0 (Insert)", XK_KP_Insert, VK_INSERT, "ab", 1, "ab"},
        {"NumLock off: keypad 1 (End)", XK_KP_End, VK_END, "ab", 2, "ab"},
        {"NumLock off: keypad 2 (Down)", XK_KP_Down, VK_DOWN, "ab", 1, "ab"},
        {"NumLock off: keypad 3 (Page Down)", XK_KP_Next, VK_NEXT, "ab", 1, "ab"},
        {"NumLock off: keypad 4 (Left)", XK_KP_Left, VK_LEFT, "ab", 0, "ab"},
        {"NumLock off: keypad 5 (Clear)", XK_KP_Begin, VK_CLEAR, "ab", 1, "ab"},
        {"NumLock off: keypad 6 (Right)", XK_KP_Right, VK_RIGHT, "ab", 2, "ab"},
        {"NumLock off: keypad 7 (Home)", XK_KP_Home, VK_HOME, "ab", 0, "ab"},
        {"NumLock off: keypad 8 (Up)", XK_KP_Up, VK_UP, "ab", 1, "ab"},
        {"NumLock off: keypad 9 (Page Up)", XK_KP_Prior, VK_PRIOR, "ab", 1, "ab"},
        {"NumLock off: the decimal key (Delete)", XK_KP_Delete, VK_DELETE, "a", 1, "a"},
    };
    HWND edit = Create("Edit", ES_AUTOHSCROLL, 10, 10, 200, 20, 30);
    HWND number = Create("Edit", ES_AUTOHSCROLL | ES_NUMBER, 10, 40, 200, 20, 31);
    for (const Case& c : cases) {
        const UINT vk = platform::present::x11::VirtualKey(c.keysym);
        EXPECT_EQ(vk, c.vk) << c.what;
        for (HWND target : {edit, number}) {
            SetWindowTextA(target, "ab");
            SendMessageA(target, EM_SETSEL, 1, 1);
            SetFocus(target);
            Key(vk);
            EXPECT_EQ(TextOf(target), target == edit ? c.text : c.numberText) << c.what;
            DWORD start = 0, end = 0;
            SendMessageA(target, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            if (target == edit)
                EXPECT_EQ(end, c.caret) << c.what;
        }
    }
}

}  // namespace

namespace {

// Check boxes and radio buttons over a coloured parent that answers WM_CTLCOLORSTATIC as skinned dialogs
// do (white text, the null brush): the parent's colour shows around the mark and the label, the label is
// white, and a focus frame drawn and taken away leaves no trace.
TEST_F(ButtonAndEdit, CheckAndRadioTakeTheParentsColoursAndShowItsBackground)
{
    constexpr COLORREF kParentColour = RGB(200, 40, 40);
    background_ = CreateSolidBrush(kParentColour);
    onCtlColor_ = [](UINT message, HDC dc) -> HBRUSH {
        if (message != WM_CTLCOLORSTATIC)
            return nullptr;
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    };
    InvalidateRect(parent_, nullptr, TRUE);
    for (const DWORD kind : {DWORD(BS_AUTOCHECKBOX), DWORD(BS_AUTORADIOBUTTON)}) {
        HWND button = Create("Button", kind | WS_TABSTOP, 10, 10, 120, 20, 8, "Mark");
        platform::gdi::Bitmap before;
        ASSERT_TRUE(platform::present::Snapshot(parent_, before));
        EXPECT_EQ(before.Row(12)[10 + 110], 0x00C82828u) << "the parent's colour beside the label, style " << kind;
        // The label's strokes are white, softened at their edges: some pixel is light in every channel.
        bool white = false;
        for (int y = 10; y < 30; ++y)
            for (int x = 10 + 17; x < 10 + 60; ++x)
                white = white || (before.Row(y)[x] & 0x00E0E0E0u) == 0x00E0E0E0u;
        EXPECT_TRUE(white) << "the label in the parent's text colour, style " << kind;

        SetFocus(button);
        Pump();
        SetFocus(parent_);
        Pump();
        platform::gdi::Bitmap after;
        ASSERT_TRUE(platform::present::Snapshot(parent_, after));
        int differing = 0;
        for (int y = 0; y < before.Height(); ++y)
            for (int x = 0; x < before.Width(); ++x)
                differing += before.Row(y)[x] != after.Row(y)[x];
        EXPECT_EQ(differing, 0) << "pixels left by the focus frame, style " << kind;
        DestroyWindow(button);
        Pump();
    }
    onCtlColor_ = nullptr;
    DeleteObject(background_);
    background_ = nullptr;
}

}  // namespace

namespace {

// Controls drawn transparently over a coloured parent (the null brush, as skinned dialogs answer): a new
// text is drawn over the parent's picture of the place, not over the old text. Each control, its text
// changed, shows exactly as one created with the new text.
TEST_F(ButtonAndEdit, TransparentControlsRepaintTheParentUnderANewText)
{
    background_ = CreateSolidBrush(RGB(40, 90, 160));
    onCtlColor_ = [](UINT, HDC dc) -> HBRUSH {
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    };
    InvalidateRect(parent_, nullptr, TRUE);
    Pump();
    struct Case {
        const char* className;
        DWORD style;
        bool selectionLeft = false;  // the change: its whole text selected, then the focus elsewhere
    } cases[] = {
        {"Static", SS_LEFT}, {"Static", SS_RIGHT}, {"Static", SS_LEFTNOWORDWRAP}, {"Button", BS_AUTOCHECKBOX},
        {"Edit", ES_READONLY}, {"Edit", ES_READONLY, true},
    };
    auto shoot = [&](const Case& c, bool changed, platform::gdi::Bitmap& shot) {
        const bool newText = changed && !c.selectionLeft;
        HWND control = Create(c.className, c.style, 10, 10, 160, 20, 9, newText ? "An older, longer text" : "New");
        Pump();
        if (newText) {
            SetWindowTextA(control, "New");
            Pump();
        } else if (changed) {
            SetFocus(control);
            SendMessageA(control, EM_SETSEL, 0, -1);
            Pump();
            SetFocus(parent_);
            Pump();
        }
        ASSERT_TRUE(platform::present::Snapshot(parent_, shot));
        DestroyWindow(control);
        Pump();
    };
    for (const Case& c : cases) {
        platform::gdi::Bitmap fresh, changed;
        shoot(c, false, fresh);
        shoot(c, true, changed);
        int differing = 0;
        for (int y = 0; y < fresh.Height(); ++y)
            for (int x = 0; x < fresh.Width(); ++x)
                differing += fresh.Row(y)[x] != changed.Row(y)[x];
        EXPECT_EQ(differing, 0) << "pixels of the old text left, " << c.className << " style " << c.style
                                << (c.selectionLeft ? ", its selection left" : "");
    }
    onCtlColor_ = nullptr;
    DeleteObject(background_);
    background_ = nullptr;
}

}  // namespace
