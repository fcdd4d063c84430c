// The application object's start-up and shut-down: the steps each kind of user goes through, the second
// start's hand-over, the single-instance mutex's name and the first-run CDDB setting.
#include "app/shell/player_app.h"

#include <optional>

#include "app/shell/platform_gates.h"
#include "app/shell/profile_settings.h"
#include "platform/debug/debug.h"
#include "platform/dialogs/dialogs.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/text/codepage.h"
#include "platform/timers/timers.h"
#include "tests/app_shell/shell_fixture.h"
#include "tests/support/cd/clock_driver.h"
#include "tests/app_shell/silent_first_instance.h"

namespace shell_test {
namespace {

using Lines = std::vector<std::string>;

// The steps written since the last call, without their line ends.
Lines TakeSteps()
{
    // Taking the output empties the log, so lines without one of the two prefixes are lost as
    // well. Some tests call this only to throw away what was written so far.
    Lines steps;
    for (std::string line : platform::debug::TakeOutput()) {
        // rfind with position 0 can match only at the very start, so a line that merely mentions
        // start-up further on is skipped.
        if (line.rfind("start-up ", 0) != 0 && line.rfind("shut-down ", 0) != 0)
            continue;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        steps.push_back(line);
    }
    return steps;
}

// The string ids of the message boxes asked since the last call, by their texts.
std::vector<UINT> TakeBoxIds()
{
    // An asked box is matched by its text, so each candidate id is loaded from the string table
    // and compared with it.
    std::vector<UINT> ids;
    for (const auto& box : platform::shell::test::TakeAskedBoxes()) {
        // The id stays 0 when no candidate matches, so an unexpected box shows up in the
        // comparison as 0 instead of disappearing.
        UINT id = 0;
        for (UINT candidate : {58906u, 58908u, 58913u, 58929u}) {
            CString text;
            text.LoadString(candidate);
            if (box.text == static_cast<LPCSTR>(text))
                id = candidate;
        }
        ids.push_back(id);
    }
    return ids;
}

// The tray window of a test: hidden, and it keeps what the second start handed over.
class TestTray : public CWnd {
public:
    // The hand-over message is recorded and answered with 0 at once; it never reaches the base
    // class. The wParam tells whether a file came along: 1 with one, 0 without.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UM_OPEN_COMMAND_LINE) {
            handOvers.push_back(wParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<WPARAM> handOvers;
};

// What the replaced start-up parts answer, and how often they were called. The parts hold a
// reference to it, so it must outlive the application object made from them.
struct Gates {
    int adminLevel = shell::kAdministratorLevel;
    // Shared by three parts: the install sets it, the existence check reads it, and the service
    // start returns it as its result.
    bool serviceExists = false;
    bool installWorks = true;
    int installs = 0;
    int starts = 0;
    int cddbInitialisations = 0;
};

// Runs the real application object against replaced parts. It owns the tray windows that start-up
// creates, so a test can look at them while the application runs and after it ends.
class PlayerApp : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Message boxes are answered with OK as soon as they are idle; without this a start-up
        // that asks something would wait for a user.
        platform::dialogs::SetModalIdleHandler([](HWND box) { EndDialog(box, IDOK); });
        // Output and boxes left over from an earlier test would otherwise be counted in this one.
        platform::debug::TakeOutput();
        platform::shell::test::TakeAskedBoxes();
    }
    void TearDown() override
    {
        // Tests may already have destroyed a tray, so only those that still have a window are
        // destroyed here. The pump then handles what the destruction left in the queue, before the
        // base class tears down.
        for (auto& tray : trays_)
            if (tray->GetSafeHwnd())
                tray->DestroyWindow();
        platform::test::PumpUntilIdle();
        platform::dialogs::SetModalIdleHandler(nullptr);
        ShellTest::TearDown();
    }

