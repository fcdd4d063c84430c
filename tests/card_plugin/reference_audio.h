// Audio helpers of the track reader tests: a host file's bytes, the frames of an ADTS or MPEG stream,
// and what the system's decoders make of those frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cardplug_test {

std::vector<uint8_t> ReadHostFile(const std::string& path);
// The frames of an ADTS (`adts`) or MPEG audio stream, up to the first thing that is not one.
std::vector<std::vector<uint8_t>> Frames(const std::vector<uint8_t>& stream, bool adts);
// The AAC or MP3 decoder's 16-bit stereo output for the frames, one frame a call.
std::vector<uint8_t> ReferencePcm(const std::vector<std::vector<uint8_t>>& frames, bool aac);

} // namespace cardplug_test
