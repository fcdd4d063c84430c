// Saving a track's edited title through the library controller (save-track-info) when 20 playlists and
// its own content file (a 3-minute track) hold it, against cp of the same 21 files into another folder, as
// whole processes in one run, best CPU time of 3 each; then the same with 200 playlists. Prints CPU seconds,
// peak memory and the ratio ours / cp for each; the goal is a CPU ratio of at most 2.0. The same program
// only opening the library is shown too, for the share of starting (loading the core and its plug-ins,
// reading the files), and a process that only starts Xerces-C, for the least a process that reads the
// descriptions and writes the same files can cost. The folder is temporary unless given as the argument.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/process_comparison.h"
#include "bench/common/process_cost.h"
#include "tests/support/aac_encode.h"
#include "tests/support/core/content_audio.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kTrackInfoRuns = 3;
constexpr int kTrackInfoPlaylists = 20;
constexpr int kTrackInfoSeconds = 180;
constexpr double kTrackInfoGoal = 2.0;

// Makes a content file and `playlists` playlists holding its track below `base`, and compares the save
// with cp of the same files; 0, or 1 when a program fails.
int CompareAt(const std::string& base, const std::vector<uint8_t>& adts, int playlists)
{
    const std::string media = base + "/media";
    const std::string copies = base + "/copies";
    std::filesystem::create_directories(media);
    std::filesystem::create_directories(copies);
    if (test_support::WriteAacContentFile(media, adts, "Benchmark track").empty()) {
        std::fprintf(stderr, "track_info_bench: the content file cannot be written\n");
        return 1;
    }
    const std::string harness = benchsupport::BesideThisProgram("save-track-info");
    if (benchsupport::RunProcess({harness, "make", media, std::to_string(playlists)}).cpuSeconds < 0) {
        std::fprintf(stderr, "track_info_bench: save-track-info cannot make the playlists\n");
        return 1;
    }
    std::vector<std::string> copy{"cp"};
    for (const auto& entry : std::filesystem::directory_iterator(media))
        copy.push_back(entry.path().string());
    const size_t files = copy.size() - 1;
    copy.push_back(copies);

    const benchsupport::ProcessCost ours =
        benchsupport::BestOf(kTrackInfoRuns, {harness, "save", media, "Edited title"});
    const benchsupport::ProcessCost opening = benchsupport::BestOf(kTrackInfoRuns, {harness, "open", media, "-"});
    const benchsupport::ProcessCost theirs = benchsupport::BestOf(kTrackInfoRuns, copy);
    const benchsupport::ProcessCost parserStart =
        benchsupport::BestOf(kTrackInfoRuns, {benchsupport::BesideThisProgram("xerces-start")});
    std::printf("SaveTrackInfo of a %d s track held in %d playlists (%zu files)\n", kTrackInfoSeconds, playlists,
                files);
    std::printf("  %-16s %8s %8s\n", "", "CPU s", "peak MB");
    std::printf("  %-16s %8.3f %8.1f\n", "save-track-info", ours.cpuSeconds, ours.peakMegabytes);
    std::printf("  %-16s %8.3f %8.1f\n", "(opening only)", opening.cpuSeconds, opening.peakMegabytes);
    std::printf("  %-16s %8.3f %8.1f\n", "cp", theirs.cpuSeconds, theirs.peakMegabytes);
    std::printf("  %-16s %8.3f %8.1f\n", "(Xerces-C start)", parserStart.cpuSeconds, parserStart.peakMegabytes);
    if (!ours.Ok() || !theirs.Ok() || !parserStart.Ok()) {
        std::fprintf(stderr, "track_info_bench: a program failed\n");
        return 1;
    }
    const double ratio = ours.cpuSeconds / std::max(theirs.cpuSeconds, 0.001);
    std::printf("  CPU ratio ours / cp: %.2f (goal at most %.1f): %s\n", ratio, kTrackInfoGoal,
                ratio <= kTrackInfoGoal ? "met" : "not met");
    // A process that reads the descriptions starts the parser and writes what cp writes: no such process
    // can do better than this.
    std::printf("  least possible: (Xerces-C start + cp) / cp = %.2f\n",
                (parserStart.cpuSeconds + theirs.cpuSeconds) / std::max(theirs.cpuSeconds, 0.001));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    test_support::TempFolder temp{"track-info-bench"};
    const std::string base = argc > 1 ? argv[1] : temp.path();
    const std::vector<uint8_t> adts = test_support::EncodeAdts(
        test_support::SineTone(440.0, 44100, 2, kTrackInfoSeconds), 44100, 2, 128000);
    if (adts.empty() || CompareAt(base, adts, kTrackInfoPlaylists) != 0)
        return 1;
    // At ten times the work the start-up of one process, which cp pays far less of, weighs little: there
    // the goal holds or not on the saving itself.
    std::printf("\nAt ten times the work:\n");
    return CompareAt(base + "/x10", adts, 10 * kTrackInfoPlaylists);
}