    // The parts capture the gates by reference and the fixture by pointer, so both must live as
    // long as the application that uses them.
    shell::StartUpParts PartsFor(Gates& gates)
    {
        shell::StartUpParts parts;
        parts.isWindowsNT = [] { return true; };
        parts.adminLevel = [&gates] { return gates.adminLevel; };
        parts.managerServiceExists = [&gates] { return gates.serviceExists; };
        // The install reports nothing itself: start-up learns the outcome through the existence
        // check. With installWorks false the service is still missing afterwards.
        parts.installManagerService = [&gates] {
            ++gates.installs;
            gates.serviceExists = gates.installWorks;
        };
        // Each attempt counts, also one that fails because there is no service.
        parts.startManagerService = [&gates] {
            ++gates.starts;
            return gates.serviceExists;
        };
        // The fixture keeps ownership and start-up gets a plain pointer. When the window cannot be
        // created the object stays in the list without a window, which is why TearDown asks for
        // the handle first.
        parts.createTrayWindow = [this]() -> CWnd* {
            trays_.push_back(std::make_unique<TestTray>());
            TestTray* tray = trays_.back().get();
            if (!tray->CreateEx(0, "Static", "", 0, 0, 0, 0, 0, nullptr, nullptr))
                return nullptr;
            return tray;
        };
        parts.initializeCddbOptions = [&gates] { ++gates.cddbInitialisations; };
        return parts;
    }

    // The program name goes in front as the first argument, so a test lists only what follows it:
    // {"-nologo"} becomes two arguments.
    std::unique_ptr<CPlayerApp> MakeApp(Gates& gates, std::vector<const char*> arguments = {})
    {
        auto app = std::make_unique<CPlayerApp>(PartsFor(gates), "OrvellaV2");
        arguments.insert(arguments.begin(), "orvella");
        app->SetCommandLine(static_cast<int>(arguments.size()), const_cast<char**>(arguments.data()));
        return app;
    }

    // The checked access throws when start-up made no tray, so such a test fails instead of
    // reading past the list.
    TestTray* Tray(size_t index = 0) { return trays_.at(index).get(); }

