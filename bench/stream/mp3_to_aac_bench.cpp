// MP3 to AAC through the stream processor's MP3 converter (graph 50: reader, decoder, converter, AAC
// encoder, writer; run by asp-convert) against `ffmpeg -i in.mp3 -c:a aac -b:a 128k` on the same
// 120 s joint-stereo 128 kbit/s MP3, each as a whole process; prints the CPU-time ratio (goal: at most 1.0).
//
//   mp3_to_aac_bench
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/outside_tool.h"

int main(int, char** argv)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("mp3-aac-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string wav = (dir / "in.wav").string();
    const std::string mp3 = (dir / "in.mp3").string();
    if (!test_support::RunQuietly("sox -n -r 44100 -c 2 -b 16 " + wav +
                                  " synth 120 sine 220 sine 1870 gain -8 remix 1v0.8,2v0.2 1v0.3,2v0.7") ||
        !test_support::RunQuietly("lame --quiet -m j -b 128 --cbr " + wav + " " + mp3)) {
        std::fprintf(stderr, "mp3_to_aac_bench: sox and lame make the input\n");
        return 1;
    }
    const std::string harness = (fs::path(argv[0]).parent_path() / "asp-convert").string();
    auto best = [](auto run) {
        double b = 1e30;
        for (int i = 0; i < 3; ++i) {
            const double t = run();
            if (t < 0)
                return -1.0;
            b = std::min(b, t);
        }
        return b;
    };
    const double ours = best([&] { return test_support::ChildCpuSeconds({harness, mp3, (dir / "ours.aac").string()}); });
    const double ffmpeg = best([&] {
        return test_support::ChildCpuSeconds(
            {"ffmpeg", "-v", "quiet", "-y", "-i", mp3, "-c:a", "aac", "-b:a", "128k", (dir / "ffmpeg.aac").string()});
    });
    std::printf("120 s joint-stereo 128 kbit/s MP3 to AAC at 128 kbit/s, CPU seconds (best of 3, whole processes)\n");
    std::printf("  stream processor (asp-convert) %.3f\n", ours);
    std::printf("  ffmpeg                         %.3f\n", ffmpeg);
    if (ours > 0 && ffmpeg > 0)
        std::printf("  ratio                          %.2f (goal: at most 1.0)\n", ours / ffmpeg);
    fs::remove_all(dir);
    return 0;
}
