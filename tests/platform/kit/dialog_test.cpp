// The dialog manager through a modal sample dialog declared in code: keyboard navigation, the default
// button, Esc, the mouse, the owner disabled while the dialog runs; and message boxes and the folder
// chooser answered by script.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/gdi/bitmap.h"
#include "platform/kernel/clock.h"
#include "platform/present/present.h"
#include "platform/shell/shell.h"
#include "platform/timers/timers.h"
#include "platform/user/user.h"
#include "tests/platform/kit/sample_dialog.h"
#include "tests/support/golden_image.h"

namespace {

using platform::present::headless::Press;
using platform::present::headless::PressWith;

// Each test drives a modal loop from the inside: the call that opens the dialog blocks, so keys,
// clicks and checks run from the modal idle handler instead of after the call. The fixture
// supplies the owner window, and Run and RunDialog turn a list of steps into such a handler.
class ModalDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock();
        platform::input::ResetInputState();
        owner_ = kit_sample::CreateOwner(100, 100, 400, 300);
        ASSERT_NE(owner_, nullptr);
        // Tests check that activation returns to the owner after a dialog ends, so the owner has
        // to be the active window before one starts.
        SetActiveWindow(owner_);
        platform::test::PumpUntilIdle();
    }
    void TearDown() override
    {
        // The handlers set by the tests capture locals by reference, and those are gone once the
        // test body ends. Clear the handler before the owner is destroyed.
        platform::dialogs::SetModalIdleHandler(nullptr);
        DestroyWindow(owner_);
    }

    // Runs the sample modally; each time the loop goes idle the next step runs (a step may look at the
    // dialog and feed input). Past the last step the dialog is ended with -2.
    INT_PTR Run(std::vector<std::function<void(HWND)>> steps)
    {
        // The steps are taken by value and moved on, so a caller can run the same list from a
        // const case.
        return RunDialog(kit_sample::SampleDialog(), kit_sample::SampleProc, std::move(steps));
    }
    INT_PTR RunDialog(const platform::dialogs::DialogTemplate& t, DLGPROC proc,
                      std::vector<std::function<void(HWND)>> steps)
    {
        // Shared with the handler by reference. It lives as long as the blocking call below, and
        // so does the steps vector. A later modal loop has to set its own handler first.
        size_t next = 0;
        platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
            // The index moves on before the step's body runs. A step that opens a box of its own
            // therefore has the handler called again from the inner loop, which goes on with the
            // following step. Once the steps are used up, -2, which is no button's id, ends the
            // dialog, so a key that did nothing shows up as a wrong result rather than a hang.
            if (next < steps.size())
                steps[next++](dialog);
            else
                EndDialog(dialog, -2);
        });
        // Returns whatever value was given to EndDialog, whether by the dialog procedure or by a
        // step.
        return DialogBoxIndirectParamA(nullptr, &t, owner_, proc, 0);
    }

    HWND owner_ = nullptr;
};

TEST_F(ModalDialog, KeysAndClicksEndItWithTheButtonTheyReach)
{
    auto key = [](UINT vk) { return [vk](HWND) { Press(vk); }; };
    auto shiftTab = [](HWND) { PressWith(VK_SHIFT, VK_TAB); };
    auto click = [](int id) { return [id](HWND dialog) { platform::present::headless::ClickWindow(GetDlgItem(dialog, id)); }; };
    // The focus starts on the check box and the tab order goes on to OK, Cancel and Apply. Three
    // Tabs therefore reach Apply, and one Shift+Tab from the check box wraps round to it.
    struct Case {
        const char* what;
        std::vector<std::function<void(HWND)>> steps;
        INT_PTR result;
    } cases[] = {
        {"Enter presses the default button", {key(VK_RETURN)}, IDOK},
        {"Esc cancels", {key(VK_ESCAPE)}, IDCANCEL},
        {"Enter on a focused push button presses it", {key(VK_TAB), key(VK_TAB), key(VK_TAB), key(VK_RETURN)}, kit_sample::kApplyId},
        {"Shift+Tab wraps to the last stop; Space presses it", {shiftTab, key(VK_SPACE)}, kit_sample::kApplyId},
        {"a click on Cancel", {click(IDCANCEL)}, IDCANCEL},
        {"Space on the check box does not end it", {key(VK_SPACE), key(VK_RETURN)}, IDOK},
    };
    // All cases share one owner, so it is checked after each run that the dialog enabled and
    // activated it again; the next case depends on that.
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.steps), c.result) << c.what;
        EXPECT_TRUE(IsWindowEnabled(owner_)) << c.what;
        EXPECT_EQ(GetActiveWindow(), owner_) << c.what;
    }
}

