// Decodes the same 120 s joint-stereo 128 kbit/s file with our decoder, mpg123 and ffmpeg and
// prints the CPU-time ratios (ours / theirs; at most 1.0 is the goal). The file is made by lame
// from a generated signal in a temporary folder. Each decoder runs three times; the best run counts.
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <numbers>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/mp3_decoder/mp3_file.h"
#include "tests/support/outside_tool.h"
#include "tests/support/wav_io.h"


namespace {

double ProcessCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

using test_support::ChildCpuSeconds;

// 120 s of a stereo signal with tones, a moving chord and some noise, so that every coding tool
// (long and short blocks, joint stereo) is exercised.
testsupport::WavData MakeSignal()
{
    testsupport::WavData wav;
    wav.sampleRate = 44100;
    wav.channels = 2;
    const size_t frames = 44100u * 120u;
    wav.samples.resize(frames * 2);
    uint32_t seed = 12345;
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / 44100.0;
        seed = seed * 1664525u + 1013904223u;
        const double noise = (double(seed >> 8) / double(1u << 24) - 0.5) * 0.05;
        const double chord = 0.2 * std::sin(2 * std::numbers::pi * (220.0 + 20.0 * std::sin(0.3 * t)) * t) +
                             0.15 * std::sin(2 * std::numbers::pi * 330.0 * t) + 0.1 * std::sin(2 * std::numbers::pi * 1760.0 * t);
        const double click = (std::fmod(t, 0.5) < 0.002) ? 0.5 * std::sin(2 * std::numbers::pi * 3000.0 * t) : 0.0;
        const double left = chord + noise + click;
        const double right = 0.8 * chord - noise + 0.1 * std::sin(2 * std::numbers::pi * 5000.0 * t);
        wav.samples[2 * i] = static_cast<int16_t>(std::lround(12000.0 * left));
        wav.samples[2 * i + 1] = static_cast<int16_t>(std::lround(12000.0 * right));
    }
    return wav;
}

}  // namespace

int main()
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("mp3-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string wavPath = (dir / "signal.wav").string();
    const std::string mp3Path = (dir / "signal.mp3").string();
    std::string error;
    if (!testsupport::WriteWav(wavPath, MakeSignal(), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (ChildCpuSeconds({"lame", "--quiet", "-m", "j", "-b", "128", "--cbr", wavPath, mp3Path}) < 0) {
        std::fprintf(stderr, "lame failed\n");
        return 1;
    }

    double ours = 1e9;
    double mpg123 = 1e9;
    double ffmpeg = 1e9;
    for (int run = 0; run < 3; ++run) {
        const double start = ProcessCpuSeconds();
        mp3tools::Mp3File file;
        std::vector<int16_t> pcm;
        if (!mp3tools::SplitFrames(testsupport::ReadFileBytes(mp3Path), &file, &error) ||
            !mp3tools::DecodeFile(file, &pcm, &error, false)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        ours = std::min(ours, ProcessCpuSeconds() - start);
        mpg123 = std::min(mpg123, ChildCpuSeconds({"mpg123", "-q", "--no-gapless", "-w", "/dev/null", mp3Path}));
        ffmpeg = std::min(ffmpeg, ChildCpuSeconds({"ffmpeg", "-v", "quiet", "-y", "-i", mp3Path, "-f", "wav", "/dev/null"}));
    }
    fs::remove_all(dir);
    std::printf("120 s joint stereo 128 kbit/s, CPU seconds: ours %.3f, mpg123 %.3f, ffmpeg %.3f\n", ours, mpg123, ffmpeg);
    if (mpg123 > 0)
        std::printf("ratio ours / mpg123: %.2f\n", ours / mpg123);
    if (ffmpeg > 0)
        std::printf("ratio ours / ffmpeg: %.2f\n", ours / ffmpeg);
    return 0;
}
