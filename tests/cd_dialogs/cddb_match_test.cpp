// The choice among matching discs through the program's CDDB side: the row chosen, OK without a choice,
// Cancel; and its messages built from the string library.
#include <gtest/gtest.h>

#include <functional>

#include "app/cd/dialogs/cddb_match_dialog.h"
#include "app/cd/dialogs/program_cddb_ui.h"
#include "app/shell/app_strings.h"
#include "platform/dialogs/dialogs.h"
#include "platform/shell/shell.h"
#include "tests/app_transfer/transfer_fixture.h"

namespace {

namespace boxes = platform::shell::test;

// Runs the choice with `act` done to the dialog once it shows (and again whenever it is idle).
std::optional<int> Choose(const CDDBDiscTexts& candidates, const std::function<void(HWND, int)>& act)
{
    // Counts the idle calls, so that act can do one step per call. The handler holds this local
    // and act by reference and must be removed before the function returns.
    int calls = 0;
    platform::dialogs::SetModalIdleHandler([&](HWND dialog) { act(dialog, calls++); });
    const std::optional<int> chosen = cd_dialogs::TheProgramCddbUi().ChooseMatch(candidates);
    platform::dialogs::SetModalIdleHandler(nullptr);
    return chosen;
}

// Selects the row through the list control, as a click would leave it. The state and its mask are
// the same flags, so both selection and focus are set.
void SelectRow(HWND dialog, int row)
{
    auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(::GetDlgItem(dialog, CCDDBMatchDlg::kList)));
    list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

class CddbMatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(transfer_test::LoadTransferResources());
        // Drops boxes recorded by earlier tests, so the counts below cover this test alone.
        boxes::TakeAskedBoxes();
    }
    const CDDBDiscTexts candidates_{{"First", "", "Band A", ""}, {"Second", "", "Band B", ""}};
};

TEST_F(CddbMatch, TheRowsShowTitlesAndArtistsAndOkTakesTheSelectedOne)
{
    std::vector<std::string> shown;
    const auto chosen = Choose(candidates_, [&](HWND dialog, int call) {
        // The handler can run again before the posted OK is handled; without this check the rows
        // would be collected twice.
        if (call > 0)
            return;
        auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(::GetDlgItem(dialog, CCDDBMatchDlg::kList)));
        for (int row = 0; row < list->GetItemCount(); ++row)
            shown.push_back(list->GetItemText(row, 0).Std() + "/" + list->GetItemText(row, 1).Std());
        SelectRow(dialog, 1);
        ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"First/Band A", "Second/Band B"}));
    ASSERT_TRUE(chosen.has_value());
    // Row 1 in the list, counted from 0, comes back as 2: the choice is counted from 1.
    EXPECT_EQ(*chosen, 2);
    EXPECT_TRUE(boxes::TakeAskedBoxes().empty());
}

TEST_F(CddbMatch, OkWithoutAChoiceAsksAgainAndCancelChoosesNothing)
{
    bool stillOpenAfterOk = false;
    // The answer is queued before the dialog runs, since the box comes up inside the modal loop,
    // where the test cannot step in.
    boxes::QueueMessageBoxAnswer(IDOK);
    const auto chosen = Choose(candidates_, [&](HWND dialog, int call) {
        // The first idle call presses OK with no row selected. The second comes after that OK was
        // handled, so it can tell whether the dialog survived, and then cancels to end the modal
        // loop.
        if (call == 0)
            ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        else if (call == 1) {
            stillOpenAfterOk = ::IsWindow(dialog) != FALSE;
            ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    });
    EXPECT_TRUE(stillOpenAfterOk);
    EXPECT_FALSE(chosen.has_value());
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, LoadAppString(58896));
}

TEST_F(CddbMatch, MessagesTakeTheirNumberOnlyWhereTheTextHasAPlaceForIt)
{
    // The literal keeps its %s untouched, so it is never used as a format. Text 58896 has no place
    // for a number, so the 7 given with it must leave the text unchanged.
    struct Case {
        cddb::CddbMessage message;
        std::string expected;
    } cases[] = {
        {cddb::CddbMessage::ById(58896), LoadAppString(58896)},
        {cddb::CddbMessage::Literal("a literal %s text"), "a literal %s text"},
        {cddb::CddbMessage::ByIdWithNumber(58896, 7, cddb::MessageOwner::kNone), LoadAppString(58896)},
    };
    for (const Case& c : cases) {
        boxes::QueueMessageBoxAnswer(IDOK);
        EXPECT_EQ(cd_dialogs::TheProgramCddbUi().ShowMessage(c.message), IDOK);
        // Taking the boxes also empties the record, so each case sees just its own box.
        const auto asked = boxes::TakeAskedBoxes();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, c.expected);
        EXPECT_EQ(asked[0].caption, LoadAppString(58762));
    }
}

}  // namespace
