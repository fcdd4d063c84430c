/*
 * Gives the loaders the bytes of one region, through the region's own data source or a plain file
 * source made on first use. OpenRegion leaves the source open only when it returns a size;
 * ReadRegion may then be called, and CloseRegion must follow. ReadWhole runs that whole sequence
 * itself.
 */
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

int64_t CImageFile::OpenRegion()
{
    IPackageDataSource& source = Source();
    if (source.Open(region_.path.c_str()) != S_OK)
        return 0;
    int64_t size = region_.size;
    if (size == 0) {
        int32_t fileSize = 0;
        source.GetSize(&fileSize);
        // Offset 100 in a 1000-byte file leaves 900; an offset at or past the end gives zero or
        // less, which the check below refuses.
        size = static_cast<int64_t>(fileSize) - region_.offset;
    }
    // The sum may reach 2^31 because the region's last byte then lies at INT32_MAX, the highest
    // position ReadAt can be given.
    if (size > 0 && size <= kMaxPictureFileBytes && region_.offset <= INT32_MAX &&
        region_.offset + size <= static_cast<int64_t>(INT32_MAX) + 1)
        return size;
    source.Close();
    return 0;
}

size_t CImageFile::ReadRegion(int64_t position, uint8_t* buffer, size_t count)
{
    int32_t read = 0;
    Source().ReadAt(static_cast<int32_t>(region_.offset + position), static_cast<int32_t>(count), &read, buffer);
    return static_cast<size_t>(std::clamp<int64_t>(read, 0, static_cast<int64_t>(count)));
}

bool CImageFile::ReadWhole(std::vector<uint8_t>& out)
{
    out.clear();
    const int64_t size = OpenRegion();
    if (size == 0)
        return false;
    try {
        out.resize(static_cast<size_t>(size));
        // A short read keeps what arrived: a picture cut short decodes as far as it goes.
        out.resize(ReadRegion(0, out.data(), out.size()));
    } catch (const std::bad_alloc&) {
        out.clear();
    }
    CloseRegion();
    return !out.empty();
}

}  // namespace zov::pictures
