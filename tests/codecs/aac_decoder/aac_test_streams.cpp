/*
 * Makes and judges test material for the decoder: ffmpeg encodes a generated source into an ADTS
 * file, the file is split into frames or raw 16-bit PCM is loaded, and the frames are decoded in
 * memory. The resulting samples can then be measured against another run. Trouble shows up as a
 * false result, an empty vector or a recorded frame index, so a caller checks these before
 * trusting a comparison.
 */
#include "aac_test_streams.h"

#include <cmath>
#include <cstdlib>
#include <random>

#include "bench/aac_decoder/adts_file.h"
#include "tests/support/outside_tool.h"
#include "tests/support/wav_io.h"

namespace aactest {

bool EncodeAdts(const std::string& lavfiSource, int rate, const std::string& options, const std::string& outPath)
{
    return test_support::RunQuietly("ffmpeg -nostdin -y -f lavfi -i \"" + lavfiSource + "\" -ar " + std::to_string(rate) +
               " -c:a aac -profile:a mpeg2_aac_low -aac_pns 0 " + options + " -f adts -write_mpeg2 1 " + outPath);
}

std::vector<std::vector<uint8_t>> ReadAdtsFrames(const std::string& path)
{
    aacbench::AdtsStream stream;
    std::string error;
    if (!aacbench::SplitAdts(testsupport::ReadFileBytes(path), &stream, &error))
        return {};
    return stream.frames;
}

std::vector<int16_t> ReadPcm(const std::string& path)
{
    std::vector<int16_t> pcm;
    std::string error;
    testsupport::ReadRawPcm16(path, &pcm, &error);
    return pcm;
}

Decoded DecodeFrames(codecs::aac::AacDecoder& decoder, const std::vector<std::vector<uint8_t>>& frames)
{
    Decoded result;
    std::vector<uint8_t> pcm(codecs::aac::AacDecoder::kMaxFramePcmBytes);
    // The count is compared before and after each frame. Taking the baseline from the decoder, not
    // from zero, keeps bands counted in earlier use of it off frame 0.
    uint32_t previousFullMask = decoder.ToolCounts().intensityBandsUnderFullMsMask;
    for (size_t i = 0; i < frames.size(); ++i) {
        uint32_t written = 0;
        if (!decoder.DecodeFrame(frames[i].data(), static_cast<uint32_t>(frames[i].size()), pcm.data(),
                                 static_cast<uint32_t>(pcm.size()), &written)) {
            // Samples of the frames before this one stay in the result, so the good part can still
            // be examined.
            result.failedFrame = static_cast<int>(i);
            result.error = decoder.ErrorCode();
            return result;
        }
        const uint32_t before = previousFullMask;
        previousFullMask = decoder.ToolCounts().intensityBandsUnderFullMsMask;
        result.fullMaskIntensity.push_back(previousFullMask != before);
        for (uint32_t b = 0; b + 1 < written; b += 2)
            result.pcm.push_back(static_cast<int16_t>(pcm[b] | (pcm[b + 1] << 8)));
    }
    return result;
}

// A stride of 2 picks one channel out of interleaved stereo, with the start index choosing which.
// When the ranges do not overlap, both figures are 0.
Difference Compare(const std::vector<int16_t>& a, size_t aStart, const std::vector<int16_t>& b, size_t bStart,
                   size_t stride, size_t bStride)
{
    Difference d;
    double sum = 0;
    size_t n = 0;
    for (size_t i = aStart, j = bStart; i < a.size() && j < b.size(); i += stride, j += bStride, ++n) {
        const int diff = std::abs(a[i] - b[j]);
        d.maxAbs = std::max(d.maxAbs, diff);
        sum += double(diff) * diff;
    }
    d.rms = n ? std::sqrt(sum / double(n)) : 0.0;
    return d;
}

}  // namespace aactest
