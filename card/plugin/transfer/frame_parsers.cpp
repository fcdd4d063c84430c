/*
 * Works out an MPEG audio frame's length from its header bits, taking the bit rate and sampling
 * frequency from tables; a header that the tables cannot answer gives 0.
 */
#include "card/plugin/transfer/frame_parsers.h"

namespace cardplug {

namespace {

// Bit rates in kbit/s by [MPEG-1 ? 0 : 1][layer I, II, III][index 1-14].
constexpr uint16_t kBitRates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
constexpr uint32_t kFrequencies[2][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}};
constexpr uint32_t kMaxMpegFrame = 1734;

} // namespace

uint32_t MpegFrameLength(const uint8_t* h, uint32_t* version)
{
    // The mask also demands the upper version bit, so MPEG-2.5 headers are refused and one bit is
    // left to tell MPEG-1 from MPEG-2.
    if (h[0] != 0xFF || (h[1] & 0xF0) != 0xF0)
        return 0;
    const bool mpeg1 = (h[1] >> 3) & 1;
    const unsigned layerBits = (h[1] >> 1) & 3;
    const unsigned rateIndex = h[2] >> 4;
    const unsigned frequencyIndex = (h[2] >> 2) & 3;
    const unsigned padding = (h[2] >> 1) & 1;
    // Rate index 15 and frequency index 3 would read past the tables; rate index 0 states no bit
    // rate to compute from.
    if (layerBits == 0 || rateIndex == 0 || rateIndex == 15 || frequencyIndex == 3)
        return 0;
    const unsigned layer = 4 - layerBits; // 1, 2 or 3
    const uint32_t rate = kBitRates[mpeg1 ? 0 : 1][layer - 1][rateIndex];
    const uint32_t hz = kFrequencies[mpeg1 ? 0 : 1][frequencyIndex];
    uint32_t length = 0;
    // Multiplying first keeps the precision: MPEG-1 layer III at 128 kbit/s and 44,100 Hz gives
    // 18,432,000 / 44,100 = 417 bytes, or 418 with padding.
    if (layer == 1)
        length = (12000 * rate / hz + padding) * 4;
    else if (layer == 2)
        length = 144000 * rate / hz + padding;
    else
        length = (mpeg1 ? 144000 : 72000) * rate / hz + padding;
    if (length >= kMaxMpegFrame || length < kMpegHeaderLength)
        return 0;
    // Set after the last check, so a refused header leaves the caller's value as it was.
    if (layer == 3 && version != nullptr)
        *version = mpeg1 ? 1 : 2;
    return length;
}

} // namespace cardplug