TEST_F(ModalDialog, OwnerIsDisabledAndFocusFollowsTab)
{
    std::vector<int> focusTrail;
    // Starts as true, the opposite of what is expected, so the check fails if the look step never
    // runs.
    bool ownerEnabledInside = true;
    // Keeps the handle past the end of the dialog, to check that the window was destroyed.
    HWND dialogSeen = nullptr;
    auto look = [&](HWND dialog) {
        dialogSeen = dialog;
        ownerEnabledInside = IsWindowEnabled(owner_) != FALSE;
        focusTrail.push_back(GetDlgCtrlID(GetFocus()));
    };
    UINT checkAfterSpace = BST_UNCHECKED;
    const INT_PTR result = Run({look, [](HWND) { Press(VK_SPACE); },
                                [&](HWND dialog) {
                                    // Space on the check box toggled it without ending the dialog.
                                    checkAfterSpace = IsDlgButtonChecked(dialog, kit_sample::kCheckId);
                                    // The key is handled after this step returns, so the focus it
                                    // moves is recorded by the look step at the next idle.
                                    Press(VK_TAB);
                                },
                                look, [](HWND) { Press(VK_TAB); }, look, [](HWND dialog) { EndDialog(dialog, 99); }});
    EXPECT_EQ(checkAfterSpace, BST_CHECKED);
    // EndDialog's value comes back unchanged; 99 is neither a button's result nor the -2 of a run
    // out of steps.
    EXPECT_EQ(result, 99);
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_EQ(focusTrail, (std::vector<int>{kit_sample::kCheckId, IDOK, IDCANCEL}));
    EXPECT_FALSE(IsWindow(dialogSeen));
    EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(ModalDialog, LooksAsItsGoldenImage)
{
    platform::gdi::Bitmap shot;
    // The picture is taken at the first idle, before any input, and the next idle ends the dialog.
    // A failing ASSERT leaves only the lambda, so the dialog still closes.
    Run({[&](HWND dialog) { ASSERT_TRUE(platform::present::Snapshot(dialog, shot)); }});
    EXPECT_TRUE(test_support::MatchesGolden(shot, "kit/sample_dialog.png"));
}

TEST_F(ModalDialog, CheckBoxTogglesOnClickAndSpace)
{
    // The same box is toggled twice: the click sets it and Space clears it again. Each state is
    // read one step after the input that caused it.
    UINT afterClick = 0, afterSpace = 0;
    Run({[](HWND dialog) { platform::present::headless::ClickWindow(GetDlgItem(dialog, kit_sample::kCheckId)); },
         [&](HWND dialog) {
             afterClick = IsDlgButtonChecked(dialog, kit_sample::kCheckId);
             Press(VK_SPACE);
         },
         [&](HWND dialog) {
             afterSpace = IsDlgButtonChecked(dialog, kit_sample::kCheckId);
             EndDialog(dialog, IDOK);
         }});
    EXPECT_EQ(afterClick, BST_CHECKED);
    EXPECT_EQ(afterSpace, BST_UNCHECKED);
}

TEST_F(ModalDialog, MessageBoxAnswersByScriptOrByKeys)
{
    // Scripted answers are kept outside the fixture and SetUp does not reset them, so the test
    // empties them itself.
    platform::shell::test::ClearAnswers();
    platform::shell::test::QueueMessageBoxAnswer(IDNO);
    // With an answer queued the call returns without any input; no idle handler is set here that
    // could close a real box.
    EXPECT_EQ(MessageBoxA(owner_, "text", "caption", MB_YESNO), IDNO);
    auto asked = platform::shell::test::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "text");
    EXPECT_EQ(asked[0].caption, "caption");
    EXPECT_EQ(asked[0].type, MB_YESNO);

    // Shown for real: Esc answers No on a yes/no box, Cancel where there is one, OK on a lone OK.
    struct Case {
        // MB_DEFBUTTON2 makes the second button, No, the default, so Enter gives IDNO, while the
        // letter Y still gives IDYES on the same kind of box.
        UINT type;
        UINT key;
        int answer;
    } cases[] = {{MB_YESNO, VK_ESCAPE, IDNO},         {MB_YESNOCANCEL, VK_ESCAPE, IDCANCEL}, {MB_OK, VK_ESCAPE, IDOK},
                 {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO}, {MB_OKCANCEL, VK_RETURN, IDOK},
                 // The buttons' mnemonics: はい(&Y), いいえ(&N).
                 {MB_YESNOCANCEL, 'N', IDNO}, {MB_YESNO | MB_DEFBUTTON2, 'Y', IDYES}};
    for (const Case& c : cases) {
        // The first idle sends the key. A second idle means the box stayed open, and -2 then ends
        // it with a result that matches no case.
        size_t steps = 0;
        platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
            if (steps++ == 0)
                Press(c.key);
            else
                EndDialog(dialog, -2);
        });
        EXPECT_EQ(MessageBoxA(owner_, "\x82\xa0", "t", c.type), c.answer) << c.type;
        EXPECT_TRUE(IsWindowEnabled(owner_));
    }
}

