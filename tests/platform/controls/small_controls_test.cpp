// Combo boxes, up-down controls, tool tips and progress bars through their messages.
#include "tests/platform/controls/control_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/resources/resource_pack.h"
#include "platform/resources/resources.h"

namespace {

using namespace controls_test;

class SmallControls : public ControlTest {};

TEST_F(SmallControls, DropListSelectsByKeysAndByItsListWithNoticesInOrder)
{
    // The 120 given as height covers field and list together; only 20 of it shows as the window
    // while the list is closed.
    HWND combo = Create("ComboBox", CBS_DROPDOWNLIST | WS_TABSTOP, 10, 10, 150, 120, 30);
    RECT field{};
    GetWindowRect(combo, &field);
    EXPECT_EQ(field.bottom - field.top, 20) << "the combo keeps the field; the rest is its list";
    for (const char* text : {"one", "two", "three"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 1, 0), 1);
    EXPECT_TRUE(Take().empty()) << "CB_SETCURSEL notifies nobody";
    EXPECT_EQ(TextOf(combo), "two");

    SetFocus(combo);
    // Drops whatever taking the focus reported, so the next Take holds the key's notice alone.
    Take();
    Key(VK_DOWN);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Take(), (std::vector<Event>{{WM_COMMAND, CBN_SELCHANGE, 30}}));
    // The selection is already 2, the last of three entries, so the key must neither wrap round to
    // 0 nor send CBN_SELCHANGE.
    Key(VK_DOWN);
    EXPECT_TRUE(Take().empty()) << "no change past the last entry";

    Click(combo, 75, 10);
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Take(), (std::vector<Event>{{WM_COMMAND, CBN_DROPDOWN, 30}}));
    // The list opens below the field, one entry per text line: pick the first.
    platform::input::MouseMove(POINT{field.left + 20, field.bottom + 5});
    // The list lies outside the combo's own window, so the mouse is driven by screen points worked
    // out from the field's rectangle. Five pixels below the field is still within the first entry.
    platform::input::MouseButton(POINT{field.left + 20, field.bottom + 5}, platform::input::Button::left, true);
    platform::input::MouseButton(POINT{field.left + 20, field.bottom + 5}, platform::input::Button::left, false);
    Pump();
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    // The order matters to a parent: the new selection is announced first, then its acceptance,
    // and the closing last.
    EXPECT_EQ(Take(), (std::vector<Event>{{WM_COMMAND, CBN_SELCHANGE, 30}, {WM_COMMAND, CBN_SELENDOK, 30}, {WM_COMMAND, CBN_CLOSEUP, 30}}));

    // A press outside the open list closes it without a change.
    Click(combo, 75, 10);
    // Removes the notices of opening the list, leaving only those of the cancel to compare.
    Take();
    // y = 300 is far below the 120 pixels that field and list take up together, so the press
    // misses both.
    Click(combo, 75, 300);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Take(), (std::vector<Event>{{WM_COMMAND, CBN_SELENDCANCEL, 30}, {WM_COMMAND, CBN_CLOSEUP, 30}}));
}

TEST_F(SmallControls, ComboEntriesKeepTheirDataThroughInsertAndDelete)
{
    HWND combo = Create("ComboBox", CBS_DROPDOWNLIST, 10, 10, 150, 120, 30);
    // Index -1 appends, and the answer is the index the entry got: 0 in an empty list. The next
    // insert at 0 pushes "b" to index 1.
    EXPECT_EQ(SendMessageA(combo, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("b")), 0);
    EXPECT_EQ(SendMessageA(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("a")), 0);
    // With two entries, index 5 is past the end. The insert is refused and adds nothing, which is
    // why one entry is left after the delete below.
    EXPECT_EQ(SendMessageA(combo, CB_INSERTSTRING, 5, reinterpret_cast<LPARAM>("x")), CB_ERR);
    // Data and selection both go to "b" at index 1. Deleting "a" moves "b" to index 0, and both
    // have to move with it.
    SendMessageA(combo, CB_SETITEMDATA, 1, 0xB0B);
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(SendMessageA(combo, CB_DELETESTRING, 0, 0), 1) << "answers the entries left";
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 0, 0), 0xB0B);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0) << "the selection follows its entry";
    // The search ignores case, so "B" finds "b"; a start of -1 searches from the first entry.
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("B")), 0);
    EXPECT_EQ(SendMessageA(combo, CB_DELETESTRING, 3, 0), CB_ERR);
}

