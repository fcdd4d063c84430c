#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ipc/window_bridge.h"
#include "tests/support/child_process.h"

namespace {

// Every process of a run meets its peers in one private runtime folder, not the user's real one.
class RuntimeFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/orvella-runtime-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        platform::ipc::SetRuntimeFolder(folder_);
        setenv("ORVELLA_RUNTIME_DIR", folder_.c_str(), 1);  // the child processes' folder
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

private:
    std::string folder_;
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
