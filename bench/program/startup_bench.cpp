// Start-up over a media folder of 10,000 tracks: the whole program (orvella, under a private Xvfb) from
// its start until the player window is presented (shown after the start-up picture, painted, and the
// program idle again), against library-list loading the same folder, as whole processes in one run,
// alternating, best CPU time of 3. Prints CPU seconds, peak memory and the ratio; the goal is a CPU ratio
// of at most 1.5. The CPU time is the program's own: the manager service it starts is a process of its own.
// Usage: startup_bench [FOLDER [TRACKS]]; a folder given keeps the tracks for the next run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/common/process_comparison.h"
#include "bench/common/process_cost.h"
#include "bench/program/program_session.h"
#include "bench/program/track_folder.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kStartUpRuns = 3;
constexpr int kSplashWidth = 400, kSplashHeight = 240;

// One start of the program: its CPU time and peak memory once the player window is presented.
benchsupport::ProcessCost StartUntilPresented(const std::string& base)
{
    using namespace std::chrono_literals;
    benchsupport::ProcessCost cost;
    programbench::ProgramSession program(base, {});
    const bool presented = program.Started() && program.WaitForLine("start-up 21: running", 300s) &&
                           program.WaitForWindowOtherThan(kSplashWidth, kSplashHeight, 60s);
    if (presented) {
        // The first paint follows the showing: the program is done once it has gone quiet.
        program.WaitUntilIdle(100ms, 0.002);
        cost.cpuSeconds = program.CpuSeconds();
        cost.peakMegabytes = program.PeakMegabytes();
    }
    const bool ended = program.End();
    programbench::StopProgramManagerService(base);
    if (!presented || !ended) {
        std::fprintf(stderr, "startup_bench: the program did not present its player and end in order:\n%s\n",
                     program.Output().c_str());
        cost.cpuSeconds = -1.0;
    }
    return cost;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!programbench::EnsureUnderXvfb(argc, argv))
        return 1;
    test_support::TempFolder folder("startup-bench");
    const std::string base = argc > 1 ? std::string(argv[1]) : folder.path();
    const int tracks = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
    const std::string media = base + "/media";
    if (!programbench::PrepareProgramFolders(base) || !programbench::WriteTrackFolder(media, tracks)) {
        std::fprintf(stderr, "startup_bench: the tracks or the program's settings cannot be written\n");
        return 1;
    }
    const std::vector<std::string> libraryList = {benchsupport::BesideThisProgram("library-list"), media};

    benchsupport::ProcessCost ours, theirs;
    for (int run = 0; run < kStartUpRuns; ++run) {
        const benchsupport::ProcessCost program = StartUntilPresented(base);
        const benchsupport::ProcessCost lister = benchsupport::RunProcess(libraryList);
        if (!program.Ok() || !lister.Ok()) {
            std::fprintf(stderr, "startup_bench: %s failed\n", program.Ok() ? "library-list" : "orvella");
            return 1;
        }
        std::printf("  run %d: orvella %.3f s, library-list %.3f s\n", run + 1, program.cpuSeconds, lister.cpuSeconds);
        std::fflush(stdout);
        benchsupport::KeepBest(ours, program);
        benchsupport::KeepBest(theirs, lister);
    }
    std::printf("Start-up over a media folder of %d tracks, whole processes (best CPU time of %d runs, peak "
                "resident memory):\n",
                tracks, kStartUpRuns);
    std::printf("  %-44s %9s %9s\n", "program", "CPU s", "peak MB");
    std::printf("  %-44s %9.3f %9.1f\n", "orvella (until the player is presented)", ours.cpuSeconds,
                ours.peakMegabytes);
    std::printf("  %-44s %9.3f %9.1f\n", "library-list", theirs.cpuSeconds, theirs.peakMegabytes);
    const double ratio = ours.cpuSeconds / std::max(theirs.cpuSeconds, 1e-3);
    std::printf("  CPU ratio orvella / library-list %.2f (goal <= 1.5 %s); peak memory ratio %.2f\n", ratio,
                ratio <= 1.5 ? "met" : "MISSED", ours.peakMegabytes / std::max(theirs.peakMegabytes, 1e-3));
    return 0;
}