    std::vector<std::unique_ptr<TestTray>> trays_;
};

// The tests cut this list by position, not by step number. Index 0 is step 1 and index 16 is step
// 17, but 18 and 19 do not occur here, so step 20 is at index 17. A new line means checking each
// place that uses an index.
const Lines kAdministratorSteps = {
    "start-up 1: control container and 3-D controls",
    "start-up 2: resource libraries",
    "start-up 3: profile key Tavo",
    "start-up 4: command line file \"\"",
    "start-up 5: rights level 2",
    "start-up 6: single instance",
    "start-up 7: manager service installed, started",
    "start-up 8: manager service present",
    "start-up 9: file types .sdi .aacx",
    "start-up 10: splash allowed",
    "start-up 11: AudioCD AutoPlay redirected",
    "start-up 12: per-user CDDB tree",
    "start-up 13: window classes",
    "start-up 14: tray window",
    "start-up 15: manager service started",
    "start-up 16: start sequence",
    "start-up 17: UseCDDB 999",
    "start-up 20: single-instance mark",
    "start-up 21: running",
};

// Every row runs a whole start-up and compares the written steps, the boxes asked and the calls to
// the service parts. A refused start must stop exactly where its list ends.
TEST_F(PlayerApp, EachKindOfUserGoesThroughTheStepsOfItsRights)
{
    struct Case {
        const char* name;
        int adminLevel;
        bool serviceExists;
        bool installWorks;
        BOOL runs;
        Lines steps;
        std::vector<UINT> boxes;
        int installs;
        int starts;
    };
    // Steps 1 to 6 are the same for everyone who has at least power-user rights.
    const Lines firstSix(kAdministratorSteps.begin(), kAdministratorSteps.begin() + 6);
    Lines installFails = firstSix;
    installFails.insert(installFails.end(), {"start-up 7: manager service installed, not started",
                                             "start-up 8: no manager service"});
    // Erasing index 6 removes step 7. Inserting two places before the end then puts step 18
    // between step 17 and step 20.
    Lines powerUser = kAdministratorSteps;
    powerUser.erase(powerUser.begin() + 6);  // no install
    powerUser.insert(powerUser.end() - 2, "start-up 18: UseCDDB 8 without administrator rights");
    Lines powerUserAlone = firstSix;
    powerUserAlone.push_back("start-up 8: no manager service");
    // Five lines only: a user without rights is turned away at step 5, before the single-instance
    // check.
    const Lines noRights(kAdministratorSteps.begin(), kAdministratorSteps.begin() + 5);
    // The start counts follow from the steps. An administrator without the service starts it
    // twice, in step 7 after the install and again in step 15. When the install fails only the
    // attempt of step 7 is made, and a power user with the service has only step 15.
    const Case cases[] = {
        {"administrator without the service", 2, false, true, TRUE, kAdministratorSteps, {}, 1, 2},
        {"administrator whose install fails", 2, false, false, FALSE, installFails, {58908}, 1, 1},
        {"power user with the service", 1, true, true, TRUE, powerUser, {58929}, 0, 1},
        {"power user without the service", 1, false, true, FALSE, powerUserAlone, {58908}, 0, 0},
        {"user without rights", 0, true, true, FALSE, noRights, {58913}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gates gates;
        gates.adminLevel = c.adminLevel;
        gates.serviceExists = c.serviceExists;
        gates.installWorks = c.installWorks;
        auto app = MakeApp(gates);
        EXPECT_EQ(app->InitInstance(), c.runs);
        Lines expected = c.steps;
        // The shared lists carry level 2, so the line of step 5 at index 4 is rewritten for the
        // row's own level.
        expected[4] = "start-up 5: rights level " + std::to_string(c.adminLevel);
        EXPECT_EQ(TakeSteps(), expected);
        EXPECT_EQ(TakeBoxIds(), c.boxes);
        EXPECT_EQ(gates.installs, c.installs);
        EXPECT_EQ(gates.starts, c.starts);
        // Only a start-up that ran to its end leaves the mark on its tray. It is the newest tray,
        // hence the last index.
        if (c.runs) {
            EXPECT_EQ(GetPropA(Tray(trays_.size() - 1)->GetSafeHwnd(), "orvella"), reinterpret_cast<HANDLE>(1));
        }
        app->ExitInstance();
        for (auto& tray : trays_)
            tray->DestroyWindow();
        trays_.clear();
        platform::debug::TakeOutput();
        // A power user's start leaves 8 stored, and the rows share one store. Deleting the entry
        // lets each row begin with the setting unset.
        settings::DeleteEntry(settings::kUseCddb);
    }
}

// Follows two pieces of registry state through a whole run: the AutoPlay entries, which must
// return to their old values, and the CDDB tree, which must carry the user's changes back to the
// machine-wide copy.
TEST_F(PlayerApp, ShutDownPutsBackTheAutoPlayAndCopiesTheCddbTreeBack)
{
    ASSERT_EQ(SetText(HKEY_CLASSES_ROOT, "AudioCD\\shell\\play\\command", nullptr, "player.exe /play %1"),
              ERROR_SUCCESS);
    ASSERT_EQ(SetText(HKEY_CLASSES_ROOT, "AudioCD\\Shell", nullptr, "play"), ERROR_SUCCESS);
    ASSERT_EQ(SetText(HKEY_LOCAL_MACHINE, "Software\\Tavo\\OrvellaV2\\RegBuckup\\Software\\CDDB\\Options", "Server",
                      "local"),
              ERROR_SUCCESS);
    Gates gates;
    gates.serviceExists = true;
    auto app = MakeApp(gates);
    ASSERT_TRUE(app->InitInstance());
    // While the program runs the play command is a different one and the default verb of the shell
    // key is empty.
    EXPECT_NE(Text(HKEY_CLASSES_ROOT, "AudioCD\\shell\\play\\command"), "player.exe /play %1");
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, "AudioCD\\Shell"), "");
    EXPECT_EQ(Text(HKEY_CURRENT_USER, "Software\\CDDB\\Options", "Server"), "local");  // seeded
    // The value now differs from the seeded one, so finding "changed" in the backup later proves
    // that the exit copied from the user to the machine.
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, "Software\\CDDB\\Options", "Server", "changed"), ERROR_SUCCESS);
    // Drops the start-up lines, so the next call returns the shut-down steps alone.
    TakeSteps();

    Tray()->DestroyWindow();
    EXPECT_EQ(app->ExitInstance(), 0);
    EXPECT_EQ(TakeSteps(), (Lines{"shut-down 1: AudioCD AutoPlay restored", "shut-down 2: per-user CDDB tree copied back",
                                  "shut-down 3: resource libraries freed", "shut-down 4: exit code 0"}));
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, "AudioCD\\shell\\play\\command"), "player.exe /play %1");
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, "AudioCD\\Shell"), "play");
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "Software\\Tavo\\OrvellaV2\\RegBuckup\\Software\\CDDB\\Options", "Server"),
              "changed");
}

