// Opening the playlist window on a library of 10,000 tracks (one-track content files written by the
// content file writer around a short tone): the player headless with both panes filled and painted and the tracks
// sorted by title (playlist-open), against library-list loading the same folder, as whole processes in
// one run, best CPU time of 3. Prints CPU seconds, peak memory and the ratio; the goal is a CPU ratio of
// at most 1.5.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

#include "bench/common/process_comparison.h"
#include "bench/common/process_cost.h"
#include "tests/support/aac_encode.h"
#include "tests/support/core/content_audio.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kPlaylistBenchTracks = 10000;
constexpr int kPlaylistBenchRuns = 3;

}  // namespace

int main(int argc, char** argv)
{
    test_support::TempFolder folder("playlist-window-bench");
    const std::string base = argc > 1 ? std::string(argv[1]) : folder.path();
    const std::string media = base + "/media";
    std::error_code ignored;
    std::filesystem::create_directories(media, ignored);
    // One short tone, written as every track's audio; mixed-case titles in no order give the sort work.
    const std::vector<uint8_t> adts =
        test_support::EncodeAdts(test_support::SineTone(440.0, 44100, 2, 0.05), 44100, 2, 128000);
    for (int i = 0; i < kPlaylistBenchTracks && !std::filesystem::exists(media + "/.written"); ++i) {
        const int key = static_cast<int>((i * 7919LL) % 100003);
        const std::string name = (key % 2 ? "song " : "Song ") + std::to_string(key);
        if (test_support::WriteAacContentFile(media, adts, name.c_str()).empty()) {
            std::fprintf(stderr, "playlist_window_bench: track %d cannot be written\n", i);
            return 1;
        }
    }
    std::ofstream(media + "/.written").put('\n');
    const benchsupport::ProcessCost ours = benchsupport::BestOf(
        kPlaylistBenchRuns, {benchsupport::BesideThisProgram("playlist-open"), media, base + "/work"},
        {"ORVELLA_PRESENTER=headless", "ORVELLA_WAVE=simulated"});
    const benchsupport::ProcessCost theirs =
        benchsupport::BestOf(kPlaylistBenchRuns, {benchsupport::BesideThisProgram("library-list"), media});
    if (!ours.Ok() || !theirs.Ok()) {
        std::fprintf(stderr, "playlist_window_bench: %s failed\n", ours.Ok() ? "library-list" : "playlist-open");
        return 1;
    }
    std::printf("Opening the playlist window on %d tracks and sorting them by title, whole processes (best CPU "
                "time of %d runs, peak resident memory):\n",
                kPlaylistBenchTracks, kPlaylistBenchRuns);
    std::printf("  %-16s %9s %9s\n", "program", "CPU s", "peak MB");
    std::printf("  %-16s %9.3f %9.1f\n", "playlist-open", ours.cpuSeconds, ours.peakMegabytes);
    std::printf("  %-16s %9.3f %9.1f\n", "library-list", theirs.cpuSeconds, theirs.peakMegabytes);
    const double ratio = ours.cpuSeconds / std::max(theirs.cpuSeconds, 1e-3);
    std::printf("  CPU ratio playlist-open / library-list %.2f (goal <= 1.5 %s); peak memory ratio %.2f\n", ratio,
                ratio <= 1.5 ? "met" : "MISSED", ours.peakMegabytes / std::max(theirs.peakMegabytes, 1e-3));
    return 0;
}
