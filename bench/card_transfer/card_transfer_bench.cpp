// Moves a 30 MB title (two tracks of ADTS frames) onto a 64 MB FAT16 card image with card-transfer,
// and the same audio bytes onto the same kind of image with mcopy, each as a whole process, taking turns
// for nine rounds (so that a change in the machine's load falls on both sides of a ratio); prints the
// best wall and CPU times and the throughput ratios (goal: at least 0.8 of mcopy's), by wall time and by
// CPU time (the steadier figure on a busy machine). Then the same with a 300 MB title on a 512 MB image,
// in three rounds.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/timed_run.h"
#include "tests/card_plugin/test_package.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// One comparison: a title of two tracks of `trackMegabytes` each onto an empty image of `imageMegabytes`
// (FAT16 with `clusterSectors` sectors a cluster), best of `rounds`; 0, or 1 when a run failed.
int CompareAt(const std::string& harness, const test_support::TempFolder& folder, int trackMegabytes,
              int imageMegabytes, int clusterSectors, int rounds)
{
    cardplug_test::TestPackage package;
    package.packageId[31] = 1;
    std::vector<uint8_t> audio;
    for (int i = 0; i < 2; ++i) {
        cardplug_test::TestTrack t;
        t.id = std::to_string(i);
        t.name = "Track " + std::to_string(i);
        t.audio = cardplug_test::AdtsFrames(uint32_t(trackMegabytes) * 1024 * 1024 / 400, 400, uint32_t(i + 1));
        t.durationMs = int32_t(uint64_t(t.audio.size() / 400) * 1024 * 1000 / 44100);
        audio.insert(audio.end(), t.audio.begin(), t.audio.end());
        package.tracks.push_back(std::move(t));
    }
    Write(folder.File("title.sdi"), package.Bytes());
    Write(folder.File("audio.bin"), audio);
    package = {};
    const std::string empty = folder.File("empty.img");
    if (!test_support::RunQuietly("rm -f " + empty + " && truncate -s " + std::to_string(imageMegabytes) + "M " + empty +
                                  " && mkfs.fat -F 16 -s " + std::to_string(clusterSectors) + " " + empty)) {
        std::printf("card-transfer-bench: mkfs.fat failed\n");
        return 1;
    }
    const std::string image = folder.File("card.img");
    benchsupport::TimedRun ours, theirs;
    double oursCpu = -1, theirsCpu = -1;
    for (int round = 0; round < rounds; ++round) {
        std::filesystem::copy_file(empty, image, std::filesystem::copy_options::overwrite_existing);
        const benchsupport::TimedRun a = benchsupport::RunTimed({harness, image, folder.File("title.sdi")});
        std::filesystem::copy_file(empty, image, std::filesystem::copy_options::overwrite_existing);
        const benchsupport::TimedRun b = benchsupport::RunTimed({"mcopy", "-i", image, folder.File("audio.bin"), "::/AUDIO.BIN"});
        if (a.wall < 0 || b.wall < 0) {
            std::printf("card-transfer-bench: a run failed (ours %s)\n", a.wall < 0 ? "failed" : "ran");
            return 1;
        }
        if (ours.wall < 0 || a.wall < ours.wall)
            ours = a;
        if (oursCpu < 0 || a.cpu < oursCpu)
            oursCpu = a.cpu;
        if (theirsCpu < 0 || b.cpu < theirsCpu)
            theirsCpu = b.cpu;
        if (theirs.wall < 0 || b.wall < theirs.wall)
            theirs = b;
    }
    const double mb = double(audio.size()) / (1024.0 * 1024.0);
    std::printf("card transfer of %.1f MB (best of %d): ours %.3f s wall (%.3f s CPU), mcopy %.3f s wall (%.3f s CPU)\n",
                mb, rounds, ours.wall, ours.cpu, theirs.wall, theirs.cpu);
    std::printf("throughput ratio ours/mcopy: %.2f (goal >= 0.8)\n", theirs.wall / ours.wall);
    std::printf("by best CPU time: ours %.3f s, mcopy %.3f s, ratio %.2f\n", oursCpu, theirsCpu,
                oursCpu > 0 ? theirsCpu / oursCpu : 0.0);
    return 0;
}

} // namespace

int main(int, char** argv)
{
    for (const char* tool : {"mkfs.fat", "mcopy"}) {
        if (!test_support::HaveTool(tool)) {
            std::printf("card-transfer-bench: %s is missing; skipped\n", tool);
            return 0;
        }
    }
    test_support::TempFolder folder("card-transfer-bench");
    const std::string harness = (std::filesystem::path(argv[0]).parent_path() / "card-transfer").string();
    if (CompareAt(harness, folder, 15, 64, 4, 9) != 0)
        return 1;
    // At ten times the work (a 300 MB title on a 512 MB card) the start-up of one process, which mcopy
    // pays far less of, weighs little: there the goal holds or not on the transfer itself.
    std::printf("at ten times the work:\n");
    return CompareAt(harness, folder, 150, 512, 32, 3);
}
