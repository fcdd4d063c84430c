// Plain 16-bit PCM WAV files for tests and codec harness programs (not the product's RIFF reader).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct WavData {
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    std::vector<int16_t> samples;  // interleaved
};

// Reads a PCM 16-bit WAV file; false with a reason in *error on anything else.
bool ReadWav(const std::string& path, WavData* out, std::string* error);
bool WriteWav(const std::string& path, const WavData& wav, std::string* error);

// Raw little-endian 16-bit PCM as the conformance references keep it.
bool ReadRawPcm16(const std::string& path, std::vector<int16_t>* out, std::string* error);

std::vector<uint8_t> ReadFileBytes(const std::string& path);

}  // namespace testsupport
