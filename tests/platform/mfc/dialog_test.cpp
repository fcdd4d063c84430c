// Framework dialogs: data exchange both ways (texts, numbers, check boxes, radio groups, bound control
// objects), OnOK refusing a value it cannot read, PreTranslateMessage of a control filtering keys in
// the modal loop, and a modeless dialog whose keys pass the dialog manager through the test pump.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/mfc/afxwin.h"
#include "platform/present/present.h"

namespace {

using platform::present::headless::ClickWindow;
using platform::present::headless::Press;

// Runs a framework dialog built from an in-memory template and drives it with simulated clicks and
// keys. The fixture registers the template, and its Run feeds one step to the modal loop at each
// idle turn, so the input of one step is handled before the next looks at the result. The dialog
// class moves its members to the controls and back in one exchange function, and the tests read
// those members after the dialog has ended. The last test does without the modal loop and pumps
// messages itself.
constexpr UINT kTemplateId = 9100;
constexpr int kName = 1001, kNumber = 1002, kCheck = 1003, kRadio0 = 1004, kRadio1 = 1005, kRadio2 = 1006,
              kFilter = 1007;

const platform::dialogs::DialogTemplate& ExchangeTemplate()
{
    // Static because SetUp registers the template by address, which has to stay valid after this
    // function returns.
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        d.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
        d.cx = 200;
        d.cy = 120;
        d.title = "exchange";
        // The order matters: Tab follows it, and WS_GROUP on r0 and then on OK bounds the radio
        // group to r0, r1 and r2. Only r0 of the three is a tab stop.
        d.items = {
            {"Static", "", kName, SS_LEFT, 0, 4, 4, 100, 10},
            {"Static", "", kNumber, SS_LEFT, 0, 4, 16, 100, 10},
            {"Button", "check", kCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 4, 28, 100, 10},
            {"Button", "r0", kRadio0, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 0, 4, 40, 40, 10},
            {"Button", "r1", kRadio1, BS_AUTORADIOBUTTON, 0, 50, 40, 40, 10},
            {"Button", "r2", kRadio2, BS_AUTORADIOBUTTON, 0, 96, 40, 40, 10},
            {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 4, 90, 40, 14},
            {"Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0, 50, 90, 40, 14},
            {"Button", "filter", kFilter, BS_PUSHBUTTON | WS_TABSTOP, 0, 96, 90, 40, 14},
        };
        return d;
    }();
    return dialog;
}

// Lets only Tab and Space through, as a skinned button does.
class KeyFilterButton : public CButton {
public:
    // Returning TRUE ends the handling of the key, so neither the dialog manager nor the button
    // sees it. Only key-down messages are held back; the others go on to the base class.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN && msg->wParam != VK_TAB && msg->wParam != VK_SPACE) {
            msg->message = WM_NULL;
            return TRUE;
        }
        return CButton::PreTranslateMessage(msg);
    }
};

class ExchangeDlg : public CDialog {
public:
    ExchangeDlg() : CDialog(kTemplateId) {}
    CString name = "abc";
    int number = 42;
    int check = BST_CHECKED;
    // An index into the group that starts at kRadio0, not a control id: 2 means r2.
    int radio = 2;
    KeyFilterButton filter;
    bool initialised = false;

protected:
    // Serves both directions: the exchange object says whether members go to the controls or come
    // back. DDX_Control ties the filter object to its button, which its PreTranslateMessage needs
    // to see that button's keys.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, kFilter, filter);
        DDX_Text(dx, kName, name);
        DDX_Text(dx, kNumber, number);
        DDX_Check(dx, kCheck, check);
        DDX_Radio(dx, kRadio0, radio);
    }
    BOOL OnInitDialog() override
    {
        // The base class runs the first exchange here, so the controls hold the members' values
        // and the filter button is bound before the first step runs.
        CDialog::OnInitDialog();
        initialised = true;
        return TRUE;
    }
    // Ends with the button's own id, so a result of 1007 can only come from a click on the filter
    // button, not from OK or Cancel.
    void OnFilter() { EndDialog(kFilter); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ExchangeDlg, CDialog)
ON_BN_CLICKED(kFilter, OnFilter)
END_MESSAGE_MAP()

class FrameworkDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock();
        platform::input::ResetInputState();
        platform::dialogs::RegisterDialogTemplate(kTemplateId, &ExchangeTemplate());
    }
    // The handler that Run installs refers to Run's locals, so it must not outlast the test and be
    // called by a later modal loop.
    void TearDown() override { platform::dialogs::SetModalIdleHandler(nullptr); }

    // Runs the dialog modally; each idle turn of the loop runs the next step; past the last step the
    // dialog ends with -2.
    INT_PTR Run(ExchangeDlg& dlg, std::vector<std::function<void(HWND)>> steps)
    {
        size_t next = 0;
        // The captures by reference hold because DoModal returns before Run does. The index moves
        // on before the step is called, so a step is not run twice. The closing -2 matches no
        // button id, which makes a dialog that failed to end by itself show up in the result.
        platform::dialogs::SetModalIdleHandler([&](HWND dialog) {
            if (next < steps.size())
                steps[next++](dialog);
            else
                EndDialog(dialog, -2);
        });
        return dlg.DoModal();
    }
};

