// The settings dialog over the real controller and profile: what it refuses, what it saves and when
// Apply offers itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/profile_settings.h"
#include "app/windows/settings/setting_dialog.h"
#include "platform/controls/controls.h"
#include "platform/present/present.h"
#include "platform/shell/shell.h"
#include "tests/app_settings/settings_fixture.h"

namespace settings_test {
namespace {

// Puts a CSettingDlg through its modal loop over a running player and checks the message boxes,
// the profile and the Apply button. Run() lends the dialog to one or two callbacks, each on its
// own idle turn, and returns what DoModal() returned; -2 means that the dialog was still open
// after the first callback, which is how a refused OK is recognised. Values written to the profile
// before Run() are those the dialog loads when it opens. Boxes() hands over the message boxes
// asked since its last call, each as text and caption joined by "|".
constexpr char kFullWidthBlank[] = "\x81\x40";

class SettingDialogTest : public SettingsTest {
protected:
    // Runs the dialog: `act` on the first idle turn, `after` (when the dialog is still open) on the next.
    INT_PTR Run(const std::function<void(CSettingDlg&)>& act, const std::function<void(CSettingDlg&)>& after = {})
    {
        CSettingDlg dialog(player_.get());
        dialog.m_controller = &Controller();
        // When act closes the dialog, the second step is not reached and DoModal() returns the
        // dialog's own result.
        Steps({[&](HWND) { act(dialog); },
               [&](HWND window) {
                   if (after)
                       after(dialog);
                   // Differs from IDOK, from IDCANCEL and from the -1 with which DoModal() reports
                   // a failure, so no real ending can be taken for it.
                   EndDialog(window, -2);
               }});
        return dialog.DoModal();
    }
    static void SetText(CSettingDlg& dialog, int id, const std::string& text)
    {
        // Setting the text makes the edit control send its change notification, as typing would;
        // the Apply test builds on that.
        dialog.SetDlgItemText(id, text.c_str());
    }
    static std::string TextOf(CSettingDlg& dialog, int id)
    {
        CString text;
        dialog.GetDlgItemText(id, text);
        return static_cast<const char*>(text);
    }
    // Sends the command straight to the dialog, which has handled it by the time this returns. No
    // mouse or focus is involved.
    static void Press(CSettingDlg& dialog, int id) { dialog.SendMessage(WM_COMMAND, static_cast<WPARAM>(id), 0); }
    // Gives 0 when no window has the focus.
    static int FocusId() { return GetDlgCtrlID(GetFocus()); }
};

struct IntervalCase {
    const char* name;
    std::string text;
    // IDOK when the text is taken, -2 when the dialog refuses it and stays open.
    INT_PTR result;
    int saved;         // -1: the profile keeps what it had
    std::string box;   // "" none, "range", "wide"
};

class IntervalTest : public SettingDialogTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(IntervalTest, TheIntervalIsReadAsTheDialogReadsItAndHeldToZeroToTen)
{
    const IntervalCase& c = GetParam();
    StartPlayer();
    // No case saves a 4, so finding 4 afterwards proves that a refused OK wrote nothing.
    settings::WriteInt(settings::kIntervalTime, 4);
    int focus = 0;
    const INT_PTR result = Run([&](CSettingDlg& d) {
        SetText(d, CSettingDlg::kIntervalEdit, c.text);
        Press(d, IDOK);
        // Read inside the callback, while the dialog and its controls still exist.
        focus = FocusId();
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(settings::ReadInt(settings::kIntervalTime, -1), c.saved == -1 ? 4 : c.saved);
    std::vector<std::string> expected;
    if (c.box == "range") {
        CString shown;
        // The range message is a format string that takes the lowest and the highest value
        // allowed.
        shown.Format(Text(58872).c_str(), 0, 10);
        expected.push_back(std::string(static_cast<const char*>(shown)) + "|" + Text(58762));
    } else if (c.box == "wide") {
        expected.push_back(Text(58871) + "|" + Text(58762));
    }
    EXPECT_EQ(Boxes(), expected);
    // An accepted OK closes the dialog, so the focus says something about refusals alone.
    if (!c.box.empty()) {
        EXPECT_EQ(focus, CSettingDlg::kIntervalEdit);
    }
}

// The expected numbers fit a reading in which a letter counts as the digit 0: "abc" is 0, "1a" is
// 1 * 10 + 0 = 10 and still allowed, "1ab" is 100 and out of range. The twenty-digit text must be
// refused as too large and not wrap round into the range. A double-byte digit has its own message.
INSTANTIATE_TEST_SUITE_P(
    Texts, IntervalTest,
    ::testing::Values(IntervalCase{"Ten", "10", IDOK, 10, ""}, IntervalCase{"Zero", "0", IDOK, 0, ""},
                      IntervalCase{"Eleven", "11", -2, -1, "range"}, IntervalCase{"Letters", "abc", IDOK, 0, ""},
                      IntervalCase{"LetterAfterDigit", "1a", IDOK, 10, ""},
                      IntervalCase{"LettersAfterOne", "1ab", -2, -1, "range"},
                      IntervalCase{"Huge", "99999999999999999999", -2, -1, "range"},
                      IntervalCase{"DoubleByte", "\x82\x50", -2, -1, "wide"}),  // full-width 1
    [](const ::testing::TestParamInfo<IntervalCase>& info) { return info.param.name; });

// The arrows beside the interval step from the number typed in the box, within 0 to 10.
TEST_F(SettingDialogTest, TheIntervalArrowsStepFromTheTypedNumber)
{
    StartPlayer();
    // A stored 3 that matches none of the typed numbers: 7 stepped up must show 8, not the 4 that
    // stepping from the profile would give.
    settings::WriteInt(settings::kIntervalTime, 3);
    struct Case {
        const char* typed;
        int arrow;
        // The last two cases press against the ends: 10 stays 10 and 0 stays 0.
        const char* shown;
    } cases[] = {{"7", +1, "8"}, {"7", -1, "6"}, {"10", +1, "10"}, {"0", -1, "0"}};
    for (const Case& c : cases) {
        std::string shown;
        Run([&](CSettingDlg& d) {
            SetText(d, CSettingDlg::kIntervalEdit, c.typed);
            ClickArrow(d.GetDlgItem(CSettingDlg::kIntervalSpin)->m_hWnd, c.arrow);
            shown = TextOf(d, CSettingDlg::kIntervalEdit);
        });
        EXPECT_EQ(shown, c.shown) << c.typed << " " << c.arrow;
    }
}

struct FolderCase {
    const char* name;
    std::string typed;
    // The id of the message text expected when the folder is refused.
    UINT refusal;        // 0: taken
    std::string saved;   // what MediaPath holds afterwards
    // Defaulted so that the cases without a question can leave it out.
    int answer = 0;      // the answer to the creation question, 0 when none is asked
};

class MediaFolderTest : public SettingDialogTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(MediaFolderTest, TheMediaFolderIsCheckedInOrder)
{
    const FolderCase& c = GetParam();
    // Started with a card, so that G: is a card drive for the cases that name it.
    StartPlayer(true);
    // Queued just for the cases that expect the question, so that no answer is left lying for a
    // later box.
    if (c.answer != 0)
        platform::shell::test::QueueMessageBoxAnswer(c.answer);
    const INT_PTR result = Run([&](CSettingDlg& d) {
        SetText(d, CSettingDlg::kMediaFolderEdit, c.typed);
        Press(d, IDOK);
    });
    // Taken once and kept, because taking them empties the record.
    const std::vector<std::string> boxes = Boxes();
    if (c.answer != 0) {
        ASSERT_FALSE(boxes.empty());
        // The question whether to create the folder comes before any other box.
        EXPECT_EQ(boxes.front(), Text(50040) + "|" + Text(58058));
    }
    if (c.refusal != 0) {
        EXPECT_EQ(result, -2);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back(), Text(c.refusal) + "|" + Text(58001));
    } else if (c.answer == IDNO) {
        // No is not an error: the dialog stays open and the question remains the single box.
        EXPECT_EQ(result, -2);
        EXPECT_EQ(boxes.size(), 1u);
    } else {
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(boxes.size(), c.answer != 0 ? 1u : 0u);
    }
    // Checked on every path: a refusal or a No must leave the earlier folder in the profile.
    EXPECT_EQ(settings::ReadText(settings::kMediaPath), c.saved);
}

const std::string kLongFolder = "C:\\" + std::string(198, 'a');  // 201 bytes

// In the refused cases the stored C:\music has to survive. Both CD drives, the remote drive and
// the letter without a drive share one message, while the card drive has its own, in either letter
// case. The last two cases type the same missing folder and differ just in the answer: No keeps
// the old path, Yes saves the new one.
INSTANTIATE_TEST_SUITE_P(
    Folders, MediaFolderTest,
    ::testing::Values(FolderCase{"Taken", "C:\\music", 0, "C:\\music"},
                      FolderCase{"SlashesBecomeBackslashes", "C:/music", 0, "C:\\music"},
                      FolderCase{"Empty", "", 50038, "C:\\music"},
                      FolderCase{"TooLong", kLongFolder, 50039, "C:\\music"},
                      FolderCase{"FinalSlash", "C:/music/", 50032, "C:\\music"},
                      FolderCase{"Wildcards", "C:\\mu*ic", 58837, "C:\\music"},
                      FolderCase{"Angles", "C:\\<music>", 58837, "C:\\music"},
                      FolderCase{"CdDrive", "D:\\music", 50042, "C:\\music"},
                      FolderCase{"OtherCdDrive", "E:\\music", 50042, "C:\\music"},
                      FolderCase{"RemoteDrive", "R:\\music", 50042, "C:\\music"},
                      FolderCase{"NoDrive", "Q:\\music", 50042, "C:\\music"},
                      FolderCase{"CardDrive", "G:\\music", 58912, "C:\\music"},
                      FolderCase{"CardDriveLowerCase", "g:\\music", 58912, "C:\\music"},
                      FolderCase{"MissingNo", "C:\\new\\deeper", 0, "C:\\music", IDNO},
                      FolderCase{"MissingYes", "C:\\new\\deeper", 0, "C:\\new\\deeper", IDYES}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

TEST_F(SettingDialogTest, AFolderCreatedOnYesExistsAndARefusedOneKeepsTheFocus)
{
    StartPlayer();
    platform::shell::test::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(Run([&](CSettingDlg& d) {
                  SetText(d, CSettingDlg::kMediaFolderEdit, "C:\\new\\deeper");
                  Press(d, IDOK);
              }),
              IDOK);
    // Neither level existed before, so Yes has to create new as well as deeper.
    EXPECT_TRUE(std::filesystem::is_directory(drive_.File("root/new/deeper")));
    // Clears away the creation question before the second dialog.
    Boxes();
    int focus = 0;
    Run([&](CSettingDlg& d) {
        SetText(d, CSettingDlg::kMediaFolderEdit, "D:\\x");
        Press(d, IDOK);
        // The refused folder keeps the dialog open, so the focus can still be read after OK.
        focus = FocusId();
    });
    EXPECT_EQ(focus, CSettingDlg::kMediaFolderEdit);
}

struct TrimCase {
    const char* name;
    std::string program;
    std::string address;
    // What the profile must hold after OK; an empty string here makes the test expect the default
    // text.
    std::string savedProgram;  // "" for the default
    std::string savedAddress;
};

class TrimTest : public SettingDialogTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(TrimTest, TrailingBlanksAreCutAndAnEmptyTextTakesItsDefault)
{
    const TrimCase& c = GetParam();
    StartPlayer();
    ASSERT_EQ(Run([&](CSettingDlg& d) {
                  SetText(d, CSettingDlg::kProgramEdit, c.program);
                  SetText(d, CSettingDlg::kAddressEdit, c.address);
                  Press(d, IDOK);
              }),
              IDOK);
    // The defaults come from the program's own texts, so the test follows them instead of
    // repeating their wording.
    EXPECT_EQ(settings::ReadText(settings::kBrowsePath), c.savedProgram.empty() ? Text(58818) : c.savedProgram);
    EXPECT_EQ(settings::ReadText(settings::kEmdUrl), c.savedAddress.empty() ? Text(58819) : c.savedAddress);
}

// A text of nothing but blanks, single or double byte, becomes empty and so takes the default. A
// mixed tail goes completely, blanks inside a text stay, and in the last case the space after the
// "@" is cut while the "@" itself is kept.
INSTANTIATE_TEST_SUITE_P(
    Texts, TrimTest,
    ::testing::Values(
        TrimCase{"Blanks", "  " + std::string(kFullWidthBlank), " ", "", ""},
        TrimCase{"MixedTail", "/usr/bin/web  " + std::string(kFullWidthBlank) + " ", "https://a.example/ ",
                 "/usr/bin/web", "https://a.example/"},
        TrimCase{"InnerBlanksStay", "my web", "https://a.example/x y", "my web", "https://a.example/x y"},
        // "＝" is 0x81 0x81: followed by "@" its trail byte and the "@" look like a full-width blank
        // when read from the end.
        TrimCase{"TrailByteBeforeAt", "web\x81\x81@", "https://a.example/\x81\x81@ ", "web\x81\x81@",
                 "https://a.example/\x81\x81@"}),
    [](const ::testing::TestParamInfo<TrimCase>& info) { return info.param.name; });

struct BitsCase {
    const char* name;
    int stored;
    // Each id gets one click, which turns the box to the opposite of what the stored bits made it.
    std::vector<int> clicked;
    int saved;
};

class BitsTest : public SettingDialogTest, public ::testing::WithParamInterface<BitsCase> {};

TEST_P(BitsTest, TheCheckBoxesSaveTheirBitsAndTheRestAsSpecified)
{
    const BitsCase& c = GetParam();
    StartPlayer();
    settings::WriteInt(settings::kCheckBoxes, c.stored);
    ASSERT_EQ(Run([&](CSettingDlg& d) {
                  for (int id : c.clicked)
                      SendMessageA(d.GetDlgItem(id)->m_hWnd, BM_CLICK, 0, 0);
                  Press(d, IDOK);
              }),
              IDOK);
    // Compares the whole number, so a bit kept or lost by mistake shows as well.
    EXPECT_EQ(settings::ReadInt(settings::kCheckBoxes, -1), c.saved);
}

// With no click, 0x1F saves 0x0F and 0x7E1 saves 0x01: bit 4 and the higher ones go, while bit 0
// stays although none of the clicked boxes owns it. The three boxes together make 0x02 + 0x04 +
// 0x08 = 0x0E. Clearing scroll and option takes 0x0A from 0x0F and leaves 0x05. The disabled box
// takes no click and adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Bits, BitsTest,
    ::testing::Values(BitsCase{"AllSetLosesTheLyricsBit", 0x1F, {}, 0x0F},
                      BitsCase{"HigherBitsGo", 0x7E1, {}, 0x01},
                      BitsCase{"EachBox", 0x00,
                               {CSettingDlg::kScrollCheck, CSettingDlg::kPictureCheck, CSettingDlg::kOptionCheck}, 0x0E},
                      BitsCase{"ClearingKeepsBitZero", 0x0F,
                               {CSettingDlg::kScrollCheck, CSettingDlg::kOptionCheck}, 0x05},
                      BitsCase{"TheDisabledBoxIsNoBit", 0x00, {CSettingDlg::kLockedCheck}, 0x00}),
    [](const ::testing::TestParamInfo<BitsCase>& info) { return info.param.name; });

struct CddbCase {
    const char* name;
    int stored;
    bool click;
    // The check state the box has on opening, before any click.
    int shown;
    // Expected of the box and of the settings button beside it alike.
    bool enabled;
    int saved;
};

class CddbUseTest : public SettingDialogTest, public ::testing::WithParamInterface<CddbCase> {};

TEST_P(CddbUseTest, TheCddbBoxFollowsTheStoredUseAndEightAndNineAreLocked)
{
    const CddbCase& c = GetParam();
    StartPlayer();
    settings::WriteInt(settings::kUseCddb, c.stored);
    // -1 is no check state, so the comparison fails should the callback not run.
    int shown = -1;
    bool boxEnabled = false, buttonEnabled = false;
    ASSERT_EQ(Run([&](CSettingDlg& d) {
                  shown = static_cast<int>(d.IsDlgButtonChecked(CSettingDlg::kUseCddbCheck));
                  boxEnabled = d.GetDlgItem(CSettingDlg::kUseCddbCheck)->IsWindowEnabled();
                  buttonEnabled = d.GetDlgItem(CSettingDlg::kCddbSettings)->IsWindowEnabled();
                  // A locked box takes no click.
                  if (c.click && boxEnabled)
                      SendMessageA(d.GetDlgItem(CSettingDlg::kUseCddbCheck)->m_hWnd, BM_CLICK, 0, 0);
                  // OK is pressed in the locked cases too, to show that saving hands 8 and 9 back
                  // unchanged.
                  Press(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(boxEnabled, c.enabled);
    EXPECT_EQ(buttonEnabled, c.enabled);
    EXPECT_EQ(settings::ReadInt(settings::kUseCddb, -1), c.saved);
}

// In these cases the box shows the lowest bit of the stored number: 9 is 8 + 1 and appears
// checked, 8 appears unchecked. Both lock the box and the button, so the click asked for there is
// not made.
INSTANTIATE_TEST_SUITE_P(Uses, CddbUseTest,
                         ::testing::Values(CddbCase{"On", 1, false, 1, true, 1}, CddbCase{"OnClicked", 1, true, 1, true, 0},
                                           CddbCase{"OffClicked", 0, true, 0, true, 1},
                                           CddbCase{"FailedWhileOn", 9, true, 1, false, 9},
                                           CddbCase{"FailedWhileOff", 8, true, 0, false, 8}),
                         [](const ::testing::TestParamInfo<CddbCase>& info) { return info.param.name; });

TEST_F(SettingDialogTest, TheDriveListNamesTheCdDrivesAndTakesTheFirstWhenTheStoredOneIsGone)
{
    StartPlayer();
    const struct {
        const char* stored;
        int selected;
        // What the profile holds while the dialog is still open. A drive that is gone, or none at
        // all, is replaced by the first in the list: "Z" and "" both become "D".
        const char* savedAtOnce;
    } cases[] = {{"E", 1, "E"}, {"D", 0, "D"}, {"Z", 0, "D"}, {"", 0, "D"}};
    for (const auto& c : cases) {
        settings::WriteText(settings::kCdMediaPath, c.stored);
        std::vector<std::string> entries;
        int selected = -1;
        std::string atOnce;
        Run([&](CSettingDlg& d) {
            CComboBox* list = static_cast<CComboBox*>(d.GetDlgItem(CSettingDlg::kDriveList));
            for (int i = 0; i < list->GetCount(); ++i) {
                CString entry;
                list->GetLBText(i, entry);
                entries.push_back(static_cast<const char*>(entry));
            }
            selected = list->GetCurSel();
            // Read before Cancel, to show that opening the dialog is what wrote the drive.
            atOnce = settings::ReadText(settings::kCdMediaPath);
            d.SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
        // "ドライブ D:\"
        EXPECT_EQ(entries, (std::vector<std::string>{"\x83\x68\x83\x89\x83\x43\x83\x75 D:\\",
                                                     "\x83\x68\x83\x89\x83\x43\x83\x75 E:\\"}))
            << c.stored;
        EXPECT_EQ(selected, c.selected) << c.stored;
        EXPECT_EQ(atOnce, c.savedAtOnce) << c.stored;
        EXPECT_EQ(settings::ReadText(settings::kCdMediaPath), c.savedAtOnce) << "Cancel keeps what was written at once";
    }
}

TEST_F(SettingDialogTest, ApplyIsOfferedByEachControlAndSavesWithoutClosing)
{
    StartPlayer();
    const struct {
        const char* name;
        // One change by the user, made in a freshly opened dialog so that no earlier change can
        // have enabled Apply.
        std::function<void(CSettingDlg&)> change;
    } changes[] = {
        {"folder", [](CSettingDlg& d) { SetText(d, CSettingDlg::kMediaFolderEdit, "C:\\musi"); }},
        {"program", [](CSettingDlg& d) { SetText(d, CSettingDlg::kProgramEdit, "x"); }},
        {"address", [](CSettingDlg& d) { SetText(d, CSettingDlg::kAddressEdit, "x"); }},
        {"interval", [](CSettingDlg& d) { SetText(d, CSettingDlg::kIntervalEdit, "3"); }},
        {"spin",
         [](CSettingDlg& d) {
             // The upper arrow's half of the up-down control.
             CRect r;
             d.GetDlgItem(CSettingDlg::kIntervalSpin)->GetWindowRect(&r);
             // Four pixels below the top edge lies within the upper arrow.
             platform::present::headless::Click(POINT{r.left + r.Width() / 2, r.top + 4});
         }},
        {"scroll", [](CSettingDlg& d) { SendMessageA(d.GetDlgItem(CSettingDlg::kScrollCheck)->m_hWnd, BM_CLICK, 0, 0); }},
        {"pictures", [](CSettingDlg& d) { SendMessageA(d.GetDlgItem(CSettingDlg::kPictureCheck)->m_hWnd, BM_CLICK, 0, 0); }},
        {"option", [](CSettingDlg& d) { SendMessageA(d.GetDlgItem(CSettingDlg::kOptionCheck)->m_hWnd, BM_CLICK, 0, 0); }},
        {"cddb", [](CSettingDlg& d) { SendMessageA(d.GetDlgItem(CSettingDlg::kUseCddbCheck)->m_hWnd, BM_CLICK, 0, 0); }},
        {"drive",
         [](CSettingDlg& d) {
             CWnd* list = d.GetDlgItem(CSettingDlg::kDriveList);
             // CB_SETCURSEL does not notify the parent, so the selection message a user's choice
             // would cause is sent by hand below.
             list->SendMessage(CB_SETCURSEL, 1);
             d.SendMessage(WM_COMMAND, MAKEWPARAM(CSettingDlg::kDriveList, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(list->m_hWnd));
         }},
        {"defaults", [](CSettingDlg& d) { Press(d, CSettingDlg::kDefaults); }},
    };
    for (const auto& c : changes) {
        // Both start at the opposite of what is expected, so a callback that does not run fails
        // the test.
        bool before = true, after = false;
        // Input is taken at the next turn of the loop.
        Run(
            [&](CSettingDlg& d) {
                before = d.ApplyEnabled();
                c.change(d);
            },
            [&](CSettingDlg& d) { after = d.ApplyEnabled(); });
        EXPECT_FALSE(before) << c.name;
        EXPECT_TRUE(after) << c.name;
    }
    // Preset the wrong way round too: open proves that the second callback ran, and so that Apply
    // left the dialog open.
    bool open = false, offered = true;
    int focus = 0;
    Run(
        [&](CSettingDlg& d) {
            SetText(d, CSettingDlg::kIntervalEdit, "7");
            Press(d, CSettingDlg::kApply);
        },
        [&](CSettingDlg& d) {
            open = true;
            offered = d.ApplyEnabled();
            focus = FocusId();
        });
    EXPECT_TRUE(open);
    EXPECT_FALSE(offered);
    // Apply has the work behind it and is disabled again, so the focus has to rest on OK.
    EXPECT_EQ(focus, IDOK);
    EXPECT_EQ(settings::ReadInt(settings::kIntervalTime, -1), 7);
}

TEST_F(SettingDialogTest, CancelAndTheCloseButtonSaveNothing)
{
    StartPlayer();
    // Differs from the 5 typed below, so a save by either way out would show.
    settings::WriteInt(settings::kIntervalTime, 2);
    EXPECT_EQ(Run([&](CSettingDlg& d) {
                  SetText(d, CSettingDlg::kIntervalEdit, "5");
                  Press(d, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(Run([&](CSettingDlg& d) {
                  SetText(d, CSettingDlg::kIntervalEdit, "5");
                  // The close button has to end the dialog with the same result as Cancel.
                  d.SendMessage(WM_CLOSE);
              }),
              IDCANCEL);
    EXPECT_EQ(settings::ReadInt(settings::kIntervalTime, -1), 2);
}

// A skinned button keeps the keys from its dialog while the pointer is on it; a clicked one that the
// pointer then leaves hands the focus back, and Esc cancels without saving what the click changed.
TEST_F(SettingDialogTest, EscCancelsOnceThePointerHasLeftAClickedButton)
{
    StartPlayer();
    // A program of its own, so that the defaults put in by the click would be noticed if they were
    // saved.
    settings::WriteText(settings::kBrowsePath, "C:\\mine.exe");
    const struct {
        const char* what;
        bool leave;
        INT_PTR result;  // -2: still open after Esc
    } cases[] = {
        {"the pointer moved off the button", true, IDCANCEL},
        {"the pointer still on the button", false, -2},
    };
    for (const auto& c : cases) {
        CSettingDlg dialog(player_.get());
        dialog.m_controller = &Controller();
        // The click leaves the pointer on the button. Each action has its own step because input
        // is taken at the next turn of the loop.
        Steps({[&](HWND) { platform::present::headless::ClickWindow(dialog.GetDlgItem(CSettingDlg::kDefaults)->m_hWnd); },
               [&](HWND window) {
                   // A point in the dialog's client area away from the button, turned into screen
                   // coordinates for the mouse.
                   POINT empty{20, 450};
                   ::ClientToScreen(window, &empty);
                   // Without the move this step still uses up its turn, so Esc comes at the same
                   // moment in both cases.
                   if (c.leave)
                       platform::input::MouseMove(empty);
               },
               [&](HWND) { platform::present::headless::Press(VK_ESCAPE); }});
        EXPECT_EQ(dialog.DoModal(), c.result) << c.what;
        EXPECT_EQ(settings::ReadText(settings::kBrowsePath), "C:\\mine.exe") << c.what;
    }
}

TEST_F(SettingDialogTest, TheBrowseAndDefaultButtonsFillTheTexts)
{
    StartPlayer(true);
    std::filesystem::create_directories(drive_.File("root/chosen"));
    {
        std::ofstream(drive_.File("root/webtool")) << "#!/bin/sh\n";
    }
    // Filled anew by each Run() below, so every group of expectations belongs to the run just
    // before it.
    struct Seen {
        std::string folder, program, address;
        bool apply = false;
    } seen;
    const auto read = [&](CSettingDlg& d) {
        seen.folder = TextOf(d, CSettingDlg::kMediaFolderEdit);
        seen.program = TextOf(d, CSettingDlg::kProgramEdit);
        seen.address = TextOf(d, CSettingDlg::kAddressEdit);
        seen.apply = d.ApplyEnabled();
        // Ends each round with Cancel: nothing chosen is saved, and the next dialog starts again
        // from the stored values.
        d.SendMessage(WM_COMMAND, IDCANCEL, 0);
    };
    // The choice is queued before the button is pressed, because the chooser takes its answer from
    // the queue.
    platform::shell::test::QueueFolderChoice(std::string("C:\\chosen"));
    Run([&](CSettingDlg& d) {
        Press(d, CSettingDlg::kBrowseFolder);
        read(d);
    });
    EXPECT_EQ(seen.folder, "C:\\chosen");
    EXPECT_TRUE(seen.apply);
    // The chooser has to open at the folder that stood in the box.
    EXPECT_EQ(platform::shell::test::LastChooserSelection(), "C:\\music");
    EXPECT_TRUE(Boxes().empty());

    // The card drive is refused as soon as it is chosen: one box, the old folder stays in the edit
    // and Apply is not offered.
    platform::shell::test::QueueFolderChoice(std::string("G:\\"));
    Run([&](CSettingDlg& d) {
        Press(d, CSettingDlg::kBrowseFolder);
        read(d);
    });
    EXPECT_EQ(seen.folder, "C:\\music");
    EXPECT_FALSE(seen.apply);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(58912) + "|" + Text(58002)}));

    // No value stands for a chooser that the user cancelled; the folder in the box must stay.
    platform::shell::test::QueueFolderChoice(std::nullopt);
    Run([&](CSettingDlg& d) {
        Press(d, CSettingDlg::kBrowseFolder);
        read(d);
    });
    EXPECT_EQ(seen.folder, "C:\\music");

    platform::shell::test::QueueFileChoice(std::string("C:\\webtool"));
    Run([&](CSettingDlg& d) {
        Press(d, CSettingDlg::kBrowseProgram);
        read(d);
    });
    EXPECT_EQ(seen.program, "C:\\webtool");
    EXPECT_TRUE(seen.apply);

    // Stored now for the rounds that follow: the chooser can start from this program's folder,
    // C:\, and the defaults button has two texts to replace.
    settings::WriteText(settings::kBrowsePath, "C:\\webtool");
    settings::WriteText(settings::kEmdUrl, "https://b.example/");
    platform::shell::test::QueueFileChoice(std::nullopt);
    Run([&](CSettingDlg& d) {
        Press(d, CSettingDlg::kBrowseProgram);
        read(d);
    });
    EXPECT_EQ(seen.program, "C:\\webtool");
    EXPECT_EQ(platform::shell::test::LastFileChooserFolder(), "C:\\");

    Run([&](CSettingDlg& d) {
        Press(d, CSettingDlg::kDefaults);
        read(d);
    });
    EXPECT_EQ(seen.program, Text(58818));
    EXPECT_EQ(seen.address, Text(58819));
    EXPECT_TRUE(seen.apply);
}

TEST_F(SettingDialogTest, TheCddbSettingsButtonReadsTheUseAgain)
{
    StartPlayer();
    settings::WriteInt(settings::kUseCddb, 1);
    // Replaces the CDDB settings by a function that stores 8, one of the locked values, as if the
    // use had changed while they were open.
    CSettingDlg::CddbSettingsRunner() = [](CWnd*) -> INT_PTR {
        settings::WriteInt(settings::kUseCddb, 8);
        return IDOK;
    };
    int shown = -1;
    bool enabled = true;
    Run([&](CSettingDlg& d) {
        Press(d, CSettingDlg::kCddbSettings);
        // Read after the button's command has returned: the dialog must show the new use without
        // being opened again.
        shown = static_cast<int>(d.IsDlgButtonChecked(CSettingDlg::kUseCddbCheck));
        enabled = d.GetDlgItem(CSettingDlg::kCddbSettings)->IsWindowEnabled();
        // OK must not put back the 1 that was loaded when the dialog opened.
        Press(d, IDOK);
    });
    // The runner is shared by all dialogs and outlives this test, so it is set to one that changes
    // nothing.
    CSettingDlg::CddbSettingsRunner() = [](CWnd*) -> INT_PTR { return IDCANCEL; };
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(settings::ReadInt(settings::kUseCddb, -1), 8);
}

}  // namespace
}  // namespace settings_test
