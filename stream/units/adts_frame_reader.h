// One ADTS frame from a ring: the 7-byte header with its sync word and 13-bit frame length, then the
// rest of the frame.
#pragma once

#include <cstdint>

class CAspBuffer;

constexpr uint32_t kAdtsHeaderBytes = 7;

// Answers the frame's length, 0 at the end of the input, or -1 for a header cut short by the end, a lost
// sync word or a length below the header's or above `capacity`. *got = the bytes read; it falls short of
// the length only when the input ended inside the frame.
int ReadAdtsFrame(CAspBuffer& input, uint8_t* frame, uint32_t capacity, uint32_t* got);
