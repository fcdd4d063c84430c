// Windows of another process: a second process finds the first one's window by class and posts and
// sends to it over the runtime folder's socket; a process of another user is turned away.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "platform/ipc/bridge_protocol.h"
#include "platform/ipc/peer_socket.h"
#include "platform/ipc/window_bridge.h"
#include "platform/kernel/threads.h"
#include "tests/platform/user/user_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr UINT kOpenCommandLine = 0x470;
constexpr UINT kChildEnded = WM_APP + 9;
// A private message whose arguments are addresses: the receiving process keeps it to itself.
constexpr UINT kLocalOnly = 0x472;
const char* const kTrayClass = "OrvellaBridgeTray";

LRESULT TrayProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 1)
        return static_cast<LRESULT>(wParam * 10) + lParam;
    return RecordingProc(hwnd, message, wParam, lParam);
}

HWND CreateTray()
{
    static const bool registered = [] {
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = TrayProc;
        windowClass.lpszClassName = kTrayClass;
        return RegisterClass(&windowClass) != 0;
    }();
    (void)registered;
    return CreateWindowEx(0, kTrayClass, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// Child: the second instance. Exit codes tell the parent what went wrong.
int SecondInstance(const std::vector<std::string>&)
{
    HWND tray = FindWindow(kTrayClass, nullptr);
    if (!tray)
        return 2;
    // The walk over the top-level windows reaches the other process's windows and their properties.
    HWND marked = nullptr;
    for (HWND hwnd = GetWindow(GetDesktopWindow(), GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) {
        if (GetProp(hwnd, "orvella") == reinterpret_cast<HANDLE>(1))
            marked = hwnd;
    }
    if (marked != tray)
        return 7;
    if (!IsWindow(tray))
        return 3;
    if (!PostMessage(tray, kOpenCommandLine, 1, 0))
        return 4;
    if (SendMessage(tray, WM_USER + 1, 4, 2) != 42)
        return 5;
    if (FindWindow("NoSuchClassAnywhere", nullptr))
        return 6;
    // An address in lParam would mean nothing in the other process: such system messages are refused.
    if (PostMessage(tray, WM_SETTEXT, 0, 0x1234) || GetLastError() != ERROR_ACCESS_DENIED)
        return 8;
    if (PostMessage(tray, WM_TIMER, 1, 0x1234) || SendMessage(tray, WM_GETTEXT, 10, 0x1234) != 0)
        return 9;
    if (PostMessage(tray, kLocalOnly, 0x1234, 0x5678) || GetLastError() != ERROR_ACCESS_DENIED)
        return 10;
    if (SendMessage(tray, kLocalOnly, 0x1234, 0x5678) != 0)
        return 11;
    return 0;
}
test_support::ChildRoleRegistrar secondInstance("bridge-second-instance", SecondInstance);

// Child: runs as another user and talks to the socket args[0] directly (the folder is not one of its
// own, so the program's own way to it would lead elsewhere).
int ForeignUser(const std::vector<std::string>& args)
{
    if (setgid(65534) != 0 || setuid(65534) != 0)
        return 10;
    int fd = platform::ipc::ConnectLocal(args.at(0));
    if (fd < 0)
        return 11;
    platform::ipc::BridgeRequest request;
    request.operation = platform::ipc::BridgeOperation::postMessage;
    request.window = std::stoull(args.at(1));
    request.message = kOpenCommandLine;
    std::vector<uint8_t> bytes = platform::ipc::EncodeRequest(request);
    uint8_t reply[platform::ipc::kReplySize];
    bool answered = platform::ipc::WriteFull(fd, bytes.data(), bytes.size()) &&
                    platform::ipc::ReadFull(fd, reply, sizeof reply);
    close(fd);
    return answered ? 12 : 0;
}
test_support::ChildRoleRegistrar foreignUser("bridge-foreign-user", ForeignUser);

// Starts a child and has a watcher post kChildEnded (with its exit code) to this thread when it ends.
std::thread WatchChild(const std::string& role, const std::vector<std::string>& args)
{
    const DWORD self = GetCurrentThreadId();
    pid_t pid = test_support::StartChild(role, args);
    return std::thread([pid, self] {
        int code = pid < 0 ? -1 : test_support::WaitChild(pid);
        PostThreadMessage(self, kChildEnded, static_cast<WPARAM>(code), 0);
    });
}

// Dispatches until the child has ended; answers its exit code.
int PumpUntilChildEnds()
{
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == kChildEnded)
            return static_cast<int>(msg.wParam);
        DispatchMessage(&msg);
    }
    return -1;
}

class Bridge : public ::testing::Test {
protected:
    void SetUp() override { StartClean(); }
};

TEST_F(Bridge, ASecondProcessFindsTheTrayWindowAndPostsAndSendsToIt)
{
    HWND tray = CreateTray();
    ASSERT_NE(tray, nullptr);
    ASSERT_TRUE(SetProp(tray, "orvella", reinterpret_cast<HANDLE>(1)));
    HiddenWindow above("not the tray");  // the walk passes it on the way
    platform::ipc::KeepMessageLocal(kLocalOnly);
    std::thread watcher = WatchChild("bridge-second-instance", {});
    EXPECT_EQ(PumpUntilChildEnds(), 0) << "2: not found, 3: not a window, 4: post failed, 5: wrong send result, "
                                          "6: found a class that does not exist, 7: the walk missed the tray, "
                                          "8-9: a system message with an address crossed, 10-11: a local one did";
    watcher.join();
    EXPECT_TRUE(Recorder::Get().Of(kLocalOnly).empty());
    auto opened = Recorder::Get().Of(kOpenCommandLine);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].hwnd, tray);
    EXPECT_EQ(opened[0].wParam, 1u);
    DestroyWindow(tray);
}

