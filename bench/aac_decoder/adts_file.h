// Splitting an ADTS file into its frames, for the harness and the benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace aacbench {

struct AdtsStream {
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    std::vector<std::vector<uint8_t>> frames;
};

// Reads the frames of an ADTS byte stream; the rate and channel count come from the first
// header. False with a reason when the stream does not start with a usable header.
bool SplitAdts(const std::vector<uint8_t>& bytes, AdtsStream* stream, std::string* error);

}  // namespace aacbench
