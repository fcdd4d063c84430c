// Hand-made layer III frames for the tests: silent frames whose side information is all zero, with
// a chosen main_data_begin or a byte of side information changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mp3test {

// MPEG-1, 128 kbit/s, 44100 Hz, stereo, no padding: 417 bytes.
std::vector<uint8_t> SilentMpeg1Frame(unsigned mainDataBegin = 0, bool crc = false);
// MPEG-2, 64 kbit/s, 22050 Hz: 208 bytes; mono or stereo.
std::vector<uint8_t> SilentMpeg2Frame(bool mono);

std::vector<uint8_t> Repeat(const std::vector<uint8_t>& frame, int times);

}  // namespace mp3test
