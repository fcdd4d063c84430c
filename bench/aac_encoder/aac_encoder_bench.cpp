// AAC encoding against ffmpeg's encoder at 128 kbit/s, in one run: first the whole processes (our
// harness aac-encode against `ffmpeg -c:a aac`, each writing an ADTS file) on a 10 s and a 600 s
// signal, then the encoder core alone in this process on a 120 s stereo signal, with the CPU-time
// ratio and, for both decoded results, the segmental SNR and the bandwidth.
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/common/process_comparison.h"
#include "codecs/aac/common/mdct.h"
#include "codecs/aac/encoder/aac_encoder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/wav_io.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 120;
constexpr int kBitRate = 128000;

// User plus system time since the process began, so a cost is the difference of two calls. For
// RUSAGE_CHILDREN only children that have ended and been waited for are counted.
double CpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Music-like: chords with vibrato, a bass line, filtered noise and drum-like clicks.
std::vector<int16_t> MakeSignal()
{
    const size_t n = static_cast<size_t>(kRate) * kSeconds;
    std::vector<int16_t> s(2 * n);
    // The fixed seed gives the same noise in each run, so results of different runs compare.
    std::mt19937 rng(99);
    std::normal_distribution<double> g(0, 1);
    double lowL = 0, lowR = 0;
    const double notes[] = {220, 277.18, 329.63, 440, 554.37, 659.25};
    for (size_t t = 0; t < n; ++t) {
        const double time = static_cast<double>(t) / kRate;
        const int bar = static_cast<int>(time / 2);
        double l = 0, r = 0;
        for (int k = 0; k < 3; ++k) {
            // Every two-second bar picks three notes two steps apart: bar 0 takes entries 0, 2 and
            // 4 (220, 329.63, 554.37), bar 1 entries 1, 3 and 5.
            const double f = notes[(bar + 2 * k) % 6] * (1 + 0.003 * std::sin(2 * M_PI * 5 * time));
            l += 2500 * std::sin(2 * M_PI * f * time) + 600 * std::sin(2 * M_PI * 3 * f * time);
            r += 2200 * std::sin(2 * M_PI * f * 1.002 * time) + 500 * std::sin(2 * M_PI * 2 * f * time);
        }
        const double bass = 4000 * std::sin(2 * M_PI * 55 * (1 + bar % 4) * time);
        // A one-pole low-pass over the noise, with its own state for each channel, so the two
        // noise beds differ while the bass is the same in both.
        lowL = 0.7 * lowL + 0.3 * g(rng);
        lowR = 0.7 * lowR + 0.3 * g(rng);
        // A click starts every 22050 samples, half a second, and fades with a time constant of 120
        // samples; at sample 600 it is down to exp(-5), under 1 %, so cutting it there is barely a
        // step.
        const size_t beat = t % (kRate / 2);
        const double hit = beat < 600 ? 12000 * std::exp(-static_cast<double>(beat) / 120.0) * g(rng) : 0.0;
        l += bass + 1500 * lowL + hit;
        r += bass + 1500 * lowR + 0.8 * hit;
        s[2 * t] = static_cast<int16_t>(std::clamp(l, -32768.0, 32767.0));
        s[2 * t + 1] = static_cast<int16_t>(std::clamp(r, -32768.0, 32767.0));
    }
    return s;
}

// Feeds the encoder up to 64 blocks a call and joins the frames it returns into one ADTS stream.
// An empty result means that the settings were refused or a call failed.
std::vector<uint8_t> EncodeOurs(const std::vector<int16_t>& pcm)
{
    std::vector<uint8_t> out;
    if (!AacEncoderStart(0, kBitRate, kRate, 2))
        return out;
    // For 120 s there are 5292000 sample frames, which is 5167 whole blocks and 992 left over. The
    // two extra blocks are therefore the padded remainder and one silent block, 5169 in all.
    const size_t blocks = pcm.size() / 2 / 1024 + 2;
    AspFrameListBuffer in(66, 4096), list(66, 4096);
    for (size_t first = 0; first < blocks; first += 64) {
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(64, blocks - first));
        for (uint32_t k = 0; k < count; ++k) {
            std::memset(in[k].data, 0, 4096);
            const size_t start = (first + k) * 2048;
            // The comparison with pcm.size() comes first because the subtraction is unsigned and
            // would wrap for a block that lies wholly past the end.
            const size_t take = start < pcm.size() ? std::min<size_t>(2048, pcm.size() - start) : 0;
            std::memcpy(in[k].data, pcm.data() + start, take * 2);  // little-endian host
            in[k].length = 4096;
        }
        in->count = count;
        // The capacity is set again before each call, and only the first count entries are read
        // afterwards.
        list->capacity = 66;
        if (AacEncodeFrames(in.get(), list.get()) != 0)
            return {};
        for (uint32_t k = 0; k < list->count; ++k)
            out.insert(out.end(), list[k].data, list[k].data + list[k].length);
    }
    return out;
}

