#include "tests/support/outside_tool.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

namespace test_support {

int RunTool(const std::string& command)
{
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool RunQuietly(const std::string& command)
{
    return RunTool(command + " >/dev/null 2>&1") == 0;
}

bool HaveTool(const std::string& name)
{
    return RunQuietly("command -v " + name);
}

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

}  // namespace test_support
