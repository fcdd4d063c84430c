// A 10-minute disc of three tracks (3:00, 3:20, 3:40 of the shared test signal, with CD-TEXT) in the
// simulated CD drive becomes three content files at 128 kbit/s through the CD recording dialog
// (cd-record-run, a whole process from start to its end), and a WAVE of the same samples an AAC file at
// 128 kbit/s by ffmpeg, taking turns for three rounds; prints the best CPU times, the peak memory and the
// CPU-time ratio (goal: at most 1.0).
// Usage: cd-record-bench [rounds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/process_comparison.h"
#include "bench/common/process_cost.h"
#include "tests/support/cd/sim_disc.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_io.h"

namespace {

constexpr uint32_t kSectorFrames = 588;  // stereo sample frames in a 2352-byte audio sector
constexpr uint32_t kTrackSectors[] = {180 * 75, 200 * 75, 220 * 75};

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (!test_support::HaveTool("ffmpeg")) {
        std::printf("cd-record-bench: ffmpeg is missing; skipped\n");
        return 0;
    }
    test_support::TempFolder folder("cd-record-bench");
    const std::string wave = folder.File("disc.wav"), disc = folder.File("disc"), work = folder.File("work");
    std::filesystem::create_directories(disc);
    std::filesystem::create_directories(work);
    uint32_t sectors = 0;
    std::vector<test_support::SimTrackSpec> tracks;
    for (uint32_t n : kTrackSectors) {
        tracks.push_back({n});
        sectors += n;
    }
    std::string error;
    testsupport::WavData signal;
    if (!benchsupport::MakeSignalWav(static_cast<int>(sectors / 75), wave) ||
        !testsupport::ReadWav(wave, &signal, &error) || signal.channels != 2 ||
        signal.samples.size() != size_t{sectors} * kSectorFrames * 2) {
        std::printf("cd-record-bench: cannot make the disc's signal %s\n", error.c_str());
        return 1;
    }
    const uint8_t* pcm = reinterpret_cast<const uint8_t*>(signal.samples.data());
    test_support::WriteSimDisc(
        disc, tracks,
        test_support::BuildCdTextPacks({{0, false, {"Bench Disc", "First", "Second", "Third"}, {"Band"}}}),
        [pcm](uint64_t offset, uint8_t* out, size_t size) { std::memcpy(out, pcm + offset, size); });
    signal = {};

    const std::string runner = benchsupport::BesideThisProgram("cd-record-run");
    benchsupport::ProcessCost ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        const benchsupport::ProcessCost a = benchsupport::RunProcess({runner, work, disc});
        if (!a.Ok()) {
            std::printf("cd-record-bench: the dialog's run failed\n");
            return 1;
        }
        const benchsupport::ProcessCost b = benchsupport::RunProcess(
            {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wave, "-c:a", "aac", "-b:a", "128k",
             folder.File("disc.m4a")});
        if (!b.Ok()) {
            std::printf("cd-record-bench: ffmpeg failed\n");
            return 1;
        }
        benchsupport::KeepBest(ours, a);
        benchsupport::KeepBest(theirs, b);
    }
    std::printf("a 10-minute disc of three tracks to AAC at 128 kbit/s (best of %d): through the dialog %.2f s CPU, "
                "%.1f MB peak; ffmpeg from a WAVE %.2f s CPU, %.1f MB peak\n",
                rounds, ours.cpuSeconds, ours.peakMegabytes, theirs.cpuSeconds, theirs.peakMegabytes);
    std::printf("CPU-time ratio dialog/ffmpeg: %.2f (goal <= 1.0)\n",
                theirs.cpuSeconds > 0 ? ours.cpuSeconds / theirs.cpuSeconds : 0.0);
    return 0;
}
