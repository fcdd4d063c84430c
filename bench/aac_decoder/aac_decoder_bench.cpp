// AAC decoding against faad and ffmpeg, in one run: first the whole processes (our harness
// aac-decode against `faad` and `ffmpeg`, each writing a WAV file) on a 10 s and a 600 s stream, then
// the decoder core alone in this process against the outside decoders writing to /dev/null. The
// streams are made by ffmpeg's encoder unless a file is given: aac-decoder-bench [IN.aac].
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "adts_file.h"
#include "bench/common/process_comparison.h"
#include "bench/common/process_cost.h"
#include "codecs/aac/decoder/aac_decoder_api.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_io.h"

namespace {

using benchsupport::BestOf;
using benchsupport::SelfCpuSeconds;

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

// The MPEG-2 AAC LC stream of `seconds` of the test signal.
bool MakeStream(int seconds, const std::string& folder, const std::string& path)
{
    const std::string wav = folder + "/signal.wav";
    return benchsupport::MakeSignalWav(seconds, wav) &&
           benchsupport::RunProcess({"ffmpeg", "-nostdin", "-y", "-i", wav, "-c:a", "aac", "-profile:a", "mpeg2_aac_low",
                                     "-b:a", "128k", "-f", "adts", "-write_mpeg2", "1", path})
               .Ok();
}

}  // namespace

int main(int argc, char** argv)
{
    test_support::TempFolder folder("aac-bench");
    std::vector<benchsupport::BenchInput> inputs;
    if (argc > 1) {
        inputs.push_back({"given", argv[1]});
    } else {
        for (int seconds : {10, 600}) {
            inputs.push_back({std::to_string(seconds) + " s", folder.File(std::to_string(seconds) + ".aac")});
            if (!MakeStream(seconds, folder.path(), inputs.back().path)) {
                std::fprintf(stderr, "aac-decoder-bench: ffmpeg could not make the stream\n");
                return 1;
            }
        }
    }
    const std::vector<benchsupport::Contender> contenders = {
        {"ours (aac-decode)", [](const std::string& in, const std::string& out) {
             return std::vector<std::string>{benchsupport::BesideThisProgram("aac-decode"), in, out};
         }, ".wav"},
        {"faad", [](const std::string& in, const std::string& out) {
             return std::vector<std::string>{"faad", "-q", "-o", out, in};
         }, ".wav"},
        {"ffmpeg", [](const std::string& in, const std::string& out) {
             return std::vector<std::string>{"ffmpeg", "-nostdin", "-threads", "1", "-y", "-i", in, "-f", "wav", out};
         }, ".wav"},
    };
    if (!benchsupport::CompareWholeProcesses("AAC decode", contenders, inputs, folder.path())) {
        std::fprintf(stderr, "aac-decoder-bench: our harness failed\n");
        return 1;
    }

    // The decoder core alone, on the longest stream.
    const std::string& path = inputs.back().path;
    aacbench::AdtsStream stream;
    std::string error;
    if (!aacbench::SplitAdts(testsupport::ReadFileBytes(path), &stream, &error)) {
        std::fprintf(stderr, "aac-decoder-bench: %s\n", error.c_str());
        return 1;
    }
    double ours = 1e30;
    size_t samples = 0;
    for (int run = 0; run < 3; ++run) {
        const double start = SelfCpuSeconds();
        if (!DecodeAll(stream, &samples)) {
            std::fprintf(stderr, "aac-decoder-bench: our decoder failed\n");
            return 1;
        }
        ours = std::min(ours, SelfCpuSeconds() - start);
    }
    const auto faad = BestOf(3, {"faad", "-q", "-b", "1", "-f", "2", "-o", "/dev/null", path});
    const auto ffmpeg = BestOf(3, {"ffmpeg", "-nostdin", "-threads", "1", "-i", path, "-f", "s16le", "-y", "/dev/null"});
    std::printf("AAC decoder core in this process (best of 3), %zu frames, %u Hz, %u channels, %.1f s:\n",
                stream.frames.size(), stream.sampleRate, stream.channels,
                double(samples) / stream.channels / stream.sampleRate);
    std::printf("  ours   %.3f s CPU\n", ours);
    if (faad.Ok())
        std::printf("  faad   %.3f s CPU   ours/faad   = %.2f\n", faad.cpuSeconds, ours / faad.cpuSeconds);
    else
        std::printf("  faad   not available\n");
    if (ffmpeg.Ok())
        std::printf("  ffmpeg %.3f s CPU   ours/ffmpeg = %.2f\n", ffmpeg.cpuSeconds, ours / ffmpeg.cpuSeconds);
    else
        std::printf("  ffmpeg not available\n");
    return 0;
}
