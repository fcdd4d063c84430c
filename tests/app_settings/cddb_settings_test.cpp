// The CDDB settings dialog over the real profile and CDDB client with the stand-in control: what it shows,
// refuses and stores, the local database's removal and the opening of the service's site.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/cd/cddb/cddb_client.h"
#include "app/cd/cddb/cddb_ui.h"
#include "app/cd/cddb_standin/standin_control.h"
#include "app/cd/dialogs/cd_detail_settings_dialog.h"
#include "app/cd/dialogs/cddb_setting_dialog.h"
#include "app/cd/dialogs/program_cddb_ui.h"
#include "app/shell/profile_settings.h"
#include "app/windows/settings/setting_dialog.h"
#include "platform/controls/controls.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"
#include "platform/shell/shell_execute.h"
#include "tests/app_settings/settings_fixture.h"

namespace settings_test {
namespace {

using CddbDlg = CCDDBSettingDlg;

class CddbSettingsTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        std::filesystem::create_directories(temp_.File("cddb"));
        cddb::SetCddbUi(&cd_dialogs::TheProgramCddbUi());
        cddb_standin::State().Reset();
        cddb_standin::Install(temp_.File("cddb"));
        settings::WriteInt(settings::kUseCddb, 1);
        ASSERT_TRUE(CCDDBClient().SetProxySettings(0, 45, "proxy.lan", 8080, 30));
        Boxes();
    }
    void TearDown() override
    {
        platform::shell::test::SetProgramLauncher(nullptr);
        cddb_standin::Remove();
        cddb::SetCddbUi(nullptr);
        SettingsTest::TearDown();
    }
    INT_PTR Run(const std::function<void(CddbDlg&)>& act, const std::function<void(CddbDlg&)>& after = {})
    {
        CddbDlg dialog(nullptr);
        Steps({[&](HWND) { act(dialog); },
               [&](HWND window) {
                   if (after)
                       after(dialog);
                   EndDialog(window, -2);
               }});
        return dialog.DoModal();
    }
    static std::string TextOf(CddbDlg& d, int id)
    {
        CString text;
        d.GetDlgItemText(id, text);
        return static_cast<const char*>(text);
    }
    static void Press(CddbDlg& d, int id) { d.SendMessage(WM_COMMAND, static_cast<WPARAM>(id), 0); }
    static bool Enabled(CddbDlg& d, int id) { return ::IsWindowEnabled(d.GetDlgItem(id)->m_hWnd) != FALSE; }
    static cddb_standin::StandInOptions Options() { return cddb_standin::State().options; }
};

