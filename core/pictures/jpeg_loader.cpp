// JPEG through libjpeg: decoded from memory straight into the bottom-up rows, in blue-green-red order
// for colour pictures and as indices into a grey colour table for grey ones.
#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "core/pictures/picture_loaders.h"

namespace zov::pictures {
namespace {

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void JumpBack(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1);
}

// Warnings (a file cut short among them) do not stop the decode and print nothing.
void Silent(j_common_ptr) {}

// Everything that lives across the jump is plain data owned by the caller.
int32_t DecodeRows(jpeg_decompress_struct& info, JpegError& error, const uint8_t* data, size_t size,
                   CDibImage& image)
{
    if (setjmp(error.back) != 0)
        return 0;
    jpeg_create_decompress(&info);
    // The library's memory source ends a file cut short with an inserted end-of-image marker.
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Refused before the library sets up its buffers for the whole picture.
    if (static_cast<uint64_t>(info.image_width) * info.image_height * 3 > kMaxPixelBytes)
        return 0;
    if (info.num_components == 3 || info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB)
        info.out_color_space = JCS_EXT_BGR;
    else if (info.jpeg_color_space == JCS_GRAYSCALE)
        info.out_color_space = JCS_GRAYSCALE;
    else
        return 0;  // four-component pictures are not shown
    jpeg_start_decompress(&info);
    const int32_t components = info.output_components;
    if (image.Create(static_cast<int32_t>(info.output_width), static_cast<int32_t>(info.output_height),
                     8 * components, -1) == 0)
        return 0;
    if (components == 1)
        image.SetGrayPalette(256);
    const int32_t height = image.Height();
    JSAMPROW rows[16];
    while (info.output_scanline < info.output_height) {
        const int32_t top = static_cast<int32_t>(info.output_scanline);
        const int32_t batch = std::min<int32_t>(16, height - top);
        for (int32_t k = 0; k < batch; ++k)
            rows[k] = image.Row(height - 1 - top - k);
        if (jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(batch)) == 0)
            break;
    }
    jpeg_finish_decompress(&info);
    return 1;
}

}  // namespace

int32_t DecodeJpeg(const uint8_t* data, size_t size, CDibImage& image)
{
    if (data == nullptr || size == 0)
        return 0;
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JumpBack;
    error.manager.output_message = Silent;
    const int32_t result = DecodeRows(info, error, data, size, image);
    jpeg_destroy_decompress(&info);
    if (result == 0)
        image.Create(0, 0, 0, 0);  // leaves no half-made bitmap
    return result;
}

int32_t CJpegLoader::Load(const char* path)
{
    if (path != nullptr)
        region_.path = path;
    std::vector<uint8_t> bytes;
    if (!ReadWhole(bytes))
        return 0;
    return DecodeJpeg(bytes.data(), bytes.size(), *this);
}

}  // namespace zov::pictures
