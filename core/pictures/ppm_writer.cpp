#include "core/pictures/ppm_writer.h"

#include <cstdio>

namespace zov::pictures {

void TopDownLine(const CDibImage& image, int32_t line, uint8_t* o)
{
    const int32_t width = image.Width();
    const int32_t r = image.Height() - 1 - line;
    if (image.Bits() == 24) {
        const uint8_t* in = image.Row(r);
        for (int32_t x = 0; x < width; ++x, in += 3, o += 3) {
            o[0] = in[2];
            o[1] = in[1];
            o[2] = in[0];
        }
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
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::fprintf(file, "P6\n%d %d\n255\n", image.Width(), image.Height());
    std::vector<uint8_t> line(static_cast<size_t>(image.Width()) * 3);
    bool ok = true;
    for (int32_t y = 0; y < image.Height() && ok; ++y) {
        TopDownLine(image, y, line.data());
        ok = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    }
    return std::fclose(file) == 0 && ok;
}

}  // namespace zov::pictures
