/*
 * Runs external programs for the tests in two ways. The simple helpers hand a command line to the
 * shell and return its exit code, success or output. RunMeasured instead spawns a program through
 * a small measuring process, without a shell, and reads the costs that process reports over a
 * pipe.
 */
#include "tests/support/outside_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace test_support {

// Gives the shell's exit code, or -1 when the shell could not be started or did not exit normally.
int RunTool(const std::string& command)
{
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool RunQuietly(const std::string& command)
{
    // The redirection is appended as text, so in a list such as "a; b" it silences only b.
    return RunTool(command + " >/dev/null 2>&1") == 0;
}

bool HaveTool(const std::string& name)
{
    return RunQuietly("command -v " + name);
}

// The exit status is dropped, so a failing command is seen only by what it printed; stderr is
// mixed in.
std::string ToolOutput(const std::string& command)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    pclose(pipe);
    return output;
}

double ChildCpuSeconds(std::vector<std::string> args, const std::string& stdoutPath)
{
    return RunMeasured(args, stdoutPath).cpuSeconds;
}

ProcessCost RunMeasured(const std::vector<std::string>& args, const std::string& stdoutPath,
                        const std::vector<std::string>& extraEnv)
{
    // The program starts from the small measuring process, so that its peak memory is its own and not
    // this (larger) process's; that process reports the program's costs on descriptor 3.
    std::vector<std::string> strings{ORVELLA_MEASURE_CHILD};
    strings.insert(strings.end(), args.begin(), args.end());
    // These pointers lead into `strings`, which must not change until the spawn is done.
    std::vector<char*> argv;
    for (std::string& a : strings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = extraEnv;
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // The length includes the "=", so an extra PATH=... replaces PATH (length 5) but leaves
        // PATHEXT alone.
        const size_t nameLength = eq ? size_t(eq - *e) + 1 : std::strlen(*e);
        const bool replaced = std::any_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& x) {
            return x.compare(0, nameLength, *e, nameLength) == 0;
        });
        if (!replaced)
            envp.push_back(*e);
    }
    envp.push_back(nullptr);

    ProcessCost cost;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return cost;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.empty() ? "/dev/null" : stdoutPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The pipe's own descriptors close on exec; the copy made at 3 stays open for the measuring
    // process.
    posix_spawn_file_actions_adddup2(&actions, report[1], 3);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While this process held the write end, the read loop below would never see the end of the
    // pipe.
    close(report[1]);
    std::string line;
    if (rc == 0) {
        char buffer[128];
        ssize_t n;
        while ((n = read(report[0], buffer, sizeof buffer)) > 0 ||
               (n < 0 && errno == EINTR))
            if (n > 0)
                line.append(buffer, size_t(n));
    }
    close(report[0]);
    if (rc != 0)
        return cost;
    int status = 0;
    // A program that exits with anything but 0 yields the default cost, even if its figures
    // arrived.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return cost;
    long long userMicros = 0, systemMicros = 0;
    long maxRssKilobytes = 0;
    if (std::sscanf(line.c_str(), "%lld %lld %ld", &userMicros, &systemMicros, &maxRssKilobytes) != 3)
        return cost;
    // For example, 1500000 µs user and 500000 µs system make 2.0 seconds, and 2048 KB make 2.0
    // megabytes.
    cost.cpuSeconds = double(userMicros + systemMicros) * 1e-6;
    cost.peakMegabytes = double(maxRssKilobytes) / 1024.0;
    return cost;
}

}  // namespace test_support
