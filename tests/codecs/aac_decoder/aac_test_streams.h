// Test streams for the AAC decoder: made by ffmpeg's encoder at run time in a temporary folder,
// decoded by ffmpeg and faad as judges, and split into ADTS frames for our decoder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "codecs/aac/decoder/aac_decoder.h"
#include "tests/support/temp_folder.h"

namespace aactest {

using TempDir = test_support::TempFolder;

// Encodes a lavfi source with ffmpeg's AAC encoder as MPEG-2 Low Complexity ADTS.
bool EncodeAdts(const std::string& lavfiSource, int rate, const std::string& options, const std::string& outPath);

std::vector<std::vector<uint8_t>> ReadAdtsFrames(const std::string& path);
std::vector<int16_t> ReadPcm(const std::string& path);

struct Decoded {
    std::vector<int16_t> pcm;
    int failedFrame = -1;  // index of the first frame that failed, -1 when all decoded
    int error = 0;
    // Per frame: it held intensity bands under an "all bands" M/S mask (see AacToolCounts).
    std::vector<bool> fullMaskIntensity;
};

// Decodes every frame with a fresh decoder of the given configuration.
Decoded DecodeFrames(codecs::aac::AacDecoder& decoder, const std::vector<std::vector<uint8_t>>& frames);

struct Difference {
    int maxAbs = 0;
    double rms = 0.0;
};

// Compares a[aStart...] with b[bStart...] over the shorter of the two.
Difference Compare(const std::vector<int16_t>& a, size_t aStart, const std::vector<int16_t>& b, size_t bStart,
                   size_t stride = 1, size_t bStride = 1);

}  // namespace aactest
