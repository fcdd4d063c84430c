// Ten 3-minute MP3 files (lame, 128 kbit/s) become AAC content files through the file conversion dialog
// (convert-run, a whole process from start to its end), and the same files AAC files at 128 kbit/s by
// ffmpeg, one process per file, in the same run; prints the CPU times, peak memory and the CPU-time ratio
// (goal: at most 1.0).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/timed_run.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

// Synthesises its own MP3 sources in a temporary folder, then measures two ways of converting
// them. The dialog's program gets the whole source folder in a single run, while ffmpeg is started
// anew for each name in the same list, and its costs are gathered into one total. Figures are
// printed only after both sides have finished and the dialog's output files have been counted. A
// missing tool ends the run with 0, a failed step with 1, and a ratio above the goal still returns
// 0.
int main(int, char** argv)
{
    for (const char* tool : {"lame", "sox", "ffmpeg"}) {
        if (!test_support::HaveTool(tool)) {
            std::printf("convert-bench: %s is missing; skipped\n", tool);
            return 0;
        }
    }
    test_support::TempFolder folder("convert-bench");
    const std::string sources = folder.File("sources"), media = folder.File("media"), out = folder.File("ffmpeg");
    for (const std::string& f : {sources, media, out})
        std::filesystem::create_directories(f);
    std::vector<std::string> files;
    for (int i = 1; i <= 10; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "track%02d.mp3", i);
        files.push_back(name);
        // The tones depend on i, so no two sources are alike: track01 gets 240 and 1070 Hz,
        // track10 gets 600 and 1700 Hz.
        const std::string make = "sox -n -r 44100 -c 2 -b 16 -t wav - synth 180 sine " + std::to_string(200 + 40 * i) +
                                 " sine " + std::to_string(1000 + 70 * i) + " gain -9 | lame --quiet -b 128 - '" +
                                 sources + "/" + name + "'";
        if (!test_support::RunQuietly(make)) {
            std::printf("convert-bench: cannot make %s\n", name);
            return 1;
        }
    }
    const std::string runner = (std::filesystem::path(argv[0]).parent_path() / "convert-run").string();
    std::filesystem::create_directories(folder.File("work"));
    const benchsupport::TimedRun ours = benchsupport::RunTimed({runner, folder.File("work"), sources, media});
    // Starts from explicit zeros because the loop adds to it; a negative wall time marks a failed
    // run.
    benchsupport::TimedRun theirs{0, 0, 0};
    for (const std::string& name : files) {
        const benchsupport::TimedRun one = benchsupport::RunTimed({"ffmpeg", "-v", "error", "-y", "-i", sources + "/" + name, "-c:a",
                                                        "aac", "-b:a", "128k", out + "/" + name + ".m4a"});
        if (one.wall < 0) {
            std::printf("convert-bench: ffmpeg failed on %s\n", name.c_str());
            return 1;
        }
        theirs.wall += one.wall;
        theirs.cpu += one.cpu;
        // The ffmpeg processes run one after another, so their peaks never coincide: the largest
        // counts, not the sum.
        theirs.peakKb = std::max(theirs.peakKb, one.peakKb);
    }
    size_t made = 0;
    for (const auto& entry : std::filesystem::directory_iterator(media))
        made += entry.is_regular_file() ? 1 : 0;
    // Fewer files than sources counts as a failure even if the process itself ran through.
    if (ours.wall < 0 || made < files.size()) {
        std::printf("convert-bench: the dialog's run failed (%zu files made)\n", made);
        return 1;
    }
    std::printf("ten 3-minute MP3s to AAC at 128 kbit/s: through the dialog %.2f s wall, %.2f s CPU, %ld KB peak; "
                "ffmpeg %.2f s wall, %.2f s CPU, %ld KB peak\n",
                ours.wall, ours.cpu, ours.peakKb, theirs.wall, theirs.cpu, theirs.peakKb);
    // With 5 s against 10 s this prints 0.50; a zero ffmpeg time prints 0.00 instead of dividing.
    std::printf("CPU-time ratio dialog/ffmpeg: %.2f (goal <= 1.0)\n", theirs.cpu > 0 ? ours.cpu / theirs.cpu : 0.0);
    return 0;
}
