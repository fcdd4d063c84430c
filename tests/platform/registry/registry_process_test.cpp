// The hives shared between processes: a writer killed between its temporary file and the rename, and
// several processes writing the same key at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/registry/hive_store.h"
#include "tests/platform/registry/registry_fixture.h"
#include "tests/support/child_process.h"

namespace {

constexpr int kCrashExit = 86;

// Child: sets Crash\value to 2, dying just before the rename.
int CrashingWriter(const std::vector<std::string>& args)
{
    platform::registry::SetStorageFolder(args.at(0));
    platform::registry::test::SetBeforeRenameHook([] { _exit(kCrashExit); });
    Key key;
    if (CreateKey(HKEY_CURRENT_USER, "Software\\Crash", key) != ERROR_SUCCESS)
        return 1;
    SetDword(key.get(), "value", 2);
    return 0;  // not reached: the hook ends the process
}
test_support::ChildRoleRegistrar crashingWriter("registry-crashing-writer", CrashingWriter);

// Child: writes `count` values named <prefix><i> into Software\Shared, from two threads.
int SharedWriter(const std::vector<std::string>& args)
{
    platform::registry::SetStorageFolder(args.at(0));
    const std::string prefix = args.at(1);
    const int count = std::stoi(args.at(2));
    std::atomic<int> failures{0};
    auto write = [&](int first) {
        Key key;
        if (CreateKey(HKEY_CURRENT_USER, "Software\\Shared", key) != ERROR_SUCCESS) {
            ++failures;
            return;
        }
        for (int i = first; i < count; i += 2)
            failures += SetDword(key.get(), (prefix + std::to_string(i)).c_str(), i) != ERROR_SUCCESS;
    };
    std::thread other(write, 1);
    write(0);
    other.join();
    return failures == 0 ? 0 : 1;
}
test_support::ChildRoleRegistrar sharedWriter("registry-shared-writer", SharedWriter);

using RegistryProcesses = RegistryFolder;

TEST_F(RegistryProcesses, ACrashBetweenTemporaryFileAndRenameKeepsTheLastGoodHive)
{
    {
        Key key;
        ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\Crash", key), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(key.get(), "value", 1), ERROR_SUCCESS);
    }
    ASSERT_EQ(test_support::RunChild("registry-crashing-writer", {folder_}), kCrashExit);
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/HKEY_CURRENT_USER.reg.tmp"));  // the torn write's leftovers

    Reopen();
    Key key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Crash", 0, KEY_ALL_ACCESS, key.out()), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(key.get(), "value"), 1u);
    // Later writes go on normally over the leftovers.
    ASSERT_EQ(SetDword(key.get(), "value", 3), ERROR_SUCCESS);
    Reopen();
    EXPECT_EQ(GetDword(key.get(), "value"), 3u);
}

TEST_F(RegistryProcesses, WritersInSeveralProcessesLoseNothing)
{
    constexpr int kCount = 12;
    const std::vector<std::string> prefixes = {"first", "second", "third"};
    std::vector<pid_t> children;
    for (const std::string& prefix : prefixes) {
        pid_t pid = test_support::StartChild("registry-shared-writer", {folder_, prefix, std::to_string(kCount)});
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    {
        Key key;
        ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\Shared", key), ERROR_SUCCESS);
        for (int i = 0; i < kCount; ++i)
            ASSERT_EQ(SetDword(key.get(), ("here" + std::to_string(i)).c_str(), i), ERROR_SUCCESS);
    }
    for (pid_t pid : children)
        EXPECT_EQ(test_support::WaitChild(pid), 0);

    // This process sees the others' values without a reopen: the generation in the lock file moved.
    Key key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Shared", 0, KEY_READ, key.out()), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKey(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                              nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, DWORD(kCount * (prefixes.size() + 1)));
    for (const std::string& prefix : prefixes)
        for (int i = 0; i < kCount; ++i)
            EXPECT_EQ(GetDword(key.get(), (prefix + std::to_string(i)).c_str()), DWORD(i)) << prefix << i;
}

}  // namespace
