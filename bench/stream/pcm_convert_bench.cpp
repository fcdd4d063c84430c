// The stream engine's PCM chain (WAV reader -> rate converter -> file writer) raising 120 s of 32 kHz
// stereo to 44.1 kHz, against `sox in.wav -r 44100 out.wav` in the same run, each as a whole process;
// and the same conversion by the bare converter loop, to show what the chain adds (goal: under 10 %).
//
//   pcm_convert_bench
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>

#include "tests/support/outside_tool.h"
#include "tests/support/wav_io.h"

int main(int, char** argv)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("pcm-convert-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string in = (dir / "in.wav").string();
    testsupport::WavData wav;
    wav.sampleRate = 32000;
    wav.channels = 2;
    const size_t frames = 32000u * 120u;
    wav.samples.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / 32000.0;
        wav.samples[2 * i] = static_cast<int16_t>(9000 * std::sin(2 * std::numbers::pi * 440 * t) +
                                                  3000 * std::sin(2 * std::numbers::pi * 5000 * t));
        wav.samples[2 * i + 1] = static_cast<int16_t>(8000 * std::sin(2 * std::numbers::pi * 660 * t));
    }
    std::string error;
    if (!testsupport::WriteWav(in, wav, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::string harness = (fs::path(argv[0]).parent_path() / "pcm-convert").string();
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
    const double chain = best([&] { return test_support::ChildCpuSeconds({harness, in, (dir / "chain.wav").string(), "44100"}); });
    const double bare =
        best([&] { return test_support::ChildCpuSeconds({harness, "--bare", in, (dir / "bare.wav").string(), "44100"}); });
    const double sox = best([&] { return test_support::ChildCpuSeconds({"sox", in, "-r", "44100", (dir / "sox.wav").string()}); });
    std::printf("120 s of 32 kHz stereo to 44.1 kHz, CPU seconds (best of 3, whole processes)\n");
    std::printf("  stream chain   %.3f\n", chain);
    std::printf("  bare converter %.3f\n", bare);
    std::printf("  sox            %.3f\n", sox);
    if (chain > 0 && sox > 0)
        std::printf("  chain / sox    %.2f\n", chain / sox);
    if (chain > 0 && bare > 0)
        std::printf("  chain overhead over the bare converter: %+.1f %% (goal: under 10 %%)\n", 100.0 * (chain / bare - 1.0));
    fs::remove_all(dir);
    return 0;
}
