#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ipc/window_bridge.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

// Every process of a run meets its peers in one private runtime folder, not the user's real one.
class RuntimeFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_FALSE(folder_.path().empty());
        platform::ipc::SetRuntimeFolder(folder_.path());
        setenv("ORVELLA_RUNTIME_DIR", folder_.path().c_str(), 1);  // the child processes' folder
    }

private:
    test_support::TempFolder folder_{"orvella-runtime"};
};

}  // namespace

int main(int argc, char** argv)
{
    int exitCode = 0;
    if (test_support::RunChildRoleIfAsked(argc, argv, exitCode))
        return exitCode;
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new RuntimeFolder);
    return RUN_ALL_TESTS();
}
