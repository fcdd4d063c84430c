/*
 * Takes one ADTS frame from a ring in two reads, the fixed header first because only it tells how
 * much follows.
 */
#include "stream/units/adts_frame_reader.h"

#include "stream/engine/asp_buffer.h"

int ReadAdtsFrame(CAspBuffer& input, uint8_t* frame, uint32_t capacity, uint32_t* got)
{
    *got = 0;
    if (capacity < kAdtsHeaderBytes)
        return -1;
    int read = 0;
    input.Read(kAdtsHeaderBytes, &read, frame);
    if (read == -1)
        return 0;
    if (read != static_cast<int>(kAdtsHeaderBytes))
        return -1;
    *got = kAdtsHeaderBytes;
    if (frame[0] != 0xFF || (frame[1] & 0xF0) != 0xF0)
        return -1;
    // The 13 bits lie across three bytes and count the header too: 0x80, 0x2E, 0x7F give 0 + 368 +
    // 3 = 371, so 364 bytes remain.
    const uint32_t length = ((frame[3] & 3u) << 11) | (uint32_t(frame[4]) << 3) | (frame[5] >> 5);
    if (length < kAdtsHeaderBytes || length > capacity)
        return -1;
    if (length > kAdtsHeaderBytes) {
        input.Read(length - kAdtsHeaderBytes, &read, frame + kAdtsHeaderBytes);
        if (read > 0)
            *got += static_cast<uint32_t>(read);
    }
    return static_cast<int>(length);
}
