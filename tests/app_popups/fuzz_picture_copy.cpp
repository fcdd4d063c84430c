// The changed part the core reports and the sizes of the page and the section come from outside the
// pop-up: whatever they are, the copy writes only inside the section (a heap block of its exact size,
// watched by the sanitizers) and only inside the clipped rectangle.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/windows/popups/picture_copy.h"

namespace {

int32_t TakeInt32(const uint8_t*& data, size_t& size)
{
    int32_t value = 0;
    const size_t n = size < 4 ? size : 4;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RECT dirty{};
    dirty.left = TakeInt32(data, size);
    dirty.top = TakeInt32(data, size);
    dirty.right = TakeInt32(data, size);
    dirty.bottom = TakeInt32(data, size);
    const int pictureWidth = TakeInt32(data, size) % 300;
    const int pictureHeight = TakeInt32(data, size) % 300;
    const int sectionWidth = 1 + static_cast<int>(static_cast<uint32_t>(TakeInt32(data, size)) % 64);
    const int sectionHeight = 1 + static_cast<int>(static_cast<uint32_t>(TakeInt32(data, size)) % 64);
    const size_t stride = SectionRowBytes(sectionWidth);
    std::vector<uint8_t> bits(stride * static_cast<size_t>(sectionHeight), 0);
    const PictureSection section{bits.data(), sectionWidth, sectionHeight, stride};
    const RECT clipped = ClipDirtyRect(dirty, pictureWidth, pictureHeight, section);
    const int width = clipped.right - clipped.left;
    const int rows = clipped.bottom - clipped.top;
    if (width < 0 || rows < 0 || (width == 0) != (rows == 0))
        std::abort();
    if (width == 0)
        return 0;
    if (clipped.left < 0 || clipped.top < 0 || clipped.right > sectionWidth || clipped.bottom > sectionHeight ||
        clipped.right > pictureWidth || clipped.bottom > pictureHeight)
        std::abort();
    const size_t blockStride = PictureRowBytes(width);
    std::vector<uint8_t> block(blockStride * static_cast<size_t>(rows), 0xAB);
    CopyBlockToSection(block.data(), blockStride, clipped, section);
    for (int y = 0; y < sectionHeight; ++y) {
        for (int x = 0; x < sectionWidth; ++x) {
            const bool inside = x >= clipped.left && x < clipped.right && y >= clipped.top && y < clipped.bottom;
            const uint8_t value = bits[static_cast<size_t>(sectionHeight - 1 - y) * stride + static_cast<size_t>(x) * 4];
            if (value != (inside ? 0xAB : 0))
                std::abort();
        }
    }
    return 0;
}