CString TextOf(HWND dialog, int id)
{
    char text[64] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

TEST_F(FrameworkDialog, DataGoesToTheControlsAndComesBackOnOk)
{
    ExchangeDlg dlg;
    CString shownName, shownNumber;
    UINT shownCheck = 0, shownRadio2 = 0;
    // The first step reads what the members put into the controls, then changes them all: the
    // click on r0 clears r2, and the click on the checked box clears it. Enter waits for the next
    // idle turn, when those clicks have been handled.
    const INT_PTR result = Run(dlg, {[&](HWND dialog) {
                                         shownName = TextOf(dialog, kName);
                                         shownNumber = TextOf(dialog, kNumber);
                                         shownCheck = IsDlgButtonChecked(dialog, kCheck);
                                         shownRadio2 = IsDlgButtonChecked(dialog, kRadio2);
                                         ClickWindow(GetDlgItem(dialog, kRadio0));
                                         ClickWindow(GetDlgItem(dialog, kCheck));
                                         // The blanks around the number are part of the test: the
                                         // exchange still reads -17.
                                         SetDlgItemTextA(dialog, kNumber, " -17 ");
                                         SetDlgItemTextA(dialog, kName, "xyz");
                                     },
                                     [](HWND) { Press(VK_RETURN); }});
    EXPECT_TRUE(dlg.initialised);
    EXPECT_EQ(shownName, "abc");
    EXPECT_EQ(shownNumber, "42");
    EXPECT_EQ(shownCheck, BST_CHECKED);
    EXPECT_EQ(shownRadio2, BST_CHECKED);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.name, "xyz");
    EXPECT_EQ(dlg.number, -17);
    EXPECT_EQ(dlg.check, BST_UNCHECKED);
    EXPECT_EQ(dlg.radio, 0);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.filter.m_hWnd, nullptr);  // the bound control let go with its window
}

TEST_F(FrameworkDialog, OkWithAValueThatCannotBeReadKeepsTheDialogOpen)
{
    struct Case {
        const char* text;
        // Refused are a leading letter, a second number after a blank, an empty text and a value
        // too large for a 32-bit int; a plus sign is accepted.
        bool accepted;
    } cases[] = {{"12", true}, {"x1", false}, {"1 2", false}, {"", false}, {"99999999999", false}, {"+5", true}};
    for (const Case& c : cases) {
        ExchangeDlg dlg;
        bool stillOpen = false;
        int focusId = 0;
        // With an accepted text Enter closes the dialog and the second step never runs. With a
        // refused one the second step records the state and leaves by Esc, hence IDCANCEL.
        const INT_PTR result = Run(dlg, {[&](HWND dialog) {
                                             SetDlgItemTextA(dialog, kNumber, c.text);
                                             Press(VK_RETURN);
                                         },
                                         [&](HWND dialog) {
                                             stillOpen = IsWindowVisible(dialog) != FALSE;
                                             focusId = GetDlgCtrlID(GetFocus());
                                             Press(VK_ESCAPE);
                                         }});
        if (c.accepted) {
            EXPECT_EQ(result, IDOK) << c.text;
        } else {
            EXPECT_EQ(result, IDCANCEL) << c.text;
            EXPECT_TRUE(stillOpen) << c.text;
            EXPECT_EQ(focusId, kNumber) << c.text;  // the control that failed has the focus
            EXPECT_EQ(dlg.number, 42) << c.text;  // the member keeps its value
        }
    }
}

TEST_F(FrameworkDialog, AControlsPreTranslateMessageFiltersKeysInTheModalLoop)
{
    ExchangeDlg dlg;
    bool openAfterEnter = false;
    // If Enter got through, the dialog would end before the third step and openAfterEnter would
    // stay false. That flag, not the result alone, proves the filter works.
    const INT_PTR result = Run(dlg, {[](HWND dialog) { SetFocus(GetDlgItem(dialog, kFilter)); },
                                     [](HWND) { Press(VK_RETURN); },  // swallowed: no default button, no click
                                     [&](HWND dialog) {
                                         openAfterEnter = IsWindowVisible(dialog) != FALSE;
                                         Press(VK_SPACE);  // passes: clicks the button
                                     }});
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(result, kFilter);
}

TEST_F(FrameworkDialog, AModelessDialogGetsItsKeysThroughThePump)
{
    ExchangeDlg dlg;
    ASSERT_TRUE(dlg.Create(kTemplateId));
    EXPECT_TRUE(dlg.initialised);
    // The template has no WS_VISIBLE, so a modeless dialog has to be shown and activated here
    // before keys can reach it.
    dlg.ShowWindow(SW_SHOW);
    dlg.SetActiveWindow();
    dlg.GetDlgItem(kCheck)->SetFocus();
    platform::test::PumpUntilIdle();
    Press(VK_TAB);
    platform::test::PumpUntilIdle();
    EXPECT_EQ(CWnd::GetFocus()->GetDlgCtrlID(), kRadio0);  // the next tab stop
    // Enter on the filter button has to be swallowed by the pump's pre-translation too; otherwise
    // it would end the dialog.
    dlg.GetDlgItem(kFilter)->SetFocus();
    Press(VK_RETURN);
    platform::test::PumpUntilIdle();
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

}  // namespace
