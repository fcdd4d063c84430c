#include "bench/common/process_cost.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>

extern char** environ;

namespace benchsupport {
namespace {

double Seconds(const timeval& user, const timeval& system)
{
    return double(user.tv_sec + system.tv_sec) + double(user.tv_usec + system.tv_usec) * 1e-6;
}

}  // namespace

ProcessCost RunProcess(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> strings = args;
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
        const size_t nameLength = eq ? size_t(eq - *e) + 1 : std::strlen(*e);
        const bool overridden = std::any_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& x) {
            return x.compare(0, nameLength, *e, nameLength) == 0;
        });
        if (!overridden)
            envp.push_back(*e);
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ProcessCost cost;
    if (rc != 0)
        return cost;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return cost;
    cost.cpuSeconds = Seconds(usage.ru_utime, usage.ru_stime);
    cost.peakMegabytes = double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    return cost;
}

ProcessCost BestOf(int runs, const std::vector<std::string>& args, const std::vector<std::string>& extraEnv)
{
    ProcessCost best;
    for (int run = 0; run < runs; ++run) {
        const ProcessCost cost = RunProcess(args, extraEnv);
        if (!cost.Ok())
            return cost;
        if (!best.Ok() || cost.cpuSeconds < best.cpuSeconds)
            best.cpuSeconds = cost.cpuSeconds;
        best.peakMegabytes = std::max(best.peakMegabytes, cost.peakMegabytes);
    }
    return best;
}

double SelfCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime, usage.ru_stime);
}

}  // namespace benchsupport
