/*
 * Plays a first instance that takes a hand-over and never answers it, by running a role of the
 * test program in a child process. Two pipes join the processes: the child writes one-byte reports
 * into one, while the other carries no data and only its end of stream counts, telling the child
 * to exit. The child acquires the mutex, marks its window, reports and pumps messages until the
 * hand-over message blocks it. The destructor therefore closes the hold pipe before it waits for
 * the child.
 */
#include "tests/app_shell/silent_first_instance.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "app/shell/player_app.h"
#include "platform/ipc/window_bridge.h"
#include "tests/support/child_process.h"

namespace test_support {
namespace {

int g_report = -1;
int g_hold = -1;

// At the end of the stream read returns 0 and the byte keeps its 0, which NextReport passes on as
// the child's end.
char ReadByte(int fd)
{
    char byte = 0;
    while (read(fd, &byte, 1) < 0 && errno == EINTR) {
    }
    return byte;
}

void CloseEnd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Nothing is written to the hold pipe, so the read returns once the parent's end is closed.
[[noreturn]] void EndWithHoldPipe()
{
    ReadByte(g_hold);
    _exit(0);
}

LRESULT CALLBACK SilentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_OPEN_COMMAND_LINE) {
        if (write(g_report, "M", 1) != 1)
            _exit(3);
        EndWithHoldPipe();  // never answers
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Arguments: runtime folder, report fd, hold fd.
int SilentFirstRole(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        return 2;
    platform::ipc::SetRuntimeFolder(args[0]);
    g_report = std::stoi(args[1]);
    g_hold = std::stoi(args[2]);
    // A second thread watches the hold pipe because the main thread may be sitting in GetMessageA
    // when the parent lets go.
    std::thread(EndWithHoldPipe).detach();
    CSingleInstanceMutex mutex;
    if (!mutex.Acquire("orvella", true))
        return 4;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = SilentProc;
    windowClass.lpszClassName = "SilentFirstInstance";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "SilentFirstInstance", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // The mark is set before 'R' is written, so a parent that has read 'R' can start the second
    // instance at once.
    SetPropA(window, "orvella", reinterpret_cast<HANDLE>(1));
    if (write(g_report, "R", 1) != 1)
        return 5;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}
const ChildRoleRegistrar g_role("silent-first-instance", SilentFirstRole);

}  // namespace

SilentFirstInstance::SilentFirstInstance(const std::string& runtimeFolder)
{
    if (pipe2(report_, O_CLOEXEC) != 0 || pipe2(hold_, O_CLOEXEC) != 0)
        return;
    // Only the ends the child keeps are inherited.
    fcntl(report_[1], F_SETFD, 0);
    fcntl(hold_[0], F_SETFD, 0);
    pid_ = StartChild("silent-first-instance", {runtimeFolder, std::to_string(report_[1]), std::to_string(hold_[0])});
    // If this copy of the write end stayed open, NextReport would block after the child's exit
    // instead of seeing the end of the stream.
    CloseEnd(report_[1]);
    CloseEnd(hold_[0]);
}

SilentFirstInstance::~SilentFirstInstance()
{
    CloseEnd(hold_[1]);
    if (pid_ > 0)
        WaitChild(pid_);
    CloseEnd(report_[0]);
}

char SilentFirstInstance::NextReport()
{
    return report_[0] >= 0 ? ReadByte(report_[0]) : 0;
}

}  // namespace test_support
