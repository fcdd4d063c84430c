// Helpers of the MP3 decoder tests: decoding a whole stream, comparing PCM, running outside tools.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "codecs/mp3/mp3_decoder.h"

namespace mp3test {

// The first n whole frames of a raw stream.
std::vector<uint8_t> FirstFrames(const std::vector<uint8_t>& stream, int n);

// Decodes every whole frame of a raw stream (no tags) with a fresh decoder, frame by frame.
std::vector<int16_t> DecodeStream(const std::vector<uint8_t>& stream);

struct PcmDifference {
    int maxAbs = 0;
    double rms = 0.0;
};
PcmDifference Compare(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t count);

// A short test signal: tones, a sweep, noise and a click every clickPeriod seconds.
std::vector<int16_t> TestSignal(int sampleRate, int channels, double seconds, double clickPeriod = 0.37);

std::string TempDir();
// A file of the standard's conformance data, which lives outside the source tree (ORVELLA_TESTDATA).
std::string TestData(const std::string& name);

// Skips the calling test when the conformance data is not on this machine.
#define MP3_SKIP_WITHOUT_TEST_DATA(name)                                                          \
    do {                                                                                          \
        if (!std::filesystem::exists(mp3test::TestData(name)))                                    \
            GTEST_SKIP() << "conformance data missing: " << mp3test::TestData(name);              \
    } while (0)

// Silences the decoder's diagnostic lines.
mp3::Diagnostics Quiet();

}  // namespace mp3test
