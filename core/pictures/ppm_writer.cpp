#include "core/pictures/ppm_writer.h"

#include <algorithm>
#include <cstdio>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "output_file.h"

namespace zov::pictures {
namespace {

void SwapRedBlueScalar(const uint8_t* in, uint8_t* out, size_t pixels)
{
    for (size_t x = 0; x < pixels; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Five pixels per 16-byte shuffle; the 16th byte written is overwritten by the next step, and the last
// pixels go the plain way so nothing past either row is touched.
__attribute__((target("ssse3"))) void SwapRedBlueShuffled(const uint8_t* in, uint8_t* out, size_t pixels)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    size_t x = 0;
    for (; x + 6 <= pixels; x += 5) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(v, order));
    }
    SwapRedBlueScalar(in + 3 * x, out + 3 * x, pixels - x);
}

void SwapRedBlue(const uint8_t* in, uint8_t* out, size_t pixels)
{
    static const bool shuffle = __builtin_cpu_supports("ssse3");
    if (shuffle)
        SwapRedBlueShuffled(in, out, pixels);
    else
        SwapRedBlueScalar(in, out, pixels);
}
#else
void SwapRedBlue(const uint8_t* in, uint8_t* out, size_t pixels)
{
    SwapRedBlueScalar(in, out, pixels);
}
#endif

}  // namespace

void TopDownLine(const CDibImage& image, int32_t line, uint8_t* o)
{
    const int32_t width = image.Width();
    const int32_t r = image.Height() - 1 - line;
    if (image.Bits() == 24) {
        SwapRedBlue(image.Row(r), o, static_cast<size_t>(width));
    } else {
        for (int32_t x = 0; x < width; ++x, o += 3)
            image.GetPixelRGB(x, r, &o[0], &o[1], &o[2]);
    }
}

std::vector<uint8_t> TopDownRgb(const CDibImage& image)
{
    const size_t lineBytes = static_cast<size_t>(image.Width()) * 3;
    std::vector<uint8_t> out(lineBytes * static_cast<size_t>(image.Height()));
    for (int32_t y = 0; y < image.Height(); ++y)
        TopDownLine(image, y, out.data() + lineBytes * static_cast<size_t>(y));
    return out;
}

bool WritePpm(const CDibImage& image, const std::string& path)
{
    // Written whole or not at all: a failed write leaves no cut picture behind.
    OutputFile output;
    if (!output.Open(path, nullptr))
        return false;
    FILE* file = output.get();
    // Each write goes straight to the file: the header leads the first block of lines, which are
    // gathered several at a time in a buffer small enough to stay in the cache and no larger than the
    // picture (a small picture touches no more fresh pages than it needs).
    std::setvbuf(file, nullptr, _IONBF, 0);
    char header[48];
    const int headerBytes = std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", image.Width(), image.Height());
    const size_t lineBytes = static_cast<size_t>(image.Width()) * 3;
    const int32_t height = std::max(image.Height(), 0);
    const int32_t linesPerWrite = static_cast<int32_t>(
        std::min<size_t>(std::max<size_t>(1, (32u << 10) / std::max<size_t>(lineBytes, 1)), std::max(height, 1)));
    std::vector<uint8_t> block(static_cast<size_t>(headerBytes) + lineBytes * static_cast<size_t>(linesPerWrite));
    std::copy(header, header + headerBytes, block.begin());
    uint8_t* const lines = block.data() + headerBytes;
    size_t unwritten = static_cast<size_t>(headerBytes);  // of the header, which goes with the first lines
    bool ok = true;
    for (int32_t y = 0; y < height && ok;) {
        const int32_t count = std::min(linesPerWrite, height - y);
        for (int32_t k = 0; k < count; ++k)
            TopDownLine(image, y + k, lines + lineBytes * static_cast<size_t>(k));
        const size_t bytes = unwritten + lineBytes * static_cast<size_t>(count);
        ok = std::fwrite(lines - unwritten, 1, bytes, file) == bytes;
        unwritten = 0;
        y += count;
    }
    if (ok && unwritten != 0)
        ok = std::fwrite(block.data(), 1, unwritten, file) == unwritten;
    return ok && output.Commit(nullptr);
}

}  // namespace zov::pictures
