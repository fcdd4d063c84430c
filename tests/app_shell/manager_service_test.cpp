// The manager service: installed from the program beside the running one with a quoted path, started
// through the layer's service manager, and found afterwards.
#include "app/shell/manager_service.h"

#include <fstream>

#include "platform/drives/paths.h"
#include "platform/kernel/errors.h"
#include "platform/service/service.h"
#include "tests/app_shell/shell_fixture.h"

namespace shell_test {
namespace {

class ManagerService : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The drive list exists but is empty, while the broker socket is only named here, not
        // created. Both lie in the test's own folder, away from any real setup.
        std::ofstream(temp_.File("drives.conf")).flush();
        setenv("ORVELLA_DRIVES", temp_.File("drives.conf").c_str(), 1);
        setenv("ORVELLA_BROKER_SOCKET", temp_.File("broker.sock").c_str(), 1);
    }
    void TearDown() override
    {
        // The service is stopped before its variables and the fixture's state go away, so that a
        // running one does not outlast the test.
        StopManagerService();
        unsetenv("ORVELLA_DRIVES");
        unsetenv("ORVELLA_BROKER_SOCKET");
        ShellTest::TearDown();
    }

    // The layer path of a program file in `folder` of the test's folder.
    std::string ModuleIn(const std::string& folder)
    {
        // Only the folder is made; the returned path names a program file that does not exist, as
        // the installer needs it just to find its neighbour.
        std::filesystem::create_directories(temp_.File(folder));
        return platform::paths::HostPathToWindows(temp_.File(folder + "/orvella"));
    }

    // Returns 0 when the service cannot be opened. No real service state has that value, so a
    // missing service cannot pass for a stopped one.
    DWORD State()
    {
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE service = OpenServiceA(manager, kManagerServiceName, SERVICE_QUERY_STATUS);
        SERVICE_STATUS status{};
        status.dwCurrentState = 0;
        if (service != nullptr)
            QueryServiceStatus(service, &status);
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
        return status.dwCurrentState;
    }
};

TEST_F(ManagerService, WithoutItsProgramBesideTheModuleNothingIsInstalled)
{
    EXPECT_FALSE(ManagerServiceExists());
    shell::InstallManagerServiceBeside(ModuleIn("empty"));
    // A directory with the program's name must not count as the program, so a check for mere
    // existence would fail here.
    std::filesystem::create_directories(temp_.File("folder/qarnmgr"));
    shell::InstallManagerServiceBeside(ModuleIn("folder"));
    EXPECT_FALSE(ManagerServiceExists());
    EXPECT_FALSE(StartManagerService());
}

TEST_F(ManagerService, InstalledWithAQuotedPathStartedAndStartedAgain)
{
    const std::string module = ModuleIn("Program Files/Tavo");
    // The link puts the built program beside the module without copying it. ModuleIn() has to come
    // first, because it makes the folder, and ORVELLA_BIN_DIR must be set.
    std::filesystem::create_symlink(std::string(std::getenv("ORVELLA_BIN_DIR")) + "/qarnmgr",
                                    temp_.File("Program Files/Tavo/qarnmgr"));
    shell::InstallManagerServiceBeside(module);
    ASSERT_TRUE(ManagerServiceExists());
    // The registered path is that of the link, not of its target. Its folder has a space, and
    // Windows may cut an unquoted ImagePath there, so the quotes are part of the expected value.
    const std::string program = platform::paths::HostPathToWindows(temp_.File("Program Files/Tavo/qarnmgr"));
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\QARN Manager", "ImagePath"),
              "\"" + program + "\" -service");
    // Installing only registers the service; running it takes a separate start.
    EXPECT_EQ(State(), SERVICE_STOPPED);

    ASSERT_TRUE(StartManagerService());
    EXPECT_EQ(State(), SERVICE_RUNNING);
    EXPECT_TRUE(StartManagerService());  // already running counts as started
    EXPECT_EQ(State(), SERVICE_RUNNING);
}

}  // namespace
}  // namespace shell_test