// A dialog of a labelled edit, a check box and four buttons. The check box's text starts with a double-byte
// character whose second byte is '&' ("\x83&N"), which is no mnemonic: its mnemonic is B.
constexpr int kEditId = 20;
constexpr int kBoxId = 21;
// The order of the items matters: the label stands right before the edit so that its mnemonic M
// leads there, and Tab goes edit, check box, Yes, No, OK, Cancel and back to the edit. The
// template is built once and handed out by reference.
const platform::dialogs::DialogTemplate& KeysDialog()
{
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        // Without WS_VISIBLE a modeless dialog made from this template starts hidden, which the
        // first-focus test relies on; a test that wants it on screen calls ShowWindow.
        d.style = WS_POPUP | WS_CAPTION;
        d.cx = 200;
        d.cy = 80;
        d.items = {{"Static", "\x96\xbc\x91\x4f(&M)", -1, SS_LEFT, 0, 8, 8, 40, 10},  // 名前(&M)
                   {"Edit", "abc", kEditId, WS_BORDER | WS_TABSTOP, 0, 50, 8, 100, 12},
                   {"Button", "\x83&N(&B)", kBoxId, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 8, 26, 100, 12},
                   {"Button", "\x82\xcd\x82\xa2(&Y)", IDYES, BS_PUSHBUTTON | WS_TABSTOP, 0, 8, 56, 40, 14},
                   {"Button", "\x82\xa2\x82\xa2\x82\xa6(&N)", IDNO, BS_PUSHBUTTON | WS_TABSTOP, 0, 50, 56, 40, 14},
                   {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 100, 56, 40, 14},
                   {"Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0, 150, 56, 40, 14}};
        return d;
    }();
    return dialog;
}

INT_PTR KeysProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    // TRUE leaves the first focus to the dialog manager, which gives it to the edit, the first tab
    // stop.
    if (message == WM_INITDIALOG)
        return TRUE;
    // The edit and the check box report changes through WM_COMMAND as well. Without the two
    // exclusions, typing a letter or ticking the box would end the dialog with 20 or 21; any other
    // id becomes the result.
    if (message == WM_COMMAND && LOWORD(wParam) != kBoxId && LOWORD(wParam) != kEditId) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// Gives the edit's selection as start and end, the end being one past the last selected character.
// With "abc", {0, 3} is the whole text and {3, 3} a bare caret at the end.
std::pair<DWORD, DWORD> Selection(HWND dialog)
{
    DWORD from = 0, to = 0;
    SendDlgItemMessageA(dialog, kEditId, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return {from, to};
}

std::string EditText(HWND dialog)
{
    char text[64] = {};
    GetDlgItemTextA(dialog, kEditId, text, sizeof text);
    return text;
}

// The dialog's start, Tab and WM_NEXTDLGCTL select an edit's whole text, so a key typed then replaces it.
TEST_F(ModalDialog, AnEditGivenTheFocusByTheDialogManagerHasItsWholeTextSelected)
{
    using Sel = std::pair<DWORD, DWORD>;
    // End collapses the selection to {3, 3} before each new way of giving the focus, so a
    // following {0, 3} can only come from a fresh selection.
    std::vector<Sel> seen;
    std::string typed;
    auto note = [&](HWND dialog) { seen.push_back(Selection(dialog)); };
    const INT_PTR result = RunDialog(
        KeysDialog(), KeysProc,
        {[&](HWND dialog) {
             note(dialog);
             Press(VK_END);
         },
         [&](HWND dialog) {
             note(dialog);
             Press(VK_TAB);
         },
         [&](HWND) { PressWith(VK_SHIFT, VK_TAB); },
         [&](HWND dialog) {
             note(dialog);
             Press(VK_END);
         },
         [&](HWND dialog) {
             // Shift+Tab has already put the focus on the edit, so this shows that the message
             // selects the text even when the focus stays where it is. TRUE says that wParam is a
             // window handle, not a direction.
             SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kEditId)), TRUE);
             note(dialog);
             Press('Z');
         },
         [&](HWND dialog) {
             typed = EditText(dialog);
             EndDialog(dialog, IDOK);
         }});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(seen, (std::vector<Sel>{{0, 3}, {3, 3}, {0, 3}, {0, 3}}))
        << "at the start, after End, after Shift+Tab, after WM_NEXTDLGCTL";
    // The letter replaced the selected "abc" instead of joining it, and is lower case because
    // Shift was not held.
    EXPECT_EQ(typed, "z");
}

