// A 60-minute title (10 s of encoded tone, its frames repeated) goes onto an empty 128 MB FAT16 card
// image through the check-out dialog (check-out-run, a whole process from start to its end), and the
// same audio bytes onto the same kind of image with mcopy, taking turns for three rounds; prints the best
// wall and CPU times and the throughput ratio (goal: at least 0.8 of mcopy's). Then the same at ten
// times the work, ten such titles onto a sparse 1 GB image, where the start-up of one process weighs
// little.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/timed_run.h"
#include "tests/support/aac_encode.h"
#include "tests/support/core/content_audio.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

void Keep(benchsupport::TimedRun& best, const benchsupport::TimedRun& run)
{
    if (best.wall < 0 || run.wall < best.wall)
        best.wall = run.wall;
    if (best.cpu < 0 || run.cpu < best.cpu)
        best.cpu = run.cpu;
}

// `titles` copies of `audio` through the dialog and with mcopy onto empty FAT16 images of
// `imageMegabytes` (`clusterSectors` sectors a cluster), best of `rounds`; 0, or 1 when a run failed.
// A sparse image is formatted afresh for every run; otherwise every run gets a copy of one formatted
// image, its blocks all written.
int CompareAt(const std::string& runner, const test_support::TempFolder& folder, const std::vector<uint8_t>& audio,
              int titles, int imageMegabytes, int clusterSectors, bool sparse, int rounds)
{
    const std::string tag = std::to_string(titles);
    const std::string media = folder.File("media" + tag);
    std::filesystem::create_directories(media);
    std::vector<std::string> copies;
    for (int i = 0; i < titles; ++i) {
        const std::string name = "Sixty minutes " + std::to_string(i + 1);
        if (test_support::WriteAacContentFile(media, audio, name.c_str()).empty()) {
            std::printf("check-out-bench: cannot write the titles\n");
            return 1;
        }
        // mcopy takes the same bytes under a name of their own each.
        copies.push_back(folder.File("audio" + tag + "_" + std::to_string(i) + ".bin"));
        if (i == 0)
            std::ofstream(copies[0], std::ios::binary)
                .write(reinterpret_cast<const char*>(audio.data()), std::streamsize(audio.size()));
        else
            std::filesystem::create_hard_link(copies[0], copies.back());
    }
    const std::string image = folder.File("card.img");
    const std::string empty = folder.File("empty.img");
    const std::string made = sparse ? image : empty;
    if (!test_support::RunQuietly("rm -f " + made + " && truncate -s " + std::to_string(imageMegabytes) + "M " + made +
                                  " && mkfs.fat -F 16 -s " + std::to_string(clusterSectors) + " " + made)) {
        std::printf("check-out-bench: mkfs.fat failed\n");
        return 1;
    }
    // A fresh card for each run.
    const auto makeCard = [&] {
        if (!sparse)
            return std::filesystem::copy_file(empty, image, std::filesystem::copy_options::overwrite_existing);
        return test_support::RunQuietly("rm -f " + image + " && truncate -s " + std::to_string(imageMegabytes) + "M " +
                                        image + " && mkfs.fat -F 16 -s " + std::to_string(clusterSectors) + " " + image);
    };
    const std::string work = folder.File("work");
    benchsupport::TimedRun ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
        // The settings as the user left them, written before the timed run.
        if (!makeCard() ||
            benchsupport::RunTimed({runner, work, image, media, "prepare"}).wall < 0) {
            std::printf("check-out-bench: the card or the settings could not be made\n");
            return 1;
        }
        const benchsupport::TimedRun a = benchsupport::RunTimed({runner, work, image, media});
        if (round == 0 && a.wall >= 0 && titles == 1) {
            // What the dialog put on the card, as mtools lists it.
            const std::string list = "mdir -a -i " + image + " ::/SD_AUDIO 2>&1";
            if (FILE* pipe = popen(list.c_str(), "r")) {
                char line[256];
                while (fgets(line, sizeof line, pipe))
                    if (std::string(line).find("SA1") != std::string::npos)
                        std::printf("on the card: %s", line);
                pclose(pipe);
            }
        }
        if (!makeCard()) {
            std::printf("check-out-bench: the card could not be made\n");
            return 1;
        }
        std::vector<std::string> mcopy = {"mcopy", "-i", image};
        mcopy.insert(mcopy.end(), copies.begin(), copies.end());
        mcopy.push_back("::/");
        const benchsupport::TimedRun b = benchsupport::RunTimed(mcopy);
        if (a.wall < 0 || b.wall < 0) {
            std::printf("check-out-bench: a run failed (ours %s)\n", a.wall < 0 ? "failed" : "ran");
            return 1;
        }
        Keep(ours, a);
        Keep(theirs, b);
    }
    const double mb = double(audio.size()) * titles / (1024.0 * 1024.0);
    std::printf("check-out of %d 60-minute title%s, %.1f MB (best of %d): through the dialog %.3f s wall (%.3f s CPU), "
                "mcopy %.3f s wall (%.3f s CPU)\n",
                titles, titles == 1 ? "" : "s", mb, rounds, ours.wall, ours.cpu, theirs.wall, theirs.cpu);
    std::printf("throughput ratio dialog/mcopy: %.2f (goal >= 0.8); by CPU time %.2f\n", theirs.wall / ours.wall,
                ours.cpu > 0 ? theirs.cpu / ours.cpu : 0.0);
    return 0;
}

}  // namespace

int main(int, char** argv)
{
    for (const char* tool : {"mkfs.fat", "mcopy"}) {
        if (!test_support::HaveTool(tool)) {
            std::printf("check-out-bench: %s is missing; skipped\n", tool);
            return 0;
        }
    }
    test_support::TempFolder folder("check-out-bench");
    // The card access lock and broker socket of this run only.
    setenv("ORVELLA_CARD_LOCK", folder.File("card.lock").c_str(), 1);
    setenv("ORVELLA_BROKER_SOCKET", folder.File("broker.sock").c_str(), 1);
    const std::vector<uint8_t> piece =
        test_support::EncodeAdts(test_support::SineTone(440.0, 44100, 2, 10.0), 44100, 2, 128000);
    if (piece.empty()) {
        std::printf("check-out-bench: cannot encode the title\n");
        return 1;
    }
    std::vector<uint8_t> audio;
    audio.reserve(piece.size() * 360);
    for (int i = 0; i < 360; ++i)
        audio.insert(audio.end(), piece.begin(), piece.end());
    const std::string runner = (std::filesystem::path(argv[0]).parent_path() / "check-out-run").string();
    if (CompareAt(runner, folder, audio, 1, 128, 4, false, 3) != 0)
        return 1;
    // At ten times the work the start-up of one process, which mcopy pays far less of, weighs little:
    // there the goal holds or not on the transfer itself.
    std::printf("at ten times the work:\n");
    return CompareAt(runner, folder, audio, 10, 1024, 64, true, 3);
}
