// The program as a process: it will not run without a presenter, and a closing signal ends it the way
// closing its window does, putting back what its start-up changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/cd/cddb/cddb_installation.h"
#include "app/shell/manager_service.h"
#include "app/shell/profile_settings.h"
#include "platform/ipc/window_bridge.h"
#include "platform/registry/registry.h"
#include "platform/service/service.h"
#include "tests/app_shell/shell_fixture.h"
#include "tests/app_shell/silent_first_instance.h"

// Declared outside the unnamed namespace, since inside it the name would not refer to the C
// library's variable.
extern char** environ;

namespace {

// A run of the program: its stderr read line by line as it comes.
class ProgramRun {
public:
    // Starts the program with this process's environment, less the names in `unset` and with
    // `settings` in place of inherited values. A failed pipe or spawn is not reported here;
    // callers check Started() before they use the run.
    ProgramRun(const std::vector<std::pair<std::string, std::string>>& settings, const std::vector<std::string>& unset,
               std::vector<std::string> arguments = {})
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            bool drop = false;
            // An inherited entry is removed rather than just followed by the new one, because a
            // lookup may stop at the first entry of a name.
            for (const auto& [key, value] : settings)
                drop = drop || key == name;
            for (const std::string& key : unset)
                drop = drop || key == name;
            if (!drop)
                environment.push_back(text);
        }
        for (const auto& [key, value] : settings)
            environment.push_back(key + "=" + value);
        // The pointers are taken only once `environment` is complete, since a later push_back
        // could move the strings they point into.
        std::vector<char*> envp;
        for (std::string& text : environment)
            envp.push_back(text.data());
        envp.push_back(nullptr);

        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, stderr becomes the write end of the pipe, and the read end, which belongs
        // to the test, is closed.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // ORVELLA_BIN_DIR must be set for the test process, as it names the folder of the program
        // to start.
        std::string program = std::string(std::getenv("ORVELLA_BIN_DIR")) + "/orvella";
        std::vector<char*> argv{program.data()};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to give up its write end; while it held one, reading would never come to
        // the end of the stream.
        close(fds[1]);
        stderr_ = fdopen(fds[0], "r");
    }
    ~ProgramRun()
    {
        // A test that stops at a failed assertion leaves its program running, so it is killed and
        // reaped here. After a successful Wait() `pid_` is -1 and this is skipped.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
        if (stderr_)
            fclose(stderr_);
    }

    bool Started() const { return pid_ > 0 && stderr_; }
    // Reads stderr until a line starts with `prefix` (true) or it ends (false).
    bool ReadUntil(const std::string& prefix)
    {
        char line[4096];
        // Blocks until a line comes or the last holder of the write end closes it. Lines before
        // the match are kept in `output_`, so later checks can still search them.
        while (fgets(line, sizeof line, stderr_)) {
            output_ += line;
            if (std::string(line).rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    }
    std::string RestOfOutput()
    {
        // The program is not expected to begin a line with this byte, so this reads to the end of
        // the stream. The result is everything read since the start, not just the part read now.
        ReadUntil("\x01");
        return output_;
    }
    const std::string& Output() const { return output_; }
    // For use between a successful Started() and Wait() only: Wait() sets `pid_` to -1, which
    // kill() takes to mean every process it may signal.
    void Signal(int number) { kill(pid_, number); }
    // The exit code, 128 + the signal when one ended it.
    int Wait()
    {
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_)
            return -1;
        // Forgets the reaped process, whose number the system may give to another. As for the
        // result, a program that SIGTERM (15) ends without being handled gives 143.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    FILE* stderr_ = nullptr;
    std::string output_;
};

// Gives each run a private set of folders, sockets and settings below the test's temporary folder,
// so that several runs in one test share a registry and can find each other.
class Program : public shell_test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Opening the file for output creates it empty, so the drive list exists but names no
        // drive.
        std::ofstream(temp_.File("drives.conf")).flush();
    }
    void TearDown() override
    {
        // The manager service can outlive the run that started it, so it is stopped before the
        // base class clears up.
        shell_test::StopManagerService();
        ShellTest::TearDown();
    }
    // The program's registry is the test's, unless it is given a folder of its own.
    std::vector<std::pair<std::string, std::string>> Settings(const char* presenter, std::string configFolder = {})
    {
        std::vector<std::pair<std::string, std::string>> settings = {
            {"ORVELLA_CONFIG_DIR", configFolder.empty() ? temp_.path() : configFolder},
            {"XDG_DATA_HOME", temp_.File("data")},
            {"HOME", temp_.File("home")},
            {"ORVELLA_DRIVES", temp_.File("drives.conf")},
            {"ORVELLA_RUNTIME_DIR", temp_.File("run")},  // where the test finds the manager service
            {"ORVELLA_BROKER_SOCKET", temp_.File("broker.sock")},
            {"ORVELLA_DEBUG_OUTPUT", "1"},
            // Without a sound device the player window would say so in a box that waits for its OK.
            {"ORVELLA_WAVE", "simulated"},
        };
        // With a null presenter the variable is merely not set here; the caller must also list it
        // in `unset` to keep an inherited value out.
        if (presenter)
            settings.push_back({"ORVELLA_PRESENTER", presenter});
        return settings;
    }
};