// A dialog not shown yet (a modeless one made hidden) gets its first focus all the same.
TEST_F(ModalDialog, ADialogNotYetShownGetsItsFirstFocus)
{
    // A modeless dialog is created without a modal loop, so no steps run and the checks can follow
    // directly.
    HWND dialog = CreateDialogIndirectParamA(nullptr, &KeysDialog(), owner_, KeysProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kEditId));
    EXPECT_EQ(Selection(dialog), (std::pair<DWORD, DWORD>{0, 3}));
    // With no starting control the search gives the first tab stop. With TRUE in the next check it
    // goes backwards, and from the edit wraps round to Cancel.
    EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, FALSE), GetDlgItem(dialog, kEditId));
    EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(dialog, kEditId), TRUE), GetDlgItem(dialog, IDCANCEL));
    // From a control that is no tab stop (the label), the next is the one after it.
    EXPECT_EQ(GetNextDlgTabItem(dialog, GetWindow(GetDlgItem(dialog, kEditId), GW_HWNDPREV), FALSE),
              GetDlgItem(dialog, kEditId));
    DestroyWindow(dialog);
}

TEST_F(ModalDialog, TheDefaultFrameMovesToAFocusedPushButtonAndBack)
{
    // Lists the push buttons that currently have the default style. The button type is a number in
    // the low style bits, not a flag, so it is masked out and compared whole. Two framed buttons
    // at once would show as a list of two.
    auto framed = [](HWND dialog) {
        std::vector<int> ids;
        for (int id : {IDYES, IDNO, IDOK, IDCANCEL})
            if ((GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                ids.push_back(id);
        return ids;
    };
    std::vector<std::vector<int>> seen;
    RunDialog(KeysDialog(), KeysProc,
              {[&](HWND dialog) {
                   seen.push_back(framed(dialog));
                   SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDNO)), TRUE);
               },
               [&](HWND dialog) {
                   seen.push_back(framed(dialog));
                   Press(VK_TAB);
               },
               [&](HWND dialog) {
                   seen.push_back(framed(dialog));
                   Press(VK_TAB);  // Cancel
               },
               [&](HWND) { Press(VK_TAB); },  // round to the edit
               [&](HWND dialog) {
                   seen.push_back(framed(dialog));
                   EndDialog(dialog, IDOK);
               }});
    // In order: the focus in the edit leaves the frame on OK; moving to No takes the frame along;
    // Tab to OK brings it back; and after Cancel and on to the edit, which is no push button, it
    // is on OK again.
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{IDOK}, {IDNO}, {IDOK}, {IDOK}}));
}

