// Decodes the same 120 s stereo 128 kbit/s ADTS stream with our decoder, faad and ffmpeg in one
// run and prints the CPU-time ratios. The stream is made by ffmpeg's encoder unless a file is
// given: aac-decoder-bench [IN.aac].
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "adts_file.h"
#include "codecs/aac/decoder/aac_decoder_api.h"
#include "tests/support/wav_io.h"

namespace {

double SelfCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// CPU seconds (user + system) of one run of a shell command; negative when it failed.
double ChildCpuSeconds(const std::string& command)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", (command + " >/dev/null 2>&1").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage u{};
    if (pid < 0 || wait4(pid, &status, 0, &u) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Decodes every frame in batches of 16, as the decoding unit does; false on a decoding error.
bool DecodeAll(const aacbench::AdtsStream& stream, size_t* samples)
{
    if (!AacDecoderInit(stream.sampleRate, 16, stream.channels))
        return false;
    constexpr uint32_t kBatch = 16;
    AspFrameListBuffer in(kBatch, 8192);
    AspFrameListBuffer out(kBatch, 4096);
    *samples = 0;
    for (size_t first = 0; first < stream.frames.size(); first += kBatch) {
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(kBatch, stream.frames.size() - first));
        for (uint32_t i = 0; i < count; ++i) {
            const auto& f = stream.frames[first + i];
            std::memcpy(in[i].data, f.data(), std::min<size_t>(f.size(), 8192));
            in[i].length = static_cast<uint32_t>(f.size());
        }
        in->count = count;
        if (AacDecodeFrames(in.get(), out.get()) != 0)
            return false;
        for (uint32_t i = 0; i < count; ++i)
            *samples += out[i].length / 2;
    }
    AacDecoderEnd();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string path;
    std::filesystem::path dir;
    if (argc > 1) {
        path = argv[1];
    } else {
        dir = std::filesystem::temp_directory_path() / ("aac-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        path = (dir / "bench.aac").string();
        // Tones, a beat and noise: every block type and stereo tool of the encoder comes up.
        const std::string source =
            "aevalsrc=exprs='0.3*sin(2*PI*220*t)+0.2*sin(2*PI*331*t)*sin(2*PI*0.5*t)+0.3*random(0)*exp(-mod(t\\,0.5)*20)|"
            "0.3*sin(2*PI*220*t+0.3)+0.2*sin(2*PI*442*t)+0.25*random(0)*exp(-mod(t\\,0.5)*20)+0.02*random(1)':s=44100:d=120";
        const std::string cmd = "ffmpeg -nostdin -y -f lavfi -i \"" + source +
                                "\" -c:a aac -profile:a mpeg2_aac_low -b:a 128k -f adts -write_mpeg2 1 " + path;
        if (ChildCpuSeconds(cmd) < 0) {
            std::fprintf(stderr, "aac-decoder-bench: ffmpeg could not make the stream\n");
            return 1;
        }
    }
    aacbench::AdtsStream stream;
    std::string error;
    if (!aacbench::SplitAdts(testsupport::ReadFileBytes(path), &stream, &error)) {
        std::fprintf(stderr, "aac-decoder-bench: %s\n", error.c_str());
        return 1;
    }

    // Best of three for each decoder, so that a busy moment of the machine counts less.
    double ours = 1e30, faad = 1e30, ffmpeg = 1e30;
    size_t samples = 0;
    for (int run = 0; run < 3; ++run) {
        const double start = SelfCpuSeconds();
        if (!DecodeAll(stream, &samples)) {
            std::fprintf(stderr, "aac-decoder-bench: our decoder failed\n");
            return 1;
        }
        ours = std::min(ours, SelfCpuSeconds() - start);
        const double f = ChildCpuSeconds("faad -q -b 1 -f 2 -o /dev/null " + path);
        const double m = ChildCpuSeconds("ffmpeg -nostdin -threads 1 -i " + path + " -f s16le -y /dev/null");
        if (f >= 0)
            faad = std::min(faad, f);
        if (m >= 0)
            ffmpeg = std::min(ffmpeg, m);
    }
    std::printf("stream: %zu frames, %u Hz, %u channels, %.1f s\n", stream.frames.size(), stream.sampleRate,
                stream.channels, double(samples) / stream.channels / stream.sampleRate);
    std::printf("ours   %.3f s CPU\n", ours);
    if (faad < 1e30)
        std::printf("faad   %.3f s CPU   ours/faad   = %.2f\n", faad, ours / faad);
    else
        std::printf("faad   not available\n");
    if (ffmpeg < 1e30)
        std::printf("ffmpeg %.3f s CPU   ours/ffmpeg = %.2f\n", ffmpeg, ours / ffmpeg);
    else
        std::printf("ffmpeg not available\n");
    if (!dir.empty())
        std::filesystem::remove_all(dir);
    return 0;
}
