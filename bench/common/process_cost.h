// Whole-process costs for the benchmarks: one run, the best of several, and this process's own CPU time.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/outside_tool.h"

namespace benchsupport {

using test_support::ProcessCost;

// Runs the program (looked up on PATH) with its output thrown away; extraEnv entries
// ("NAME=value") are added to the environment.
inline ProcessCost RunProcess(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {})
{
    return test_support::RunMeasured(args, {}, extraEnv);
}

// The least CPU time of `runs` runs, so that a busy moment of the machine counts less; the peak
// memory is the largest of them.
ProcessCost BestOf(int runs, const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {});

// Keeps in `best` the least CPU time and the largest peak memory of the runs seen.
inline void KeepBest(ProcessCost& best, const ProcessCost& cost)
{
    if (!best.Ok() || cost.cpuSeconds < best.cpuSeconds)
        best.cpuSeconds = cost.cpuSeconds;
    best.peakMegabytes = std::max(best.peakMegabytes, cost.peakMegabytes);
}

// CPU time (user + system) this process has used so far.
double SelfCpuSeconds();

}  // namespace benchsupport
