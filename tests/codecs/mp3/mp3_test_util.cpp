/*
 * Supplies what the MP3 tests share: a decoding loop, a way to cut a stream to whole frames, a PCM
 * comparison, a reproducible test signal and file locations. DecodeStream and FirstFrames walk a
 * stream alike: parse the header at the offset, check that the whole frame is present, then
 * advance by its size. Both stop at the first header or frame that does not fit and return what
 * they have so far, so a short result is the sign of a damaged stream.
 */
#include "tests/codecs/mp3/mp3_test_util.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "codecs/mp3/frame_header.h"
#include "tests/support/temp_folder.h"

namespace mp3test {

std::vector<int16_t> DecodeStream(const std::vector<uint8_t>& stream)
{
    mp3::Mp3Decoder decoder;
    decoder.SetDiagnostics(Quiet());
    std::vector<int16_t> out;
    if (!decoder.Open())
        return out;
    decoder.Start();
    // A frame yields at most 1152 samples for each of two channels, so one buffer serves the whole
    // loop.
    std::vector<int16_t> frame(2 * 1152);
    size_t offset = 0;
    // The unsigned subtraction cannot wrap, because offset grows only by sizes already checked
    // against the bytes left.
    while (stream.size() - offset >= 4) {
        mp3::FrameHeader h;
        if (!mp3::ParseFrameHeader(stream.data() + offset, &h))
            break;
        const size_t size = static_cast<size_t>(mp3::FrameBytes(h));
        if (size > stream.size() - offset)
            break;
        size_t samples = 0;
        if (decoder.DecodeFrames(stream.data() + offset, size, frame.data(), frame.size(), &samples) != 0)
            break;
        out.insert(out.end(), frame.begin(), frame.begin() + static_cast<long>(samples));
        offset += size;
    }
    return out;
}

std::vector<uint8_t> FirstFrames(const std::vector<uint8_t>& stream, int n)
{
    size_t offset = 0;
    // Zero or negative n, or a stream under four bytes, gives an empty result.
    for (int i = 0; i < n && stream.size() - offset >= 4; ++i) {
        mp3::FrameHeader h;
        if (!mp3::ParseFrameHeader(stream.data() + offset, &h) ||
            static_cast<size_t>(mp3::FrameBytes(h)) > stream.size() - offset)
            break;
        offset += static_cast<size_t>(mp3::FrameBytes(h));
    }
    return std::vector<uint8_t>(stream.begin(), stream.begin() + static_cast<long>(offset));
}

// Both vectors must hold at least count samples; the caller checks this first.
PcmDifference Compare(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t count)
{
    PcmDifference d;
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const int diff = std::abs(int(a[i]) - int(b[i]));
        d.maxAbs = std::max(d.maxAbs, diff);
        sum += double(diff) * diff;
    }
    d.rms = count ? std::sqrt(sum / double(count)) : 0.0;
    return d;
}

std::vector<int16_t> TestSignal(int sampleRate, int channels, double seconds, double clickPeriod)
{
    const size_t frames = static_cast<size_t>(sampleRate * seconds);
    std::vector<int16_t> pcm(frames * static_cast<size_t>(channels));
    uint32_t seed = 7;
    const double pi = std::numbers::pi;
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / sampleRate;
        // Unsigned arithmetic wraps modulo 2^32, and with the fixed seed each run gets the same
        // noise.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits become a value in [0, 1), then noise of at most 0.05 either way.
        const double noise = (double(seed >> 8) / double(1u << 24) - 0.5) * 0.1;
        // The phase is quadratic in t, so the momentary frequency is 200 + 4000 t Hz: 6200 Hz at
        // 1.5 s.
        const double sweep = 0.25 * std::sin(2 * pi * (200.0 + 2000.0 * t) * t);
        // Dense clicks come out of near silence, so that an encoder hears each one as an attack.
        const bool dense = clickPeriod < 0.1;
        const double background = dense ? 0.01 : 1.0;
        const double burst = std::fmod(t, clickPeriod) < 0.002 ? (dense ? 16.0 * noise : 0.8 * std::sin(2 * pi * 2500.0 * t)) : 0.0;
        for (int ch = 0; ch < channels; ++ch) {
            const double tone = 0.2 * std::sin(2 * pi * (ch ? 523.25 : 440.0) * t);
            const double v = background * (tone + (ch ? -0.7 : 1.0) * sweep + noise) + burst;
            // Full scale is 20000 rather than 32767, which leaves headroom for overshoot from
            // lossy coding.
            pcm[i * static_cast<size_t>(channels) + static_cast<size_t>(ch)] =
                static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 20000.0));
        }
    }
    return pcm;
}

std::string TempDir()
{
    // One folder for the whole test program, removed when it exits.
    static const test_support::TempFolder folder("mp3-test");
    return folder.path();
}

std::string TestData(const std::string& name)
{
    // Every test program names the data's folder (tests/support/test_environment.cpp).
    const char* root = std::getenv("ORVELLA_TESTDATA");
    return std::string(root ? root : ".") + "/mp3/" + name;
}

mp3::Diagnostics Quiet()
{
    mp3::Diagnostics d;
    d.sink = [](void*, mp3::DiagnosticStream, const std::string&) {};
    return d;
}

}  // namespace mp3test