TEST_F(Program, WithoutADisplayItSaysSoAndEndsBeforeTouchingTheRegistry)
{
    // The run gets a config folder of its own, apart from the test's registry, so that a registry
    // found there could only come from the program.
    ProgramRun run(Settings(nullptr, temp_.File("config")), {"DISPLAY", "ORVELLA_PRESENTER"});
    ASSERT_TRUE(run.Started());
    // The output is read to its end before the wait, so the program cannot block on a full pipe
    // while the test waits for it.
    const std::string output = run.RestOfOutput();
    EXPECT_NE(run.Wait(), 0);
    EXPECT_NE(output.find("ORVELLA_PRESENTER=headless"), std::string::npos) << output;
    EXPECT_EQ(output.find("start-up"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(temp_.File("config/registry"))) << output;
}

TEST_F(Program, AClosingSignalEndsItInOrderAndPutsBackTheAutoPlay)
{
    // A known value for start-up to replace; finding it again after the run shows that it was
    // restored.
    ASSERT_EQ(shell_test::SetText(HKEY_CLASSES_ROOT, "AudioCD\\Shell", nullptr, "play"), ERROR_SUCCESS);
    // Each signal gets a fresh run. Exit code 0 proves that the signal was handled, as an
    // unhandled SIGTERM would give 143.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        ProgramRun run(Settings("headless"), {"DISPLAY"});
        ASSERT_TRUE(run.Started());
        // Waits for the last step of start-up, so the signal meets a running program with all its
        // changes made.
        ASSERT_TRUE(run.ReadUntil("start-up 21: running")) << run.RestOfOutput();
        run.Signal(signal);
        // Up to the last line: the manager service it started may keep the stream open.
        run.ReadUntil("shut-down 4:");
        const std::string output = run.Output();
        EXPECT_EQ(run.Wait(), 0) << output;
        EXPECT_NE(output.find("shut-down 1: AudioCD AutoPlay restored"), std::string::npos) << output;
        EXPECT_NE(output.find("shut-down 4: exit code 0"), std::string::npos) << output;
        // Another process wrote the registry, so the test's store is restarted before the value is
        // read.
        RestartStore();
        EXPECT_EQ(shell_test::Text(HKEY_CLASSES_ROOT, "AudioCD\\Shell"), "play");
    }
}

TEST_F(Program, AClosingSignalWhileStartUpWaitsOnTheNoSoundBoxEndsIt)
{
    // ALSA with an empty configuration has no "default" device on any machine: the player says so in
    // a box that waits for its OK, in the middle of start-up, before there is a main window to close.
    std::ofstream(temp_.File("alsa.conf")).flush();
    // Starts from the usual settings and swaps the simulated device for ALSA in place, so that the
    // name occurs once in the environment.
    auto settings = Settings("headless");
    for (auto& [key, value] : settings)
        if (key == "ORVELLA_WAVE")
            value = "alsa";
    settings.push_back({"ALSA_CONFIG_PATH", temp_.File("alsa.conf")});
    ProgramRun run(settings, {"DISPLAY"});
    ASSERT_TRUE(run.Started());
    // The signal must not be sent before this line, or it would test an earlier moment of start-up
    // than the waiting box.
    ASSERT_TRUE(run.ReadUntil("wave: no sound device opens")) << run.RestOfOutput();
    run.Signal(SIGTERM);
    run.ReadUntil("shut-down 4:");
    const std::string output = run.Output();
    EXPECT_EQ(run.Wait(), 0) << output;
    EXPECT_NE(output.find("shut-down 4: exit code 0"), std::string::npos) << output;
}