// A mnemonic (Alt+letter, or the letter alone where the focus takes no characters) clicks its button, or
// passes the focus to the control after its label.
TEST_F(ModalDialog, MnemonicsClickTheirButtonOrFocusTheControlAfterTheirLabel)
{
    auto key = [](UINT vk) { return [vk](HWND) { Press(vk); }; };
    auto alt = [](UINT vk) { return [vk](HWND) { PressWith(VK_MENU, vk); }; };
    // The message is sent, not posted, so the focus has already moved when the next step presses
    // its key.
    auto focusOn = [](int id) {
        return [id](HWND dialog) {
            SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
        };
    };
    struct Case {
        const char* what;
        std::vector<std::function<void(HWND)>> steps;
        // A button's id if the key clicked one, or -2 if the dialog was still open when the last
        // step ran.
        INT_PTR result;
        std::string text;  // the edit's at the end
        UINT box;
    } cases[] = {
        {"Alt+Y in the edit", {alt('Y')}, IDYES, "abc", BST_UNCHECKED},
        {"N in the edit is typed", {key('N')}, -2, "n", BST_UNCHECKED},
        {"N on a button", {focusOn(IDOK), key('N')}, IDNO, "abc", BST_UNCHECKED},
        {"n after a double-byte character with '&' is no mnemonic; B is", {focusOn(IDOK), key('B')}, -2, "abc",
         BST_CHECKED},
        {"the label's mnemonic focuses the edit with its text selected",
         {focusOn(IDOK), alt('M'), key('Q')}, -2, "q", BST_UNCHECKED},
    };
    for (const Case& c : cases) {
        std::string text;
        UINT box = 0;
        // The case is const, so its steps are copied before the reading step is added.
        auto steps = c.steps;
        steps.push_back([&](HWND dialog) {
            text = EditText(dialog);
            box = IsDlgButtonChecked(dialog, kBoxId);
            EndDialog(dialog, -2);
        });
        EXPECT_EQ(RunDialog(KeysDialog(), KeysProc, steps), c.result) << c.what;
        // A dialog ended by a button never reaches the added step, so the text and check box state
        // are only compared where the result is -2.
        if (c.result == -2) {
            EXPECT_EQ(text, c.text) << c.what;
            EXPECT_EQ(box, c.box) << c.what;
        }
    }
}

// A dialog that disabled itself and a control for a run, with a box shown meanwhile, enables itself and
// takes the focus: it is the active window again, and the focus passes over the control still disabled.
TEST_F(ModalDialog, AFocusRestoredAfterABoxPassesOverAControlThatCannotTakeIt)
{
    HWND dialog = CreateDialogIndirectParamA(nullptr, &KeysDialog(), owner_, KeysProc, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    // Yes gets the focus first and is disabled while it holds it, so the dialog's remembered focus
    // is a control that can no longer take it.
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDYES)), TRUE);
    ASSERT_EQ(GetFocus(), GetDlgItem(dialog, IDYES));
    EnableWindow(GetDlgItem(dialog, IDYES), FALSE);
    EnableWindow(dialog, FALSE);
    platform::dialogs::SetModalIdleHandler([](HWND) { Press(VK_RETURN); });
    EXPECT_EQ(MessageBoxA(owner_, "end", "t", MB_OK), IDOK);
    // Makes another window active, so that the SetFocus below has to activate the dialog as well
    // as choose a control.
    SetActiveWindow(owner_);
    // Must come before SetFocus, since a disabled window cannot take the focus.
    EnableWindow(dialog, TRUE);
    SetFocus(dialog);
    EXPECT_EQ(GetActiveWindow(), dialog);
    // Yes is still disabled, so the focus goes to No, the next tab stop.
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDNO));
    DestroyWindow(dialog);
}

// A box that a button of a dialog opens (a question answered by its mnemonic) gives the focus back to that
// button when it ends.
TEST_F(ModalDialog, TheFocusComesBackToTheButtonThatOpenedABox)
{
    int focusAfter = 0;
    RunDialog(KeysDialog(), KeysProc,
              {[](HWND dialog) {
                   SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDNO)), TRUE);
               },
               [&](HWND dialog) {
                   // Blocks inside this step. The box's own loop goes idle and the handler runs
                   // the next step, which presses N in the box; only then does the call return and
                   // the focus get read.
                   MessageBoxA(dialog, "q", "t", MB_YESNO);
                   focusAfter = GetDlgCtrlID(GetFocus());
               },
               [](HWND) { Press('N'); }});  // in the box
    EXPECT_EQ(focusAfter, IDNO);
}

// A dialog of one combo box (drop-down list or drop-down with an edit) with OK and Cancel.
INT_PTR ComboDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        for (const char* entry : {"one", "two", "three"})
            SendDlgItemMessageA(dialog, 20, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        // Starts both rounds from a known entry, index 0, so that one Down lights index 1.
        SendDlgItemMessageA(dialog, 20, CB_SETCURSEL, 0, 0);
        return TRUE;
    }
    // The combo box sends its own notifications as WM_COMMAND with id 20; they are left alone so
    // that only OK and Cancel end the dialog.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

