// The confirmation: what each mode and count asks with which buttons, the answers each button gives,
// the safe answer that Escape, Enter on the first focus and the close box give in every set, and the
// buttons' mnemonics.
#include "app/windows/dialogs/confirm_dialog.h"

#include <algorithm>

#include "app/shell/app_strings.h"
#include "tests/app_dialogs/dialog_fixture.h"

namespace {

using namespace dialogs_test;

// Two bytes in code page 932 for each of the four characters, written as escapes so that they do
// not depend on the encoding of the source file.
constexpr char kName[] = "\x8a\x43\x95\xd3\x82\xcc\x93\xb9";  // "海辺の道"

// The start of the text for modes other than erase: the asking string, the item's name and a line
// end. The detail follows it, so where there is no detail, as in an unknown mode, the text ends
// with that line end.
std::string Question()
{
    return LoadAppString(58810) + kName + "\n";
}

// A string of the library with its "%d" filled in.
std::string Filled(UINT id, const char* count)
{
    std::string text = LoadAppString(id);
    const size_t at = text.find("%d");
    // EXPECT, because ASSERT returns without a value and cannot stand in a function that returns a
    // string. The test continues, so the check below must keep npos from replace, which would
    // throw.
    EXPECT_NE(at, std::string::npos) << "string " << id << " takes the count";
    if (at != std::string::npos)
        text.replace(at, 2, count);
    return text;
}

// The order counts: these are compared element by element with the content's buttons, and with the
// visible ids that the dialog test collects from 1000 upwards.
const std::vector<int> kTwo = {CConfirmDlg::kSingleYes, CConfirmDlg::kSingleNo};
const std::vector<int> kFour = {CConfirmDlg::kManyYes, CConfirmDlg::kManyAll, CConfirmDlg::kManyNo, CConfirmDlg::kManyCancel};

// The answer of each button, as labelled.
int AnswerOf(int id)
{
    // The numbers are written out instead of taken from CConfirmDlg, so a renumbering there fails
    // here. An id outside the three sets gives 0, which is none of the four answers.
    switch (id) {
    case 1000: case 1004: case 1006: return 240;  // yes
    case 1001: case 1007: return 242;             // yes to all
    case 1002: case 1005: case 1008: return 241;  // no
    case 1003: return 243;                        // cancel
    default: return 0;
    }
}

class ConfirmDialog : public DialogTest {};

// Asks DescribeConfirmation directly, without a window, and compares its whole content with one
// row for each combination of subject, count and mode.
TEST_F(ConfirmDialog, ModeAndCountChooseCaptionTextAndButtons)
{
    // The two flags are cardTrack and returnsToLibrary, in that order.
    const ConfirmSubject library{kName, false, false};
    const ConfirmSubject stuck{kName, true, false};      // a card track that cannot go back
    const ConfirmSubject returning{kName, true, true};   // one that can
    struct Case {
        const char* what;
        ConfirmSubject subject;
        unsigned count;
        int mode;
        UINT caption;  // 0: empty
        UINT detail;   // single item: the detail; several: the format; 0: empty
        std::vector<int> buttons;
        int safe;
    } cases[] = {
        {"remove from a playlist, count 0", library, 0, 0, 58808, 58833, kTwo, 241},
        {"remove from a playlist, count 1", library, 1, 0, 58808, 58833, kTwo, 241},
        {"delete from the library", library, 1, 1, 58808, 50010, kTwo, 241},
        {"delete a card track", stuck, 1, 1, 58874, 58811, kTwo, 241},
        {"take back", returning, 1, 3, 58873, 58868, kTwo, 241},
        {"take off a mixed card: one that returns", returning, 1, 4, 58873, 58868, kTwo, 241},
        {"take off a mixed card: one that cannot", stuck, 1, 4, 58874, 58811, kTwo, 241},
        {"an unknown mode", library, 1, 7, 0, 0, kTwo, 241},
        {"remove several", library, 2, 0, 58812, 58835, kFour, 243},
        {"delete several", library, 3, 1, 58812, 58814, kFour, 243},
        {"delete several card tracks", stuck, 3, 1, 58877, 58813, kFour, 243},
        {"take several back", returning, 3, 3, 58876, 58869, kFour, 243},
        {"take several off a mixed card, first returns", returning, 3, 4, 58878, 58870, kFour, 243},
        {"take several off a mixed card, first cannot", stuck, 3, 4, 58878, 58870, kFour, 243},
    };
    for (const Case& c : cases) {
        const ConfirmContent content = DescribeConfirmation(c.subject, c.count, c.mode);
        EXPECT_EQ(content.caption, c.caption ? LoadAppString(c.caption) : "") << c.what;
        std::string detail;
        // Above a count of 1 the detail is a format: count 3 puts "3" in place of its "%d". Counts
        // 0 and 1 take the string as it stands.
        if (c.detail)
            detail = c.count > 1 ? Filled(c.detail, std::to_string(c.count).c_str()) : LoadAppString(c.detail);
        EXPECT_EQ(content.text, Question() + detail) << c.what;
        EXPECT_EQ(content.buttons, c.buttons) << c.what;
        EXPECT_EQ(content.safeAnswer, c.safe) << c.what;
    }
}

TEST_F(ConfirmDialog, TheEraseQuestionOffersYesToAllOnlyWithTracksLeft)
{
    for (unsigned count : {0u, 3u}) {
        // The subject carries a name although the erase question does not use it; the text check
        // below would fail if the name got in.
        const ConfirmContent content = DescribeConfirmation(ConfirmSubject{kName}, count, 2);
        EXPECT_EQ(content.caption, LoadAppString(58808));
        EXPECT_EQ(content.text, LoadAppString(58809)) << "names no track";
        const std::vector<int> expected = count ? std::vector<int>{1006, 1007, 1008} : std::vector<int>{1006, 1008};
        EXPECT_EQ(content.buttons, expected) << count;
        EXPECT_EQ(content.safeAnswer, CConfirmDlg::kNo);
    }
}

// The dialog itself: the set shown, the focus on its safe answer, and what each way out answers.
TEST_F(ConfirmDialog, EveryWayOutGivesOneOfTheFourAnswers)
{
    // The system command that a click on the close box produces.
    auto close = [](HWND dialog) { SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); };
    struct Set {
        const char* what;
        unsigned count;
        int mode;
        std::vector<int> buttons;
        int safe;
    } sets[] = {
        {"two buttons", 1, 1, kTwo, 241},
        {"four buttons", 4, 1, kFour, 243},
        {"erase, count 0", 0, 2, {1006, 1008}, 241},
        {"erase, count 3", 3, 2, {1006, 1007, 1008}, 241},
    };
    for (const Set& set : sets) {
        std::vector<int> shown;
        HWND focus = nullptr;
        HWND safeButton = nullptr;
        // Reads the open dialog into the locals above, because the window is gone by the time Ask
        // has returned and they are compared.
        auto look = [&](HWND dialog) {
            shown.clear();
            // Goes through the ids of all three sets, so a button of another set left visible
            // appears as an extra entry.
            for (int id = 1000; id <= 1008; ++id)
                if (IsWindowVisible(GetDlgItem(dialog, id)))
                    shown.push_back(id);
            focus = GetFocus();
            for (int id : set.buttons)
                if (AnswerOf(id) == set.safe)
                    safeButton = GetDlgItem(dialog, id);
            char caption[200] = {};
            GetWindowTextA(dialog, caption, sizeof caption);
            // Ask gets a null item here, hence the empty subject.
            EXPECT_EQ(std::string(caption), DescribeConfirmation(ConfirmSubject{}, set.count, set.mode).caption) << set.what;
        };
        // Steps are installed anew before each Ask, which returns only when its dialog has ended.
        // If the key does not end it, the fixture does so with -2, which matches no expected
        // answer.
        Steps({look, Key(VK_ESCAPE)});
        EXPECT_EQ(CConfirmDlg::Ask(nullptr, set.count, set.mode), set.safe) << set.what << ": Escape";
        EXPECT_EQ(shown, set.buttons) << set.what;
        // Without this check a missing button and a missing focus would both be null and pass the
        // next comparison.
        EXPECT_NE(safeButton, nullptr) << set.what;
        EXPECT_EQ(focus, safeButton) << set.what << ": the safe answer has the focus";

        // Nothing moves the focus first, so Enter meets the button that had it when the dialog
        // opened.
        Steps({Key(VK_RETURN)});
        EXPECT_EQ(CConfirmDlg::Ask(nullptr, set.count, set.mode), set.safe) << set.what << ": Enter at the start";
        Steps({close});
        EXPECT_EQ(CConfirmDlg::Ask(nullptr, set.count, set.mode), set.safe) << set.what << ": the close box";
        // Enter with the focus moved off every button (onto the text) is no consent either.
        Steps({[](HWND dialog) { SetFocus(GetDlgItem(dialog, CConfirmDlg::kTextId)); }, Key(VK_RETURN)});
        EXPECT_EQ(CConfirmDlg::Ask(nullptr, set.count, set.mode), set.safe) << set.what << ": Enter off the buttons";
        // Each click ends its dialog, so each button gets a dialog of its own.
        for (int id : set.buttons) {
            Steps({Click(id)});
            EXPECT_EQ(CConfirmDlg::Ask(nullptr, set.count, set.mode), AnswerOf(id)) << set.what << ": button " << id;
        }
        // The buttons' mnemonics, はい(&Y), すべて(&A), いいえ(&N), alone (the focus is on a button) and with Alt.
        for (int id : set.buttons) {
            // A virtual key code for a letter is its capital in ASCII. Cancel, answer 243, has no
            // letter in the list above and is skipped: the four-button set tries Y, A and N.
            const UINT letter = AnswerOf(id) == 240 ? 'Y' : AnswerOf(id) == 242 ? 'A' : AnswerOf(id) == 241 ? 'N' : 0;
            if (!letter)
                continue;
            Steps({Key(letter)});
            EXPECT_EQ(CConfirmDlg::Ask(nullptr, set.count, set.mode), AnswerOf(id)) << set.what << ": key " << char(letter);
            Steps({[letter](HWND) { platform::present::headless::PressWith(VK_MENU, letter); }});
            EXPECT_EQ(CConfirmDlg::Ask(nullptr, set.count, set.mode), AnswerOf(id)) << set.what << ": Alt+" << char(letter);
        }
    }
}

// The installed test says yes to whatever track it is given, so a true returnsToLibrary would show
// that the missing track was not noticed.
TEST_F(ConfirmDialog, ATrackItemWithoutATrackIsNoCardTrack)
{
    CTrackItem item;
    item.SetDisplayTitle(kName);
    CConfirmDlg::SetCardReturnTest([](ITrack*) { return true; });
    const ConfirmSubject subject = CConfirmDlg::SubjectOf(&item);
    // Taken out before the checks, as the test function is shared by the whole class and would
    // otherwise stay for later tests.
    CConfirmDlg::SetCardReturnTest(nullptr);
    EXPECT_EQ(subject.name, kName);
    EXPECT_FALSE(subject.cardTrack);
    EXPECT_FALSE(subject.returnsToLibrary);
}

}  // namespace
