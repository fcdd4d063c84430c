// A 60-minute title (10 s of encoded tone, its frames repeated) goes onto an empty 128 MB FAT16 card
// image through the check-out dialog (check-out-run, a whole process from start to its end), and the
// same audio bytes onto the same kind of image with mcopy, taking turns for three rounds; prints the best
// wall and CPU times and the throughput ratio (goal: at least 0.8 of mcopy's).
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
    std::vector<uint8_t> audio;
    audio.reserve(piece.size() * 360);
    for (int i = 0; i < 360; ++i)
        audio.insert(audio.end(), piece.begin(), piece.end());
    const std::string media = folder.File("media");
    std::filesystem::create_directories(media);
    if (piece.empty() || test_support::WriteAacContentFile(media, audio, "Sixty minutes").empty()) {
        std::printf("check-out-bench: cannot write the title\n");
        return 1;
    }
    std::ofstream(folder.File("audio.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(audio.data()), std::streamsize(audio.size()));
    const std::string empty = folder.File("empty.img");
    if (!test_support::RunQuietly("truncate -s 128M " + empty + " && mkfs.fat -F 16 -s 4 " + empty)) {
        std::printf("check-out-bench: mkfs.fat failed\n");
        return 1;
    }
    const std::string runner = (std::filesystem::path(argv[0]).parent_path() / "check-out-run").string();
    const std::string image = folder.File("card.img");
    benchsupport::TimedRun ours, theirs;
    const int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        std::filesystem::copy_file(empty, image, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove_all(folder.File("work"));
        std::filesystem::create_directories(folder.File("work"));
        const benchsupport::TimedRun a = benchsupport::RunTimed({runner, folder.File("work"), image, media});
        if (round == 0 && a.wall >= 0) {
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
        std::filesystem::copy_file(empty, image, std::filesystem::copy_options::overwrite_existing);
        const benchsupport::TimedRun b = benchsupport::RunTimed({"mcopy", "-i", image, folder.File("audio.bin"), "::/AUDIO.BIN"});
        if (a.wall < 0 || b.wall < 0) {
            std::printf("check-out-bench: a run failed (ours %s)\n", a.wall < 0 ? "failed" : "ran");
            return 1;
        }
        if (ours.wall < 0 || a.wall < ours.wall)
            ours.wall = a.wall;
        if (ours.cpu < 0 || a.cpu < ours.cpu)
            ours.cpu = a.cpu;
        if (theirs.wall < 0 || b.wall < theirs.wall)
            theirs.wall = b.wall;
        if (theirs.cpu < 0 || b.cpu < theirs.cpu)
            theirs.cpu = b.cpu;
    }
    const double mb = double(audio.size()) / (1024.0 * 1024.0);
    std::printf("check-out of a 60-minute title, %.1f MB (best of %d): through the dialog %.3f s wall (%.3f s CPU), "
                "mcopy %.3f s wall (%.3f s CPU)\n",
                mb, rounds, ours.wall, ours.cpu, theirs.wall, theirs.cpu);
    std::printf("throughput ratio dialog/mcopy: %.2f (goal >= 0.8); by CPU time %.2f\n", theirs.wall / ours.wall,
                ours.cpu > 0 ? theirs.cpu / ours.cpu : 0.0);
    return 0;
}
