/*
 * Starts the program under test with posix_spawn and measures it from outside, through its stderr
 * text, its CPU clock and its /proc entry. The process must be under Xvfb and the folders prepared
 * before a session is created. In a session, ReadAvailable is the one place that takes bytes from
 * the pipe, and the waiting methods call it as they poll, so waiting also keeps the child from
 * blocking on a full pipe. CPU time and peak memory must be taken before End, which forgets the
 * pid.
 */
#include "bench/program/program_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/shell/manager_service.h"
#include "bench/common/process_comparison.h"
#include "bench/common/program_environment.h"
#include "platform/ipc/window_bridge.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/service/service.h"
#include "tests/support/manager_service_stop.h"

namespace programbench {
namespace {

using Clock = std::chrono::steady_clock;
// Set just before the exec and inherited through it, so the second start sees it and does not exec
// again.
constexpr char kUnderXvfb[] = "ORVELLA_BENCH_UNDER_XVFB";

// Starts the program; its stderr goes to `errorFd` (or a pipe returned in `readFd`), stdout nowhere.
pid_t SpawnProgram(const std::string& base, const std::vector<std::string>& arguments, int errorFd, int* readFd)
{
    // The X display is the benchmark's own.
    std::vector<std::string> environment = benchsupport::PrivateProgramEnvironment(base);
    // These pointers refer into the strings of `environment`, which must stay unchanged until
    // posix_spawn has returned.
    std::vector<char*> envp;
    for (std::string& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program = benchsupport::BesideThisProgram("../bin/orvella");
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : args)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    int fds[2] = {-1, -1};
    if (errorFd < 0) {
        // Close-on-exec keeps both original pipe ends out of the program; the copy that dup2 puts
        // on stderr does not carry the flag and stays open.
        if (pipe2(fds, O_CLOEXEC) != 0)
            return -1;
        errorFd = fds[1];
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end, the reader would never see end of file. A descriptor
    // passed in by the caller is not closed here.
    if (fds[1] >= 0)
        close(fds[1]);
    if (spawned != 0) {
        if (fds[0] >= 0)
            close(fds[0]);
        return -1;
    }
    if (readFd != nullptr)
        *readFd = fds[0];
    return pid;
}

double CpuOf(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

bool EnsureUnderXvfb(int argc, char** argv)
{
    if (std::getenv(kUnderXvfb) != nullptr)
        return true;
    if (std::system("command -v xvfb-run > /dev/null && command -v xdotool > /dev/null") != 0) {
        std::fprintf(stderr, "%s: xvfb-run and xdotool are needed (the program is measured under Xvfb)\n", argv[0]);
        return false;
    }
    setenv(kUnderXvfb, "1", 1);
    std::vector<std::string> args = {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    std::vector<char*> pointers;
    for (std::string& text : args)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    // A successful exec discards whatever stdio still has buffered, so it is flushed first.
    std::fflush(stdout);
    // Returns only on failure, so the lines below are the error path.
    execvp("xvfb-run", pointers.data());
    std::perror("xvfb-run");
    return false;
}

bool PrepareProgramFolders(const std::string& base)
{
    std::error_code ignored;
    // Folders that already exist are no error, so a base kept from an earlier run can be prepared
    // again.
    for (const char* folder : {"/config", "/data", "/home", "/run", "/media"})
        std::filesystem::create_directories(base + folder, ignored);
    std::filesystem::permissions(base + "/run", std::filesystem::perms::owner_all, ignored);
    // The temporary stream is closed at the end of this statement, so the drive map is on disk
    // before the settings are written.
    std::ofstream(base + "/drives.conf") << "M: dir " << base << "\n";
    platform::registry::SetStorageFolder(base + "/config/registry");
    platform::profile::SetRegistryKey("Tavo", "OrvellaV2");
    return platform::profile::WriteProfileString("Settings", "MediaPath", "M:\\media") != FALSE;
}

void StopProgramManagerService(const std::string& base)
{
    platform::ipc::SetRuntimeFolder(base + "/run");
    test_support::StopManagerService();
}

ProgramSession::ProgramSession(const std::string& base, const std::vector<std::string>& arguments)
{
    // When the spawn fails, pid_ becomes -1 and outputFd_ keeps its -1, so Started() is false and
    // reads return at once.
    pid_ = SpawnProgram(base, arguments, -1, &outputFd_);
}

ProgramSession::~ProgramSession()
{
    if (pid_ > 0)
        End();
    if (outputFd_ >= 0)
        close(outputFd_);
}

void ProgramSession::ReadAvailable(int waitMs)
{
    pollfd entry{outputFd_, POLLIN, 0};
    if (outputFd_ < 0 || poll(&entry, 1, waitMs) <= 0)
        return;
    char chunk[4096];
    const ssize_t n = read(outputFd_, chunk, sizeof chunk);
    // End of file or a read error closes the pipe for good; outputFd_ at -1 tells WaitForLine that
    // no more lines can come.
    if (n <= 0) {
        close(outputFd_);
        outputFd_ = -1;
        return;
    }
    pending_.append(chunk, static_cast<size_t>(n));
    // Only whole lines move on: "ab\ncd\nef" yields "ab" and "cd", and "ef" stays in pending_
    // until its newline arrives.
    for (size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1)) {
        lines_.push_back(pending_.substr(0, end));
        output_ += lines_.back() + "\n";
    }
}

bool ProgramSession::WaitForLine(const std::string& start, std::chrono::milliseconds limit)
{
    const Clock::time_point bound = Clock::now() + limit;
    for (;;) {
        // linesSeen_ lasts between calls, so each line is tested once: a later call starts after
        // the previous match and cannot find lines skipped before it.
        for (; linesSeen_ < lines_.size(); ++linesSeen_) {
            if (lines_[linesSeen_].rfind(start, 0) == 0) {
                ++linesSeen_;
                return true;
            }
        }
        // Checked after the scan, so lines from the last read still count even when the time has
        // run out.
        if (Clock::now() >= bound || outputFd_ < 0)
            return false;
        ReadAvailable(50);
    }
}

bool ProgramSession::WaitForWindowOtherThan(int notWidth, int notHeight, std::chrono::milliseconds limit)
{
    const Clock::time_point bound = Clock::now() + limit;
    const std::string command = "xdotool search --onlyvisible --pid " + std::to_string(pid_) +
                                " . getwindowgeometry %@ 2> /dev/null";
    const std::string other = std::to_string(notWidth) + "x" + std::to_string(notHeight);
    while (Clock::now() < bound) {
        ReadAvailable(0);  // keeps the program's output pipe from filling
        if (FILE* listing = popen(command.c_str(), "r")) {
            char line[256];
            bool found = false;
            while (std::fgets(line, sizeof line, listing) != nullptr) {
                const char* geometry = std::strstr(line, "Geometry: ");
                if (geometry == nullptr)
                    continue;
                std::string size = geometry + std::strlen("Geometry: ");
                // "400x240\n" has its last kept character at index 6, so erasing from 7 leaves
                // "400x240". With nothing but blanks, npos + 1 wraps to 0 and the text becomes
                // empty.
                size.erase(size.find_last_not_of(" \n") + 1);
                found = found || size != other;
            }
            pclose(listing);
            if (found)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void ProgramSession::WaitUntilIdle(std::chrono::milliseconds span, double quietSeconds)
{
    double last = CpuSeconds();
    // The two quiet spans must be consecutive. With a limit of 0.002, steps of 0.010, 0.001 and
    // 0.001 s end the loop after the third. A negative reading, meaning the process is gone, ends
    // it too.
    for (int quiet = 0; quiet < 2 && last >= 0.0;) {
        // Returns early when output arrives, so the sleep below guarantees at least one full span
        // between two CPU readings; a silent program gets about two.
        ReadAvailable(static_cast<int>(span.count()));
        std::this_thread::sleep_for(span);
        const double now = CpuSeconds();
        quiet = now - last < quietSeconds ? quiet + 1 : 0;
        last = now;
    }
}

double ProgramSession::CpuSeconds() const
{
    clockid_t clock;
    timespec spent{};
    if (pid_ <= 0 || clock_getcpuclockid(pid_, &clock) != 0 || clock_gettime(clock, &spent) != 0)
        return -1.0;
    return double(spent.tv_sec) + double(spent.tv_nsec) * 1e-9;
}

double ProgramSession::PeakMegabytes() const
{
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kernel gives this value in kB and atof stops at the unit: "VmHWM: 51200 kB" returns
        // 50.0.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0.0;
}

bool ProgramSession::End()
{
    // Also protects the kill below: a pid of -1 would signal every process the user may signal.
    if (pid_ <= 0)
        return false;
    kill(pid_, SIGTERM);
    const Clock::time_point bound = Clock::now() + std::chrono::seconds(20);
    int status = 0;
    pid_t ended = 0;
    // Output is drained while waiting, since a program blocked on a full pipe could not reach its
    // exit.
    while ((ended = waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < bound)
        ReadAvailable(100);
    // `ended` stays 0 on this path, so a killed program is reported as false even though it is
    // reaped here.
    if (ended == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    // Once reaped, the pid may be reused by the system; clearing it also keeps the destructor from
    // ending the session twice.
    pid_ = -1;
    return ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double RunProgramToEnd(const std::string& base, const std::vector<std::string>& arguments, std::string& output)
{
    // The output goes to a file: nothing is left holding a pipe.
    const std::string path = base + "/second-start.txt";
    // Truncating drops the text of an earlier run, which would otherwise be appended to `output`
    // as well.
    const int errorFd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (errorFd < 0)
        return -1.0;
    const pid_t pid = SpawnProgram(base, arguments, errorFd, nullptr);
    close(errorFd);
    if (pid <= 0)
        return -1.0;
    int status = 0;
    rusage usage{};
    const Clock::time_point bound = Clock::now() + std::chrono::seconds(30);
    pid_t ended = 0;
    // wait4 reaps the child and hands over its resource usage in one step, so the CPU time covers
    // its whole life. The polling sleep costs this process time, not the child.
    while ((ended = wait4(pid, &status, WNOHANG, &usage)) == 0 && Clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (ended == 0) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
    }
    // Read only after the child is reaped, so its text is complete; it is appended even when the
    // run failed and -1.0 is returned.
    std::ifstream in(path);
    output.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? CpuOf(usage) : -1.0;
}

}  // namespace programbench