TEST_F(Program, ASecondStartHandsItsFileToTheRunningProgramAndEnds)
{
    ProgramRun first(Settings("headless"), {"DISPLAY"});
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(first.ReadUntil("start-up 21: running")) << first.RestOfOutput();
    struct Case {
        std::vector<std::string> arguments;
        const char* step;
        const char* lastCmdInfo;
    };
    // The second case passes an option but no file, so the entry deleted before it must still be
    // missing afterwards.
    const Case cases[] = {
        {{"C:\\Music\\song.sdi"}, "start-up 6: file handed over", "C:\\Music\\song.sdi"},
        {{"-nologo"}, "start-up 6: handed over without a file", "<missing>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // Removes what the case before left, so that a file name found later comes from this
        // hand-over.
        settings::DeleteEntry(settings::kLastCmdInfo);
        ProgramRun second(Settings("headless"), {"DISPLAY"}, c.arguments);
        ASSERT_TRUE(second.Started());
        const std::string output = second.RestOfOutput();
        EXPECT_EQ(second.Wait(), 0) << output;
        EXPECT_NE(output.find("start-up 6: another instance runs"), std::string::npos) << output;
        EXPECT_NE(output.find(c.step), std::string::npos) << output;
        // Step 6 must be the last one for the second start; reaching step 7 would mean that it
        // went on as a program of its own.
        EXPECT_EQ(output.find("start-up 7"), std::string::npos) << output;
        RestartStore();
        EXPECT_EQ(settings::ReadText(settings::kLastCmdInfo, "<missing>"), c.lastCmdInfo);
    }
    // The first instance must have come through both hand-overs and still close in order.
    first.Signal(SIGTERM);
    first.ReadUntil("shut-down 4:");
    EXPECT_EQ(first.Wait(), 0) << first.Output();
}

TEST_F(Program, ARuntimeFolderOthersMayEnterGivesWayToItsOwnAndASecondStartStillFindsTheFirst)
{
    const std::string open = temp_.File("open");
    std::filesystem::create_directories(open);
    // Mode 0755: others may read and enter the folder but not write to it, and that alone must be
    // enough to have it turned down.
    std::filesystem::permissions(open, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
    auto settings = Settings("headless");
    for (auto& [key, value] : settings)
        if (key == "ORVELLA_RUNTIME_DIR")
            value = open;
    // The folder used instead is expected below this one, as its subfolder "orvella".
    settings.push_back({"XDG_RUNTIME_DIR", temp_.path()});
    // TearDown looks for the manager service from the test process, which therefore needs the
    // folder that the program falls back to.
    platform::ipc::SetRuntimeFolder(temp_.File("orvella"));  // where the test finds the manager service

    ProgramRun first(settings, {"DISPLAY"});
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(first.ReadUntil("start-up 21: running")) << first.RestOfOutput();
    EXPECT_NE(first.Output().find("ORVELLA_RUNTIME_DIR=" + open + " is not a folder of this user closed to everyone "
                                  "else; the runtime folder is " + temp_.File("orvella")),
              std::string::npos)
        << first.Output();
    {
        // The block ends the second run before the first is signalled.
        ProgramRun second(settings, {"DISPLAY"}, {"-nologo"});
        ASSERT_TRUE(second.Started());
        ASSERT_TRUE(second.ReadUntil("start-up 6:")) << second.RestOfOutput();
        EXPECT_NE(second.Output().find("start-up 6: another instance runs"), std::string::npos) << second.Output();
        const std::string output = second.RestOfOutput();
        EXPECT_EQ(second.Wait(), 0) << output;
    }
    first.Signal(SIGTERM);
    first.ReadUntil("shut-down 4:");
    EXPECT_EQ(first.Wait(), 0) << first.Output();
}

TEST_F(Program, AClosingSignalEndsASecondStartWhoseHandOverWaits)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        // Stands in for a running program in the same runtime folder that Settings() names, so the
        // second start finds it and waits for an answer.
        test_support::SilentFirstInstance first(temp_.File("run"));
        ASSERT_EQ(first.NextReport(), 'R');
        ProgramRun second(Settings("headless"), {"DISPLAY"}, {"C:\\Music\\song.sdi"});
        ASSERT_TRUE(second.Started());
        ASSERT_EQ(first.NextReport(), 'M');  // its message waits in the first instance's window
        // Sent only after the 'M' report, so the signal arrives during the wait and not before it.
        second.Signal(signal);
        const std::string output = second.RestOfOutput();
        EXPECT_EQ(second.Wait(), 0) << output;
        EXPECT_NE(output.find("start-up 6: closed while waiting for the running instance"), std::string::npos) << output;
        // The signal itself must end the wait; the message about a hand-over that was not taken
        // would point to another way out.
        EXPECT_EQ(output.find("did not take"), std::string::npos) << output;
    }
}