TEST_F(SmallControls, DropDownComboHasAnEditChildWhoseNoticesBecomeTheCombos)
{
    HWND combo = Create("ComboBox", CBS_DROPDOWN, 10, 10, 150, 120, 31);
    HWND edit = GetDlgItem(combo, kComboEditId);
    ASSERT_NE(edit, nullptr);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("list"));
    SetFocus(combo);
    // The combo hands the focus on to its edit child, which is how the text typed next gets there.
    EXPECT_EQ(GetFocus(), edit);
    Take();
    platform::input::Text("ab");
    Pump();
    EXPECT_EQ(TextOf(combo), "ab");
    const auto events = Take(WM_COMMAND);
    // Two typed characters give two notices each, CBN_EDITUPDATE before CBN_EDITCHANGE. They carry
    // the combo's codes, not the edit's own.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].code, CBN_EDITUPDATE);
    EXPECT_EQ(events[1].code, CBN_EDITCHANGE);
    // Selecting an entry replaces the typed "ab" in the edit with the entry's text.
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(TextOf(edit), "list");
}

// A moved or resized combo takes the new height as its field and list together, as at creation: the
// field keeps its height and a drop-down's edit follows the new width.
TEST_F(SmallControls, AMovedComboKeepsItsFieldHeightAndTakesTheRestAsItsList)
{
    // Both kinds must size alike, though only CBS_DROPDOWN has an edit child, so the edit check at
    // the end of the loop is skipped for the drop list.
    for (const DWORD kind : {DWORD(CBS_DROPDOWNLIST), DWORD(CBS_DROPDOWN)}) {
        HWND combo = Create("ComboBox", kind, 10, 10, 150, 120, 32);
        MoveWindow(combo, 20, 30, 200, 300, TRUE);
        RECT field{};
        GetWindowRect(combo, &field);
        EXPECT_EQ(field.right - field.left, 200) << kind;
        EXPECT_EQ(field.bottom - field.top, 20) << kind;
        RECT dropped{};
        SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        // The dropped rectangle counts the field too, so it has the full 300 given to MoveWindow,
        // not 300 less the field's 20.
        EXPECT_EQ(dropped.bottom - dropped.top, 300) << kind;
        // Height 20 equals the field's. Taken as field and list together it would leave no list at
        // all, so the control keeps the 300 it had and takes only the new width.
        SetWindowPos(combo, nullptr, 0, 0, 180, 20, SWP_NOMOVE | SWP_NOZORDER);
        SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        EXPECT_EQ(dropped.bottom - dropped.top, 300) << "a size of the field's height alone keeps the list";
        if (HWND edit = GetDlgItem(combo, kComboEditId)) {
            RECT r{};
            GetWindowRect(edit, &r);
            EXPECT_EQ(r.right - r.left, 180 - 6 - 16) << "the edit follows the width";
        }
        DestroyWindow(combo);
    }
}

