// The cost of a whole process, as a person comparing programs sees it: user + system CPU time and
// peak resident memory, read from the kernel when the child ends.
#pragma once

#include <string>
#include <vector>

namespace benchsupport {

struct ProcessCost {
    double cpuSeconds = -1.0;  // negative when the program could not run or failed
    double peakMegabytes = 0.0;
    bool Ok() const { return cpuSeconds >= 0.0; }
};

// Runs the program (looked up on PATH) with its output thrown away; extraEnv entries
// ("NAME=value") are added to the environment.
ProcessCost RunProcess(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {});

// The least CPU time of `runs` runs, so that a busy moment of the machine counts less; the peak
// memory is the largest of them.
ProcessCost BestOf(int runs, const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {});

// CPU time (user + system) this process has used so far.
double SelfCpuSeconds();

}  // namespace benchsupport
