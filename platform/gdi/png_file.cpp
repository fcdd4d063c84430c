/*
 * Saves and loads bitmaps through libpng, which is looked up at run time, so both directions first
 * return false if the library is not available. Writing uses the row interface, where libpng
 * reports an error by jumping back to the setjmp point. Reading uses the simplified png_image
 * interface, which reports errors as return values. The top byte of a pixel is dropped either way.
 */
#include "platform/gdi/png_file.h"

#include "platform/gdi/png_functions.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace platform::gdi {

namespace {

// Closes the file on every return path; unique_ptr does not call it for a null pointer.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

bool WritePng(const Bitmap& bitmap, const std::string& path)
{
    if (!lazy::Available(ORVELLA_PNG_SONAME))
        return false;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file || bitmap.Empty())
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Built before setjmp, so that an error jump does not skip its construction and the return
    // below still frees it.
    std::vector<png_byte> row(static_cast<size_t>(bitmap.Width()) * 3);
    // An error in any later libpng call of this function lands here with a non-zero value.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.Width()), static_cast<png_uint_32>(bitmap.Height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint32_t* src = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            // Swaps the packed 0xRRGGBB pixel into the byte order red, green, blue.
            row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(src[x] >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ReadPng(const std::string& path, Bitmap& out)
{
    if (!lazy::Available(ORVELLA_PNG_SONAME))
        return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Bytes in the order B, G, R, A read as 0xAARRGGBB in a little-endian word, so masking the
    // alpha is enough below.
    image.format = PNG_FORMAT_BGRA;
    // The limit holds the pixel buffer to 1 GiB at most. Giving up between begin and finish
    // requires freeing the image by hand.
    if (image.width > 16384 || image.height > 16384) {
        png_image_free(&image);
        return false;
    }
    out.Reset(static_cast<int>(image.width), static_cast<int>(image.height));
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
    // libpng frees the image itself here, also on failure. The bitmap has already been reset, so
    // its former content is gone even when this returns false.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return false;
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x)
            out.Row(y)[x] = pixels[static_cast<size_t>(y) * image.width + x] & 0xFFFFFF;
    return true;
}

}  // namespace platform::gdi
