// JPEG through libjpeg: decoded straight into the bottom-up rows, in blue-green-red order for colour
// pictures and as indices into a grey colour table for grey ones. A picture in memory is handed to the
// library whole; one in a file is read a piece at a time, so that no copy of the whole file is made.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <utility>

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

// Where the compressed bytes come from, front to back.
class JpegInput {
public:
    virtual ~JpegInput() = default;
    // The next piece; an empty one at the end.
    virtual std::pair<const uint8_t*, size_t> Next() = 0;
};

class MemoryInput final : public JpegInput {
public:
    MemoryInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    std::pair<const uint8_t*, size_t> Next() override { return {data_, std::exchange(size_, 0)}; }

private:
    const uint8_t* data_;
    size_t size_;
};

// The library's source manager over a JpegInput. Like the library's own memory source, it ends a file
// cut short with an inserted end-of-image marker, so a truncated picture decodes as far as it goes.
struct InputSource {
    jpeg_source_mgr manager;
    JpegInput* input;
};

void StartInput(j_decompress_ptr) {}
void EndInput(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info)
{
    static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
    InputSource& source = *reinterpret_cast<InputSource*>(info->src);
    auto [data, size] = source.input->Next();
    if (size == 0) {
        data = kEnd;
        size = sizeof kEnd;
    }
    source.manager.next_input_byte = data;
    source.manager.bytes_in_buffer = size;
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long count)
{
    jpeg_source_mgr& manager = *info->src;
    while (count > static_cast<long>(manager.bytes_in_buffer)) {
        count -= static_cast<long>(manager.bytes_in_buffer);
        FillInput(info);
    }
    if (count > 0) {
        manager.next_input_byte += count;
        manager.bytes_in_buffer -= static_cast<size_t>(count);
    }
}

// Everything that lives across the jump is plain data owned by the caller.
int32_t DecodeRows(jpeg_decompress_struct& info, JpegError& error, InputSource& source, CDibImage& image)
{
    if (setjmp(error.back) != 0)
        return 0;
    jpeg_create_decompress(&info);
    source.manager.init_source = StartInput;
    source.manager.fill_input_buffer = FillInput;
    source.manager.skip_input_data = SkipInput;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = EndInput;
    info.src = &source.manager;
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

int32_t Decode(JpegInput& input, CDibImage& image)
{
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JumpBack;
    error.manager.output_message = Silent;
    InputSource source{};
    source.input = &input;
    const int32_t result = DecodeRows(info, error, source, image);
    jpeg_destroy_decompress(&info);
    if (result == 0)
        image.Create(0, 0, 0, 0);  // leaves no half-made bitmap
    return result;
}

}  // namespace

int32_t DecodeJpeg(const uint8_t* data, size_t size, CDibImage& image)
{
    if (data == nullptr || size == 0)
        return 0;
    MemoryInput input(data, size);
    return Decode(input, image);
}

// The region read in pieces of a few pages: the buffer stays in the cache and the file's bytes are
// copied once, from the source into the buffer.
class CJpegLoader::RegionInput final : public JpegInput {
public:
    RegionInput(CJpegLoader& loader, int64_t size) : loader_(loader), left_(size) {}
    std::pair<const uint8_t*, size_t> Next() override
    {
        const size_t want = static_cast<size_t>(std::min<int64_t>(left_, kPiece));
        if (want == 0)
            return {nullptr, 0};
        const size_t got = loader_.ReadRegion(position_, buffer_.get(), want);
        position_ += static_cast<int64_t>(got);
        left_ = got == want ? left_ - static_cast<int64_t>(got) : 0;  // a short read ends the region
        return {buffer_.get(), got};
    }

private:
    static constexpr size_t kPiece = 32u << 10;
    CJpegLoader& loader_;
    std::unique_ptr<uint8_t[]> buffer_{new uint8_t[kPiece]};
    int64_t position_ = 0;
    int64_t left_;
};

int32_t CJpegLoader::Load(const char* path)
{
    if (path != nullptr)
        region_.path = path;
    const int64_t size = OpenRegion();
    if (size == 0)
        return 0;
    RegionInput input(*this, size);
    const int32_t result = Decode(input, *this);
    CloseRegion();
    return result;
}

}  // namespace zov::pictures
