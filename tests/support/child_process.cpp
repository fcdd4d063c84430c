/*
 * Keeps a table of named roles and starts the running program's own executable again to perform
 * one of them. Registrars fill the table before main, in parent and child alike, so a role's name
 * is enough to find its function in the new process.
 */
#include "tests/support/child_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

extern char** environ;

namespace test_support {
namespace {

std::map<std::string, ChildRole>& Roles()
{
    // Made on first use, because registrars in other source files may run before this file's own
    // globals are set up.
    static std::map<std::string, ChildRole> roles;
    return roles;
}

}  // namespace

ChildRoleRegistrar::ChildRoleRegistrar(const char* name, ChildRole role)
{
    Roles()[name] = role;
}

bool RunChildRoleIfAsked(int argc, char** argv, int& exitCode)
{
    if (argc < 3 || std::strcmp(argv[1], "--child") != 0)
        return false;
    auto it = Roles().find(argv[2]);
    if (it == Roles().end()) {
        exitCode = 127;
        return true;
    }
    exitCode = it->second(std::vector<std::string>(argv + 3, argv + argc));
    return true;
}

pid_t StartChild(const std::string& role, const std::vector<std::string>& args)
{
    std::vector<std::string> words = {"/proc/self/exe", "--child", role};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once `words` is complete, since growing it would move the strings.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

int WaitChild(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal handled by the parent interrupts the wait without ending the child, so the wait
        // is repeated.
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

int RunChild(const std::string& role, const std::vector<std::string>& args)
{
    pid_t pid = StartChild(role, args);
    return pid < 0 ? -1 : WaitChild(pid);
}

}  // namespace test_support
