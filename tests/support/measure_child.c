/* Runs a program as its own child and reports what the kernel counted for that program alone.
 * On Linux the peak resident size survives exec, and a child forked or spawned from a large process
 * starts with the parent's pages counted: a benchmark that starts its subjects directly would charge
 * each of them with its own size. Started from this small program instead, they are charged for
 * their own memory only.
 *
 * Usage: measure-child PROGRAM [ARGUMENTS...]
 * Writes "USER_US SYSTEM_US MAXRSS_KB\n" to file descriptor 3 and ends with the program's exit code
 * (128 + the signal that ended it; 127 when it could not be started). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 127;
    /* The report channel is ours: the program under measure must not inherit it. */
    fcntl(3, F_SETFD, FD_CLOEXEC);
    const pid_t pid = fork();
    if (pid < 0)
        return 127;
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid)
        return 127;
    dprintf(3, "%lld %lld %ld\n", (long long)usage.ru_utime.tv_sec * 1000000 + usage.ru_utime.tv_usec,
            (long long)usage.ru_stime.tv_sec * 1000000 + usage.ru_stime.tv_usec, usage.ru_maxrss);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
