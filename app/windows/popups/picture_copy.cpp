#include "app/windows/popups/picture_copy.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// B, G, R bytes to the kit's B, G, R, 0 pixels. Every pixel but the last is read as one word (its three
// bytes and the next pixel's first) and masked, so the loop is a load, an and and a store.
void WidenPictureRowFrom(const uint8_t* __restrict source, uint8_t* __restrict target, int x, int width)
{
    for (; x + 1 < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, source + 3 * static_cast<size_t>(x), 4);
        pixel &= 0x00FFFFFFu;
        std::memcpy(target + 4 * static_cast<size_t>(x), &pixel, 4);
    }
    for (; x < width; ++x) {
        const uint32_t pixel = static_cast<uint32_t>(source[3 * x]) | static_cast<uint32_t>(source[3 * x + 1]) << 8 |
                               static_cast<uint32_t>(source[3 * x + 2]) << 16;
        std::memcpy(target + 4 * static_cast<size_t>(x), &pixel, 4);
    }
}

#if defined(__x86_64__)
// Four pixels at a time with a byte shuffle: 16 bytes are read for 12 used, so the loop stops while six
// pixels (18 bytes) remain ahead of it.
__attribute__((target("ssse3"))) void WidenPictureRowShuffled(const uint8_t* __restrict source,
                                                               uint8_t* __restrict target, int width)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    int x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 3 * static_cast<size_t>(x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 4 * static_cast<size_t>(x)), _mm_shuffle_epi8(in, spread));
    }
    WidenPictureRowFrom(source, target, x, width);
}

bool PictureCopyHasShuffle()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}
#endif

void WidenPictureRow(const uint8_t* __restrict source, uint8_t* __restrict target, int width)
{
#if defined(__x86_64__)
    if (PictureCopyHasShuffle()) {
        WidenPictureRowShuffled(source, target, width);
        return;
    }
#endif
    WidenPictureRowFrom(source, target, 0, width);
}

}  // namespace

size_t PictureRowBytes(int width)
{
    return (static_cast<size_t>(std::max(width, 0)) * 3 + 3) & ~static_cast<size_t>(3);
}

RECT ClipDirtyRect(const RECT& dirty, int pictureWidth, int pictureHeight, const PictureSection& section)
{
    const LONG right = std::min<LONG>({dirty.right, pictureWidth, section.width});
    const LONG bottom = std::min<LONG>({dirty.bottom, pictureHeight, section.height});
    const LONG left = std::max<LONG>(dirty.left, 0);
    const LONG top = std::max<LONG>(dirty.top, 0);
    if (left >= right || top >= bottom)
        return RECT{0, 0, 0, 0};
    return RECT{left, top, right, bottom};
}

void CopyBlockToSection(const uint8_t* block, size_t blockStride, const RECT& clipped, const PictureSection& section)
{
    const int width = clipped.right - clipped.left;
    const int rows = clipped.bottom - clipped.top;
    if (!block || !section.bits || width <= 0 || rows <= 0)
        return;
    // Block row k is picture row bottom - 1 - k, which the bottom-up section keeps at row height - bottom + k.
    const size_t firstRow = static_cast<size_t>(section.height - clipped.bottom);
    for (int k = 0; k < rows; ++k) {
        uint8_t* target = section.bits + (firstRow + static_cast<size_t>(k)) * section.stride +
                          static_cast<size_t>(clipped.left) * 4;
        WidenPictureRow(block + static_cast<size_t>(k) * blockStride, target, width);
    }
}
