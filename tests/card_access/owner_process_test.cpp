// Ownership of the library between processes.
#include "card_reader_rig.h"

#include "tests/support/child_process.h"

#include <csignal>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace cardtest {
namespace {

// The second process: claims the library, reports the results of DDSysInit and DDSysDrive in the
// file named by its first argument (written whole, then renamed into place) and, with "hold", keeps
// its claim until it is killed.
int ClaimRole(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return 2;
    DWORD init = DDSysInit();
    WORD drive = 0;
    DWORD scan = DDSysDrive(0, &drive);
    std::string partial = args[0] + ".part";
    std::ofstream(partial) << init << ' ' << scan << '\n';
    std::rename(partial.c_str(), args[0].c_str());
    if (args[1] == "hold") {
        for (;;)
            ::pause();
    }
    return 0;
}
const test_support::ChildRoleRegistrar kClaimRole("card-access-claim", ClaimRole);

// Waits for the child's report; false when the child ended without one.
bool ReadReport(const std::string& path, pid_t child, DWORD& init, DWORD& scan)
{
    for (;;) {
        if (std::ifstream in(path); in >> init >> scan)
            return true;
        if (::kill(child, 0) != 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

using OwnerProcess = CardReaderRig;

TEST_F(OwnerProcess, AnotherProcessCannotClaimOrUseTheLibrary)
{
    std::string report = Temp("report").string();
    EXPECT_EQ(test_support::RunChild("card-access-claim", {report, "once"}), 0);
    DWORD init = 0, scan = 0;
    ASSERT_TRUE(std::ifstream(report) >> init >> scan);
    EXPECT_EQ(init, DD_E_GENERAL);
    EXPECT_EQ(scan, DD_E_NOT_OWNER);
}

TEST_F(OwnerProcess, ClaimEndsWhenTheOwningProcessDies)
{
    ASSERT_EQ(DDSysFini(), DD_OK);
    std::string report = Temp("report").string();
    pid_t holder = test_support::StartChild("card-access-claim", {report, "hold"});
    ASSERT_GT(holder, 0);
    DWORD init = 1, scan = 0;
    bool reported = ReadReport(report, holder, init, scan);
    if (!reported || init != DD_OK) {
        ::kill(holder, SIGKILL);
        test_support::WaitChild(holder);
        FAIL() << "the second process did not claim the library";
    }
    EXPECT_EQ(DDSysInit(), DD_E_GENERAL);
    WORD drive = 0;
    EXPECT_EQ(DDSysDrive(0, &drive), DD_E_NOT_OWNER);

    ::kill(holder, SIGKILL);   // no DDSysFini: the system drops the claim with the process
    test_support::WaitChild(holder);
    EXPECT_EQ(DDSysInit(), DD_OK);
}

}  // namespace
}  // namespace cardtest
