/*
 * Undoes the stereo coding of a channel pair in place on the two coefficient arrays.
 * MapMsMaskToIntensity edits the books and flags that the other two passes read, so it has to run
 * before them. ApplyMsStereo goes before ApplyIntensityStereo, which needs the left channel in its
 * final form.
 */
#include "codecs/aac/decoder/joint_stereo.h"

#include <cmath>

#include "codecs/aac/common/huffman_codebooks.h"
#include "codecs/aac/decoder/noise_substitution.h"

namespace codecs::aac {

void MapMsMaskToIntensity(ChannelSlot* left, ChannelSlot* right)
{
    const WindowInfo& info = right->info;
    for (int g = 0; g < info.numGroups; ++g) {
        for (int b = 0; b < info.maxSfb; ++b) {
            uint8_t& book = right->bandBook[g][b];
            if (!left->msUsed[g][b] || (book != kIntensityBook && book != kIntensityBook2))
                continue;
            book = book == kIntensityBook ? kIntensityBook2 : kIntensityBook;
            // With the flag cleared, ApplyMsStereo passes over the band, and a second call does
            // not swap the book back.
            left->msUsed[g][b] = 0;
        }
    }
}

void ApplyMsStereo(ChannelSlot* left, ChannelSlot* right)
{
    ForEachBandWindow(left->info, [&](int g, int b, int lo, int hi) {
        // In noise bands the flag asks for correlated noise instead (see SubstituteNoise).
        if (!left->msUsed[g][b] || IsNoiseBand(*left, g, b) || IsNoiseBand(*right, g, b))
            return true;
        for (int k = lo; k < hi; ++k) {
            const float l = left->coef[k];
            const float r = right->coef[k];
            left->coef[k] = l + r;
            right->coef[k] = l - r;
        }
        return true;
    });
}

void ApplyIntensityStereo(const ChannelSlot& left, ChannelSlot* right)
{
    ForEachBandWindow(right->info, [&](int g, int b, int lo, int hi) {
        const int book = right->bandBook[g][b];
        if (book != kIntensityBook && book != kIntensityBook2)
            return true;
        const float sign = book == kIntensityBook ? 1.0f : -1.0f;
        // Position 0 keeps the left level, 4 halves it (0.5^1) and -4 doubles it.
        const float scale = sign * static_cast<float>(std::pow(0.5, 0.25 * right->scalefactor[g][b]));
        for (int k = lo; k < hi; ++k)
            right->coef[k] = left.coef[k] * scale;
        return true;
    });
}

}  // namespace codecs::aac
