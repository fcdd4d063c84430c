// Named mutexes seen from a second process: the name exists while a process holds it, each namespace
// apart, and goes with the process however it ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/ipc/window_bridge.h"
#include "platform/win32.h"
#include "tests/support/child_process.h"

namespace {

constexpr int kMutexCreated = 10;
constexpr int kMutexExisted = 11;
constexpr int kMutexOpened = 12;
constexpr int kMutexNotFound = 13;
constexpr int kMutexFailed = 14;

// Child: creates the named mutex (args[1] "owned" asks for ownership) and answers whether it existed;
// args[2] "leave" ends the process at once, the handle still open.
int CreateNamedMutex(const std::vector<std::string>& args)
{
    HANDLE mutex = CreateMutexA(nullptr, args.size() > 1 && args[1] == "owned", args.at(0).c_str());
    if (mutex == nullptr)
        return kMutexFailed;
    const int answer = GetLastError() == ERROR_ALREADY_EXISTS ? kMutexExisted : kMutexCreated;
    if (args.size() > 2 && args[2] == "leave")
        _exit(answer);
    CloseHandle(mutex);
    return answer;
}
test_support::ChildRoleRegistrar createNamedMutex("create-named-mutex", CreateNamedMutex);

// Child: opens the named mutex.
int OpenNamedMutex(const std::vector<std::string>& args)
{
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, args.at(0).c_str());
    if (mutex == nullptr)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? kMutexNotFound : kMutexFailed;
    CloseHandle(mutex);
    return kMutexOpened;
}
test_support::ChildRoleRegistrar openNamedMutex("open-named-mutex", OpenNamedMutex);

int ProbeMutexName(const std::string& name) { return test_support::RunChild("create-named-mutex", {name}); }

std::set<std::string> FilesBelowFolder(const std::string& folder)
{
    std::set<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        files.insert(entry.path().lexically_relative(folder).string());
    return files;
}

TEST(NamedMutexProcesses, AnotherProcessSeesTheNameWhileItIsHeld)
{
    struct Case {
        std::string held;   // by this process
        std::string asked;  // by the child
        int answer;
    };
    const Case cases[] = {
        {"Global\\orvella", "Global\\orvella", kMutexExisted},
        {"Global\\orvella", "orvella", kMutexCreated},  // the session's name is another object
        {"orvella", "Local\\orvella", kMutexExisted},   // the session's namespace, named or not
        {"Local\\orvella", "orvella", kMutexExisted},
        {"orvella", "Orvella", kMutexCreated},          // names keep their case
        {"a/../b\\..\\c:d", "a/../b\\..\\c:d", kMutexExisted},
        {"a/../b\\..\\c:d", "a_.._b", kMutexCreated},
        {"\x83\x5c\x83\x65\x83\x58\x83\x67", "\x83\x5c\x83\x65\x83\x58\x83\x67", kMutexExisted},
        {std::string(300, 'n'), std::string(300, 'n'), kMutexExisted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held + " / " + c.asked);
        HANDLE mutex = CreateMutexA(nullptr, TRUE, c.held.c_str());
        ASSERT_NE(mutex, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        EXPECT_EQ(ProbeMutexName(c.asked), c.answer);
        EXPECT_EQ(test_support::RunChild("open-named-mutex", {c.asked}), c.answer == kMutexExisted ? kMutexOpened : kMutexNotFound);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        // Once this process let it go, the name is free for the next.
        EXPECT_EQ(ProbeMutexName(c.asked), kMutexCreated);
    }
}

TEST(NamedMutexProcesses, TheFirstInstancesProbeThenOwnedMutexTurnsTheSecondAway)
{
    // The single-instance test: a probe handle, closed, then the owned mutex kept for the process's life.
    HANDLE probe = CreateMutexA(nullptr, FALSE, "Global\\instance-test");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(probe);
    HANDLE owned = CreateMutexA(nullptr, TRUE, "Global\\instance-test");
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(test_support::RunChild("create-named-mutex", {"Global\\instance-test", "owned"}), kMutexExisted);
    EXPECT_EQ(WaitForSingleObject(owned, 0), WAIT_OBJECT_0) << "still this thread's";
    ReleaseMutex(owned);
    ReleaseMutex(owned);
    CloseHandle(owned);
}

TEST(NamedMutexProcesses, ANameHeldByAProcessThatEndedIsFree)
{
    // The child ends without closing its handle, as a process that crashes does.
    EXPECT_EQ(test_support::RunChild("create-named-mutex", {"Global\\left-behind", "owned", "leave"}), kMutexCreated);
    HANDLE mutex = CreateMutexA(nullptr, TRUE, "Global\\left-behind");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(mutex);
}

TEST(NamedMutexProcesses, TheLockFilesStayInTheRuntimeFolder)
{
    const std::string folder = platform::ipc::RuntimeFolder();
    const std::set<std::string> before = FilesBelowFolder(folder);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "..\\../escape/..");
    ASSERT_NE(mutex, nullptr);
    std::set<std::string> added;
    for (const std::string& file : FilesBelowFolder(folder))
        if (!before.count(file))
            added.insert(file);
    for (const std::string& file : added)
        EXPECT_EQ(file.rfind("mutexes/", 0), 0u) << file;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder).parent_path() / "escape"));
    CloseHandle(mutex);
}

}  // namespace
