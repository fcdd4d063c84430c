// The layer's service manager: definitions in the registry, a real program started detached, its state
// seen through the state file, and the command-line rule that decides which program runs.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/drives/paths.h"
#include "platform/ipc/window_bridge.h"
#include "platform/kernel/errors.h"
#include "platform/registry/registry.h"
#include "platform/service/service.h"
#include "platform/service/service_process.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::service::SplitCommandLine;
using Args = std::vector<std::string>;

TEST(ServiceCommandLine, ProgramIsQuotedTextOrTextUpToFirstBlank)
{
    struct Case {
        const char* line;
        bool ok;
        const char* program;
        Args arguments;
    };
    // In the third row the blanks in front are skipped, two blanks separate like one, quotes keep
    // "b c" together, and a backslash before a quote makes the quote literal, so d\"e becomes d"e.
    // Other backslashes stay, as paths need them. A quote that is never closed fails the whole
    // line, in the program or in an argument, and so does an empty program.
    const Case cases[] = {
        {"\"C:\\Program Files\\x\\qarnmgr\" -service", true, "C:\\Program Files\\x\\qarnmgr", {"-service"}},
        // Unquoted, the blank ends the program: the path names another program, so installers quote it.
        {"C:\\Program Files\\x\\qarnmgr -service", true, "C:\\Program", {"Files\\x\\qarnmgr", "-service"}},
        {"  \\opt\\m  a \"b c\" d\\\"e ", true, "\\opt\\m", {"a", "b c", "d\"e"}},
        {"\"\\opt\\m\"", true, "\\opt\\m", {}},
        {"\"\\opt\\m -service", false, "", {}},
        {"\\opt\\m \"open", false, "", {}},
        {"\"\" -service", false, "", {}},
        {"", false, "", {}},
    };
    for (const Case& c : cases) {
        std::string program;
        Args arguments;
        EXPECT_EQ(SplitCommandLine(c.line, &program, &arguments), c.ok) << c.line;
        // The outputs are compared on success alone; nothing is promised about them when the split
        // fails.
        if (c.ok) {
            EXPECT_EQ(program, c.program) << c.line;
            EXPECT_EQ(arguments, c.arguments) << c.line;
        }
    }
}

// Gives each test a registry, runtime folder, drive table and broker socket of its own inside a
// temporary folder. The services started here are real detached processes, so TearDown has to end
// what a test leaves running.
class ServiceManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp_.path().empty());
        platform::registry::SetStorageFolder(temp_.File("registry"));
        std::filesystem::create_directories(temp_.File("run"));
        // Replaces whatever the umask left with access for the owner alone.
        std::filesystem::permissions(temp_.File("run"), std::filesystem::perms::owner_all);
        platform::ipc::SetRuntimeFolder(temp_.File("run"));
        // The broker program reads an empty drive table and listens in the test's folder.
        std::ofstream(temp_.File("drives.conf")).flush();
        // These variables belong to the whole process, and TearDown removes them again so that
        // they do not reach later tests.
        setenv("ORVELLA_DRIVES", temp_.File("drives.conf").c_str(), 1);
        setenv("ORVELLA_BROKER_SOCKET", temp_.File("broker.sock").c_str(), 1);
        // The program sits in a folder whose name holds a blank.
        std::filesystem::create_directories(temp_.File("Program Files"));
        // ORVELLA_BIN_DIR must be set and name the folder with the built qarnmgr. The link gives
        // that program a path with a blank without copying it.
        std::filesystem::create_symlink(std::string(std::getenv("ORVELLA_BIN_DIR")) + "/qarnmgr",
                                        temp_.File("Program Files/qarnmgr"));
        // Service command lines hold Windows paths, so the host path is converted before a test
        // puts it into one.
        program_ = platform::paths::HostPathToWindows(temp_.File("Program Files/qarnmgr"));
        manager_ = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(manager_, nullptr);
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion never reaches its own stop call. The process is
        // found by the service's name and ended while the temporary folder still exists, since
        // temp_ is destroyed only after TearDown.
        platform::service::ServiceProcess process;
        if (platform::service::ReadState("Test Service", &process))
            platform::service::Terminate(process, 5000);
        CloseServiceHandle(manager_);
        unsetenv("ORVELLA_DRIVES");
        unsetenv("ORVELLA_BROKER_SOCKET");
    }

    // The name is the same on every call, so a second call fails until the first service has been
    // deleted.
    SC_HANDLE Create(const std::string& commandLine)
    {
        return CreateService(manager_, "Test Service", "Test Service", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                             SERVICE_AUTO_START, SERVICE_ERROR_IGNORE, commandLine.c_str(), nullptr, nullptr,
                             nullptr, nullptr, nullptr);
    }

    // If the query fails, the zeroed status yields 0, which is none of the service states, so the
    // caller's comparison fails as well.
    DWORD State(SC_HANDLE service)
    {
        SERVICE_STATUS status{};
        EXPECT_TRUE(QueryServiceStatus(service, &status));
        return status.dwCurrentState;
    }

    // The arguments the running service was started with, read from the system.
    Args RunningCommandLine()
    {
        platform::service::ServiceProcess process;
        if (!platform::service::ReadState("Test Service", &process))
            return {};
        std::ifstream file("/proc/" + std::to_string(process.pid) + "/cmdline");
        Args words;
        // The kernel ends each argument with a null byte, so splitting there keeps a path with a
        // blank as one word.
        for (std::string word; std::getline(file, word, '\0');)
            words.push_back(word);
        return words;
    }

    test_support::TempFolder temp_{"orvella-service"};
    std::string program_;
    SC_HANDLE manager_ = nullptr;
};

