/*
 * Spawns a program, waits for it and takes its CPU time and peak memory from the kernel's record
 * of that one child. The times are filled in only after a clean exit, so each early return leaves
 * them negative.
 */
#include "bench/common/timed_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace benchsupport {
namespace {

double TimedRunNow()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

}  // namespace

TimedRun RunTimed(std::vector<std::string> args)
{
    // These pointers lead into the strings of args, which must stay unchanged until the spawn; the
    // list has to end with a null.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    TimedRun run;
    pid_t pid = 0;
    // Taken before the spawn, so that the wall time includes the program's start-up.
    const double start = TimedRunNow();
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.wall = TimedRunNow() - start;
    run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    run.peakKb = usage.ru_maxrss;
    return run;
}

}  // namespace benchsupport
