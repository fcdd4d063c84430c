/*
 * Runs rival programs as whole processes on the same inputs and prints their CPU time and peak
 * memory as a table with ratios. The first contender is the one being judged: its cost on an input
 * is the numerator of the ratios for the others on that input, and its peaks are compared across
 * inputs. Two helpers supply a synthetic test signal and the path of a neighbouring program.
 */
#include "bench/common/process_comparison.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "bench/common/process_cost.h"

namespace benchsupport {
namespace {

constexpr double kCpuGoal = 1.0;
constexpr double kMemoryGoal = 2.0;
// Peaks this close count as the same: the allocator and the page cache move a few pages.
constexpr double kSamePeakMegabytes = 0.5;

}  // namespace

// False only when the first contender fails; a missed goal is printed but still returns true.
bool CompareWholeProcesses(const std::string& job, const std::vector<Contender>& contenders,
                           const std::vector<BenchInput>& inputs, const std::string& folder)
{
    std::printf("%s, whole process (best CPU time of 3 runs, peak resident memory):\n", job.c_str());
    std::printf("  %-8s %-18s %9s %9s %10s %10s\n", "input", "program", "CPU s", "peak MB", "CPU ratio", "mem ratio");
    bool cpuMet = true;
    bool memoryMet = true;
    // Start values outside any real peak, so the first measurement replaces both.
    double lowestPeak = 1e30;
    double highestPeak = 0.0;
    for (const BenchInput& input : inputs) {
        ProcessCost ours;
        for (size_t c = 0; c < contenders.size(); ++c) {
            const Contender& who = contenders[c];
            // Named by the contender's place, so contender 1 with suffix ".m4a" writes out-1.m4a.
            // It is removed after the runs and the name serves again for the next input.
            const std::string out = folder + "/out-" + std::to_string(c) + who.outputSuffix;
            const ProcessCost cost = BestOf(3, who.command(input.path, out), who.extraEnv);
            std::remove(out.c_str());
            if (!cost.Ok()) {
                std::printf("  %-8s %-18s %9s\n", input.label.c_str(), who.name.c_str(), "failed");
                // Without our own cost there is nothing to form ratios from; another contender's
                // failure only drops its row and affects no goal.
                if (c == 0)
                    return false;
                continue;
            }
            if (c == 0) {
                ours = cost;
                lowestPeak = std::min(lowestPeak, cost.peakMegabytes);
                highestPeak = std::max(highestPeak, cost.peakMegabytes);
                std::printf("  %-8s %-18s %9.3f %9.1f\n", input.label.c_str(), who.name.c_str(), cost.cpuSeconds,
                            cost.peakMegabytes);
                continue;
            }
            // The floor keeps a time measured as 0 from dividing by zero: 0.5 s against 0 s gives
            // 500.
            const double cpuRatio = ours.cpuSeconds / std::max(cost.cpuSeconds, 1e-3);
            const double memoryRatio = ours.peakMegabytes / std::max(cost.peakMegabytes, 1e-3);
            // One ratio over the limit on any input makes the goal missed for good.
            cpuMet = cpuMet && cpuRatio <= kCpuGoal;
            memoryMet = memoryMet && memoryRatio <= kMemoryGoal;
            std::printf("  %-8s %-18s %9.3f %9.1f %10.2f %10.2f\n", input.label.c_str(), who.name.c_str(),
                        cost.cpuSeconds, cost.peakMegabytes, cpuRatio, memoryRatio);
        }
    }
    // Peaks of 10.0 and 10.4 MB count as the same, 10.0 and 10.6 MB do not.
    const bool samePeak = highestPeak - lowestPeak <= kSamePeakMegabytes;
    std::printf("  goals: CPU ratio <= %.1f %s; memory ratio <= %.1f %s; our peak the same for every length "
                "(%.1f .. %.1f MB) %s\n\n",
                kCpuGoal, cpuMet ? "met" : "MISSED", kMemoryGoal, memoryMet ? "met" : "MISSED", lowestPeak,
                highestPeak, samePeak ? "met" : "MISSED");
    return true;
}

bool MakeSignalWav(int seconds, const std::string& path)
{
    // The bar separates the left and right channel. Commas inside mod are escaped, or the filter
    // parser would split there. The exp(-mod(t,0.5)*20) factor restarts a fading noise burst every
    // half second.
    const std::string source =
        "aevalsrc=exprs='0.3*sin(2*PI*220*t)+0.2*sin(2*PI*331*t)*sin(2*PI*0.5*t)+0.3*random(0)*exp(-mod(t\\,0.5)*20)|"
        "0.3*sin(2*PI*220*t+0.3)+0.2*sin(2*PI*442*t)+0.25*random(0)*exp(-mod(t\\,0.5)*20)+0.02*random(1)'"
        ":s=44100:d=" +
        std::to_string(seconds);
    return RunProcess({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", source, "-c:a", "pcm_s16le", path}).Ok();
}

std::string BesideThisProgram(const std::string& name)
{
    // Goes by the running executable, not the working folder. If the link cannot be read, the
    // parent path is empty and the bare name is returned.
    std::error_code ignored;
    return (std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path() / name).string();
}

}  // namespace benchsupport
