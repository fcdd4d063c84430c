// The application object: the start, the message loop that ends with the main window, the command
// line, the profile under the registry key, the framework's message box and the wait cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/threads.h"
#include "platform/mfc/afxwin.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"
#include "tests/support/temp_folder.h"

namespace {

class MainWnd : public CWnd {
public:
    bool* destroyed = nullptr;

protected:
    void OnDestroy()
    {
        *destroyed = true;
        CWnd::OnDestroy();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MainWnd, CWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

class TestApp : public CWinApp {
public:
    explicit TestApp(bool start) : CWinApp("TestApp"), start_(start) {}
    std::vector<std::string> steps;
    bool mainDestroyed = false;
    CCommandLineInfo info;

    BOOL InitInstance() override
    {
        steps.push_back("init");
        ParseCommandLine(info);
        if (!start_)
            return FALSE;
        main_.destroyed = &mainDestroyed;
        main_.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr);
        m_pMainWnd = &main_;
        // The window closes itself once the loop runs; its end ends the loop.
        main_.PostMessage(WM_CLOSE);
        return TRUE;
    }
    int ExitInstance() override
    {
        steps.push_back("exit");
        return CWinApp::ExitInstance() + 5;
    }

private:
    bool start_;
    MainWnd main_;
};

// Runs the application object that exists (the one made last).
int RunApp(TestApp& app, std::vector<const char*> args)
{
    EXPECT_EQ(AfxGetApp(), &app);
    args.insert(args.begin(), "/usr/bin/orvella");
    return AfxWinMain(static_cast<int>(args.size()), const_cast<char**>(args.data()));
}

TEST(FrameworkApplication, TheLoopEndsWhenTheMainWindowIsDestroyed)
{
    platform::clock::UseManualClock();
    TestApp app(true);
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(RunApp(app, {}), 5);  // the quit code 0, as ExitInstance turns it
    EXPECT_EQ(app.steps, (std::vector<std::string>{"init", "exit"}));
    EXPECT_TRUE(app.mainDestroyed);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_STREQ(app.m_pszExeName, "orvella");
}

TEST(FrameworkApplication, ARefusedStartRunsNoLoop)
{
    TestApp app(false);
    EXPECT_EQ(RunApp(app, {"song.sdi"}), 5);
    EXPECT_EQ(app.steps, (std::vector<std::string>{"init", "exit"}));
}

TEST(FrameworkApplication, TheCommandLineGivesTheFileAndTheSplashSwitch)
{
    struct Case {
        std::vector<const char*> args;
        const char* file;
        bool splash;
    } cases[] = {
        {{}, "", true},
        {{"/home/user/a b.sdi"}, "/home/user/a b.sdi", true},
        {{"/nologo", "x.aacx"}, "x.aacx", false},
        {{"-NoLogo"}, "", false},
        {{"first.sdi", "second.sdi"}, "first.sdi", true},
        {{"/unknown", "/tmp/t.sdi"}, "/tmp/t.sdi", true},
    };
    for (const Case& c : cases) {
        TestApp app(false);
        RunApp(app, c.args);
        EXPECT_EQ(app.info.m_strFileName, c.file) << c.file;
        EXPECT_EQ(app.info.m_bShowSplash != FALSE, c.splash) << c.file;
        EXPECT_EQ(app.info.m_nShellCommand,
                  *c.file ? CCommandLineInfo::FileOpen : CCommandLineInfo::FileNew) << c.file;
    }
}

// The OS's arguments are UTF-8; the application gets them in code page 932. One code page 932 cannot name
// (a letter it lacks, or one it would read back as another) is left out, and standard error names it.
TEST(FrameworkApplication, TheCommandLineReachesTheApplicationInCodePage932)
{
    struct Case {
        const char* arg;
        const char* argument;  // nullptr: left out
    } cases[] = {
        {"/home/user/Saved Song.aacx", "/home/user/Saved Song.aacx"},
        {"/home/user/\u97f3\u697d/\u66f2.aacx", "/home/user/\x89\xb9\x8a\x79/\x8b\xc8.aacx"},
        {"/nologo", "/nologo"},
        {"", ""},
        {"Caf\u00e9.aacx", nullptr},
        {"\u301c.aacx", nullptr},  // the wave dash: code page 932 reads its 0x8160 back as the fullwidth tilde
        {"\xff\xfe.aacx", nullptr},  // no UTF-8
    };
    for (const Case& c : cases) {
        TestApp app(false);
        testing::internal::CaptureStderr();
        RunApp(app, {c.arg});
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.argument) {
            ASSERT_EQ(app.m_arguments.size(), 1u) << c.arg;
            EXPECT_EQ(std::string(app.m_arguments[0]), c.argument) << c.arg;
            EXPECT_EQ(said, "") << c.arg;
        } else {
            EXPECT_TRUE(app.m_arguments.empty()) << c.arg;
            EXPECT_EQ(said,
                      "orvella: \"" + std::string(c.arg) + "\" is left out: it has a letter code page 932 lacks\n");
        }
    }
    // The file is the first argument that is left: a name left out does not become the file.
    TestApp app(false);
    testing::internal::CaptureStderr();
    RunApp(app, {"Caf\u00e9.aacx", "/home/user/\u66f2.aacx"});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.info.m_strFileName, "/home/user/\x8b\xc8.aacx");
}

