// Reads one whole MPEG frame from a ring for the units that take frames (decoder, validator).
#pragma once

#include <cstdint>

#include "stream/engine/asp_buffer.h"
#include "stream/units/mpeg_frame.h"

// The frame's length, 0 at the end of the input (nothing of a frame read), -1 for a bad frame: fewer
// than 4 header bytes, a header `check` refuses (it answers the frame length or -1), a short payload.
template <class Check>
int ReadMpegFrame(CAspBuffer* input, uint8_t* frame, Check check)
{
    int got = 0;
    input->Read(4, &got, frame);
    if (got == -1)
        return 0;
    if (got != 4)
        return -1;
    const int length = check(frame);
    if (length < 5 || length > kMaxMpegFrameBytes)
        return -1;
    input->Read(static_cast<uint32_t>(length - 4), &got, frame + 4);
    if (got == -1)
        return 0;
    return got == length - 4 ? length : -1;
}