// A run of the program up to its start-up's end, closed again; false when it did not start or end in order.
bool StartAndClose(const std::vector<std::pair<std::string, std::string>>& settings, std::string* output)
{
    // The two CDDB variables are removed so that values set on the developer's machine cannot
    // affect the run.
    ProgramRun run(settings, {"DISPLAY", "ORVELLA_CDDB_CONTROL", "ORVELLA_CDDB_DATABASE"});
    if (!run.Started())
        return false;
    const bool running = run.ReadUntil("start-up 21: running");
    // Sent even if the running line never came. In that case Wait() is skipped below, and the
    // destructor kills and reaps the program.
    run.Signal(SIGTERM);
    run.ReadUntil("shut-down 4:");
    *output = run.Output();
    return running && run.Wait() == 0;
}

bool AllOf(const std::string& text, size_t length, int (*isMember)(int))
{
    // The length must match exactly, so an empty value fails for any length but 0. The cast is
    // needed because the character functions are undefined for negative values other than EOF.
    return text.size() == length && std::all_of(text.begin(), text.end(), [&](char c) {
               return isMember(static_cast<unsigned char>(c)) != 0;
           });
}

int IsUpperHexDigit(int c)
{
    // Excludes lower case without excluding digits: '7' and 'B' pass, 'b' does not.
    return std::isxdigit(c) && !std::islower(c);
}

TEST_F(Program, TheFirstStartPutsTheCddbValuesInPlaceThatItsLookUpsAndRegistrationNeed)
{
    std::string output;
    ASSERT_TRUE(StartAndClose(Settings("headless"), &output)) << output;
    RestartStore();
    // Look-ups on, in the profile the first start took from the installation.
    EXPECT_NE(output.find("start-up 17: UseCDDB 1"), std::string::npos) << output;
    // The default of -1 keeps a missing entry from passing as a stored value.
    EXPECT_EQ(settings::ReadInt(settings::kUseCddb, -1), 1);
    // The values may differ from one installation to the next, so only their length and kind of
    // character are checked, and this copy is kept to compare with the second start.
    const cddb::CddbInstallation first = cddb::ReadCddbInstallation();
    EXPECT_TRUE(AllOf(first.clientId, 7, std::isdigit)) << first.clientId;
    EXPECT_TRUE(AllOf(first.clientKey, 32, IsUpperHexDigit)) << first.clientKey;
    EXPECT_TRUE(AllOf(first.registration, 9, std::islower)) << first.registration;
    EXPECT_TRUE(AllOf(first.defaultUserHandle, 10, std::isdigit)) << first.defaultUserHandle;

    // A later start keeps them, and what an administrator configured stays.
    ASSERT_EQ(shell_test::SetText(HKEY_LOCAL_MACHINE, cddb::kInstallationKey, "ClientKey", "0123456789ABCDEF0123456789ABCDEF"),
              ERROR_SUCCESS);
    // Only the key was changed in between. The other three must equal the first start's values,
    // which shows that they are kept and not made again.
    ASSERT_TRUE(StartAndClose(Settings("headless"), &output)) << output;
    RestartStore();
    const cddb::CddbInstallation second = cddb::ReadCddbInstallation();
    EXPECT_EQ(second.clientId, first.clientId);
    EXPECT_EQ(second.clientKey, "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(second.registration, first.registration);
    EXPECT_EQ(second.defaultUserHandle, first.defaultUserHandle);
}

}  // namespace