TEST(FrameworkApplication, ProfileMessageBoxAndWaitCursor)
{
    test_support::TempFolder folder;
    platform::registry::SetStorageFolder(folder.path());
    TestApp app(false);
    app.SetRegistryKey("Tavo");
    EXPECT_EQ(app.GetProfileInt("Player", "Volume", 7), 7u);
    EXPECT_TRUE(app.WriteProfileInt("Player", "Volume", 3));
    EXPECT_TRUE(app.WriteProfileString("Settings", "Path", "C:\\music"));
    EXPECT_EQ(app.GetProfileInt("Player", "Volume", 7), 3u);
    EXPECT_EQ(app.GetProfileString("Settings", "Path"), "C:\\music");
    EXPECT_EQ(platform::profile::AppKeyPath(), "Software\\Tavo\\TestApp");

    platform::shell::test::ClearAnswers();
    platform::shell::test::QueueMessageBoxAnswer(IDOK);
    EXPECT_EQ(AfxMessageBox("hello", MB_OK | MB_ICONSTOP), IDOK);
    auto asked = platform::shell::test::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "TestApp");
    EXPECT_EQ(asked[0].type, MB_OK | MB_ICONSTOP);

    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    SetCursor(arrow);
    {
        CWaitCursor outer;
        EXPECT_EQ(GetCursor(), wait);
        app.BeginWaitCursor();
        app.EndWaitCursor();
        EXPECT_EQ(GetCursor(), wait);  // the outer one still holds
        SetCursor(arrow);
        outer.Restore();
        EXPECT_EQ(GetCursor(), wait);
    }
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_EQ(app.m_nWaitCursorCount, 0);
}

// An application that, before it has any window, asks a question: a thread message waiting in the box's
// loop reaches its PreTranslateMessage, which ends the box (a program ends a start that way on a signal).
class AskingApp : public CWinApp {
public:
    static constexpr UINT kCloseAsked = WM_APP + 0x21;
    AskingApp() : CWinApp("AskingApp") {}
    BOOL InitInstance() override
    {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue
        PostThreadMessageA(GetCurrentThreadId(), kCloseAsked, 0, 0);
        answer = AfxMessageBox("question", MB_OKCANCEL);
        return FALSE;
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->hwnd == nullptr && msg->message == kCloseAsked) {
            seen = true;
            PostMessageA(GetActiveWindow(), WM_CLOSE, 0, 0);
            return TRUE;
        }
        return CWinApp::PreTranslateMessage(msg);
    }
    bool seen = false;
    int answer = 0;
};

TEST(FrameworkApplication, AModalLoopBeforeAnyWindowOffersThreadMessagesToTheApplication)
{
    platform::clock::UseManualClock();
    platform::shell::test::ClearAnswers();
    AskingApp app;
    bool idled = false;
    platform::dialogs::SetModalIdleHandler([&](HWND box) {
        idled = true;  // the message went by unseen: end the box all the same
        EndDialog(box, IDOK);
    });
    // A thread of its own, where no framework window was ever made.
    HANDLE thread = CreateThread(
        nullptr, 0, [](void*) -> DWORD {
            const char* args[] = {"/usr/bin/orvella"};
            return static_cast<DWORD>(AfxWinMain(1, const_cast<char**>(args)));
        },
        nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
    platform::dialogs::SetModalIdleHandler(nullptr);
    EXPECT_TRUE(app.seen);
    EXPECT_FALSE(idled);
    EXPECT_EQ(app.answer, IDCANCEL);
}

}  // namespace
