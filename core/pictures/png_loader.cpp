// PNG through libpng: transparent pixels composed over a fixed background colour, 16-bit samples cut to
// 8, colour rows delivered in blue-green-red order by the library, interlaced pictures combined by the
// library in the bitmap's own rows.
#include <algorithm>
#include <csetjmp>
#include <vector>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/png_functions.h"

#include "core/pictures/picture_loaders.h"

namespace zov::pictures {
namespace {

// Larger pictures are refused before anything is allocated for them.
constexpr png_uint_32 kMaxPngSide = 16384;

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t position;
};

[[noreturn]] void JumpBack(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
    std::abort();  // not reached: the library jumps
}

void Silent(png_structp, png_const_charp) {}

// A request past the end of the region is an error.
void ReadFromMemory(png_structp png, png_bytep out, size_t count)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (count > reader->size - reader->position)
        png_error(png, "read past the end");
    std::memcpy(out, reader->data + reader->position, count);
    reader->position += count;
}

// Everything that lives across the jump is plain data owned by the caller; `rows` has room for every
// row of the largest picture accepted.
int32_t DecodeRows(png_structp png, png_infop info, CDibImage& image, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return 0;
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    png_read_info(png, info);
    const png_byte colorType = png_get_color_type(png, info);
    const png_byte depth = png_get_bit_depth(png, info);

    png_color_16 background{};
    background.index = 0;
    background.red = 31;
    background.green = 127;
    background.blue = 255;
    background.gray = 0;
    png_set_background(png, &background, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    png_set_strip_16(png);
    // Grey of 1, 2 or 4 bits is shown as 8-bit grey; palettes of 1 or 2 bits as 8-bit indices.
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE && depth < 4)
        png_set_packing(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) != 0)
        png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int channels = png_get_channels(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    int32_t bits = channels * bitDepth;
    if (bits >= 24)
        bits = 24;
    if (channels > 3 || (channels == 2) || bitDepth > 8)
        return 0;  // composition left an alpha channel: not shown
    if (image.Create(static_cast<int32_t>(width), static_cast<int32_t>(height), bits, colorType) == 0)
        return 0;
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) != 0 && colorType == PNG_COLOR_TYPE_PALETTE) {
        uint8_t triples[3 * 256];
        entries = std::min(entries, 256);
        for (int i = 0; i < entries; ++i) {
            triples[3 * i] = palette[i].red;
            triples[3 * i + 1] = palette[i].green;
            triples[3 * i + 2] = palette[i].blue;
        }
        image.SetPaletteRGB(entries, triples);
    } else if (bits == 8 && (colorType & PNG_COLOR_MASK_COLOR) == 0) {
        image.SetGrayPalette(256);
    }
    // The first line of the picture goes into the last stored row.
    for (png_uint_32 r = 0; r < height; ++r)
        rows[r] = image.Row(static_cast<int32_t>(height - 1 - r));
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows.data(), nullptr, height);
    png_read_end(png, nullptr);
    return 1;
}

}  // namespace

int32_t DecodePng(const uint8_t* data, size_t size, CDibImage& image)
{
    if (data == nullptr || size < 8 || !platform::lazy::Available(ORVELLA_PNG_SONAME) || png_sig_cmp(data, 0, 8) != 0)
        return 0;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpBack, Silent);
    if (png == nullptr)
        return 0;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return 0;
    }
    MemoryReader reader{data, size, 0};
    png_set_read_fn(png, &reader, ReadFromMemory);
    std::vector<png_bytep> rows(kMaxPngSide);
    const int32_t result = DecodeRows(png, info, image, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (result == 0)
        image.Create(0, 0, 0, 0);
    return result;
}

int32_t CPngLoader::Load(const char* path)
{
    if (path != nullptr)
        region_.path = path;
    std::vector<uint8_t> bytes;
    if (!ReadWhole(bytes))
        return 0;
    return DecodePng(bytes.data(), bytes.size(), *this);
}

}  // namespace zov::pictures
