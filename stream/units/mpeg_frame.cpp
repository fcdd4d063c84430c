/*
 * Decodes a 4-byte MPEG audio header by table lookup and integer arithmetic, keeping no state
 * between calls. The length computed here tells the units where the next frame starts.
 */
#include "stream/units/mpeg_frame.h"

namespace {

// kbit/s by [MPEG-1?][layer - 1][index] (ISO/IEC 11172-3, 13818-3); index 15 is forbidden.
constexpr int kBitRates[2][3][16] = {
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
};
constexpr int kSampleRates[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};

}  // namespace

bool ParseMpegFrameHeader(const uint8_t h[4], MpegFrameHeader* out)
{
    // The mask takes in the upper version bit besides the eleven sync bits; MPEG-2.5 has that bit
    // clear and so fails here.
    if (h[0] != 0xFF || (h[1] & 0xF0) != 0xF0)
        return false;
    const bool mpeg1 = (h[1] & 0x08) != 0;
    const int layerBits = (h[1] >> 1) & 3;
    const int rateIndex = (h[2] >> 2) & 3;
    if (layerBits == 0 || rateIndex == 3)
        return false;
    MpegFrameHeader f;
    f.version = mpeg1 ? 1 : 2;
    // The field counts backwards: bits 3, 2 and 1 mean layers I, II and III.
    f.layer = 4 - layerBits;
    f.bitRateKbps = kBitRates[mpeg1 ? 1 : 0][f.layer - 1][h[2] >> 4];
    f.sampleRate = kSampleRates[mpeg1 ? 1 : 0][rateIndex];
    const int padding = (h[2] >> 1) & 1;
    // For FF FB 90 00 this is 144000 * 128 / 44100 = 417, rounded down, without padding.
    if (f.layer == 3)
        f.frameLength = (mpeg1 ? 144000 : 72000) * f.bitRateKbps / f.sampleRate + padding;
    else if (f.layer == 2)
        f.frameLength = 144000 * f.bitRateKbps / f.sampleRate + padding;
    else
        f.frameLength = 4 * (12000 * f.bitRateKbps / f.sampleRate + padding);
    // Also refuses bit rate 0, whose computed length is at most the padding. A refused header
    // leaves *out untouched.
    const int payload = f.frameLength - 4;
    if (payload < 1 || payload > 1729)
        return false;
    *out = f;
    return true;
}
