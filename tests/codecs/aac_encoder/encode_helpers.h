// Test signals, encoding through the frame-list entry, and decoding with the outside tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace aacenc_test {

struct Pcm {
    int sampleRate = 44100;
    int channels = 2;
    std::vector<int16_t> samples;  // interleaved
    size_t Frames() const { return samples.size() / static_cast<size_t>(channels); }
};

enum class Signal { Noise, Tones, Sweep, Clicks, Identical, AntiPhase, LeftOnly, Silence };
const char* SignalName(Signal s);

// Music-like test signals; stereo unless channels is 1.
Pcm MakeSignal(Signal s, int sampleRate, int channels, double seconds);

// Encodes through AacEncodeFrames, flushing with two silent blocks; empty on failure.
std::vector<uint8_t> Encode(const Pcm& pcm, int bitRate, int flags);

// Writes bytes to a file in a fresh temporary folder of the test run.
std::string TempPath(const std::string& name);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

struct Decoded {
    bool ok = false;
    std::string complaints;  // the tool's error output
    std::vector<int16_t> samples;
};
Decoded DecodeWithFfmpeg(const std::string& aacPath, int channels);
Decoded DecodeWithFaad(const std::string& aacPath);

// Our own decoder over the ADTS frames of a stream.
Decoded DecodeWithOurs(const std::vector<uint8_t>& aac, int sampleRate, int channels);

// Energy of channel c of interleaved samples from frame `from` on.
double ChannelEnergy(const std::vector<int16_t>& s, int channels, int c, size_t from = 0);

}  // namespace aacenc_test