// The first instance stays running through all rows, so each second start meets its mutex and its
// marked tray. The message carries only a flag; the file name itself travels through a profile
// entry.
TEST_F(PlayerApp, ASecondStartHandsItsFileOverAndLeavesTheFirstInstancesRegistryAlone)
{
    ASSERT_EQ(SetText(HKEY_CLASSES_ROOT, "AudioCD\\Shell", nullptr, "play"), ERROR_SUCCESS);
    Gates gates;
    gates.serviceExists = true;
    auto first = MakeApp(gates);
    ASSERT_TRUE(first->InitInstance());
    struct Case {
        std::vector<const char*> arguments;
        WPARAM wParam;
        const char* lastCmdInfo;
        const char* step;
    };
    const Case cases[] = {
        {{"C:\\Music\\song.sdi"}, 1, "C:\\Music\\song.sdi", "start-up 6: file handed over"},
        {{"-nologo"}, 0, "<none>", "start-up 6: handed over without a file"},
        // The command line's UTF-8 is handed over as the system's code page 932, once converted.
        {{"C:\\\u97f3\u697d\\\u66f2.sdi"}, 1, "C:\\\x89\xb9\x8a\x79\\\x8b\xc8.sdi", "start-up 6: file handed over"},
        // A name code page 932 cannot hold is not handed over garbled.
        {{"Caf\u00e9.sdi"}, 0, "<none>", "start-up 6: handed over without a file"},
    };
    for (const Case& c : cases) {
        settings::DeleteEntry(settings::kLastCmdInfo);
        TakeSteps();
        auto second = MakeApp(gates, c.arguments);
        EXPECT_FALSE(second->InitInstance());
        // Comparing the whole list also checks that the message came exactly once.
        EXPECT_EQ(Tray()->handOvers, std::vector<WPARAM>{c.wParam});
        Tray()->handOvers.clear();
        EXPECT_EQ(settings::ReadText(settings::kLastCmdInfo, "<none>"), c.lastCmdInfo);
        Lines steps = TakeSteps();
        // Steps 1 to 5 give one line each and step 6 gives two: that another instance runs, and
        // how the hand-over went.
        ASSERT_EQ(steps.size(), 7u);
        EXPECT_EQ(steps[5], "start-up 6: another instance runs");
        EXPECT_EQ(steps[6], c.step);
        second->ExitInstance();
        // Shut-down steps 1 and 2 are missing because this start never redirected AutoPlay or
        // seeded the CDDB tree. Undoing them here would take them from the first instance, which
        // still runs.
        EXPECT_EQ(TakeSteps(), (Lines{"shut-down 3: resource libraries freed", "shut-down 4: exit code 0"}));
        EXPECT_EQ(Text(HKEY_CLASSES_ROOT, "AudioCD\\Shell"), "");  // still redirected for the first
        EXPECT_TRUE(TakeBoxIds().empty());
    }
}