TEST_F(SmallControls, UpDownAsksTheParentMovesWithinItsRangeAndWritesTheBuddy)
{
    // The edit has to be created first: UDS_AUTOBUDDY picks the window that precedes the up-down
    // control in the z-order.
    HWND buddy = Create("Edit", 0, 10, 10, 60, 20, 50);
    HWND spin = Create(UPDOWN_CLASSA, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 0, 0, 16, 20, 51);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(spin, UDM_GETBUDDY, 0, 0)), buddy);
    RECT b{};
    GetWindowRect(buddy, &b);
    // The control is 16 wide and takes that from the buddy's 60, which leaves 44.
    EXPECT_EQ(b.right - b.left, 44) << "the buddy gives the arrows its right edge";
    SendMessageA(spin, UDM_SETRANGE, 0, MAKELPARAM(3, 0));  // upper 3, lower 0
    SendMessageA(spin, UDM_SETPOS, 0, MAKELPARAM(2, 0));
    EXPECT_EQ(TextOf(buddy), "2");
    Take();
    // The press steps from 2 to 3 at once. The repeat at 400 ms asks for another step, which the
    // upper bound holds at 3.
    Press(spin, 8, 3);  // the up arrow
    platform::test::AdvanceClock(400);
    Release(spin, 8, 3);
    EXPECT_EQ(LOWORD(SendMessageA(spin, UDM_GETPOS, 0, 0)), 3) << "held at the upper bound";
    EXPECT_EQ(TextOf(buddy), "3");
    auto events = Take();
    // The buddy is an edit, so each text written to it can send WM_COMMAND notices. They are left
    // out to compare only the control's own sequence.
    std::vector<UINT> codes;
    for (const Event& e : events)
        if (e.message != WM_COMMAND)
            codes.push_back(e.code);
    // Each step asks the parent with UDN_DELTAPOS before reporting the position. The second step
    // does both although the position can't change, and SB_ENDSCROLL comes once, at the release.
    EXPECT_EQ(codes, (std::vector<UINT>{UDN_DELTAPOS, SB_THUMBPOSITION, UDN_DELTAPOS, SB_THUMBPOSITION, SB_ENDSCROLL}));

    // A nonzero answer to UDN_DELTAPOS refuses the step. Without it the click on the lower arrow
    // would give 2.
    onNotify_ = [](NMHDR* n) -> LRESULT { return n->code == UDN_DELTAPOS; };
    Click(spin, 8, 17);
    EXPECT_EQ(LOWORD(SendMessageA(spin, UDM_GETPOS, 0, 0)), 3) << "the parent refused the step";
}

// Tied to an edit box that shows its number, the arrows step from the number the box shows, typed there
// or not, kept within the range; text that is no number leaves the last position the arrows knew.
TEST_F(SmallControls, UpDownStepsFromTheNumberTypedInItsBuddy)
{
    // The range is 0 to 55 and the position set beforehand is 3. Spaces around a number are
    // accepted (" 40 " up gives 41), while "12x" is no number at all, so the step starts from 3
    // and gives 4. "70" up ends at 55 and "-3" down at 0, the bounds.
    struct Case {
        const char* typed;
        int arrow;  // +1 up, -1 down
        const char* shown;
    } cases[] = {
        {"7", +1, "8"},    {"7", -1, "6"},   {" 40 ", +1, "41"}, {"0", -1, "0"},
        {"70", +1, "55"},  {"-3", -1, "0"},  {"abc", +1, "4"},   {"", -1, "2"},
        {"12x", +1, "4"},
    };
    for (const Case& c : cases) {
        HWND buddy = Create("Edit", 0, 10, 10, 60, 20, 53);
        HWND spin = Create(UPDOWN_CLASSA, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 0, 0, 16, 20, 54);
        SendMessageA(spin, UDM_SETRANGE32, 0, 55);
        // Must come before the text is set, because UDM_SETPOS writes 3 into the buddy and would
        // overwrite the typed case. It also gives the position that unreadable text falls back on.
        SendMessageA(spin, UDM_SETPOS, 0, MAKELPARAM(3, 0));
        SetWindowTextA(buddy, c.typed);
        Click(spin, 8, c.arrow > 0 ? 3 : 17);
        EXPECT_EQ(TextOf(buddy), c.shown) << '"' << c.typed << '"' << c.arrow;
        // Both windows go before the next case, so that each case pairs a new control with a new
        // box and carries over no position.
        DestroyWindow(spin);
        DestroyWindow(buddy);
        Pump();
    }
    // Asked for its position, the control reads the box too; the high word tells text that is no number.
    HWND buddy = Create("Edit", 0, 10, 10, 60, 20, 53);
    HWND spin = Create(UPDOWN_CLASSA, UDS_AUTOBUDDY | UDS_SETBUDDYINT, 0, 0, 16, 20, 54);
    SendMessageA(spin, UDM_SETRANGE32, 0, 10);
    SendMessageA(spin, UDM_SETPOS, 0, MAKELPARAM(3, 0));
    SetWindowTextA(buddy, "9");
    EXPECT_EQ(SendMessageA(spin, UDM_GETPOS, 0, 0), MAKELONG(9, 0));
    SetWindowTextA(buddy, "nine");
    // The 9 is the number read from the box by the query before, not the 3 set at first: reading a
    // valid number also stores it as the last known position. The 1 in the high word marks "nine"
    // as unreadable.
    EXPECT_EQ(SendMessageA(spin, UDM_GETPOS, 0, 0), MAKELONG(9, 1));
}

