/*
 * Supplies encoder tests with input and with decoders to judge the output. A synthetic signal is
 * made as interleaved 16-bit PCM and encoded to ADTS bytes, which can be decoded in memory by the
 * project's own decoder or, once saved under a temporary path, by the ffmpeg and faad programs.
 * The decoding routes return the same kind of result, holding samples, a success flag and error
 * text, so tests can treat them alike. The temporary folder is shared by the whole program run.
 */
#include "tests/codecs/aac_encoder/encode_helpers.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "bench/aac_decoder/adts_file.h"
#include "codecs/aac/decoder/aac_decoder_api.h"
#include "codecs/aac/encoder/aac_encoder.h"
#include "tests/support/aac_encode.h"
#include "tests/support/outside_tool.h"
#include "tests/support/wav_io.h"

namespace aacenc_test {
namespace {

// Limits before rounding, so the conversion to 16 bits cannot wrap: 40000 becomes 32767.
int16_t Clip(double v) { return static_cast<int16_t>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, v)))); }

// A file that cannot be opened gives an empty string, just like an empty file.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

const char* SignalName(Signal s)
{
    switch (s) {
    case Signal::Noise: return "noise";
    case Signal::Tones: return "tones";
    case Signal::Sweep: return "sweep";
    case Signal::Clicks: return "clicks";
    case Signal::Identical: return "identical";
    case Signal::AntiPhase: return "antiphase";
    case Signal::LeftOnly: return "leftonly";
    case Signal::Silence: return "silence";
    }
    return "?";
}

// The generator has a fixed seed, so the same arguments give the same samples on each run.
// Changing the number or order of random draws in a case changes the samples that follow. Mono
// output keeps only the left signal.
Pcm MakeSignal(Signal s, int rate, int channels, double seconds)
{
    Pcm p;
    p.sampleRate = rate;
    p.channels = channels;
    const size_t n = static_cast<size_t>(seconds * rate);
    p.samples.resize(n * static_cast<size_t>(channels));
    std::mt19937 rng(1234);
    std::normal_distribution<double> gauss(0.0, 1.0);
    // The phase and the two low-pass values carry over from one sample to the next, so they must
    // live outside the loop.
    double phase = 0;
    double lowL = 0, lowR = 0;
    for (size_t t = 0; t < n; ++t) {
        const double time = static_cast<double>(t) / rate;
        double l = 0, r = 0;
        switch (s) {
        case Signal::Noise: {
            // Pink-ish noise: white noise through a gentle low-pass, different per channel.
            lowL = 0.9 * lowL + 0.1 * gauss(rng);
            lowR = 0.9 * lowR + 0.1 * gauss(rng);
            l = 20000 * lowL + 600 * gauss(rng);
            r = 20000 * lowR + 600 * gauss(rng);
            break;
        }
        case Signal::Tones:
            l = 6000 * std::sin(2 * M_PI * 440 * time) + 3000 * std::sin(2 * M_PI * 1320 * time) +
                1500 * std::sin(2 * M_PI * 5000 * time);
            r = 6000 * std::sin(2 * M_PI * 660 * time) + 2000 * std::sin(2 * M_PI * 3300 * time);
            break;
        case Signal::Sweep: {
            // The frequency grows by equal ratios: 50 Hz at the start, about 866 Hz after one
            // second, then back to 50 Hz at two.
            const double f = 50.0 * std::pow(300.0, std::fmod(time, 2.0) / 2.0);  // 50 Hz .. 15 kHz in 2 s
            // Adding up the phase keeps the wave continuous while the frequency moves and when it
            // falls back to 50 Hz.
            phase += 2 * M_PI * f / rate;
            l = 10000 * std::sin(phase);
            r = 10000 * std::cos(phase);
            break;
        }
        case Signal::Clicks: {
            const size_t period = static_cast<size_t>(rate / 4);
            const size_t k = t % period;
            // Four bursts a second, each 200 samples of noise that fades by a factor of e every 40
            // samples. By the last one the level is below 1 percent, so the cut-off adds no second
            // click.
            const double burst = k < 200 ? 20000.0 * std::exp(-static_cast<double>(k) / 40.0) * gauss(rng) : 0.0;
            l = burst + 300 * std::sin(2 * M_PI * 220 * time);
            r = 0.7 * burst + 300 * std::sin(2 * M_PI * 330 * time);
            break;
        }
        case Signal::Identical:
        case Signal::AntiPhase:
        case Signal::LeftOnly: {
            lowL = 0.8 * lowL + 0.2 * gauss(rng);
            l = 8000 * std::sin(2 * M_PI * 330 * time) + 8000 * lowL + 1500 * gauss(rng);
            r = s == Signal::Identical ? l : s == Signal::AntiPhase ? -l : 0.0;
            break;
        }
        case Signal::Silence:
            break;
        }
        if (channels == 1) {
            p.samples[t] = Clip(l);
        } else {
            p.samples[2 * t] = Clip(l);
            p.samples[2 * t + 1] = s == Signal::Identical ? Clip(l) : Clip(r);
        }
    }
    return p;
}

std::vector<uint8_t> Encode(const Pcm& pcm, int bitRate, int flags)
{
    return test_support::EncodeAdts(pcm.samples, pcm.sampleRate, pcm.channels, bitRate, flags);
}