TEST_F(Bridge, AProcessOfAnotherUserIsTurnedAway)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a child as another user";
    HWND tray = CreateTray();
    ASSERT_NE(tray, nullptr);
    ASSERT_TRUE(SetProp(tray, "orvella", reinterpret_cast<HANDLE>(1)));
    // Let the other user reach the socket at all, so that the peer check is what stops it.
    const std::string folder = platform::ipc::RuntimeFolder();
    const std::string socket = folder + "/" + std::to_string(getpid()) + ".sock";
    ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
    ASSERT_EQ(chmod(socket.c_str(), 0666), 0);
    std::thread watcher =
        WatchChild("bridge-foreign-user", {socket, std::to_string(reinterpret_cast<uintptr_t>(tray))});
    int code = PumpUntilChildEnds();
    watcher.join();
    chmod(folder.c_str(), 0700);
    chmod(socket.c_str(), 0600);
    EXPECT_EQ(code, 0) << "11: could not connect, 12: the listener answered";
    // The listener serves one connection at a time: a same-user request after the refused one proves
    // that the refused post was never delivered.
    std::thread second = WatchChild("bridge-second-instance", {});
    EXPECT_EQ(PumpUntilChildEnds(), 0);
    second.join();
    EXPECT_EQ(Recorder::Get().Of(kOpenCommandLine).size(), 1u);
    DestroyWindow(tray);
}

TEST(BridgeProtocol, RequestsRoundTripAndDamagedOnesAreRefused)
{
    platform::ipc::BridgeRequest request;
    request.operation = platform::ipc::BridgeOperation::sendMessage;
    request.window = 0x20002;
    request.message = 0x470;
    request.wParam = 1;
    request.lParam = static_cast<uint64_t>(-5);
    request.className = "Tray";
    request.windowName = "";
    std::vector<uint8_t> bytes = platform::ipc::EncodeRequest(request);
    auto decoded = platform::ipc::DecodeRequest(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->window, 0x20002u);
    EXPECT_EQ(static_cast<int64_t>(decoded->lParam), -5);
    EXPECT_EQ(decoded->className, std::optional<std::string>("Tray"));
    EXPECT_EQ(decoded->windowName, std::optional<std::string>(""));

    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    const Case damaged[] = {
        {"magic", 0, 'X'},           {"version", 5, 2},         {"operation", 7, 9},
        {"unknown text flag", 36, 7}, {"class length", 38, 0x05}, {"embedded zero", 41, 0},
    };
    for (const Case& c : damaged) {
        std::vector<uint8_t> copy = bytes;
        copy[c.offset] = c.value;
        EXPECT_FALSE(platform::ipc::DecodeRequest(copy.data(), copy.size())) << c.what;
    }
    EXPECT_FALSE(platform::ipc::DecodeRequest(bytes.data(), bytes.size() - 1));
}

TEST(RuntimeFolderCheck, RefusesFoldersOthersCanEnter)
{
    test_support::TempFolder temp("orvella-folder");
    ASSERT_FALSE(temp.path().empty());
    EXPECT_TRUE(platform::ipc::PrepareRuntimeFolder(temp.path()));
    EXPECT_TRUE(platform::ipc::PrepareRuntimeFolder(temp.path() + "/made"));
    chmod(temp.path().c_str(), 0755);
    EXPECT_FALSE(platform::ipc::PrepareRuntimeFolder(temp.path()));
}

}  // namespace