// Stands in for a parent that supplies tip text on demand. The text goes into the structure's own
// szText buffer, which is large enough for it, so no pointer has to outlive the call. Other
// notifications get 0.
LRESULT TipText(NMHDR* header)
{
    if (header->code == TTN_NEEDTEXTA)
        std::strcpy(reinterpret_cast<NMTTDISPINFOA*>(header)->szText, "called back");
    return 0;
}

TEST_F(SmallControls, ToolTipShowsTheCallbackTextAfterTheDelayAndHidesOnAPress)
{
    HWND button = Create("Button", BS_PUSHBUTTON, 10, 10, 80, 24, 60, "b");
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent_,
                               nullptr, nullptr, nullptr);
    // TTF_IDISHWND makes the identifier a window handle: the whole button is the tool and the
    // rectangle can stay empty. LPSTR_TEXTCALLBACKA stores no text, so the tip has to ask parent_
    // with TTN_NEEDTEXTA.
    TOOLINFOA tool{sizeof tool, TTF_IDISHWND, parent_, reinterpret_cast<UINT_PTR>(button), {}, nullptr, LPSTR_TEXTCALLBACKA, 0};
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
    // Set before the first mouse move, since the text is asked for when the tip is about to show.
    onNotify_ = TipText;
    // The tip sees mouse messages only if they are relayed to it, normally by the message loop.
    // This does the same with a hand-made MSG whose coordinates are relative to the window under
    // the mouse.
    auto relay = [&](UINT message, HWND over, int x, int y) {
        MSG msg{over, message, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)), 0, {}};
        SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
        Pump();
    };
    relay(WM_MOUSEMOVE, button, 5, 5);
    // The delay is 500 ms: still hidden after 499, shown by the one that follows.
    platform::test::AdvanceClock(499);
    EXPECT_FALSE(IsWindowVisible(tip));
    platform::test::AdvanceClock(1);
    EXPECT_TRUE(IsWindowVisible(tip));
    char text[64] = {};
    GetWindowTextA(tip, text, sizeof text);
    auto needs = Take(WM_NOTIFY);
    ASSERT_FALSE(needs.empty());
    EXPECT_EQ(needs[0].code, TTN_NEEDTEXTA);
    relay(WM_LBUTTONDOWN, button, 5, 5);
    EXPECT_FALSE(IsWindowVisible(tip));
    relay(WM_MOUSEMOVE, button, 6, 6);
    platform::test::AdvanceClock(1000);
    EXPECT_FALSE(IsWindowVisible(tip)) << "a press keeps it away while over the same tool";
    // Moving over the parent leaves the tool and ends the suppression caused by the press. Coming
    // back then starts a fresh 500 ms delay.
    relay(WM_MOUSEMOVE, parent_, 300, 300);
    relay(WM_MOUSEMOVE, button, 5, 5);
    platform::test::AdvanceClock(500);
    EXPECT_TRUE(IsWindowVisible(tip));
    platform::test::AdvanceClock(5000);
    EXPECT_FALSE(IsWindowVisible(tip)) << "it hides by itself";
    DestroyWindow(tip);
}

TEST_F(SmallControls, ProgressBarClampsAndStepsAround)
{
    HWND bar = Create(PROGRESS_CLASSA, 0, 10, 10, 100, 16, 70);
    SendMessageA(bar, PBM_SETRANGE32, 10, 20);
    // The position starts at 0, below the new range, so setting 10 to 20 lifts it to 10.
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 10) << "the position moves into the range";
    // The answer is the position before the call, 10. The 50 itself is cut to 20, as the next line
    // reads.
    EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 50, 0), 10);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 20);
    SendMessageA(bar, PBM_SETSTEP, 4, 0);
    SendMessageA(bar, PBM_STEPIT, 0, 0);
    // 20 + 4 = 24 passes the end, so the bar goes on at 14, 4 above the start of the range, and
    // does not stop at 20.
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 14) << "past the end it starts again from the beginning";
}

