/*
 * Unpacks the four header bytes into fields and derives the frame length from them, which lets the
 * sequence test hop from header to header until a frame ends exactly at the buffer's end.
 */
#include "codecs/mp3/frame_header.h"

#include <cstdio>

#include "codecs/mp3/layer3_tables.h"

namespace mp3 {

bool ParseFrameHeader(const uint8_t* p, FrameHeader* h)
{
    // Fields are written once the sync word matches, so h may be changed even when the result is
    // false.
    if (p[0] != 0xFF || p[1] < 0xF0)
        return false;
    h->mpeg1 = (p[1] >> 3) & 1;
    h->layer = 4 - ((p[1] >> 1) & 3);
    h->crc = !(p[1] & 1);
    h->bitrateIndex = p[2] >> 4;
    h->frequencyIndex = (p[2] >> 2) & 3;
    h->padding = (p[2] >> 1) & 1;
    h->mode = p[3] >> 6;
    h->modeExtension = (p[3] >> 4) & 3;
    h->channels = h->mode == kSingleChannel ? 1 : 2;
    if (h->bitrateIndex == 0 || h->bitrateIndex == 15 || h->frequencyIndex == 3 || h->layer == 4)
        return false;
    return true;
}

int FrameDataLength(const FrameHeader& h)
{
    const int kbps = Layer3BitrateKbps(h.mpeg1, h.bitrateIndex);
    const int hz = SamplingFrequencyHz(h.mpeg1, h.frequencyIndex);
    const int slotsPerKbit = h.mpeg1 ? 144000 : 72000;
    // The header must have parsed, or hz could be 0. MPEG-1, 128 kbit/s, 44100 Hz, no padding or
    // CRC: 417 - 4 = 413.
    return slotsPerKbit * kbps / hz + h.padding - 4 - (h.crc ? 2 : 0);
}

bool TestFrameSequence(const uint8_t* data, size_t size, int* frames, size_t* samples)
{
    *frames = 0;
    *samples = 0;
    if (size == 0)
        return false;
    size_t offset = 0;
    while (true) {
        if (size - offset < 4)
            return false;
        FrameHeader h;
        if (!ParseFrameHeader(data + offset, &h) || h.layer != 3)
            return false;
        const size_t end = offset + static_cast<size_t>(FrameBytes(h));
        if (end > size)
            return false;
        ++*frames;
        *samples += static_cast<size_t>(FrameSamples(h));
        if (end == size)
            return true;
        // Counts of the frames already passed stay in the outputs on refusal.
        if (size - end <= 4)
            return false;
        offset = end;
    }
}

}  // namespace mp3