TEST_F(CddbSettingsTest, ShowsTheControlsOptionsAndTheKeptProxy)
{
    Run([&](CddbDlg& d) {
        EXPECT_EQ(TextOf(d, CddbDlg::kTimeoutEdit), "45");
        EXPECT_EQ(TextOf(d, CddbDlg::kSizeEdit), "30");
        EXPECT_EQ(TextOf(d, CddbDlg::kServerEdit), "proxy.lan");
        EXPECT_EQ(TextOf(d, CddbDlg::kPortEdit), "8080");
        EXPECT_NE(d.IsDlgButtonChecked(CddbDlg::kUseProxyCheck), static_cast<UINT>(BST_CHECKED));
        EXPECT_FALSE(Enabled(d, CddbDlg::kServerEdit));
        EXPECT_FALSE(Enabled(d, CddbDlg::kPortEdit));
        EXPECT_FALSE(d.ApplyEnabled());
        // Switching the proxy on offers its fields and Apply, which stores and stays.
        d.CheckDlgButton(CddbDlg::kUseProxyCheck, BST_CHECKED);
        Press(d, CddbDlg::kUseProxyCheck);
        EXPECT_TRUE(Enabled(d, CddbDlg::kServerEdit));
        EXPECT_TRUE(Enabled(d, CddbDlg::kPortEdit));
        EXPECT_TRUE(d.ApplyEnabled());
        d.SetDlgItemText(CddbDlg::kPortEdit, "3128");
        Press(d, CddbDlg::kApply);
        EXPECT_FALSE(d.ApplyEnabled());
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDOK);
    });
    EXPECT_EQ(Options().proxyServer, u"proxy.lan");
    EXPECT_EQ(Options().proxyPort, 3128);
    EXPECT_EQ(settings::ReadInt(settings::kUseProxy, -1), 1);

    // Off again: the control gets no proxy, the profile keeps it, and the dialog shows it unchecked.
    EXPECT_EQ(Run([&](CddbDlg& d) {
                  d.CheckDlgButton(CddbDlg::kUseProxyCheck, BST_UNCHECKED);
                  Press(d, CddbDlg::kUseProxyCheck);
                  Press(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(Options().proxyServer, u"");
    EXPECT_EQ(settings::ReadText(settings::kProxy), "proxy.lan:3128");
    Run([&](CddbDlg& d) {
        EXPECT_EQ(TextOf(d, CddbDlg::kServerEdit), "proxy.lan");
        EXPECT_EQ(TextOf(d, CddbDlg::kPortEdit), "3128");
        EXPECT_NE(d.IsDlgButtonChecked(CddbDlg::kUseProxyCheck), static_cast<UINT>(BST_CHECKED));
    });
    EXPECT_TRUE(Boxes().empty());
}

struct CddbEditCase {
    const char* name;
    int edit;
    const char* typed;
    UINT refusal;  // 0: stored
    int low, high;
    LONG stored;   // the control's time-out in ms or size in MB
};

class CddbSettingsEditTest : public CddbSettingsTest, public ::testing::WithParamInterface<CddbEditCase> {};

TEST_P(CddbSettingsEditTest, TimeOutAndSizeAreHeldToTheirRanges)
{
    const CddbEditCase& c = GetParam();
    int focus = 0;
    const INT_PTR result = Run([&](CddbDlg& d) {
        d.SetDlgItemText(c.edit, c.typed);
        Press(d, IDOK);
        focus = GetDlgCtrlID(GetFocus());
    });
    const std::vector<std::string> boxes = Boxes();
    const LONG now = c.edit == CddbDlg::kTimeoutEdit ? Options().timeoutMs : Options().localSizeMB;
    if (c.refusal == 0) {
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(now, c.stored);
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
    EXPECT_EQ(now, c.edit == CddbDlg::kTimeoutEdit ? 45000 : 30);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CddbSettingsEditTest,
    ::testing::Values(CddbEditCase{"Timeout9", CddbDlg::kTimeoutEdit, "9", 58872, 10, 360, 0},
                      CddbEditCase{"Timeout361", CddbDlg::kTimeoutEdit, "361", 58872, 10, 360, 0},
                      CddbEditCase{"Timeout10", CddbDlg::kTimeoutEdit, "10", 0, 0, 0, 10000},
                      CddbEditCase{"Timeout360", CddbDlg::kTimeoutEdit, "360", 0, 0, 0, 360000},
                      CddbEditCase{"TimeoutFullWidth", CddbDlg::kTimeoutEdit, "\x82\x50\x82\x4F", 58871, 0, 0, 0},
                      CddbEditCase{"TimeoutHuge", CddbDlg::kTimeoutEdit, "4294967306", 58872, 10, 360, 0},
                      CddbEditCase{"Size9", CddbDlg::kSizeEdit, "9", 58872, 10, 100, 0},
                      CddbEditCase{"Size101", CddbDlg::kSizeEdit, "101", 58872, 10, 100, 0},
                      CddbEditCase{"Size100", CddbDlg::kSizeEdit, "100", 0, 0, 0, 100},
                      CddbEditCase{"SizeFullWidth", CddbDlg::kSizeEdit, "\x82\x55\x82\x4F", 58871, 0, 0, 0}),
    [](const ::testing::TestParamInfo<CddbEditCase>& info) { return info.param.name; });

TEST_F(CddbSettingsTest, AFailedStoreIsReportedAndOkStillCloses)
{
    cddb_standin::State().faults["SetOptions"] = {E_FAIL, u""};
    EXPECT_EQ(Run([&](CddbDlg& d) {
                  d.SetDlgItemText(CddbDlg::kTimeoutEdit, "90");
                  Press(d, IDOK);
              }),
              IDOK);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), Text(58021) + "|" + Text(58762));
    EXPECT_EQ(Options().timeoutMs, 45000);
}

TEST_F(CddbSettingsTest, WithoutTheControlTheDialogClosesAtOnce)
{
    cddb_standin::Remove();
    CddbDlg dialog(nullptr);
    Steps({});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(Boxes().empty());  // the client's report that the control cannot be made
}

TEST_F(CddbSettingsTest, DeletingTheLocalDatabaseAsksFirst)
{
    platform::shell::test::QueueMessageBoxAnswer(IDNO);
    Run([&](CddbDlg& d) { Press(d, CddbDlg::kDeleteDatabase); });
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(58907) + "|" + Text(58762)});
    EXPECT_TRUE(cddb_standin::State().clearedParts.empty());

    // Refused by the control (no user registered yet): its own report, no success.
    platform::shell::test::QueueMessageBoxAnswer(IDYES);
    Run([&](CddbDlg& d) { Press(d, CddbDlg::kDeleteDatabase); });
    std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], Text(58907) + "|" + Text(58762));
    EXPECT_NE(boxes[1], Text(58902) + "|" + Text(58762));
    EXPECT_TRUE(cddb_standin::State().clearedParts.empty());

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tavo\\OrvellaV2\\CDDB", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char handle[] = "9876543210";
    RegSetValueExA(key, "DefaultUserHandle", 0, REG_SZ, reinterpret_cast<const BYTE*>(handle), sizeof handle);
    RegCloseKey(key);
    platform::shell::test::QueueMessageBoxAnswer(IDYES);
    Run([&](CddbDlg& d) { Press(d, CddbDlg::kDeleteDatabase); });
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(58907) + "|" + Text(58762), Text(58902) + "|" + Text(58762)}));
    EXPECT_FALSE(cddb_standin::State().clearedParts.empty());
}

