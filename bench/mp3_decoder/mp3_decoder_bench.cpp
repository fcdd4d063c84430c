// MP3 decoding against mpg123 and ffmpeg, in one run: first the whole processes (our harness
// mp3-decode against `mpg123 -w` and `ffmpeg`, each writing a WAV file) on a 10 s and a 600 s
// joint-stereo 128 kbit/s file made by lame, then the decoder core alone on every vector path this
// machine can take (forced through ORVELLA_MP3_LANES) against mpg123 writing to /dev/null.
// mp3-decoder-bench [IN.mp3] compares on the given file only.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/process_comparison.h"
#include "bench/common/process_cost.h"
#include "bench/mp3_decoder/mp3_file.h"
#include "codecs/mp3/vector_lanes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_io.h"

namespace {

constexpr char kCoreOption[] = "--core-seconds";

// The child's side of the core measurement: decodes IN (PCM dropped) three times and writes the
// least CPU time to OUT.
int MeasureCore(const std::string& in, const std::string& out)
{
    mp3tools::Mp3File file;
    std::vector<int16_t> pcm;
    std::string error;
    if (!mp3tools::SplitFrames(testsupport::ReadFileBytes(in), &file, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        const double start = benchsupport::SelfCpuSeconds();
        if (!mp3tools::DecodeFile(file, &pcm, &error, false)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        best = std::min(best, benchsupport::SelfCpuSeconds() - start);
    }
    std::ofstream(out) << best << "\n";
    return 0;
}

// The core's CPU seconds with the dispatch held to `lanes`, measured in a child process (the
// dispatch reads its setting once per process); negative on failure.
double CoreSeconds(const std::string& mp3, int lanes, const std::string& folder)
{
    const std::string out = folder + "/core-" + std::to_string(lanes) + ".txt";
    const auto cost = benchsupport::RunProcess({benchsupport::BesideThisProgram("mp3-decoder-bench"), kCoreOption, mp3, out},
                                               {"ORVELLA_MP3_LANES=" + std::to_string(lanes)});
    double seconds = -1.0;
    if (cost.Ok())
        std::ifstream(out) >> seconds;
    return seconds;
}

const char* PathName(int lanes) { return lanes == 8 ? "AVX-512" : lanes == 4 ? "AVX" : "SSE2"; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == kCoreOption)
        return MeasureCore(argv[2], argv[3]);

    test_support::TempFolder folder("mp3-bench");
    std::vector<benchsupport::BenchInput> inputs;
    if (argc > 1) {
        inputs.push_back({"given", argv[1]});
    } else {
        const std::string wav = folder.File("signal.wav");
        for (int seconds : {10, 600}) {
            inputs.push_back({std::to_string(seconds) + " s", folder.File(std::to_string(seconds) + ".mp3")});
            if (!benchsupport::MakeSignalWav(seconds, wav) ||
                !benchsupport::RunProcess({"lame", "--quiet", "-m", "j", "-b", "128", "--cbr", wav, inputs.back().path})
                     .Ok()) {
                std::fprintf(stderr, "mp3-decoder-bench: ffmpeg or lame could not make the file\n");
                return 1;
            }
        }
    }
    const std::vector<benchsupport::Contender> contenders = {
        {"ours (mp3-decode)", [](const std::string& in, const std::string& out) {
             return std::vector<std::string>{benchsupport::BesideThisProgram("mp3-decode"), in, out};
         }, ".wav"},
        {"mpg123", [](const std::string& in, const std::string& out) {
             return std::vector<std::string>{"mpg123", "-q", "-w", out, in};
         }, ".wav"},
        {"ffmpeg", [](const std::string& in, const std::string& out) {
             return std::vector<std::string>{"ffmpeg", "-nostdin", "-threads", "1", "-y", "-i", in, "-f", "wav", out};
         }, ".wav"},
    };
    if (!benchsupport::CompareWholeProcesses("MP3 decode", contenders, inputs, folder.path())) {
        std::fprintf(stderr, "mp3-decoder-bench: our harness failed\n");
        return 1;
    }

    // The decoder core alone on the longest file, on each vector path, against mpg123's whole process
    // writing nothing.
    const std::string& mp3 = inputs.back().path;
    const auto mpg123 = benchsupport::BestOf(3, {"mpg123", "-q", "--no-gapless", "-w", "/dev/null", mp3});
    std::printf("MP3 decoder core in a process of its own (best of 3), %s input, each vector path:\n",
                inputs.back().label.c_str());
    bool met = true;
    for (int lanes = mp3::WidestLanes(); lanes >= 2; lanes /= 2) {
        const double ours = CoreSeconds(mp3, lanes, folder.path());
        if (ours < 0) {
            std::fprintf(stderr, "mp3-decoder-bench: our decoder failed\n");
            return 1;
        }
        if (mpg123.Ok()) {
            std::printf("  %-8s %.3f s CPU   mpg123 %.3f s   ours/mpg123 = %.2f\n", PathName(lanes), ours,
                        mpg123.cpuSeconds, ours / mpg123.cpuSeconds);
            met = met && ours <= mpg123.cpuSeconds;
        } else {
            std::printf("  %-8s %.3f s CPU   mpg123 not available\n", PathName(lanes), ours);
        }
    }
    if (mpg123.Ok())
        std::printf("  goal: at most 1.0 of mpg123 on every path %s\n", met ? "met" : "MISSED");
    return 0;
}