namespace {

// A folder of its own for one test run, removed when the program ends.
struct TempFolder {
    std::string path;
    TempFolder()
    {
        std::string base = std::filesystem::temp_directory_path() / "aacenc-test-XXXXXX";
        // mkdtemp writes the chosen name into its argument, so it needs a writable copy that ends
        // in a null character.
        std::vector<char> t(base.begin(), base.end());
        t.push_back('\0');
        if (mkdtemp(t.data()))
            path = t.data();
    }
    ~TempFolder()
    {
        std::error_code ec;
        // An empty path means that no folder was made, so there is nothing to remove. The error
        // code overload keeps a failed removal from throwing out of the destructor.
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

std::string TempPath(const std::string& name)
{
    // Created on the first call and removed at program exit. Using a name twice gives the same
    // file, so tests that must not overwrite each other need different names.
    static TempFolder folder;
    return folder.path + "/" + name;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

static std::vector<int16_t> ReadRaw(const std::string& path)
{
    std::string b = ReadAll(path);
    std::vector<int16_t> s(b.size() / 2);
    // Low byte first: 0x34 0x12 becomes 0x1234. Without the unsigned casts a byte of 0x80 or more
    // would be sign-extended and spoil the high byte. An odd last byte is dropped.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(static_cast<uint8_t>(b[2 * i]) | (static_cast<uint8_t>(b[2 * i + 1]) << 8));
    return s;
}

Decoded DecodeWithFfmpeg(const std::string& aac, int channels)
{
    Decoded d;
    const std::string raw = aac + ".ffmpeg.raw", err = aac + ".ffmpeg.err";
    const int rc = test_support::RunTool("ffmpeg -nostdin -v error -xerror -y -i '" + aac + "' -f s16le -ac " + std::to_string(channels) +
                       " '" + raw + "' 2> '" + err + "'");
    // Messages are kept apart from the exit status, so a decode can count as successful and still
    // have complaints for the test to look at. Samples are read even after a failure.
    d.complaints = ReadAll(err);
    d.ok = rc == 0;
    d.samples = ReadRaw(raw);
    return d;
}

Decoded DecodeWithFaad(const std::string& aac)
{
    Decoded d;
    const std::string raw = aac + ".faad.raw", err = aac + ".faad.err";
    const int rc = test_support::RunTool("faad -q -b 1 -f 2 -o '" + raw + "' '" + aac + "' > '" + err + "' 2>&1");
    d.complaints = ReadAll(err);
    // Stricter than the exit status alone: output that mentions an error also fails the decode.
    // Searching for "rror" matches both "Error" and "error".
    d.ok = rc == 0 && d.complaints.find("rror") == std::string::npos;
    d.samples = ReadRaw(raw);
    return d;
}

Decoded DecodeWithOurs(const std::vector<uint8_t>& aac, int sampleRate, int channels)
{
    Decoded d;
    aacbench::AdtsStream stream;
    if (!aacbench::SplitAdts(aac, &stream, &d.complaints))
        return d;
    if (!AacDecoderInit(static_cast<uint32_t>(sampleRate), 16, static_cast<uint32_t>(channels)))
        return d;
    constexpr uint32_t kSlots = 16;
    constexpr uint32_t kMaxFrameBytes = 8192;
    // An output slot of 4096 bytes holds 1024 samples for two channels at 2 bytes each.
    AspFrameListBuffer in(kSlots, kMaxFrameBytes), out(kSlots, 4096);
    d.ok = true;
    for (size_t next = 0; next < stream.frames.size() && d.ok;) {
        uint32_t count = 0;
        // Fills up to 16 slots and moves through the stream as it does so: 40 frames go out in
        // batches of 16, 16 and 8.
        for (; count < kSlots && next < stream.frames.size(); ++count, ++next) {
            const std::vector<uint8_t>& frame = stream.frames[next];
            // Guards the copy into a fixed-size slot. Frames already gathered in this batch are
            // still decoded, and then the cleared flag ends the outer loop.
            if (frame.size() > kMaxFrameBytes) {
                d.ok = false;
                d.complaints = "ADTS frame too long";
                break;
            }
            std::memcpy(in[count].data, frame.data(), frame.size());
            in[count].length = static_cast<uint32_t>(frame.size());
            in[count].flags = kAspFrameWholeFrame;
        }
        in->count = count;
        out->capacity = kSlots;
        if (AacDecodeFrames(in.get(), out.get()) != 0) {
            d.ok = false;
            d.complaints = "AacDecodeFrames failed";
        }
        for (uint32_t k = 0; k < out->count; ++k)
            for (uint32_t i = 0; i + 1 < out[k].length; i += 2)
                d.samples.push_back(static_cast<int16_t>(out[k].data[i] | (out[k].data[i + 1] << 8)));
    }
    // Failures inside the loop clear the flag instead of returning, so this call is reached and
    // matches the successful init above.
    AacDecoderEnd();
    return d;
}

// Sums squares over one channel of interleaved samples. The start is given in samples per channel:
// from = 100 and c = 1 in stereo begins at index 201 and steps by 2. The result is a sum, not a
// mean, so it grows with length, and it is 0 when the start lies past the end.
double ChannelEnergy(const std::vector<int16_t>& s, int channels, int c, size_t from)
{
    double e = 0;
    for (size_t i = from * static_cast<size_t>(channels) + static_cast<size_t>(c); i < s.size();
         i += static_cast<size_t>(channels))
        e += static_cast<double>(s[i]) * s[i];
    return e;
}

}  // namespace aacenc_test
