/*
 * Brings a channel's spectrum into coding order. ApplyMidSide must run before LayoutBands, because
 * it reads msUsed per table band and expects windows still stored one after another, while
 * LayoutBands changes both.
 */
#include "codecs/aac/encoder/band_layout.h"

#include <algorithm>

namespace aacenc {

void ApplyMidSide(const EncoderChannel& ch, float* spectrum, const float* ms, const int* offsets)
{
    const bool isShort = ch.windowSequence == kEightShort;
    const int windows = isShort ? 8 : 1;
    const int length = isShort ? kShortLines : kFrameLines;
    for (int b = 0; b < ch.maxSfb; ++b) {
        if (!ch.msUsed[b])
            continue;
        for (int w = 0; w < windows; ++w)
            for (int i = offsets[b]; i < offsets[b + 1]; ++i)
                spectrum[w * length + i] = ms[w * length + i];
    }
}

void LayoutBands(EncoderChannel& ch, float* spectrum, const int* offsets)
{
    // Long blocks need groupCount to be 1, or bandCount would exceed the offsets set below.
    ch.bandCount = ch.maxSfb * ch.groupCount;
    if (ch.windowSequence != kEightShort) {
        for (int b = 0; b <= ch.maxSfb; ++b)
            ch.bandOffsets[b] = offsets[b];
        return;
    }
    float grouped[kFrameLines];
    int ms[kMaxBands];
    std::copy(ch.msUsed, ch.msUsed + ch.maxSfb, ms);
    int out = 0, band = 0, window = 0;
    ch.bandOffsets[0] = 0;
    for (int g = 0; g < ch.groupCount; ++g) {
        for (int b = 0; b < ch.maxSfb; ++b) {
            // In a group of two windows, a band of 4 lines becomes 8 consecutive values, and its
            // offset advances by 8.
            for (int w = window; w < window + ch.groupLengths[g]; ++w)
                for (int i = offsets[b]; i < offsets[b + 1]; ++i)
                    grouped[out++] = spectrum[w * kShortLines + i];
            ch.msUsed[band] = ms[b];
            ch.bandOffsets[++band] = out;
        }
        window += ch.groupLengths[g];
    }
    // Short lines above maxSfb were not copied, so they end up as zeros.
    std::fill(grouped + out, grouped + kFrameLines, 0.0f);
    std::copy(grouped, grouped + kFrameLines, spectrum);
}

}  // namespace aacenc
