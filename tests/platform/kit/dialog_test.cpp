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

class ModalDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock();
        platform::input::ResetInputState();
        owner_ = kit_sample::CreateOwner(100, 100, 400, 300);
        ASSERT_NE(owner_, nullptr);
        SetActiveWindow(owner_);
        platform::test::PumpUntilIdle();
    }
    void TearDown() override
    {
        platform::dialogs::SetModalIdleHandler(nullptr);
        DestroyWindow(owner_);
    }

    // Runs the sample modally; each time the loop goes idle the next step runs (a step may look at the
    // dialog and feed input). Past the last step the dialog is ended with -2.
    INT_PTR Run(std::vector<std::function<void(HWND)>> steps)
    {
        size_t next = 0;
        platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
            if (next < steps.size())
                steps[next++](dialog);
            else
                EndDialog(dialog, -2);
        });
        return DialogBoxIndirectParamA(nullptr, &kit_sample::SampleDialog(), owner_, kit_sample::SampleProc, 0);
    }

    HWND owner_ = nullptr;
};

TEST_F(ModalDialog, KeysAndClicksEndItWithTheButtonTheyReach)
{
    auto key = [](UINT vk) { return [vk](HWND) { Press(vk); }; };
    auto shiftTab = [](HWND) { PressWith(VK_SHIFT, VK_TAB); };
    auto click = [](int id) { return [id](HWND dialog) { platform::present::headless::ClickWindow(GetDlgItem(dialog, id)); }; };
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
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.steps), c.result) << c.what;
        EXPECT_TRUE(IsWindowEnabled(owner_)) << c.what;
        EXPECT_EQ(GetActiveWindow(), owner_) << c.what;
    }
}

TEST_F(ModalDialog, OwnerIsDisabledAndFocusFollowsTab)
{
    std::vector<int> focusTrail;
    bool ownerEnabledInside = true;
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
                                    Press(VK_TAB);
                                },
                                look, [](HWND) { Press(VK_TAB); }, look, [](HWND dialog) { EndDialog(dialog, 99); }});
    EXPECT_EQ(checkAfterSpace, BST_CHECKED);
    EXPECT_EQ(result, 99);
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_EQ(focusTrail, (std::vector<int>{kit_sample::kCheckId, IDOK, IDCANCEL}));
    EXPECT_FALSE(IsWindow(dialogSeen));
    EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(ModalDialog, LooksAsItsGoldenImage)
{
    platform::gdi::Bitmap shot;
    Run({[&](HWND dialog) { ASSERT_TRUE(platform::present::Snapshot(dialog, shot)); }});
    EXPECT_TRUE(test_support::MatchesGolden(shot, "kit/sample_dialog.png"));
}

TEST_F(ModalDialog, CheckBoxTogglesOnClickAndSpace)
{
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
    platform::shell::test::ClearAnswers();
    platform::shell::test::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(MessageBoxA(owner_, "text", "caption", MB_YESNO), IDNO);
    auto asked = platform::shell::test::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "text");
    EXPECT_EQ(asked[0].caption, "caption");
    EXPECT_EQ(asked[0].type, MB_YESNO);

    // Shown for real: Esc answers No on a yes/no box, Cancel where there is one, OK on a lone OK.
    struct Case {
        UINT type;
        UINT key;
        int answer;
    } cases[] = {{MB_YESNO, VK_ESCAPE, IDNO},         {MB_YESNOCANCEL, VK_ESCAPE, IDCANCEL}, {MB_OK, VK_ESCAPE, IDOK},
                 {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO}, {MB_OKCANCEL, VK_RETURN, IDOK}};
    for (const Case& c : cases) {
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

// A dialog of one combo box (drop-down list or drop-down with an edit) with OK and Cancel.
INT_PTR ComboDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        for (const char* entry : {"one", "two", "three"})
            SendDlgItemMessageA(dialog, 20, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        SendDlgItemMessageA(dialog, 20, CB_SETCURSEL, 0, 0);
        return TRUE;
    }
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
        struct Seen {
            bool openBefore = false, openAfter = false;
            LRESULT selection = -1;
        };
        std::vector<Seen> seen;
        size_t step = 0;
        platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
            HWND combo = GetDlgItem(dialog, 20);
            switch (step++) {
            case 0:
            case 2:
                SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
                Press(VK_DOWN);  // the second entry lights in the open list
                seen.push_back({SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0});
                Press(step == 1 ? VK_ESCAPE : VK_RETURN);
                break;
            case 1:
            case 3:
                seen.back().openAfter = SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
                seen.back().selection = SendMessageA(combo, CB_GETCURSEL, 0, 0);
                break;
            case 4: Press(VK_ESCAPE); break;
            default: EndDialog(dialog, -2); break;
            }
        });
        EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &t, owner_, ComboDialogProc, 0), IDCANCEL)
            << "the dialog goes on until Esc with the list closed, style " << kind;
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
    if (message == BFFM_INITIALIZED)
        SendMessageA(chooser, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

TEST_F(ModalDialog, FolderChooserHearsItsStartFolderAndAnswersThePath)
{
    platform::shell::test::ClearAnswers();
    platform::shell::test::QueueFolderChoice(std::string("C:\\Music\\New"));
    char display[MAX_PATH] = {};
    BROWSEINFOA info{owner_, nullptr, display, "title", BIF_RETURNONLYFSDIRS, SelectStart,
                     reinterpret_cast<LPARAM>("C:\\Music"), 0};
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    ASSERT_NE(chosen, nullptr);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListA(chosen, path));
    CoTaskMemFree(chosen);
    EXPECT_STREQ(path, "C:\\Music\\New");
    EXPECT_STREQ(display, "New");
    EXPECT_EQ(platform::shell::test::LastChooserSelection(), "C:\\Music");
    platform::shell::test::QueueFolderChoice(std::nullopt);
    EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);

    // Shown for real, OK takes the folder the callback selected.
    platform::dialogs::SetModalIdleHandler([](HWND) { Press(VK_RETURN); });
    chosen = SHBrowseForFolderA(&info);
    ASSERT_NE(chosen, nullptr);
    SHGetPathFromIDListA(chosen, path);
    CoTaskMemFree(chosen);
    EXPECT_STREQ(path, "C:\\Music");
}

}  // namespace