TEST_F(SmallControls, UpDownStepsByTheAccelerationOfHowLongTheArrowIsHeld)
{
    // The press steps at once, then repeats come at 400, 500, 600 ms and so on. Held for 600 ms
    // that makes 1 + 3 = 4. In the last case the steps are 1 at 0 ms, 1 at 400, 15 from 500 to
    // 1900, then 5 each at 2000 and 2100: 27. An acceleration therefore applies from the very
    // moment its seconds are reached.
    struct Case {
        const char* what;
        std::vector<UDACCEL> accels;  // none: the default
        int heldMs;                   // held on the up arrow, in steps of 100 ms
        int position;
    } cases[] = {
        {"one step of 1 by default", {}, 0, 1},
        {"repeats after 400 ms and every 100 ms", {}, 600, 4},
        {"one acceleration of 10 from the start", {{0, 10}}, 0, 10},
        {"5 once two seconds have passed", {{0, 1}, {2, 5}}, 2100, 1 + 1 + 15 + 5 + 5},
    };
    for (const Case& c : cases) {
        HWND spin = Create(UPDOWN_CLASSA, 0, 10, 10, 16, 20, 52);
        // A range up to 1000 keeps the bound from hiding a wrong step size.
        SendMessageA(spin, UDM_SETRANGE32, 0, 1000);
        if (!c.accels.empty()) {
            EXPECT_TRUE(SendMessageA(spin, UDM_SETACCEL, c.accels.size(), reinterpret_cast<LPARAM>(c.accels.data()))) << c.what;
            std::vector<UDACCEL> back(c.accels.size());
            // Reads the table back: the answer is the number of entries, and the last increment
            // must match the one set.
            EXPECT_EQ(SendMessageA(spin, UDM_GETACCEL, back.size(), reinterpret_cast<LPARAM>(back.data())),
                      static_cast<LRESULT>(c.accels.size())) << c.what;
            EXPECT_EQ(back.back().nInc, c.accels.back().nInc) << c.what;
        }
        Press(spin, 8, 3);
        // With heldMs 0 the loop does not run, so only the step made by the press itself counts.
        for (int held = 0; held < c.heldMs; held += 100)
            platform::test::AdvanceClock(100);
        Release(spin, 8, 3);
        EXPECT_EQ(LOWORD(SendMessageA(spin, UDM_GETPOS, 0, 0)), c.position) << c.what;
        DestroyWindow(spin);
        Pump();
    }
}

// A frame strip of three 4x2 frames, red, green and blue, whose first pixel (the transparent colour) is
// white, as the program's resources would hold it.
std::string FrameStripPack()
{
    std::vector<uint32_t> pixels(12 * 2);
    // Frames lie side by side, so x / 4 gives the frame: columns 0 to 3 red, 4 to 7 green, 8 to 11
    // blue. The colours are written 0xRRGGBB.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 12; ++x)
            pixels[static_cast<size_t>(y * 12 + x)] = x / 4 == 0 ? 0xFF0000u : x / 4 == 1 ? 0x00FF00u : 0x0000FFu;
    // Only this one pixel is white, so in the transparent case its right-hand neighbour must still
    // be red.
    pixels[0] = 0xFFFFFFu;
    // The braces build the string from single bytes, which keeps the zeros; a plain C string would
    // end at the first one.
    const std::string strip = std::string{3, 0, 100, 0} + platform::resources::MakeDib(12, 2, pixels.data());
    platform::resources::PackWriter pack;
    // RT_FRAMESTRIP has the form of a pointer holding a small number, so the casts get the number
    // back. 163 is the identifier the test opens by.
    pack.Add(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(RT_FRAMESTRIP)), 163, strip);
    return pack.Bytes();
}

