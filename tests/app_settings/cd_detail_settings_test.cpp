// The CD detail settings dialog over the real profile: how stored values are shown and written back,
// what the edits refuse, the presets and the mark the standard preset leaves for the program's run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cd/dialogs/cd_detail_settings_dialog.h"
#include "app/shell/profile_settings.h"
#include "app/windows/settings/setting_dialog.h"
#include "platform/controls/controls.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"
#include "tests/app_settings/settings_fixture.h"

namespace settings_test {
namespace {

using DetailDlg = CCDDetailSettingDlg;

class CdDetailTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        DetailDlg::ResetProgramRunState();
    }
    void TearDown() override
    {
        DetailDlg::ResetProgramRunState();
        SettingsTest::TearDown();
    }
    // Runs the dialog: `act` on the first idle turn, `after` (while it is still open) on the next.
    INT_PTR Run(const std::function<void(DetailDlg&)>& act, const std::function<void(DetailDlg&)>& after = {})
    {
        DetailDlg dialog(nullptr);
        Steps({[&](HWND) { act(dialog); },
               [&](HWND window) {
                   if (after)
                       after(dialog);
                   EndDialog(window, -2);
               }});
        return dialog.DoModal();
    }
    static std::string TextOf(DetailDlg& d, int id)
    {
        CString text;
        d.GetDlgItemText(id, text);
        return static_cast<const char*>(text);
    }
    static void Press(DetailDlg& d, int id) { d.SendMessage(WM_COMMAND, static_cast<WPARAM>(id), 0); }
    // A click on a check box: its state flips and the dialog hears of it.
    static void Click(DetailDlg& d, int id)
    {
        d.CheckDlgButton(id, d.IsDlgButtonChecked(id) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        Press(d, id);
    }
    static int Selected(DetailDlg& d, int id)
    {
        return static_cast<int>(::SendMessageA(d.GetDlgItem(id)->m_hWnd, CB_GETCURSEL, 0, 0));
    }
    static void Select(DetailDlg& d, int id, int entry)
    {
        ::SendMessageA(d.GetDlgItem(id)->m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(d.GetDlgItem(id)->m_hWnd));
    }
    static int Stored(const settings::ProfileKey& key) { return settings::ReadInt(key, -1); }
    static void Store(const settings::ProfileKey& key, int value)
    {
        if (value >= 0)
            settings::WriteInt(key, value);
    }
};

struct DetailLoadCase {
    const char* name;
    int readFrame, interval, frameSize, speed, jitter, analog;  // -1: missing
    const char* framesShown;
    const char* intervalShown;
    int frameEntry, speedEntry;
    bool jitterOn, analogOn;
    int savedFrameSize, savedSpeed, savedJitter;
};

class CdDetailLoadTest : public CdDetailTest, public ::testing::WithParamInterface<DetailLoadCase> {};

TEST_P(CdDetailLoadTest, StoredValuesAreShownAndOkWritesThemBackInTheirOfferedForm)
{
    const DetailLoadCase& c = GetParam();
    Store(settings::kReadFrame, c.readFrame);
    Store(settings::kInterval, c.interval);
    Store(settings::kFrameSize, c.frameSize);
    Store(settings::kRecordSpeed, c.speed);
    Store(settings::kJitterCheck, c.jitter);
    Store(settings::kAnalogCheck, c.analog);
    const INT_PTR result = Run([&](DetailDlg& d) {
        EXPECT_EQ(TextOf(d, DetailDlg::kReadFramesEdit), c.framesShown);
        EXPECT_EQ(TextOf(d, DetailDlg::kIntervalEdit), c.intervalShown);
        EXPECT_EQ(Selected(d, DetailDlg::kFrameSizeList), c.frameEntry);
        EXPECT_EQ(Selected(d, DetailDlg::kSpeedList), c.speedEntry);
        EXPECT_EQ(d.IsDlgButtonChecked(DetailDlg::kJitterCheck) == BST_CHECKED, c.jitterOn);
        EXPECT_EQ(d.IsDlgButtonChecked(DetailDlg::kAnalogCheck) == BST_CHECKED, c.analogOn);
        EXPECT_FALSE(d.ApplyEnabled());
        Press(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Stored(settings::kReadFrame), std::stoi(c.framesShown));
    EXPECT_EQ(Stored(settings::kInterval), std::stoi(c.intervalShown));
    EXPECT_EQ(Stored(settings::kFrameSize), c.savedFrameSize);
    EXPECT_EQ(Stored(settings::kRecordSpeed), c.savedSpeed);
    EXPECT_EQ(Stored(settings::kJitterCheck), c.savedJitter);
    EXPECT_EQ(Stored(settings::kAnalogCheck), c.analogOn ? 1 : 0);
    EXPECT_EQ(Stored(settings::kRipAuto), -1);  // only the presets touch it
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, CdDetailLoadTest,
    ::testing::Values(
        DetailLoadCase{"AllMissing", -1, -1, -1, -1, -1, -1, "20", "0", 0, 0, false, false, 2048, 0, 0},
        DetailLoadCase{"Speed5IsSixTimes", 20, 0, 2048, 5, 0, 0, "20", "0", 0, 4, false, false, 2048, 6, 0},
        DetailLoadCase{"Speed3IsFourTimes", 20, 0, 2048, 3, 0, 0, "20", "0", 0, 3, false, false, 2048, 4, 0},
        DetailLoadCase{"Speed7IsEightTimes", 20, 0, 2048, 7, 0, 0, "20", "0", 0, 5, false, false, 2048, 8, 0},
        DetailLoadCase{"Speed9IsMaximum", 20, 0, 2048, 9, 0, 0, "20", "0", 0, 0, false, false, 2048, 0, 0},
        DetailLoadCase{"Speed1", 20, 0, 2048, 1, 0, 0, "20", "0", 0, 1, false, false, 2048, 1, 0},
        DetailLoadCase{"Block2064Is2048", 20, 0, 2064, 0, 0, 0, "20", "0", 0, 0, false, false, 2048, 0, 0},
        DetailLoadCase{"Block2352", 20, 0, 2352, 2, 0, 0, "20", "0", 5, 2, false, false, 2352, 2, 0},
        DetailLoadCase{"Block2340", 55, 100, 2340, 8, 0, 1, "55", "100", 4, 5, false, true, 2340, 8, 0},
        DetailLoadCase{"RipperJitterTwoKept", 7, 30, 2336, 6, 2, 0, "7", "30", 3, 4, true, false, 2336, 6, 2},
        DetailLoadCase{"JitterOne", 20, 0, 2328, 0, 1, 0, "20", "0", 2, 0, true, false, 2328, 0, 1},
        DetailLoadCase{"Block2056Speed4", 20, 0, 2056, 4, 0, 0, "20", "0", 1, 3, false, false, 2056, 4, 0}),
    [](const ::testing::TestParamInfo<DetailLoadCase>& info) { return info.param.name; });

TEST_F(CdDetailTest, TheDialogReadsTheKeyTheRipperWrites)
{
    // The ripper writes its findings straight into this key, not through the program's profile.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tavo\\OrvellaV2\\CDSettings", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const auto put = [&](const char* name, DWORD value) {
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    };
    put("ReadFrame", 12);
    put("Interval", 30);
    put("RecSpeed", 6);
    put("JitterChk", 3);
    RegCloseKey(key);
    Run([&](DetailDlg& d) {
        EXPECT_EQ(TextOf(d, DetailDlg::kReadFramesEdit), "12");
        EXPECT_EQ(TextOf(d, DetailDlg::kIntervalEdit), "30");
        EXPECT_EQ(Selected(d, DetailDlg::kSpeedList), 4);
        EXPECT_EQ(d.IsDlgButtonChecked(DetailDlg::kJitterCheck), static_cast<UINT>(BST_CHECKED));
    });
}

struct DetailEditCase {
    const char* name;
    int edit;
    const char* typed;
    UINT refusal;  // 0: saved
    int low, high; // the range the refusal names
    int saved;
};

class CdDetailEditTest : public CdDetailTest, public ::testing::WithParamInterface<DetailEditCase> {};

TEST_P(CdDetailEditTest, EditsAreHeldToTheirSpinsRanges)
{
    const DetailEditCase& c = GetParam();
    settings::WriteInt(settings::kReadFrame, 20);
    settings::WriteInt(settings::kInterval, 5);
    int focus = 0;
    std::string selection;
    const INT_PTR result = Run([&](DetailDlg& d) {
        d.SetDlgItemText(c.edit, c.typed);
        Press(d, IDOK);
        focus = GetDlgCtrlID(GetFocus());
        DWORD start = 0, end = 0;
        ::SendMessageA(d.GetDlgItem(c.edit)->m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                       reinterpret_cast<LPARAM>(&end));
        selection = std::to_string(start) + "-" + std::to_string(end);
    });
    const std::vector<std::string> boxes = Boxes();
    const settings::ProfileKey& key = c.edit == DetailDlg::kReadFramesEdit ? settings::kReadFrame : settings::kInterval;
    if (c.refusal == 0) {
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(Stored(key), c.saved);
        return;
    }
    EXPECT_EQ(result, -2);
    std::string text = Text(c.refusal);
    if (c.refusal == 58872) {
        CString shown;
        shown.Format(text.c_str(), c.low, c.high);
        text = static_cast<const char*>(shown);
    }
    EXPECT_EQ(boxes, std::vector<std::string>{text + "|" + Text(58762)});
    EXPECT_EQ(focus, c.edit);
    EXPECT_EQ(selection, "0-" + std::to_string(std::string(c.typed).size()));
    EXPECT_EQ(Stored(key), c.edit == DetailDlg::kReadFramesEdit ? 20 : 5);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CdDetailEditTest,
    ::testing::Values(DetailEditCase{"FramesZero", DetailDlg::kReadFramesEdit, "0", 58872, 1, 55, 0},
                      DetailEditCase{"Frames56", DetailDlg::kReadFramesEdit, "56", 58872, 1, 55, 0},
                      DetailEditCase{"FramesOne", DetailDlg::kReadFramesEdit, "1", 0, 0, 0, 1},
                      DetailEditCase{"Frames55", DetailDlg::kReadFramesEdit, "55", 0, 0, 0, 55},
                      DetailEditCase{"FramesLetters", DetailDlg::kReadFramesEdit, "abc", 58872, 1, 55, 0},
                      DetailEditCase{"FramesDigitsThenLetters", DetailDlg::kReadFramesEdit, "12ab", 0, 0, 0, 12},
                      DetailEditCase{"FramesHuge", DetailDlg::kReadFramesEdit, "99999999999999999999", 58872, 1, 55, 0},
                      DetailEditCase{"FramesFullWidth", DetailDlg::kReadFramesEdit, "\x82\x54\x82\x54", 58871, 0, 0, 0},
                      DetailEditCase{"IntervalZero", DetailDlg::kIntervalEdit, "0", 0, 0, 0, 0},
                      DetailEditCase{"Interval100", DetailDlg::kIntervalEdit, "100", 0, 0, 0, 100},
                      DetailEditCase{"Interval101", DetailDlg::kIntervalEdit, "101", 58872, 0, 100, 0},
                      DetailEditCase{"IntervalNegative", DetailDlg::kIntervalEdit, "-1", 58872, 0, 100, 0},
                      DetailEditCase{"IntervalFullWidth", DetailDlg::kIntervalEdit, "\x82\x50", 58871, 0, 0, 0}),
    [](const ::testing::TestParamInfo<DetailEditCase>& info) { return info.param.name; });

// The arrows beside frames per read and the interval step from the number typed in the box, within the
// spin's range and by its increment.
TEST_F(CdDetailTest, TheArrowsStepFromTheTypedNumber)
{
    struct Case {
        int edit;
        int spin;
        const char* typed;
        int arrow;
        const char* shown;
    } cases[] = {
        {DetailDlg::kReadFramesEdit, DetailDlg::kReadFramesSpin, "40", +1, "41"},
        {DetailDlg::kReadFramesEdit, DetailDlg::kReadFramesSpin, "40", -1, "39"},
        {DetailDlg::kReadFramesEdit, DetailDlg::kReadFramesSpin, "60", +1, "55"},
        {DetailDlg::kIntervalEdit, DetailDlg::kIntervalSpin, "55", +1, "65"},
        {DetailDlg::kIntervalEdit, DetailDlg::kIntervalSpin, "95", +1, "100"},
    };
    settings::WriteInt(settings::kReadFrame, 30);
    settings::WriteInt(settings::kInterval, 5);
    for (const Case& c : cases) {
        std::string shown;
        Run([&](DetailDlg& d) {
            d.SetDlgItemText(c.edit, c.typed);
            ClickArrow(d.GetDlgItem(c.spin)->m_hWnd, c.arrow);
            shown = TextOf(d, c.edit);
        });
        EXPECT_EQ(shown, c.shown) << c.typed << " " << c.arrow;
    }
}

TEST_F(CdDetailTest, TheStandardPresetWritesNothingUntilASaveThenMarksEverySaveOfTheRun)
{
    settings::WriteInt(settings::kReadFrame, 33);
    settings::WriteInt(settings::kRecordSpeed, 8);
    settings::WriteInt(settings::kRipAuto, 1);
    settings::WriteText(settings::kDriveName, "VENDOR  PRODUCT         ");
    EXPECT_EQ(Run([&](DetailDlg& d) {
                  Press(d, DetailDlg::kStandard);
                  EXPECT_EQ(TextOf(d, DetailDlg::kReadFramesEdit), "20");
                  EXPECT_EQ(Selected(d, DetailDlg::kSpeedList), 0);
                  EXPECT_TRUE(d.ApplyEnabled());
                  Press(d, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(Stored(settings::kReadFrame), 33);
    EXPECT_EQ(Stored(settings::kRipAuto), 1);
    EXPECT_EQ(settings::ReadText(settings::kDriveName, "gone"), "VENDOR  PRODUCT         ");

    // A later opening in the same run: the stored values show, and the save resets the automatic ones.
    EXPECT_EQ(Run([&](DetailDlg& d) {
                  EXPECT_EQ(TextOf(d, DetailDlg::kReadFramesEdit), "33");
                  Press(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(Stored(settings::kReadFrame), 33);
    EXPECT_EQ(Stored(settings::kRecordSpeed), 8);
    EXPECT_EQ(Stored(settings::kRipAuto), 0);
    EXPECT_EQ(settings::ReadText(settings::kDriveName, "gone"), "gone");

    // The automatic preset ends the mark.
    platform::shell::test::QueueMessageBoxAnswer(IDYES);
    Run([&](DetailDlg& d) { Press(d, DetailDlg::kAutomatic); });
    settings::WriteText(settings::kDriveName, "FOUND");
    Run([&](DetailDlg& d) { Press(d, IDOK); });
    EXPECT_EQ(Stored(settings::kRipAuto), 1);
    EXPECT_EQ(settings::ReadText(settings::kDriveName, "gone"), "FOUND");
}

TEST_F(CdDetailTest, TheAutomaticPresetAsksAndWritesAtOnce)
{
    settings::WriteInt(settings::kReadFrame, 40);
    platform::shell::test::QueueMessageBoxAnswer(IDNO);
    Run([&](DetailDlg& d) {
        Press(d, DetailDlg::kAutomatic);
        EXPECT_EQ(TextOf(d, DetailDlg::kReadFramesEdit), "40");
        EXPECT_FALSE(d.ApplyEnabled());
    });
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(58815) + "|" + Text(58762)});
    EXPECT_EQ(Stored(settings::kRipAuto), -1);

    platform::shell::test::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(Run([&](DetailDlg& d) {
                  Press(d, DetailDlg::kAutomatic);
                  EXPECT_EQ(TextOf(d, DetailDlg::kReadFramesEdit), "20");
                  EXPECT_TRUE(d.ApplyEnabled());
                  Press(d, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(Stored(settings::kRipAuto), 1);
    EXPECT_EQ(Stored(settings::kReadFrame), 40);
}

TEST_F(CdDetailTest, JitterAndAnalogBoxes)
{
    // A value the ripper stored stays while the box is on; turning the box off writes 0.
    settings::WriteInt(settings::kJitterCheck, 2);
    Run([&](DetailDlg& d) {
        Click(d, DetailDlg::kJitterCheck);
        EXPECT_TRUE(d.ApplyEnabled());
        Press(d, DetailDlg::kApply);
        EXPECT_FALSE(d.ApplyEnabled());
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDOK);
    });
    EXPECT_EQ(Stored(settings::kJitterCheck), 0);

    // The analogue path asks first; No leaves the box off and nothing to apply.
    platform::shell::test::QueueMessageBoxAnswer(IDNO);
    Run([&](DetailDlg& d) {
        Click(d, DetailDlg::kAnalogCheck);
        EXPECT_NE(d.IsDlgButtonChecked(DetailDlg::kAnalogCheck), static_cast<UINT>(BST_CHECKED));
        EXPECT_FALSE(d.ApplyEnabled());
    });
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(58860) + "|" + Text(58762)});
    platform::shell::test::QueueMessageBoxAnswer(IDYES);
    Run([&](DetailDlg& d) {
        Click(d, DetailDlg::kAnalogCheck);
        EXPECT_TRUE(d.ApplyEnabled());
        Press(d, IDOK);
    });
    EXPECT_EQ(Stored(settings::kAnalogCheck), 1);
    Run([&](DetailDlg& d) {
        Click(d, DetailDlg::kAnalogCheck);
        EXPECT_TRUE(d.ApplyEnabled());
        Select(d, DetailDlg::kFrameSizeList, 5);
        Press(d, IDOK);
    });
    EXPECT_EQ(Stored(settings::kAnalogCheck), 0);
    EXPECT_EQ(Stored(settings::kFrameSize), 2352);
}

TEST_F(CdDetailTest, EnterAndEscapeDoNothing)
{
    bool open = false;
    EXPECT_EQ(Run(
                  [&](DetailDlg& d) {
                      d.GetDlgItem(DetailDlg::kReadFramesEdit)->SetFocus();
                      for (WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_ESCAPE}}) {
                          ::PostMessageA(GetFocus(), WM_KEYDOWN, key, 0);
                          ::PostMessageA(GetFocus(), WM_KEYUP, key, 0);
                      }
                  },
                  [&](DetailDlg&) { open = true; }),
              -2);
    EXPECT_TRUE(open);
    EXPECT_EQ(Stored(settings::kReadFrame), -1);
}

TEST_F(CdDetailTest, TheSettingsDialogOpensIt)
{
    StartPlayer();
    CSettingDlg::CdDetailSettingsRunner() = cd_dialogs::RunCdDetailSettings;
    bool shown = false;
    CSettingDlg settingsDialog(player_.get());
    settingsDialog.m_controller = &Controller();
    Steps({[&](HWND) { settingsDialog.SendMessage(WM_COMMAND, CSettingDlg::kCdDetail, 0); },
           [&](HWND detail) {
               shown = GetDlgCtrlID(GetDlgItem(detail, DetailDlg::kSpeedList)) == DetailDlg::kSpeedList;
               ::SendMessageA(detail, WM_COMMAND, IDOK, 0);
           },
           [&](HWND window) { EndDialog(window, -2); }});
    settingsDialog.DoModal();
    CSettingDlg::CdDetailSettingsRunner() = [](CWnd*) -> INT_PTR { return IDCANCEL; };
    EXPECT_TRUE(shown);
    EXPECT_EQ(Stored(settings::kReadFrame), 20);
}

}  // namespace
}  // namespace settings_test
