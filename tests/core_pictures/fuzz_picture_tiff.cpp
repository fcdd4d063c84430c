// TIFF decoding through the data source at an offset: the input is the file, its first byte (mod 16)
// the offset at which the TIFF begins.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/pictures/picture_loaders.h"

namespace {

class MemorySource final : public IPackageDataSource {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    HRESULT Open(const char*) override { return S_OK; }
    HRESULT ReadAt(int32_t offset, int32_t count, int32_t* read, void* buffer) override
    {
        *read = 0;
        // The signs are checked before the casts, because a negative number would become a huge
        // size_t. An offset equal to size_ passes and leaves nothing to copy.
        if (offset < 0 || count < 0 || static_cast<size_t>(offset) > size_)
            return E_FAIL;
        const size_t n = std::min(static_cast<size_t>(count), size_ - static_cast<size_t>(offset));
        std::memcpy(buffer, data_ + offset, n);
        *read = static_cast<int32_t>(n);
        // A read that crosses the end still delivers what there is and its count, but answers
        // E_FAIL: 10 bytes asked for with 4 left gives *read = 4.
        return n == static_cast<size_t>(count) ? S_OK : E_FAIL;
    }
    HRESULT Close() override { return S_OK; }
    HRESULT GetSize(int32_t* size) override
    {
        *size = static_cast<int32_t>(std::min<size_t>(size_, INT32_MAX));
        return S_OK;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    MemorySource source(data, size);
    // Capped at the input's size: a 3-byte input starting with 9 gives offset 3, a TIFF of no
    // bytes.
    const uint32_t offset = std::min<uint32_t>(data[0] % 16, static_cast<uint32_t>(size));
    zov::pictures::CTiffLoader loader(zov::pictures::PictureRegion{"fuzz.tif", offset, 0, &source});
    loader.Load(nullptr);
    return 0;
}
