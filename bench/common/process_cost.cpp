/*
 * Folds repeated runs of a program into one cost, and reads this process's own CPU use from the
 * kernel.
 */
#include "bench/common/process_cost.h"

#include <sys/resource.h>

#include <algorithm>

namespace benchsupport {

ProcessCost BestOf(int runs, const std::vector<std::string>& args, const std::vector<std::string>& extraEnv)
{
    ProcessCost best;
    for (int run = 0; run < runs; ++run) {
        const ProcessCost cost = RunProcess(args, extraEnv);
        // A failed run ends the series and becomes the result.
        if (!cost.Ok())
            return cost;
        if (!best.Ok() || cost.cpuSeconds < best.cpuSeconds)
            best.cpuSeconds = cost.cpuSeconds;
        // Time and memory may come from different runs: 0.30 s/10 MB and 0.25 s/12 MB give 0.25
        // s/12 MB.
        best.peakMegabytes = std::max(best.peakMegabytes, cost.peakMegabytes);
    }
    return best;
}

double SelfCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

}  // namespace benchsupport
