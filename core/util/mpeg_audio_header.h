// The MPEG audio frame-header parser used to work out durations and to split frames.
#pragma once

#include <cstdint>

namespace zov {

// True for a usable header (sync, layer, sampling rate and bit rate all valid) whose frame length,
// header included, is below 1730 bytes; `length` gets it (-1 for a header without sync or with a
// reserved field). For layer III a `version` of 0 on entry becomes 1 (MPEG-1) or 2 (MPEG-2).
bool ParseMpegAudioHeader(int32_t* version, const uint8_t header[4], int32_t* length);

}  // namespace zov