// The first instance is only a held mutex and a tray without the mark, which is how one looks that
// has not finished starting. The manual clock lets the waiting limit be tested without real
// waiting.
TEST_F(PlayerApp, ASecondStartWaitsForTheFirstToFinishStartingThenGivesUp)
{
    platform::clock::UseManualClock();
    CSingleInstanceMutex firstMutex;
    ASSERT_TRUE(firstMutex.Acquire("orvella", true));
    Gates gates;
    auto firstTray = std::make_unique<TestTray>();
    ASSERT_TRUE(firstTray->CreateEx(0, "Static", "", 0, 0, 0, 0, 0, nullptr, nullptr));
    struct Case {
        std::optional<DWORD> markAtMs;  // when the first instance finishes its start-up
        bool handedOver;
    };
    // The mark appears early, then 200 ms before the limit, then not at all.
    for (const Case& c : {Case{1000, true}, Case{shell::kMarkWaitMs - 200, true}, Case{std::nullopt, false}}) {
        SCOPED_TRACE(c.markAtMs.value_or(0));
        // A mark left by the previous row would let the next second start hand over at once,
        // without any wait.
        RemovePropA(firstTray->GetSafeHwnd(), "orvella");
        settings::DeleteEntry(settings::kLastCmdInfo);
        firstTray->handOvers.clear();
        // Static, because a lambda that captures cannot be passed as a timer procedure.
        static HWND marked = nullptr;
        marked = firstTray->GetSafeHwnd();
        if (c.markAtMs)
            SetTimer(marked, 7, *c.markAtMs, [](HWND hwnd, UINT, UINT_PTR id, DWORD) {
                // A window timer repeats until it is killed, and the mark is to be set once.
                KillTimer(hwnd, id);
                SetPropA(marked, "orvella", reinterpret_cast<HANDLE>(1));
            });
        auto second = MakeApp(gates, {"C:\\a.sdi"});
        BOOL result = TRUE;
        const uint64_t moved = test_support::RunAdvancingClock([&] { result = second->InitInstance(); }, 100);
        EXPECT_FALSE(result);
        EXPECT_EQ(firstTray->handOvers.size(), c.handedOver ? 1u : 0u);
        if (c.handedOver) {
            // Two poll periods are allowed after the mark appears: for a mark at 1000 ms the start
            // must be over by 1000 plus twice kMarkPollMs.
            EXPECT_LE(moved, *c.markAtMs + 2 * shell::kMarkPollMs);
            EXPECT_TRUE(TakeBoxIds().empty());
        } else {
            // Giving up must not come before the full waiting time, and at most a second after it.
            EXPECT_GE(moved, shell::kMarkWaitMs);
            EXPECT_LE(moved, shell::kMarkWaitMs + 1000);
            EXPECT_EQ(TakeBoxIds(), std::vector<UINT>{58906});
            EXPECT_EQ(settings::ReadText(settings::kLastCmdInfo, "<none>"), "<none>");  // nothing written
        }
        second->ExitInstance();
    }
    firstTray->DestroyWindow();
    // The clock is shared by the whole process, so later tests need the real one back.
    platform::clock::UseRealClock();
}

// Here the mark is present, so the second start gets past that wait and sends its message. The
// limit tested is the one on the answer.
TEST_F(PlayerApp, AHandOverTheFirstInstanceNeverTakesEndsWithTheNotFoundMessage)
{
    platform::clock::UseManualClock();
    CSingleInstanceMutex firstMutex;
    ASSERT_TRUE(firstMutex.Acquire("orvella", true));
    // The first instance's window belongs to a thread that never reads its messages.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE finish = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Lives on this function's stack while the thread uses it, so the test waits for the thread
    // before it returns.
    struct Shared {
        HANDLE ready, finish;
        HWND window;
    } shared{ready, finish, nullptr};
    HANDLE busy = CreateThread(
        nullptr, 0, [](void* p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            s->window = CreateWindowExA(0, "Static", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
            // Window and mark exist before the event is set, so the second start cannot run too
            // early and find no marked window.
            SetPropA(s->window, "orvella", reinterpret_cast<HANDLE>(1));
            SetEvent(s->ready);
            // Blocking here instead of fetching messages is what leaves the hand-over unanswered.
            WaitForSingleObject(s->finish, INFINITE);
            // A window can be destroyed only by the thread that created it, so this happens here
            // and not in the test.
            DestroyWindow(s->window);
            return 0;
        },
        &shared, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
    Gates gates;
    auto second = MakeApp(gates);
    BOOL result = TRUE;
    const uint64_t moved = test_support::RunAdvancingClock([&] { result = second->InitInstance(); }, 1000);
    EXPECT_FALSE(result);
    EXPECT_GE(moved, shell::kHandOverTimeoutMs);
    EXPECT_EQ(TakeBoxIds(), std::vector<UINT>{58906});
    Lines steps = TakeSteps();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), "start-up 6: the running instance did not take the hand-over");
    second->ExitInstance();
    // Must come before the wait below, since the thread ends only after this event.
    SetEvent(finish);
    WaitForSingleObject(busy, INFINITE);
    for (HANDLE h : {busy, ready, finish})
        CloseHandle(h);
    platform::clock::UseRealClock();
}

