#include "core/pictures/image_file.h"

#include <algorithm>
#include <new>


namespace zov::pictures {

IPackageDataSource& CImageFile::Source()
{
    if (region_.source != nullptr)
        return *region_.source;
    if (plain_ == nullptr)
        plain_ = std::make_unique<CPlainFileSource>();
    return *plain_;
}

bool CImageFile::ReadWhole(std::vector<uint8_t>& out)
{
    out.clear();
    IPackageDataSource& source = Source();
    if (source.Open(region_.path.c_str()) != S_OK)
        return false;
    int64_t size = region_.size;
    if (size == 0) {
        int32_t fileSize = 0;
        source.GetSize(&fileSize);
        size = static_cast<int64_t>(fileSize) - region_.offset;
    }
    bool ok = false;
    if (size > 0 && size <= kMaxPictureFileBytes && region_.offset <= INT32_MAX &&
        region_.offset + size <= static_cast<int64_t>(INT32_MAX) + 1) {
        try {
            out.resize(static_cast<size_t>(size));
            // A short read keeps what arrived: a picture cut short decodes as far as it goes.
            int32_t read = 0;
            source.ReadAt(static_cast<int32_t>(region_.offset), static_cast<int32_t>(size), &read, out.data());
            out.resize(static_cast<size_t>(std::clamp<int64_t>(read, 0, size)));
            ok = !out.empty();
        } catch (const std::bad_alloc&) {
            out.clear();
        }
    }
    source.Close();
    return ok;
}

}  // namespace zov::pictures