// Both encoders' files go through this same decoder, so differences in the measured quality come
// from the encoding. The output is forced to interleaved 16-bit stereo to match the layout of the
// input signal; an empty vector means the decoding failed.
std::vector<int16_t> DecodeWithFfmpeg(const std::string& aac, const std::string& raw)
{
    const std::string cmd = "ffmpeg -nostdin -v error -y -i '" + aac + "' -f s16le -ac 2 '" + raw + "'";
    if (test_support::RunTool(cmd) != 0)
        return {};
    std::vector<uint8_t> b = testsupport::ReadFileBytes(raw);
    std::vector<int16_t> s(b.size() / 2);
    std::memcpy(s.data(), b.data(), s.size() * 2);
    return s;
}

struct Quality {
    double segmentalSnr = 0;
    double bandwidthHz = 0;
    size_t delay = 0;
};

// Best delay and gain against the input, then the mean of per-segment SNRs held to -10 .. 35 dB.
Quality Measure(const std::vector<int16_t>& in, const std::vector<int16_t>& out)
{
    Quality q;
    // Sizes here count interleaved values, not sample frames: 2 * 44100 * 10 = 882000 values are
    // looked at, starting at value 441000.
    const size_t probe = 2 * kRate * 10;  // align on ten seconds from the fifth on
    const size_t from = 2 * kRate * 5;
    double best = -1;
    for (size_t d = 0; d <= 4096; ++d) {
        double xy = 0, yy = 0, xx = 0;
        // A delay of d sample frames is 2 * d values, which keeps left against left and right
        // against right. The step of 7 is odd, so both channels are sampled, at about 126000
        // products for each delay tried.
        for (size_t i = from; i < from + probe && i + 2 * d < out.size(); i += 7) {
            xy += static_cast<double>(in[i]) * out[i + 2 * d];
            yy += static_cast<double>(out[i + 2 * d]) * out[i + 2 * d];
            xx += static_cast<double>(in[i]) * in[i];
        }
        // Normalised correlation, so a louder stretch of output does not win by its level alone.
        // The small term keeps the division defined when both sides are silent.
        const double c = xy / std::sqrt(xx * yy + 1e-9);
        if (c > best) {
            best = c;
            q.delay = d;
        }
    }
    double xy = 0, xx = 0;
    for (size_t i = 0; i < in.size() && i + 2 * q.delay < out.size(); ++i) {
        xy += static_cast<double>(in[i]) * out[i + 2 * q.delay];
        xx += static_cast<double>(in[i]) * in[i];
    }
    // The least-squares factor that maps the input onto the output, taken over the whole overlap.
    // Scaling the input by it below keeps a plain level change from counting as error.
    const double gain = xy / xx;
    double sum = 0;
    int segments = 0;
    // One segment is 2048 values, that is 1024 stereo sample frames or about 23 ms; a remainder
    // shorter than that is left out.
    for (size_t s = 0; s + 2048 <= in.size() && s + 2048 + 2 * q.delay <= out.size(); s += 2048) {
        double sig = 0, err = 0;
        for (size_t i = s; i < s + 2048; ++i) {
            const double x = gain * in[i];
            const double e = x - out[i + 2 * q.delay];
            sig += x * x;
            err += e * e;
        }
        // Nearly silent segments are skipped, since their ratio says little: 1e3 over 2048 values
        // is an RMS of about 0.7 of a 16-bit step.
        if (sig < 1e3)
            continue;
        // With signal energy 100 times the error energy a segment counts 20 dB. The limits keep a
        // few perfect or ruined segments from ruling the mean.
        sum += std::clamp(10 * std::log10(sig / (err + 1e-9)), -10.0, 35.0);
        ++segments;
    }
    q.segmentalSnr = segments ? sum / segments : 0;

    // The bandwidth is taken from the decoded output alone: energies of each spectral line are
    // summed over half-overlapping, sine-windowed blocks of the left channel.
    codecs::aac::Mdct mdct(2048);
    std::vector<float> block(2048), spec(1024);
    std::vector<double> energy(1024, 0.0);
    const size_t frames = out.size() / 2;
    for (size_t start = 0; start + 2048 <= frames; start += 1024) {
        for (int n = 0; n < 2048; ++n)
            block[n] = static_cast<float>(std::sin(M_PI * (n + 0.5) / 2048)) * out[2 * (start + n)];
        mdct.Forward(block.data(), spec.data());
        for (int k = 0; k < 1024; ++k)
            energy[k] += static_cast<double>(spec[k]) * spec[k];
    }
    const double peak = *std::max_element(energy.begin(), energy.end());
    int top = 0;
    for (int k = 0; k < 1024; ++k)
        if (energy[k] > peak * 1e-6)
            top = k;
    q.bandwidthHz = (top + 1) * static_cast<double>(kRate) / 2048;
    return q;
}

}  // namespace

