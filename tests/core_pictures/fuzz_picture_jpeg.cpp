// JPEG decoding from memory into a bitmap.
#include <cstddef>
#include <cstdint>

#include "core/pictures/picture_loaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zov::pictures::CDibImage image;
    // The top right pixel lies in the last row in memory, so touching it reaches the far end of
    // the pixel block.
    if (zov::pictures::DecodeJpeg(data, size, image) == 1 && image.HasBits()) {
        uint8_t r, g, b;
        image.GetPixelRGB(image.Width() - 1, image.Height() - 1, &r, &g, &b);
    }
    return 0;
}