TEST_F(ServiceManager, DefinedServiceStartsRunsOnceAndStops)
{
    SC_HANDLE service = Create("\"" + program_ + "\" -service");
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(Create("\"" + program_ + "\""), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_EXISTS);
    EXPECT_EQ(State(service), SERVICE_STOPPED);

    ASSERT_TRUE(StartService(service, 0, nullptr)) << GetLastError();
    EXPECT_EQ(State(service), SERVICE_RUNNING);
    // The program appears under its host path and as a single word, so the Windows path was
    // converted back and the quotes kept the blank inside it.
    EXPECT_EQ(RunningCommandLine(), (Args{temp_.File("Program Files/qarnmgr"), "-service"}));
    EXPECT_FALSE(StartService(service, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);

    // A second handle, as another caller would open it, sees the same state.
    SC_HANDLE other = OpenService(manager_, "test service", SERVICE_QUERY_STATUS | SERVICE_STOP);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(State(other), SERVICE_RUNNING);
    SERVICE_STATUS status{};
    ASSERT_TRUE(ControlService(other, SERVICE_CONTROL_STOP, &status)) << GetLastError();
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
    // The first handle sees a stop made through the other one, so the state belongs to the service
    // and not to a handle.
    EXPECT_EQ(State(service), SERVICE_STOPPED);
    EXPECT_FALSE(ControlService(other, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);

    EXPECT_TRUE(DeleteService(service));
    // The name is gone at once, although two handles to the service are still open.
    EXPECT_EQ(OpenService(manager_, "Test Service", SERVICE_QUERY_STATUS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
    CloseServiceHandle(other);
    CloseServiceHandle(service);
}

TEST_F(ServiceManager, StartFailuresAreReportedAndLeaveItStopped)
{
    // The first three rows have full access but a command line that leads to no program: a path
    // that does not exist, a folder, and an unquoted path cut at its blank. The last row names the
    // right program through a handle without the right to start it.
    struct Case {
        std::string commandLine;
        DWORD access;
        DWORD error;
    };
    const std::string missing = platform::paths::HostPathToWindows(temp_.File("nothing/qarnmgr"));
    const std::string folder = platform::paths::HostPathToWindows(temp_.File("Program Files"));
    const Case cases[] = {
        {"\"" + missing + "\" -service", SERVICE_ALL_ACCESS, ERROR_FILE_NOT_FOUND},
        {"\"" + folder + "\"", SERVICE_ALL_ACCESS, ERROR_FILE_NOT_FOUND},
        {program_ + " -service", SERVICE_ALL_ACCESS, ERROR_FILE_NOT_FOUND},  // unquoted: ".../Program"
        {"\"" + program_ + "\"", SERVICE_QUERY_STATUS, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SC_HANDLE service = Create(c.commandLine);
        ASSERT_NE(service, nullptr) << c.commandLine;
        // The start goes through this handle with the row's rights, while the state query and the
        // deletion use the full one from Create.
        SC_HANDLE limited = OpenService(manager_, "Test Service", c.access);
        EXPECT_FALSE(StartService(limited, 0, nullptr)) << c.commandLine;
        EXPECT_EQ(GetLastError(), c.error) << c.commandLine;
        EXPECT_EQ(State(service), SERVICE_STOPPED) << c.commandLine;
        // Frees the name, which the next row's Create needs.
        EXPECT_TRUE(DeleteService(service));
        CloseServiceHandle(limited);
        CloseServiceHandle(service);
    }
}

TEST_F(ServiceManager, HandlesAreCheckedAndOnlyTheLocalMachineIsServed)
{
    EXPECT_EQ(OpenSCManager("elsewhere", nullptr, SC_MANAGER_CONNECT), nullptr);
    SC_HANDLE reader = OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT);
    ASSERT_NE(reader, nullptr);
    // SC_MANAGER_CONNECT does not include the right to create services, so the call is refused
    // whatever the program path is.
    EXPECT_EQ(CreateService(reader, "X", "X", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                            SERVICE_ERROR_IGNORE, "\\bin\\true", nullptr, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    SERVICE_STATUS status{};
    // A manager handle is valid but of the wrong kind, and is refused like an unknown one.
    EXPECT_FALSE(QueryServiceStatus(reinterpret_cast<SC_HANDLE>(reader), &status));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseServiceHandle(reader));
    // The first close ended the handle, so closing it again fails instead of passing unnoticed.
    EXPECT_FALSE(CloseServiceHandle(reader));
}

// A program started from a thread that blocks the closing signals (as the program's threads do) still
// ends on SIGTERM, and the wait for its end is bounded.
TEST(SpawnDetached, TheStartedProgramEndsOnSigtermWhateverTheCallerBlocks)
{
    sigset_t closing, before;
    sigemptyset(&closing);
    sigaddset(&closing, SIGTERM);
    // A signal mask survives fork and exec. Unless SpawnDetached clears it for the new program,
    // SIGTERM would stay pending there and never end it.
    pthread_sigmask(SIG_BLOCK, &closing, &before);
    platform::service::ServiceProcess process;
    const DWORD started = platform::service::SpawnDetached("/bin/sleep", {"60"}, &process);
    // Restored before the first assertion, since a failed ASSERT returns at once and would leave
    // SIGTERM blocked for the tests that follow.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_EQ(started, static_cast<DWORD>(ERROR_SUCCESS));
    // A limit of 0 checks without waiting, and the 60-second sleep must still be running.
    EXPECT_FALSE(platform::service::WaitForEnd(process, 0));
    EXPECT_TRUE(platform::service::Terminate(process, 5000));
    // Reached with a live process only if Terminate failed; SIGKILL cannot be blocked, so the
    // sleep does not outlast the test.
    if (platform::service::IsRunning(process))
        kill(process.pid, SIGKILL);
}

}  // namespace