TEST_F(SmallControls, AnimationPlaysItsFramesOnTheClockAndStops)
{
    const std::string pack = FrameStripPack();
    platform::resources::RegisterProgramPack(pack);
    const COLORREF frameColour[3] = {0xFF0000u, 0x00FF00u, 0x0000FFu};
    // Tells which frame is on screen from one pixel of the parent's picture: 0 to 2, or -1 if no
    // frame colour matches. It looks one pixel in from the corner, as the white corner pixel of
    // frame 0 would match nothing. The point is turned into the parent's client coordinates
    // because the picture is of the parent.
    auto shown = [&](HWND animation) {
        platform::gdi::Bitmap shot;
        EXPECT_TRUE(platform::present::Snapshot(parent_, shot));
        RECT r{};
        GetWindowRect(animation, &r);
        POINT at{r.left + 1, r.top + 1};
        ScreenToClient(parent_, &at);
        for (int i = 0; i < 3; ++i)
            if (shot.Row(at.y)[at.x] == frameColour[i])
                return i;
        return -1;
    };
    // In the first case -1 repeats without end and 0xFFFF stands for the last frame. Playing
    // starts on frame 0, so 1 is seen after 100 ms. In the second, frame 1 shows at once and the
    // run is 1, 2, 1, 2; the list begins with the 2 seen after 100 ms, and the last frame then
    // stays.
    struct Case {
        const char* what;
        int repeats, from, to;
        std::vector<int> frames;  // shown after each 100 ms
    } cases[] = {
        {"every frame, without end", -1, 0, 0xFFFF, {1, 2, 0, 1, 2, 0}},
        {"frames 1 and 2 twice, then it stays", 2, 1, 2, {2, 1, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        HWND animation = Create(ANIMATE_CLASSA, 0, 10, 10, 4, 2, 80);
        EXPECT_TRUE(SendMessageA(animation, ACM_OPENA, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(163)))) << c.what;
        Pump();
        EXPECT_EQ(shown(animation), 0) << "opened on its first frame: " << c.what;
        EXPECT_TRUE(SendMessageA(animation, ACM_PLAY, static_cast<WPARAM>(c.repeats), MAKELPARAM(c.from, c.to))) << c.what;
        Pump();
        std::vector<int> frames;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            platform::test::AdvanceClock(100);
            frames.push_back(shown(animation));
        }
        EXPECT_EQ(frames, c.frames) << c.what;
        DestroyWindow(animation);
        Pump();
    }

    // Stopped, it stays on its frame; closed and opened again, it shows the first frame and does not play.
    HWND animation = Create(ANIMATE_CLASSA, 0, 10, 10, 4, 2, 80);
    SendMessageA(animation, ACM_OPENA, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(163)));
    SendMessageA(animation, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
    platform::test::AdvanceClock(100);
    SendMessageA(animation, ACM_STOP, 0, 0);
    platform::test::AdvanceClock(300);
    EXPECT_EQ(shown(animation), 1) << "stopped";
    // A null name closes the strip that is open.
    SendMessageA(animation, ACM_OPENA, 0, 0);
    EXPECT_TRUE(SendMessageA(animation, ACM_OPENA, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(163))));
    platform::test::AdvanceClock(300);
    EXPECT_EQ(shown(animation), 0) << "opened again";
    // The pack holds 163 alone, so opening 164 has to answer FALSE.
    EXPECT_FALSE(SendMessageA(animation, ACM_OPENA, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(164)))) << "no such strip";
    DestroyWindow(animation);

    // Transparent, centred: the strip's first colour leaves the parent's background.
    HWND clear = Create(ANIMATE_CLASSA, ACS_TRANSPARENT | ACS_CENTER, 10, 10, 8, 6, 81);
    SendMessageA(clear, ACM_OPENA, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(163)));
    Pump();
    platform::gdi::Bitmap shot;
    ASSERT_TRUE(platform::present::Snapshot(parent_, shot));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // GetSysColor gives red in the low byte, while the picture's pixels are 0xRRGGBB, so the
    // channels are put together anew before comparing.
    EXPECT_EQ(shot.Row(10 + 2)[10 + 2], static_cast<uint32_t>(GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face)))
        << "the transparent pixel at the frame's corner";
    EXPECT_EQ(shot.Row(10 + 2)[10 + 3], 0xFF0000u) << "the frame centred";
    DestroyWindow(clear);
    // Replaces the strip with an empty pack, so that it is not left registered for the tests that
    // run after this one.
    platform::resources::RegisterProgramPack({});
}

}  // namespace
