// Runs the outside programs that judge our output (ffmpeg, faad, mpg123, lame, sox, mkfs.fat, ...)
// through the shell, so that every test calls them the same way.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// The command's exit code, or -1 when it did not end normally (a signal, no shell).
int RunTool(const std::string& command);

// True when the command ends with 0; what it prints is discarded.
bool RunQuietly(const std::string& command);

// Whether `name` is a program on the PATH.
bool HaveTool(const std::string& name);

// What the command prints on its standard output and error together.
std::string ToolOutput(const std::string& command);

// Runs a program (found on the PATH, or by its path) with its output discarded and answers the CPU time
// (user + system) its process used, in seconds; -1 when it could not run or did not end with 0.
// `stdoutPath`, when not empty, receives its standard output instead.
double ChildCpuSeconds(std::vector<std::string> args, const std::string& stdoutPath = {});

// The cost of a whole process, as a person comparing programs sees it: user + system CPU time and peak
// resident memory, read from the kernel when the child ends.
struct ProcessCost {
    double cpuSeconds = -1.0;  // negative when the program could not run or did not end with 0
    double peakMegabytes = 0.0;
    bool Ok() const { return cpuSeconds >= 0.0; }
};

// As ChildCpuSeconds, with the peak memory too; extraEnv entries ("NAME=value") are added to the
// child's environment, replacing variables of the same name.
ProcessCost RunMeasured(const std::vector<std::string>& args, const std::string& stdoutPath = {},
                        const std::vector<std::string>& extraEnv = {});

}  // namespace test_support