// The same limit with the first instance in another process, and then a close request that cuts
// the wait short. Each block has its own first instance, which is gone before the next one uses
// the same file.
TEST_F(PlayerApp, AHandOverToAnotherProcessThatNeverAnswersEndsAtItsLimitOrAtAClose)
{
    platform::clock::UseManualClock();
    Gates gates;
    {
        test_support::SilentFirstInstance first(temp_.File("run"));
        // The first instance must have reported itself before the second start begins, or there
        // might be nothing yet to hand over to.
        ASSERT_EQ(first.NextReport(), 'R');
        auto second = MakeApp(gates, {"C:\\a.sdi"});
        BOOL result = TRUE;
        const uint64_t moved = test_support::RunAdvancingClock([&] { result = second->InitInstance(); }, 1000);
        EXPECT_FALSE(result);
        EXPECT_EQ(first.NextReport(), 'M');
        EXPECT_GE(moved, shell::kHandOverTimeoutMs);
        EXPECT_LE(moved, shell::kHandOverTimeoutMs + 1000);
        EXPECT_EQ(TakeBoxIds(), std::vector<UINT>{58906});
        const Lines steps = TakeSteps();
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), "start-up 6: the running instance did not take the hand-over");
        second->ExitInstance();
    }
    {
        // Asked to close while its message waits in the first instance's window: it ends at once, no box.
        test_support::SilentFirstInstance first(temp_.File("run"));
        ASSERT_EQ(first.NextReport(), 'R');
        auto second = MakeApp(gates, {"C:\\a.sdi"});
        struct Start {
            CPlayerApp* app;
            BOOL result;
        } start{second.get(), TRUE};
        // InitInstance blocks in the hand-over, so it runs on its own thread while this one asks
        // it to close. Nothing advances the manual clock here, so the time limit cannot be what
        // ends the wait.
        HANDLE thread = CreateThread(
            nullptr, 0, [](void* p) -> DWORD {
                auto* s = static_cast<Start*>(p);
                s->result = s->app->InitInstance();
                return 0;
            },
            &start, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        // Waiting for this report makes sure that the close request falls into the hand-over and
        // not before it.
        EXPECT_EQ(first.NextReport(), 'M');
        second->AskToClose();
        // The result is read only after the thread has ended.
        EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        CloseHandle(thread);
        EXPECT_FALSE(start.result);
        EXPECT_TRUE(TakeBoxIds().empty());
        const Lines steps = TakeSteps();
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), "start-up 6: closed while waiting for the running instance");
        second->ExitInstance();
    }
    platform::clock::UseRealClock();
}