// Our harness and ffmpeg's encoder as whole processes on a short and a long file.
bool CompareWholeProcesses(const std::string& dir)
{
    std::vector<benchsupport::BenchInput> inputs;
    for (int seconds : {10, 600}) {
        inputs.push_back({std::to_string(seconds) + " s", dir + "/" + std::to_string(seconds) + ".wav"});
        // An early return leaves the files already made in dir; main removes the whole directory
        // in that case.
        if (!benchsupport::MakeSignalWav(seconds, inputs.back().path))
            return false;
    }
    const std::string bitRate = std::to_string(kBitRate);
    const std::vector<benchsupport::Contender> contenders = {
        {"ours (aac-encode)", [bitRate](const std::string& in, const std::string& out) {
             // The harness is looked up beside the running benchmark, so both must be in the same
             // directory.
             return std::vector<std::string>{benchsupport::BesideThisProgram("aac-encode"), "-b", bitRate, in, out};
         }, ".aac"},
        {"ffmpeg", [bitRate](const std::string& in, const std::string& out) {
             return std::vector<std::string>{"ffmpeg", "-nostdin", "-threads", "1", "-y", "-i", in, "-c:a", "aac",
                                             "-b:a", bitRate, "-f", "adts", out};
         }, ".aac"},
    };
    // The result is kept rather than returned at once so that the input files, the longer one of
    // 600 s, are removed on failure too.
    const bool ok = benchsupport::CompareWholeProcesses("AAC encode", contenders, inputs, dir);
    for (const auto& input : inputs)
        std::filesystem::remove(input.path);
    return ok;
}

int main()
{
    // The process id in the name keeps two benchmarks running at the same time out of each other's
    // files.
    const std::string dir = std::filesystem::temp_directory_path() / ("aacenc-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    if (!CompareWholeProcesses(dir)) {
        std::fprintf(stderr, "aac_encoder_bench: the whole-process comparison failed\n");
        std::filesystem::remove_all(dir);
        return 1;
    }
    const std::vector<int16_t> pcm = MakeSignal();
    testsupport::WavData wav;
    wav.sampleRate = kRate;
    wav.channels = 2;
    wav.samples = pcm;
    std::string error;
    if (!testsupport::WriteWav(dir + "/in.wav", wav, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    // The two readings enclose the encoding alone; making the signal and writing the result stay
    // outside them.
    const double ours0 = CpuSeconds(RUSAGE_SELF);
    const std::vector<uint8_t> ours = EncodeOurs(pcm);
    const double oursCpu = CpuSeconds(RUSAGE_SELF) - ours0;
    std::ofstream(dir + "/ours.aac", std::ios::binary)
        .write(reinterpret_cast<const char*>(ours.data()), static_cast<std::streamsize>(ours.size()));

    // The children's total already holds the processes of the first comparison, so the reading
    // before the run has to be subtracted. What remains covers the whole ffmpeg process, including
    // its start, reading the WAV file and writing the output.
    const double their0 = CpuSeconds(RUSAGE_CHILDREN);
    const std::string cmd = "ffmpeg -nostdin -v error -y -threads 1 -i '" + dir + "/in.wav' -c:a aac -b:a " +
                            std::to_string(kBitRate) + " -f adts '" + dir + "/ffmpeg.aac'";
    if (test_support::RunTool(cmd) != 0) {
        std::fprintf(stderr, "ffmpeg's encoder failed\n");
        return 1;
    }
    const double theirCpu = CpuSeconds(RUSAGE_CHILDREN) - their0;

    // Delay and gain are found separately for each result, so the encoders' different delays do
    // not affect the ratio.
    const Quality qo = Measure(pcm, DecodeWithFfmpeg(dir + "/ours.aac", dir + "/ours.raw"));
    const Quality qf = Measure(pcm, DecodeWithFfmpeg(dir + "/ffmpeg.aac", dir + "/ffmpeg.raw"));
    // The rate follows from the size of the file, ADTS headers included: 1920000 bytes over 120 s
    // would be 128000 bit/s.
    const double oursRate = static_cast<double>(ours.size()) * 8 / kSeconds;
    const double theirRate = static_cast<double>(std::filesystem::file_size(dir + "/ffmpeg.aac")) * 8 / kSeconds;

    std::printf("AAC encoder core in this process, %d s stereo at %d Hz, %d bit/s\n", kSeconds, kRate, kBitRate);
    std::printf("%-8s %10s %12s %14s %14s\n", "encoder", "cpu s", "bit/s", "seg. SNR dB", "bandwidth Hz");
    std::printf("%-8s %10.3f %12.0f %14.2f %14.0f\n", "ours", oursCpu, oursRate, qo.segmentalSnr, qo.bandwidthHz);
    std::printf("%-8s %10.3f %12.0f %14.2f %14.0f\n", "ffmpeg", theirCpu, theirRate, qf.segmentalSnr, qf.bandwidthHz);
    // A ratio below 1 means that our core used less CPU time than ffmpeg.
    std::printf("cpu ratio ours/ffmpeg: %.3f\n", oursCpu / theirCpu);
    std::filesystem::remove_all(dir);
    return 0;
}
