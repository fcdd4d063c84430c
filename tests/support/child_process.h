// Runs the calling test program again as a second process, for tests of what crosses processes (file
// locks, crashes, local sockets). The program's main calls RunChildRoleIfAsked first; a child runs the
// role named on its command line and ends with the role's exit code.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

using ChildRole = int (*)(const std::vector<std::string>& args);

struct ChildRoleRegistrar {
    ChildRoleRegistrar(const char* name, ChildRole role);
};

// True when argv asks for a child role; exitCode is then the role's result.
bool RunChildRoleIfAsked(int argc, char** argv, int& exitCode);

// Starts "<this program> --child <role> <args...>"; returns its pid, or -1.
pid_t StartChild(const std::string& role, const std::vector<std::string>& args);
// Waits for a child; its exit code, 128 + signal when a signal ended it, or -1.
int WaitChild(pid_t pid);
int RunChild(const std::string& role, const std::vector<std::string>& args);

}  // namespace test_support
