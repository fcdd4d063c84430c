#include "codecs/aac/decoder/joint_stereo.h"

#include <cmath>

#include "codecs/aac/common/huffman_codebooks.h"

namespace codecs::aac {

namespace {

// Calls fn(first line, end line) for every window of group g over band b.
template <typename Fn>
void ForBandLines(const WindowInfo& info, int firstWindow, int g, int b, Fn fn)
{
    const int lo = info.bands.offsets[b];
    const int hi = info.bands.offsets[b + 1];
    for (int w = 0; w < info.groupLength[g]; ++w) {
        const int base = (firstWindow + w) * info.windowLength;
        fn(base + lo, base + hi);
    }
}

}  // namespace

void MapMsMaskToIntensity(ChannelSlot* left, ChannelSlot* right)
{
    const WindowInfo& info = right->info;
    for (int g = 0; g < info.numGroups; ++g) {
        for (int b = 0; b < info.maxSfb; ++b) {
            uint8_t& book = right->bandBook[g][b];
            if (!left->msUsed[g][b] || (book != kIntensityBook && book != kIntensityBook2))
                continue;
            book = book == kIntensityBook ? kIntensityBook2 : kIntensityBook;
            left->msUsed[g][b] = 0;
        }
    }
}

void ApplyMsStereo(ChannelSlot* left, ChannelSlot* right)
{
    const WindowInfo& info = left->info;
    int firstWindow = 0;
    for (int g = 0; g < info.numGroups; ++g) {
        for (int b = 0; b < info.maxSfb; ++b) {
            if (!left->msUsed[g][b])
                continue;
            ForBandLines(info, firstWindow, g, b, [&](int lo, int hi) {
                for (int k = lo; k < hi; ++k) {
                    const float l = left->coef[k];
                    const float r = right->coef[k];
                    left->coef[k] = l + r;
                    right->coef[k] = l - r;
                }
            });
        }
        firstWindow += info.groupLength[g];
    }
}

void ApplyIntensityStereo(const ChannelSlot& left, ChannelSlot* right)
{
    const WindowInfo& info = right->info;
    int firstWindow = 0;
    for (int g = 0; g < info.numGroups; ++g) {
        for (int b = 0; b < info.maxSfb; ++b) {
            const int book = right->bandBook[g][b];
            if (book != kIntensityBook && book != kIntensityBook2)
                continue;
            const float sign = book == kIntensityBook ? 1.0f : -1.0f;
            const float scale = sign * static_cast<float>(std::pow(0.5, 0.25 * right->scalefactor[g][b]));
            ForBandLines(info, firstWindow, g, b, [&](int lo, int hi) {
                for (int k = lo; k < hi; ++k)
                    right->coef[k] = left.coef[k] * scale;
            });
        }
        firstWindow += info.groupLength[g];
    }
}

}  // namespace codecs::aac