TEST_F(ModalDialog, ComboWithItsListOpenTakesEnterAndEscItself)
{
    for (const DWORD kind : {DWORD(CBS_DROPDOWNLIST), DWORD(CBS_DROPDOWN)}) {
        platform::dialogs::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION;
        t.cx = 160;
        t.cy = 80;
        t.items = {{"ComboBox", "", 20, kind | WS_TABSTOP, 0, 8, 8, 100, 60},
                   {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 8, 56, 50, 16},
                   {"Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0, 65, 56, 50, 16}};
        // One record for each opening of the list. The selection starts at -1, which is no entry,
        // so a record left unfilled fails the checks.
        struct Seen {
            bool openBefore = false, openAfter = false;
            LRESULT selection = -1;
        };
        std::vector<Seen> seen;
        size_t step = 0;
        // Steps 0 and 1 open the list and close it with Esc, steps 2 and 3 do the same with Enter,
        // and step 4 presses Esc with the list closed.
        platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
            HWND combo = GetDlgItem(dialog, 20);
            switch (step++) {
            case 0:
            case 2:
                SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
                Press(VK_DOWN);  // the second entry lights in the open list
                seen.push_back({SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0});
                // The switch has already advanced the counter, so it is 1 in the first round,
                // which sends Esc, and 3 in the second, which sends Enter.
                Press(step == 1 ? VK_ESCAPE : VK_RETURN);
                break;
            case 1:
            case 3:
                // Read at the next idle. If the dialog had taken the key itself, it would have
                // ended and this step would not run.
                seen.back().openAfter = SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
                seen.back().selection = SendMessageA(combo, CB_GETCURSEL, 0, 0);
                break;
            case 4: Press(VK_ESCAPE); break;
            default: EndDialog(dialog, -2); break;
            }
        });
        EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &t, owner_, ComboDialogProc, 0), IDCANCEL)
            << "the dialog goes on until Esc with the list closed, style " << kind;
        // The records are indexed below, so the test stops here unless both rounds were recorded.
        ASSERT_EQ(seen.size(), 2u) << kind;
        EXPECT_TRUE(seen[0].openBefore && seen[1].openBefore) << kind;
        EXPECT_FALSE(seen[0].openAfter) << "Esc closes the list, style " << kind;
        EXPECT_EQ(seen[0].selection, 0) << "Esc leaves the selection, style " << kind;
        EXPECT_FALSE(seen[1].openAfter) << "Enter closes the list, style " << kind;
        EXPECT_EQ(seen[1].selection, 1) << "Enter takes the lit entry, style " << kind;
    }
}

int CALLBACK SelectStart(HWND chooser, UINT message, LPARAM, LPARAM data)
{
    // The chooser is ready for messages from this point on. The data argument is the lParam of
    // BROWSEINFOA, here the start folder, and TRUE says it is a path string rather than an item
    // list.
    if (message == BFFM_INITIALIZED)
        SendMessageA(chooser, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

TEST_F(ModalDialog, FolderChooserHearsItsStartFolderAndAnswersThePath)
{
    platform::shell::test::ClearAnswers();
    // Differs from the start folder, so the answer and the folder selected by the callback can be
    // told apart.
    platform::shell::test::QueueFolderChoice(std::string("C:\\Music\\New"));
    char display[MAX_PATH] = {};
    BROWSEINFOA info{owner_, nullptr, display, "title", BIF_RETURNONLYFSDIRS, SelectStart,
                     reinterpret_cast<LPARAM>("C:\\Music"), 0};
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    ASSERT_NE(chosen, nullptr);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListA(chosen, path));
    // The caller owns the returned item list and frees it, after the path has been copied out.
    CoTaskMemFree(chosen);
    EXPECT_STREQ(path, "C:\\Music\\New");
    EXPECT_STREQ(display, "New");
    EXPECT_EQ(platform::shell::test::LastChooserSelection(), "C:\\Music");
    // An empty choice stands for a cancelled chooser, which returns null.
    platform::shell::test::QueueFolderChoice(std::nullopt);
    EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);

    // Shown for real, OK takes the folder the callback selected.
    platform::dialogs::SetModalIdleHandler([](HWND) { Press(VK_RETURN); });
    // Both queued choices are used up, so this call needs the Enter from the handler. The callback
    // runs again and selects C:\Music, which is now the answer itself.
    chosen = SHBrowseForFolderA(&info);
    ASSERT_NE(chosen, nullptr);
    SHGetPathFromIDListA(chosen, path);
    CoTaskMemFree(chosen);
    EXPECT_STREQ(path, "C:\\Music");
}

}  // namespace