struct SiteCase {
    const char* name;
    const char* stored;  // nullptr: none
    DWORD launch;        // what starting the opener answers
    bool opened;
    bool refused;
};

class CddbSiteTest : public CddbSettingsTest, public ::testing::WithParamInterface<SiteCase> {};

TEST_P(CddbSiteTest, OnlyWebAddressesAreOpened)
{
    const SiteCase& c = GetParam();
    if (c.stored != nullptr)
        settings::WriteText(settings::kCddbUrl, c.stored);
    std::vector<std::vector<std::string>> started;
    platform::shell::test::SetProgramLauncher([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return c.launch;
    });
    Run([&](CddbDlg& d) { Press(d, CddbDlg::kOpenSite); });
    const std::string address = c.stored != nullptr ? c.stored : Text(58895);
    if (c.opened)
        EXPECT_EQ(started, std::vector<std::vector<std::string>>({{"xdg-open", address}}));
    else
        EXPECT_TRUE(started.empty());
    EXPECT_EQ(Boxes(), c.refused ? std::vector<std::string>{Text(58821) + "|" + Text(58762)}
                                 : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, CddbSiteTest,
    ::testing::Values(SiteCase{"Default", nullptr, ERROR_SUCCESS, true, false},
                      SiteCase{"Https", "https://discs.example/", ERROR_SUCCESS, true, false},
                      SiteCase{"OpenerMissing", "http://discs.example/", ERROR_FILE_NOT_FOUND, true, true},
                      SiteCase{"AProgram", "/bin/sh", ERROR_SUCCESS, false, true},
                      SiteCase{"AFile", "file:///etc/passwd", ERROR_SUCCESS, false, true},
                      SiteCase{"WithBlank", "http://a.example/ --x", ERROR_SUCCESS, false, true}),
    [](const ::testing::TestParamInfo<SiteCase>& info) { return info.param.name; });

// Both CD settings dialogs take their frame from the skin: the close button where their bar has it, the
// rest of the bar a caption, the window the size of bar and background.
TEST_F(CddbSettingsTest, TheFramesOfTheCdSettingsDialogs)
{
    struct Row {
        const char* name;
        std::function<CSkinnedDialog*()> make;
        int closeX;
    };
    std::unique_ptr<CSkinnedDialog> held;
    const Row rows[] = {
        {"cddb", [&] { return held = std::make_unique<CddbDlg>(nullptr), held.get(); }, 415},
        {"detail", [&] { return held = std::make_unique<CCDDetailSettingDlg>(nullptr), held.get(); }, 317},
    };
    for (const Row& row : rows) {
        CSkinnedDialog* dialog = row.make();
        Steps({[&](HWND window) {
            RECT r{};
            GetWindowRect(window, &r);
            BITMAP background{}, bar{};
            dialog->Background().GetBitmap(&background);
            dialog->ActiveBar().GetBitmap(&bar);
            EXPECT_EQ(r.right - r.left, background.bmWidth) << row.name;
            EXPECT_EQ(r.bottom - r.top, background.bmHeight + bar.bmHeight) << row.name;
            EXPECT_EQ(dialog->FrameHitTest(CPoint(r.left + row.closeX + 9, r.top + 10)), static_cast<UINT>(HTCLOSE))
                << row.name;
            EXPECT_EQ(dialog->FrameHitTest(CPoint(r.left + row.closeX - 4, r.top + 10)), static_cast<UINT>(HTCAPTION))
                << row.name;
            EXPECT_EQ(dialog->FrameHitTest(CPoint(r.left + row.closeX + 9, r.top + 20)), static_cast<UINT>(HTCAPTION))
                << row.name;
            // A completed click on the close button cancels without storing.
            ::SendMessageA(window, WM_NCLBUTTONDOWN, HTCLOSE, MAKELPARAM(r.left + row.closeX + 9, r.top + 10));
            ::SendMessageA(window, WM_NCLBUTTONUP, HTCLOSE, MAKELPARAM(r.left + row.closeX + 9, r.top + 10));
        }});
        EXPECT_EQ(dialog->DoModal(), IDCANCEL) << row.name;
    }
    EXPECT_EQ(Options().timeoutMs, 45000);
    EXPECT_EQ(settings::ReadInt(settings::kReadFrame, -1), -1);
}

TEST_F(CddbSettingsTest, TheSettingsDialogOpensIt)
{
    StartPlayer();
    CSettingDlg::CddbSettingsRunner() = cd_dialogs::RunCddbSettings;
    std::string shown;
    CSettingDlg settingsDialog(player_.get());
    settingsDialog.m_controller = &Controller();
    Steps({[&](HWND) { settingsDialog.SendMessage(WM_COMMAND, CSettingDlg::kCddbSettings, 0); },
           [&](HWND cddbDialog) {
               char text[16] = {};
               GetDlgItemTextA(cddbDialog, CddbDlg::kTimeoutEdit, text, sizeof text);
               shown = text;
               ::SendMessageA(cddbDialog, WM_COMMAND, IDCANCEL, 0);
           },
           [&](HWND window) { EndDialog(window, -2); }});
    settingsDialog.DoModal();
    CSettingDlg::CddbSettingsRunner() = [](CWnd*) -> INT_PTR { return IDCANCEL; };
    EXPECT_EQ(shown, "45");
}

}  // namespace
}  // namespace settings_test
