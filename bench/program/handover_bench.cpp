// A second start's hand-over over a media folder of 10,000 tracks: with the program running (under a
// private Xvfb, its player window presented and the program idle), a second start of the program names
// the last track of the library; it hands the file over to the running one, which opens it (a walk over
// every track of the library) and shows it (display calls included) before it answers. The cost of the
// hand-over is the second process's whole CPU time plus what the running program spent meanwhile; it is
// compared with library-list loading the same folder, as whole processes in one run, alternating, best
// CPU time of 3. Prints CPU seconds, peak memory and the ratio; the goal is a CPU ratio of at most 0.1.
// Usage: handover_bench [FOLDER [TRACKS]]; a folder given keeps the tracks for the next run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "bench/common/process_comparison.h"
#include "bench/common/process_cost.h"
#include "bench/program/program_session.h"
#include "bench/program/track_folder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kHandOverRuns = 3;
constexpr int kStartPictureWidth = 400, kStartPictureHeight = 240;

struct HandOverCost {
    double running = -1.0;  // the running program's share
    double second = -1.0;   // the second start, a whole process
    double peakMegabytes = 0.0;
    bool Ok() const { return running >= 0.0 && second >= 0.0; }
    double Total() const { return running + second; }
};

// The last track of the library as library-list lists it, named on the program's drive M:.
std::string LastTrackOfLibrary(const std::string& media)
{
    const std::string listing =
        test_support::ToolOutput("'" + benchsupport::BesideThisProgram("library-list") + "' '" + media + "'");
    std::istringstream lines(listing);
    std::string line, last;
    while (std::getline(lines, line)) {
        // title <TAB> name <TAB> artist <TAB> package path <TAB> tracks=N
        if (line.rfind("title\t", 0) != 0)
            continue;
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 4 && std::getline(fields, field, '\t'); ++i) {
        }
        last = field;
    }
    const size_t slash = last.rfind('/');
    return slash == std::string::npos ? std::string() : "M:\\media\\" + last.substr(slash + 1);
}

HandOverCost HandOver(const std::string& base, const std::string& track)
{
    using namespace std::chrono_literals;
    HandOverCost cost;
    programbench::ProgramSession program(base, {});
    bool ok = program.Started() && program.WaitForLine("start-up 21: running", 300s) &&
              program.WaitForWindowOtherThan(kStartPictureWidth, kStartPictureHeight, 60s);
    std::string secondOutput;
    if (ok) {
        program.WaitUntilIdle(100ms, 0.002);
        const double before = program.CpuSeconds();
        // The second start ends once the running program has answered, that is, opened and shown the track.
        cost.second = programbench::RunProgramToEnd(base, {track}, secondOutput);
        const double after = program.CpuSeconds();
        cost.running = after - before;
        cost.peakMegabytes = program.PeakMegabytes();
        ok = cost.second >= 0.0 && secondOutput.find("start-up 6: file handed over") != std::string::npos &&
             program.WaitForLine("CAspuWaveOut ASPU Start", 30s);
    }
    const bool ended = program.End();
    programbench::StopProgramManagerService(base);
    if (!ok || !ended) {
        std::fprintf(stderr, "handover_bench: the hand-over did not play the track and end in order:\n%s\n%s\n",
                     program.Output().c_str(), secondOutput.c_str());
        cost.running = -1.0;
    }
    return cost;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!programbench::EnsureUnderXvfb(argc, argv))
        return 1;
    test_support::TempFolder folder("handover-bench");
    const std::string base = argc > 1 ? std::string(argv[1]) : folder.path();
    const int tracks = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
    const std::string media = base + "/media";
    if (!programbench::PrepareProgramFolders(base) || !programbench::WriteTrackFolder(media, tracks)) {
        std::fprintf(stderr, "handover_bench: the tracks or the program's settings cannot be written\n");
        return 1;
    }
    const std::string track = LastTrackOfLibrary(media);
    if (track.empty()) {
        std::fprintf(stderr, "handover_bench: library-list lists no track\n");
        return 1;
    }
    const std::vector<std::string> libraryList = {benchsupport::BesideThisProgram("library-list"), media};

    HandOverCost ours;
    benchsupport::ProcessCost theirs;
    for (int run = 0; run < kHandOverRuns; ++run) {
        const HandOverCost handOver = HandOver(base, track);
        const benchsupport::ProcessCost lister = benchsupport::RunProcess(libraryList);
        if (!handOver.Ok() || !lister.Ok()) {
            std::fprintf(stderr, "handover_bench: %s failed\n", handOver.Ok() ? "library-list" : "orvella");
            return 1;
        }
        std::printf("  run %d: hand-over %.3f s (running program %.3f s, second start %.3f s), library-list %.3f s\n",
                    run + 1, handOver.Total(), handOver.running, handOver.second, lister.cpuSeconds);
        std::fflush(stdout);
        if (!ours.Ok() || handOver.Total() < ours.Total())
            ours = HandOverCost{handOver.running, handOver.second, std::max(ours.peakMegabytes, handOver.peakMegabytes)};
        ours.peakMegabytes = std::max(ours.peakMegabytes, handOver.peakMegabytes);
        if (!theirs.Ok() || lister.cpuSeconds < theirs.cpuSeconds)
            theirs.cpuSeconds = lister.cpuSeconds;
        theirs.peakMegabytes = std::max(theirs.peakMegabytes, lister.peakMegabytes);
    }
    std::printf("A second start handing over %s of a library of %d tracks, whole processes (best CPU time of %d "
                "runs, peak resident memory):\n",
                track.c_str(), tracks, kHandOverRuns);
    std::printf("  %-52s %9s %9s\n", "program", "CPU s", "peak MB");
    std::printf("  %-52s %9.3f %9.1f\n", "hand-over (running orvella + second orvella)", ours.Total(),
                ours.peakMegabytes);
    std::printf("  %-52s %9.3f\n", "  of which the running program", ours.running);
    std::printf("  %-52s %9.3f\n", "  of which the second start", ours.second);
    std::printf("  %-52s %9.3f %9.1f\n", "library-list", theirs.cpuSeconds, theirs.peakMegabytes);
    const double ratio = ours.Total() / std::max(theirs.cpuSeconds, 1e-3);
    std::printf("  CPU ratio hand-over / library-list %.3f (goal <= 0.1 %s)\n", ratio, ratio <= 0.1 ? "met" : "MISSED");
    return 0;
}