TEST(SingleInstanceMutex, TheNameHasTheGlobalPrefixFromVersion51On)
{
    struct Case {
        DWORD major, minor;
        bool allowGlobal;
        const char* name;
    };
    // The minor number counts only within major version 5: 4.10 keeps the plain name although 10
    // is more than 1, and 6.0 gets the prefix although 0 is less. Without allowGlobal the name
    // stays plain on 5.1 too.
    const Case cases[] = {
        {5, 0, true, "orvella"},          {5, 1, true, "Global\\orvella"}, {5, 2, true, "Global\\orvella"},
        {6, 0, true, "Global\\orvella"},  {4, 0, true, "orvella"},         {5, 1, false, "orvella"},
        {4, 10, true, "orvella"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::SingleInstanceMutexName("orvella", c.allowGlobal, c.major, c.minor), c.name)
            << c.major << "." << c.minor << " " << c.allowGlobal;
}

// The second object is refused although it is on the same thread, so the check is about the name
// being in use and not about which thread holds it. Its scope ends before the first is closed,
// leaving nothing that could refuse the third.
TEST(SingleInstanceMutex, HeldUntilClosed)
{
    CSingleInstanceMutex first;
    ASSERT_TRUE(first.Acquire("orvella-mutex-test", true));
    {
        CSingleInstanceMutex second;
        EXPECT_FALSE(second.Acquire("orvella-mutex-test", true));
    }
    first.Close();
    CSingleInstanceMutex third;
    EXPECT_TRUE(third.Acquire("orvella-mutex-test", true));
}

// Covers both the value stored by the first run and whether the CDDB options are then initialised.
// A value already in the profile wins over the machine-wide one.
TEST_F(PlayerApp, TheFirstRunTakesUseCddbFromTheMachineWideSetting)
{
    struct Case {
        const char* name;
        std::optional<int> profile;                   // Settings/UseCDDB before the start
        bool machineKey;                              // the machine-wide settings key exists
        std::optional<std::vector<BYTE>> machineValue;
        int adminLevel;
        // Empty means that the entry must still be unset, which is not the same as a stored 0.
        std::optional<int> stored;  // after the start
        int cddbInitialisations;
    };
    using Bytes = std::vector<BYTE>;
    // Values 8 and 9 lead to an initialisation; 0, 1 and an unset entry do not. The power user
    // ends with 8 stored but without one, because the later step still works with the 1 read
    // before the 8 was written.
    const Case cases[] = {
        {"no machine-wide key", std::nullopt, false, std::nullopt, 2, std::nullopt, 0},
        {"machine-wide value missing", std::nullopt, true, std::nullopt, 2, 0, 0},
        {"machine-wide on", std::nullopt, true, Bytes{1, 0, 0, 0}, 2, 1, 0},
        {"machine-wide off", std::nullopt, true, Bytes{0, 0, 0, 0}, 2, 0, 0},
        {"machine-wide 9", std::nullopt, true, Bytes{9, 0, 0, 0}, 2, 9, 1},
        {"set before", 1, true, Bytes{0, 0, 0, 0}, 2, 1, 0},
        {"set before to 8", 8, true, Bytes{1, 0, 0, 0}, 2, 8, 1},
        {"power user", std::nullopt, true, Bytes{1, 0, 0, 0}, 1, 8, 0},  // 19 sees the value of 17
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both places are cleared, since the rows share one store and an old value in either would
        // decide the next row.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, settings::kMachineSettingsKey);
        settings::DeleteEntry(settings::kUseCddb);
        if (c.machineKey) {
            Key key;
            ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, settings::kMachineSettingsKey, key), ERROR_SUCCESS);
        }
        if (c.machineValue) {
            ASSERT_EQ(SetValue(HKEY_LOCAL_MACHINE, settings::kMachineSettingsKey, "UseCDDB", REG_BINARY, *c.machineValue),
                      ERROR_SUCCESS);
        }
        Gates gates;
        gates.adminLevel = c.adminLevel;
        gates.serviceExists = true;
        if (c.profile)
            settings::WriteInt(settings::kUseCddb, *c.profile);
        auto app = MakeApp(gates);
        ASSERT_TRUE(app->InitInstance());
        // The default of -1 stands for an unset entry; no row stores that value.
        const int stored = settings::ReadInt(settings::kUseCddb, -1);
        EXPECT_EQ(stored == -1 ? std::nullopt : std::optional<int>(stored), c.stored);
        EXPECT_EQ(gates.cddbInitialisations, c.cddbInitialisations);
        app->ExitInstance();
        for (auto& tray : trays_)
            tray->DestroyWindow();
        trays_.clear();
        // The power user's start asks a box; taking it here keeps it out of later checks.
        TakeBoxIds();
    }
}

}  // namespace
}  // namespace shell_test
