// Prints what each effect costs per second of 44.1 kHz stereo audio, and the ratio against sox running
// a filter set of similar size over the same file (sox's time includes reading and writing the file).
//
//   effects_bench [seconds]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codecs/effects/sound_effect_chain.h"
#include "tests/support/outside_tool.h"
#include "tests/support/wav_io.h"

namespace {

using codecs::EffectBlock;
using codecs::kEffectBlockLength;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;

// The fixed seed gives the same samples on each run of the benchmark. The left channel peaks below
// 6000 + 3000 + 2000 = 11000, well within 16 bits, so the casts cannot overflow.
std::vector<int16_t> MakeProgramme(size_t frames)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<double> noise(-2000, 2000);
    std::vector<int16_t> pcm(2 * frames);
    for (size_t n = 0; n < frames; ++n) {
        double t = static_cast<double>(n) / kRate;
        double tone = 6000 * std::sin(2 * M_PI * 220 * t) + 3000 * std::sin(2 * M_PI * 1870 * t);
        pcm[2 * n] = static_cast<int16_t>(tone + noise(random));
        pcm[2 * n + 1] = static_cast<int16_t>(0.7 * tone + noise(random));
    }
    return pcm;
}

// Best of three runs, in seconds.
double BestTime(const std::function<void()>& work)
{
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// Runs one effect over every block of the programme, both channels, in doubles.
double TimeEffect(const std::vector<int16_t>& pcm, const std::function<void(EffectBlock&, EffectBlock&)>& apply)
{
    // One pair of blocks serves all runs. It is filled again from pcm before each call, so what an
    // effect writes into it never reaches the next block's input. The conversion to double counts
    // in the measured time.
    EffectBlock left, right;
    size_t frames = pcm.size() / 2;
    return BestTime([&] {
        // Frames after the last whole block would be skipped; main rounds the length down so that
        // there are none.
        for (size_t f0 = 0; f0 + kEffectBlockLength <= frames; f0 += kEffectBlockLength) {
            for (size_t n = 0; n < kEffectBlockLength; ++n) {
                left[n] = pcm[2 * (f0 + n)];
                right[n] = pcm[2 * (f0 + n) + 1];
            }
            apply(left, right);
        }
    });
}

double TimeSox(const std::string& input, const std::string& output, const std::string& effects)
{
    std::string command = "sox -q '" + input + "' '" + output + "' " + effects + " 2>/dev/null";
    bool ok = true;
    // After a failure the && keeps sox from being started again. The near-zero times of the
    // skipped runs do no harm, since the result is then -1.
    double t = BestTime([&] { ok = ok && test_support::RunTool(command) == 0; });
    return ok ? t : -1;
}

void Report(const char* name, double seconds, double audioSeconds, double soxSeconds, const char* soxWork)
{
    // For example, 60 s of audio done in 0.03 s prints 0.5 ms per second and 2000x real time.
    std::printf("%-10s %8.3f ms per second of stereo audio (%7.0fx real time)", name, 1000 * seconds / audioSeconds,
                audioSeconds / seconds);
    // A time of -1 means that sox was not run or failed, and the line then ends without a ratio.
    if (soxSeconds > 0)
        std::printf("   %.2f x sox %s", seconds / soxSeconds, soxWork);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    double audioSeconds = argc > 1 ? std::atof(argv[1]) : 60;
    // atof gives 0 for text that is no number, so such an argument falls back to 60 s as well.
    if (audioSeconds <= 0)
        audioSeconds = 60;
    // The division comes first, so the count is cut to whole blocks. The length in seconds is then
    // worked out again from that count, which keeps the costs per second true to the audio really
    // processed.
    size_t frames = static_cast<size_t>(audioSeconds * kRate) / kEffectBlockLength * kEffectBlockLength;
    audioSeconds = static_cast<double>(frames) / kRate;
    std::vector<int16_t> pcm = MakeProgramme(frames);

    // The process id keeps two benchmarks running at once out of each other's files.
    auto dir = std::filesystem::temp_directory_path() / ("effects_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string input = (dir / "in.wav").string(), output = (dir / "out.wav").string();
    std::string error;
    testsupport::WavData wav{kRate, 2, pcm};
    // Without sox or its input file the effects are still timed, only without ratios.
    bool haveSox = testsupport::WriteWav(input, wav, &error) && test_support::HaveTool("sox");

    auto chain = std::make_unique<codecs::SoundEffectChain>();
    const int gains[10] = {0, 3, 6, 9, 12, 15, 18, 21, 24, 6};
    chain->Configure(gains, 6, 12, 2);

    // Each effect is called directly on its own here, past ProcessBlock, so that its cost can be
    // told from that of the whole chain.
    double reverb = TimeEffect(pcm, [&](EffectBlock& l, EffectBlock& r) {
        chain->Reverb().ApplyLeft(l);
        chain->Reverb().ApplyRight(r);
    });
    double surround = TimeEffect(pcm, [&](EffectBlock& l, EffectBlock& r) { chain->Surround().Apply(l, r); });
    double equalizer = TimeEffect(pcm, [&](EffectBlock& l, EffectBlock& r) {
        chain->Equalizer().ApplyLeft(l);
        chain->Equalizer().ApplyRight(r);
    });
    chain->SetEnabled(1);
    std::vector<int16_t> work = pcm;
    // ProcessBlock works in place and takes a count of frames, half the number of samples in the
    // buffer.
    double whole = BestTime([&] { chain->ProcessBlock(work.data(), frames); });

    double soxReverb = -1, soxSurround = -1, soxEqualizer = -1, soxCopy = -1;
    if (haveSox) {
        soxCopy = TimeSox(input, output, "");
        soxReverb = TimeSox(input, output, "reverb 50");
        soxSurround = TimeSox(input, output, "allpass 100 1q allpass 1000 1q allpass 300 1q allpass 300 1q lowpass -1 5000");
        std::string bands;
        // Builds one chain, " equalizer 50 1o 3 equalizer 100 1o 3" and so on, which sox runs as
        // ten filters in a row.
        for (int hz : {50, 100, 200, 400, 800, 1600, 3200, 6400, 12800, 15000})
            bands += " equalizer " + std::to_string(hz) + " 1o 3";
        soxEqualizer = TimeSox(input, output, bands);
    }
    std::printf("%.1f s of 44100 Hz stereo audio\n", audioSeconds);
    Report("reverb", reverb, audioSeconds, soxReverb, "reverb");
    Report("surround", surround, audioSeconds, soxSurround, "4 all-pass + low-pass");
    Report("equaliser", equalizer, audioSeconds, soxEqualizer, "10 x equalizer");
    // The whole chain is set against sox with no effects, thus against reading and writing the
    // file alone.
    Report("all three", whole, audioSeconds, soxCopy, "copying the file");

    std::error_code ec;
    // With an error code the call reports a failed removal there instead of throwing, so a
    // leftover folder does not spoil a finished benchmark.
    std::filesystem::remove_all(dir, ec);
    return 0;
}
